#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QDialog;
class QWidget;

namespace velto::frame {

// The silent abort: ends an operation after the user has already been told. Every guard
// swallows it; no handler ever shows it.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// What a message box was asked to show; tests read it through the message seam.
struct MessageRequest {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// When a window builds its controls: at once, or the first time it is used. The hidden
// single instances that start-up creates build theirs on first use, which keeps loading the
// library cheap; every way of using such a window builds them first.
enum class UiBuild { Now, OnFirstUse };

// The library's application object: owns the windows it creates, holds the unhandled-
// exception handler, and is the one seam through which message boxes and modal runs go.
class Application : public QObject
{
    Q_OBJECT
public:
    static Application &instance();
    // Library unload: deletes the application object (and what it still owns).
    static void destroyInstance();

    // Makes sure a QApplication exists (the host's, or one the library creates and owns).
    static void ensureGuiApplication();
    // Whether a QApplication (not only a QCoreApplication) exists.
    static bool hasGuiApplication();
    // Library unload: deletes the QApplication if the library made it.
    static void destroyOwnGuiApplication();

    // --- form factory ------------------------------------------------------------------
    // Windows created through the factory belong to the application object until released.
    // They, and every window run through the seams below, are the library's desk windows
    // (DeskWindows.h): they fit the screen and take the library's keys.
    void adopt(QWidget *window);
    // Deferred free: the window is deleted once control is back in the event loop (or at
    // once with `now`), never while one of its handlers still runs.
    void release(QWidget *window, bool now = false);
    // Deletes every window the application object still owns (library unload).
    void destroyOwnedWindows();
    // The windows it owns, in the order they were adopted.
    QList<QWidget *> ownedWindows() const;

    // --- unhandled exceptions ----------------------------------------------------------
    using ExceptionHandler = std::function<void(QObject *sender, const std::exception &error)>;
    // Empty handler: the default message box shows the error.
    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }
    bool hasExceptionHandler() const { return bool(m_handler); }
    // Hands the current exception (call from a catch block) to the handler; Abort is ignored.
    void handleCurrentException(QObject *sender) noexcept;
    // Text of the last failure handled (for a host that wants to log it).
    const QString &lastErrorText() const { return m_lastError; }
    void clearLastError() { m_lastError.clear(); }
    // Records the failure shown or reported: a handler that shows a different failure than
    // the one it was handed, or a batch call that shows nothing.
    void setLastErrorText(const QString &text) { m_lastError = text; }

    // Runs `body` so that no exception leaves it: everything is handed to the handler.
    // Every slot and event handler of the library runs inside one of these.
    template <typename F>
    void guard(QObject *sender, F &&body) noexcept
    {
        try {
            body();
        } catch (...) {
            handleCurrentException(sender);
        }
    }

    // A slot for a handler without arguments that runs inside the guard, for connect().
    template <typename T>
    static auto guardedSlot(T *self, void (T::*handler)())
    {
        return [self, handler] { instance().guard(self, [&] { (self->*handler)(); }); };
    }

    // --- message boxes and modal runs ----------------------------------------------------
    QMessageBox::StandardButton message(const MessageRequest &request);
    // Tests: answer message boxes without showing them. Empty function: real boxes.
    using MessageScript = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
    void setMessageScript(MessageScript script) { m_messageScript = std::move(script); }

    // Runs a modal dialog and returns its result (QDialog::exec, or the test script).
    int execModal(QDialog *dialog);
    using ModalScript = std::function<int(QDialog *)>;
    void setModalScript(ModalScript script) { m_modalScript = std::move(script); }
    // Shows any window modally until it is hidden: dialogs through execModal, other
    // windows in a nested event loop.
    int showModal(QWidget *window);

    // --- unattended calls ----------------------------------------------------------------
    // A batch call runs with nobody at the screen. While one runs, a statement the server is
    // slow with opens no wait window and a long report no progress window; the query timeout
    // still bounds every wait. Scopes nest.
    class Unattended
    {
    public:
        Unattended() { ++instance().m_unattended; }
        ~Unattended() { --instance().m_unattended; }
        Unattended(const Unattended &) = delete;
        Unattended &operator=(const Unattended &) = delete;
    };
    bool unattended() const { return m_unattended > 0; }

private:
    Application();
    ~Application() override;
    ExceptionHandler m_handler;
    MessageScript m_messageScript;
    ModalScript m_modalScript;
    QList<QPointer<QWidget>> m_owned;
    QString m_lastError;
    int m_unattended = 0;
};

// Shows a message box with the library's caption convention (".:: Advertência ::.").
void showWarning(const QString &text, const QString &caption = QStringLiteral(".:: Advertência ::."));
void showInformation(const QString &text, const QString &caption = QStringLiteral(".:: Informação ::."));
void showError(const QString &text, const QString &caption = QStringLiteral(".:: Erro ::."));

} // namespace velto::frame

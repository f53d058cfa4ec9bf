#include "Application.h"

#include "DeskWindows.h"
#include "db/DbError.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApplication, "velto.frame.application", QtWarningMsg)

namespace velto::frame {

namespace {
// Plain pointers (constant-initialised): they are valid whatever order the load-time
// initialisers of the library run in, and the unload can reset them.
Application *g_application = nullptr;
QApplication *g_ownGuiApplication = nullptr;
} // namespace

Application &Application::instance()
{
    if (!g_application)
        g_application = new Application;   // lives until the library is unloaded
    return *g_application;
}

void Application::destroyInstance()
{
    Application *app = g_application;
    g_application = nullptr;
    if (app) {
        app->destroyOwnedWindows();
        delete app;
    }
}

Application::Application() = default;

Application::~Application() = default;

bool Application::hasGuiApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void Application::ensureGuiApplication()
{
    if (hasGuiApplication())
        return;
    if (QCoreApplication::instance()) {
        qCWarning(lcApplication) << "the host runs a non-GUI application object; windows cannot be shown";
        return;
    }
    // A host without its own Qt application: the library makes one and keeps it. Run where
    // there is no display (a batch print from a service or a remote shell), Qt would end the
    // host's process for want of a window system; the batch entry points need none, so the
    // application then draws offscreen. A platform the host's environment names still wins.
    static char name[] = "velto";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char *argv[] = {name, nullptr, nullptr, nullptr};
    static int argc;   // QApplication keeps both for its lifetime
    const bool noDisplay = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
                           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay)
        qCWarning(lcApplication) << "no display: the library's windows are drawn offscreen and cannot be seen";
    argc = noDisplay ? 3 : 1;
    argv[1] = noDisplay ? platformOption : nullptr;
    argv[2] = noDisplay ? offscreen : nullptr;
    g_ownGuiApplication = new QApplication(argc, argv);
}

void Application::destroyOwnGuiApplication()
{
    QApplication *app = g_ownGuiApplication;
    g_ownGuiApplication = nullptr;
    if (app && QCoreApplication::instance() == app)
        delete app;
}

void Application::adopt(QWidget *window)
{
    if (window && !m_owned.contains(window))
        m_owned.append(window);
    markDeskWindow(window);
}

void Application::release(QWidget *window, bool now)
{
    if (!window)
        return;
    m_owned.removeAll(nullptr);
    if (now) {
        m_owned.removeAll(window);
        delete window;
    } else {
        // Stays listed (the pointer clears itself) until the deferred delete happens, so
        // that an unload before it still frees the window.
        if (!m_owned.contains(window))
            m_owned.append(window);
        window->deleteLater();
    }
}

QList<QWidget *> Application::ownedWindows() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : m_owned)
        if (window)
            windows.append(window.data());
    return windows;
}

void Application::destroyOwnedWindows()
{
    const auto windows = m_owned;
    m_owned.clear();
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

void Application::handleCurrentException(QObject *sender) noexcept
{
    try {
        throw;
    } catch (const Abort &) {
        // already told the user
    } catch (const std::exception &e) {
        try {
            const auto *dbError = dynamic_cast<const db::DbError *>(&e);
            m_lastError = dbError ? dbError->message() : QString::fromUtf8(e.what());
            if (m_handler)
                m_handler(sender, e);
            else if (hasGuiApplication() || m_messageScript)
                message({m_lastError, QCoreApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok});
            else
                qCWarning(lcApplication) << "unhandled error (no GUI to show it):" << m_lastError;
        } catch (...) {
            // The handler itself failed: nothing more can be shown safely.
            qCWarning(lcApplication) << "exception handler failed while handling:" << m_lastError;
        }
    } catch (...) {
        m_lastError = QStringLiteral("Unknown error");
        try {
            if (hasGuiApplication() || m_messageScript)
                message({m_lastError, QCoreApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok});
        } catch (...) {
        }
    }
}

QMessageBox::StandardButton Application::message(const MessageRequest &request)
{
    if (m_messageScript)
        return m_messageScript(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons);
    markDeskWindow(&box);
    return QMessageBox::StandardButton(box.exec());
}

int Application::execModal(QDialog *dialog)
{
    markDeskWindow(dialog);
    if (m_modalScript)
        return m_modalScript(dialog);
    return dialog->exec();
}

namespace {
// Ends a nested loop when the watched window is hidden or destroyed.
class HideWatcher : public QObject
{
public:
    HideWatcher(QWidget *window, QEventLoop *loop) : m_loop(loop) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_loop->quit();
        return false;
    }

private:
    QEventLoop *m_loop;
};
} // namespace

int Application::showModal(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return execModal(dialog);
    markDeskWindow(window);
    QEventLoop loop;
    QPointer<QWidget> guardWindow(window);
    HideWatcher watcher(window, &loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    loop.exec(QEventLoop::DialogExec);
    if (guardWindow)
        guardWindow->removeEventFilter(&watcher);
    return 0;
}

void showWarning(const QString &text, const QString &caption)
{
    Application::instance().message({text, caption, QMessageBox::Warning, QMessageBox::Ok});
}

void showInformation(const QString &text, const QString &caption)
{
    Application::instance().message({text, caption, QMessageBox::Information, QMessageBox::Ok});
}

void showError(const QString &text, const QString &caption)
{
    Application::instance().message({text, caption, QMessageBox::Critical, QMessageBox::Ok});
}

} // namespace velto::frame

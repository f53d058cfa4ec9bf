#include "Application.h"

#include "db/DbError.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApplication, "velto.frame.application")

namespace velto::frame {

Application &Application::instance()
{
    static Application *app = new Application;   // lives until the library is unloaded
    return *app;
}

Application::Application() = default;

void Application::ensureGuiApplication()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance()) {
        qCWarning(lcApplication) << "the host runs a non-GUI application object; windows cannot be shown";
        return;
    }
    // A host without its own Qt application: the library makes one and keeps it.
    static int argc = 1;
    static char name[] = "velto";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void Application::adopt(QWidget *window)
{
    if (window && !m_owned.contains(window))
        m_owned.append(window);
}

void Application::release(QWidget *window, bool now)
{
    if (!window)
        return;
    m_owned.removeAll(window);
    m_owned.removeAll(nullptr);
    if (now)
        delete window;
    else
        window->deleteLater();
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
            else
                message({m_lastError, QCoreApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok});
        } catch (...) {
            // The handler itself failed: nothing more can be shown safely.
            qCWarning(lcApplication) << "exception handler failed while handling:" << m_lastError;
        }
    } catch (...) {
        m_lastError = QStringLiteral("Unknown error");
        try {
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
    return QMessageBox::StandardButton(box.exec());
}

int Application::execModal(QDialog *dialog)
{
    if (m_modalScript)
        return m_modalScript(dialog);
    return dialog->exec();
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

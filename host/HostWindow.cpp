#include "HostWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::host {

HostWindow::HostWindow(const QString &languageLine, std::function<void()> report, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("VELTO - host de demonstração"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(languageLine, this));
    auto *buttons = new QHBoxLayout;
    m_r206 = new QPushButton(QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"), this);
    m_r206->setObjectName(QStringLiteral("r206"));
    m_quit = new QPushButton(QStringLiteral("Sair"), this);
    m_quit->setObjectName(QStringLiteral("quit"));
    buttons->addWidget(m_r206);
    buttons->addWidget(m_quit);
    layout->addLayout(buttons);
    // A push button outside a dialog answers Space only; the ERP's buttons answer Enter too.
    m_r206->installEventFilter(this);
    m_quit->installEventFilter(this);
    connect(m_r206, &QPushButton::clicked, this, [report] {
        if (report)
            report();
    });
    connect(m_quit, &QPushButton::clicked, this, &HostWindow::quitRequested);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Closing the main window is leaving the program, as Sair is.
    event->accept();
    emit quitRequested();
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->animateClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

int runHostWindow(const QString &languageLine, std::function<void()> report)
{
    HostWindow window(languageLine, std::move(report));
    // exit() rather than quit(): quit() would close every window first, and this one's close
    // would ask to quit once more.
    QObject::connect(&window, &HostWindow::quitRequested, qApp, [] { QCoreApplication::exit(0); });
    window.show();
    return QApplication::exec();
}

} // namespace velto::host

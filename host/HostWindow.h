#pragma once

// The host's main window: the active language, a button that opens R206 and Sair. It plays
// the ERP's main window, so leaving it in any way ends the host.

#include <QWidget>

#include <functional>

class QPushButton;

namespace velto::host {

class HostWindow : public QWidget
{
    Q_OBJECT
public:
    // `languageLine` is shown above the buttons; `report` runs when R206 is asked for.
    HostWindow(const QString &languageLine, std::function<void()> report, QWidget *parent = nullptr);

    QPushButton *r206Button() const { return m_r206; }
    QPushButton *quitButton() const { return m_quit; }

signals:
    // Sair, or the window closed by the window manager (title-bar button, Alt+F4).
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_r206 = nullptr;
    QPushButton *m_quit = nullptr;
};

// Shows the window and runs the application's event loop until the user leaves it; the
// caller then detaches the plug-in. Returns the event loop's exit code.
int runHostWindow(const QString &languageLine, std::function<void()> report);

} // namespace velto::host

// velto-host's main window: closing it by the window manager ends the host's run as Sair does
// (the host then detaches the plug-in), and Enter on a focused button presses it.
#include "host/HostWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using velto::host::HostWindow;

namespace {

// runHostWindow gives back only a status, so the test has to look its window up among the
// top-level widgets. A hidden HostWindow is passed over and null means none is showing;
// leaving_endsTheRun relies on both answers, the window during the run and null after it.
HostWindow *shownHostWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *host = qobject_cast<HostWindow *>(w); host && host->isVisible())
            return host;
    return nullptr;
}

// What the window manager does for the title-bar button and Alt+F4: a close event to the
// window, from outside the program.
void closeAsTheWindowManager(QWidget *window)
{
    QCloseEvent close;
    // The event goes to the QWindow, not to the widget. windowHandle() is null until the widget
    // has a native window, so the window must already have been shown.
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT
private slots:
    void leaving_endsTheRun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window manager close") << "close";
        QTest::newRow("Sair clicked") << "sair";
        QTest::newRow("Enter on Sair") << "enter";
    }
    void leaving_endsTheRun()
    {
        QFETCH(QString, how);
        bool left = false;
        QString failure;
        // Queued before runHostWindow is entered, the zero timer fires once that call processes
        // events, so the lambda acts on the window while the run is still going.
        QTimer::singleShot(0, this, [&] {
            HostWindow *w = shownHostWindow();
            if (!w || !QTest::qWaitForWindowExposed(w)) {
                failure = QStringLiteral("no host window");
                QCoreApplication::exit(1);
                return;
            }
            // Set before the action: without it, a run that ended with 0 by itself would pass as
            // if the button or the close had ended it.
            left = true;
            if (how == QLatin1String("close")) {
                closeAsTheWindowManager(w);
            } else if (how == QLatin1String("sair")) {
                QTest::mouseClick(w->quitButton(), Qt::LeftButton);
            } else {
                w->quitButton()->setFocus();
                QTest::keyClick(w->quitButton(), Qt::Key_Return);
            }
        });
        // A run that does not end fails the test instead of hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            failure = QStringLiteral("the run did not end");
            QCoreApplication::exit(2);
        });
        watchdog.start(10000);
        const int status = velto::host::runHostWindow(QStringLiteral("Idioma ativo: 1 (Portuguese)"), {});
        // The failure text is checked before the status, because exit(1) and exit(2) change the
        // status too and the text tells why.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(left);
        QCOMPARE(status, 0);
        QVERIFY(!shownHostWindow());
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<bool>("r206");
        QTest::addColumn<int>("key");
        QTest::newRow("R206, Return") << true << int(Qt::Key_Return);
        QTest::newRow("R206, keypad Enter") << true << int(Qt::Key_Enter);
        QTest::newRow("Sair, Return") << false << int(Qt::Key_Return);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(bool, r206);
        QFETCH(int, key);
        int reports = 0;
        HostWindow w(QStringLiteral("Idioma ativo: 1 (Portuguese)"), [&reports] { ++reports; });
        QSignalSpy quits(&w, &HostWindow::quitRequested);
        w.show();
        QApplication::setActiveWindow(&w);
        // Keyboard focus takes effect only in the active window, so the test waits for activation
        // before it focuses the button.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QPushButton *button = r206 ? w.r206Button() : w.quitButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The sum waits for whichever of the two signs comes, the callback or the signal; the next
        // two lines then tell which. An R206 row must end as 1 + 0, the Sair row as 0 + 1.
        QTRY_COMPARE(reports + quits.size(), 1);
        QCOMPARE(reports, r206 ? 1 : 0);
        QCOMPARE(quits.size(), r206 ? 0 : 1);
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"

// The masked date edit that may be empty: what it reads from the mask, and what typing and
// leaving the field do (a text that is no date is kept, told and not left).
#include "widgets/DateEdit.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

using velto::widgets::TDateEdit;

// The window cases send real key events, since a refusal completes only in the event loop. The
// application's message script answers in place of a message box, so nothing blocks and every
// message can be counted.
class TestDateEdit : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void typing_data();
    void typing();
    void refusal_inTheSessionsLanguage_data();
    void refusal_inTheSessionsLanguage();
    void anotherWindow_isNoLeaving();
};

void TestDateEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("date");
    QTest::newRow("date") << "15/12/2026" << true << QDate(2026, 12, 15);
    // An empty field reads as ok with a null date, while unreadable text gives the same null date
    // with ok false. Only the flag tells the two apart.
    QTest::newRow("blank mask") << "__/__/____" << true << QDate();
    QTest::newRow("separators only") << "//" << true << QDate();
    QTest::newRow("no such day") << "31/02/2026" << false << QDate();
    QTest::newRow("year missing") << "15/12/____" << false << QDate();
    // The year must fill all four places; 26 is not completed to 2026.
    QTest::newRow("two-digit year") << "15/12/26__" << false << QDate();
}

void TestDateEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, date);
    // Starts as the opposite of the expected flag, so the test fails if parse() leaves it
    // unwritten.
    bool read = !ok;
    QCOMPARE(TDateEdit::parse(text, &read), date);
    QCOMPARE(read, ok);
}

void TestDateEdit::typing_data()
{
    // The typed column holds digits only, because the mask supplies the slashes: 16122026 shows as
    // 16/12/2026.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("typed");   // after clearing the field
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");   // the text once Tab has been pressed
    QTest::addColumn<bool>("refused");    // the focus stays and the user is told
    QTest::newRow("a date") << QDate() << "16122026" << QDate(2026, 12, 16) << "16/12/2026" << false;
    QTest::newRow("cleared") << QDate(2026, 12, 15) << "" << QDate() << "__/__/____" << false;
    // The text and the date part ways here: the field goes on showing 31/02/2026 while date()
    // still returns 15/12/2026.
    QTest::newRow("no such day: kept, the last date stays") << QDate(2026, 12, 15) << "31022026" << QDate(2026, 12, 15)
                                                             << "31/02/2026" << true;
    QTest::newRow("half typed: kept, empty stays") << QDate() << "1612" << QDate() << "16/12/____" << true;
}

void TestDateEdit::typing()
{
    QFETCH(QDate, start);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    QList<velto::frame::MessageRequest> messages;
    velto::frame::Application::instance().setMessageScript([&](const velto::frame::MessageRequest &m) {
        messages << m;
        return QMessageBox::Ok;
    });
    // Runs even when a failed check returns early. Being declared after messages, it removes the
    // script before the list that the script writes to is destroyed.
    const auto unscript = qScopeGuard([] { velto::frame::Application::instance().setMessageScript({}); });
    QWidget window;
    // Created before the line edit, so Tab leads from the date edit to the other field.
    auto *edit = new TDateEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 30);
    edit->setDate(start);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Typing fills the mask from the caret onwards, so it has to start at the first place.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Text and date are settled as soon as Tab is handled; only the message and the return of the
    // focus need the event loop.
    QCOMPARE(edit->date(), date);
    QCOMPARE(edit->displayText(), shown);
    if (!refused) {
        QTest::qWait(20);   // a refusal would come from the event loop
        QCOMPARE(QApplication::focusWidget(), other);
        QCOMPARE(messages.size(), 0);
        return;
    }
    // The focus comes back later, so this polls. By the time it is back, the message must already
    // have been given, exactly once.
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Warning);
    QCOMPARE(edit->displayText(), shown);
    // The focus shows where it came back, as after a keyboard move.
    QVERIFY(window.testAttribute(Qt::WA_KeyboardFocusChange));
    // Leaving again is refused again; clearing lets the user go on, with no date.
    QTest::keyClick(edit, Qt::Key_Tab);
    QTRY_COMPARE(messages.size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), other);
    QCOMPARE(messages.size(), 2);
    // In the row that started with 15/12/2026, clearing has now also dropped the date that the
    // refusal had kept.
    QCOMPARE(edit->date(), QDate());
}

void TestDateEdit::refusal_inTheSessionsLanguage_data()
{
    // The number goes straight to setActiveLanguage. Each expected text quotes the refused entry
    // as the mask shows it.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Portuguese") << 1 << "\"31/02/2026\" não é uma data válida. Corrija a data ou apague-a."
                                << ".:: Advertência ::.";
    QTest::newRow("Spanish") << 2 << "\"31/02/2026\" no es una fecha válida. Corrija la fecha o bórrela."
                             << ".:: Advertencia ::.";
    QTest::newRow("English") << 3 << "\"31/02/2026\" is not a valid date. Correct the date or clear it."
                             << ".:: Warning ::.";
}

void TestDateEdit::refusal_inTheSessionsLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    velto::frame::mainLanguageDispatcher().setActiveLanguage(language);
    QList<velto::frame::MessageRequest> messages;
    velto::frame::Application::instance().setMessageScript([&](const velto::frame::MessageRequest &m) {
        messages << m;
        return QMessageBox::Ok;
    });
    // The active language is shared by the whole process, so it goes back to Portuguese for the
    // cases that follow, even after a failed check.
    const auto restore = qScopeGuard([] {
        velto::frame::Application::instance().setMessageScript({});
        velto::frame::mainLanguageDispatcher().setActiveLanguage(velto::frame::Portuguese);
    });
    QWidget window;
    auto *edit = new TDateEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 30);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("31022026"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // Waits for the message, which arrives through the event loop after Tab has been handled.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first().text, text);
    QCOMPARE(messages.first().caption, caption);
}

// The edit loses the focus here because its window is deactivated or closed, not because the user
// moves to another field. An unfinished or impossible date must then stay as typed, without a
// message.
void TestDateEdit::anotherWindow_isNoLeaving()
{
    int told = 0;
    velto::frame::Application::instance().setMessageScript([&](const velto::frame::MessageRequest &) {
        ++told;
        return QMessageBox::Ok;
    });
    const auto unscript = qScopeGuard([] { velto::frame::Application::instance().setMessageScript({}); });
    QWidget window;
    auto *edit = new TDateEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("31022026"));
    QWidget second;
    second.show();
    QApplication::setActiveWindow(&second);
    QVERIFY(QTest::qWaitForWindowActive(&second));
    // Gives a posted refusal time to arrive; without the wait, a count of zero would prove
    // nothing.
    QTest::qWait(20);
    QCOMPARE(told, 0);
    QCOMPARE(edit->displayText(), QStringLiteral("31/02/2026"));
    // Closing the window with the text in it says nothing either.
    QApplication::setActiveWindow(&window);
    // The edit's window must be active again, so that closing it is what takes the focus away.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.close();
    QTest::qWait(20);
    QCOMPARE(told, 0);
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"

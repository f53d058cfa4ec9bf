// The masked date edit that may be empty: what it reads from the mask, and what typing and
// leaving the field do.
#include "widgets/DateEdit.h"
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QTest>

using velto::widgets::TDateEdit;

class TestDateEdit : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void typing_data();
    void typing();
};

void TestDateEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("date");
    QTest::newRow("date") << "15/12/2026" << true << QDate(2026, 12, 15);
    QTest::newRow("blank mask") << "__/__/____" << true << QDate();
    QTest::newRow("separators only") << "//" << true << QDate();
    QTest::newRow("no such day") << "31/02/2026" << false << QDate();
    QTest::newRow("year missing") << "15/12/____" << false << QDate();
    QTest::newRow("two-digit year") << "15/12/26__" << false << QDate();
}

void TestDateEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, date);
    bool read = !ok;
    QCOMPARE(TDateEdit::parse(text, &read), date);
    QCOMPARE(read, ok);
}

void TestDateEdit::typing_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("typed");   // after clearing the field
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("a date") << QDate() << "16122026" << QDate(2026, 12, 16) << "16/12/2026" << 0;
    QTest::newRow("cleared") << QDate(2026, 12, 15) << "" << QDate() << "" << 0;
    QTest::newRow("no such day: the last date stays") << QDate(2026, 12, 15) << "31022026" << QDate(2026, 12, 15)
                                                       << "15/12/2026" << 1;
    QTest::newRow("half typed: empty stays") << QDate() << "1612" << QDate() << "" << 1;
}

void TestDateEdit::typing()
{
    QFETCH(QDate, start);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    int beeped = 0;
    velto::widgets::setBeepHook([&beeped] { ++beeped; });
    QWidget window;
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
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    other->setFocus();
    QCOMPARE(edit->date(), date);
    QCOMPARE(edit->dateText(), shown);
    QCOMPARE(beeped, beeps);
    velto::widgets::setBeepHook({});
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"

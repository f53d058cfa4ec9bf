// Decimal and date-time holders keep what the XML said.

#include "services/XSValues.h"

#include <QTest>

using velto::services::XSDateTime;
using velto::services::XSDecimal;

// Checks that decimal and date-time holders give back the text they were parsed from, expose its
// value in a comparable form, and yield no value for malformed text. Qt Test runs each _data slot
// first and then calls the slot of the same name once per row, which fetches the columns by name
// and type. Both test slots compare validity before anything else and return early on rejected
// rows, so the optional is read just where a value is present.
class TestXSValues : public QObject
{
    Q_OBJECT

private slots:
    void decimal_data();
    void decimal();
    void dateTime_data();
    void dateTime();
};

void TestXSValues::decimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("a tenth stays a tenth") << "0.1" << true << "0.1";
    QTest::newRow("more digits than a double holds") << "12345678901234567890.123456789" << true << "12345678901234567890.123456789";
    // Two forms are expected from one value: toXml() gives 1.50 as written, canonical() gives 1.5.
    QTest::newRow("trailing zeros kept as written") << "1.50" << true << "1.5";
    QTest::newRow("plus sign and leading zeros") << "+007.0" << true << "7";
    QTest::newRow("negative zero") << "-0.00" << true << "0";
    QTest::newRow("leading dot") << ".5" << true << "0.5";
    QTest::newRow("trailing dot") << "5." << true << "5";
    QTest::newRow("whitespace around") << " \n-2.25\t" << true << "-2.25";
    QTest::newRow("exponent is not a decimal") << "1e3" << false << "";
    QTest::newRow("comma") << "1,5" << false << "";
    QTest::newRow("letters") << "abc" << false << "";
    QTest::newRow("sign alone") << "-" << false << "";
    QTest::newRow("dot alone") << "." << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestXSValues::decimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, canonical);
    const auto d = XSDecimal::fromXml(text);
    QCOMPARE(d.has_value(), valid);
    if (!valid)
        return;
    // Surrounding whitespace is the one permitted loss: " \n-2.25\t" must come back as "-2.25",
    // but "+007.0" keeps its sign and zeros.
    QCOMPARE(d->toXml(), text.trimmed());
    QCOMPARE(d->canonical(), canonical);
    // The canonical text is parsed and dereferenced unchecked, so in a valid row that column must
    // itself be a valid decimal.
    QVERIFY(d->sameValue(*XSDecimal::fromXml(canonical)));
}

void TestXSValues::dateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("written"); // toXml()
    // Adding 1000 keeps real offsets clear of the two negative markers: -03:00 is -180 minutes and
    // is stored as 820.
    QTest::addColumn<int>("offset");      // -1: none, -2: Z, else minutes + 1000
    QTest::addColumn<QString>("utc");     // the instant in UTC, ISO; empty where local
    QTest::newRow("no offset stays without") << "2024-02-29T13:45:00" << true << "2024-02-29T13:45:00" << -1 << "";
    QTest::newRow("UTC") << "2024-02-29T13:45:00Z" << true << "2024-02-29T13:45:00Z" << -2 << "2024-02-29T13:45:00.000Z";
    QTest::newRow("negative offset") << "2024-01-31T23:30:00-03:00" << true << "2024-01-31T23:30:00-03:00" << 1000 - 180
                                     << "2024-02-01T02:30:00.000Z";
    QTest::newRow("zero offset is not Z") << "2024-01-01T00:00:00+00:00" << true << "2024-01-01T00:00:00+00:00" << 1000 << "2024-01-01T00:00:00.000Z";
    // All seven fraction digits must survive in toXml(), while QDateTime holds milliseconds, hence
    // .123 in the UTC column.
    QTest::newRow("fraction kept") << "2024-05-01T08:00:00.1234567+05:30" << true << "2024-05-01T08:00:00.1234567+05:30"
                                   << 1000 + 330 << "2024-05-01T02:30:00.123Z";
    // The one accepted row whose output differs from its input: hour 24 becomes midnight of the
    // next day, here rolling over the year too.
    QTest::newRow("end of day") << "2023-12-31T24:00:00Z" << true << "2024-01-01T00:00:00Z" << -2 << "2024-01-01T00:00:00.000Z";
    // In rejected rows the last three columns are fillers, as dateTime() returns before comparing
    // them.
    QTest::newRow("not a leap year") << "2023-02-29T00:00:00" << false << "" << 0 << "";
    QTest::newRow("month 13") << "2024-13-01T00:00:00" << false << "" << 0 << "";
    QTest::newRow("no seconds") << "2024-01-01T10:00" << false << "" << 0 << "";
    QTest::newRow("date only") << "2024-01-01" << false << "" << 0 << "";
    QTest::newRow("offset beyond 14 hours") << "2024-01-01T00:00:00+15:00" << false << "" << 0 << "";
    QTest::newRow("text") << "ontem" << false << "" << 0 << "";
}

void TestXSValues::dateTime()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, written);
    QFETCH(int, offset);
    QFETCH(QString, utc);
    const auto v = XSDateTime::fromXml(text);
    QCOMPARE(v.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(v->toXml(), written);
    switch (v->offsetKind()) {
    case XSDateTime::Offset::None: QCOMPARE(offset, -1); break;
    case XSDateTime::Offset::Utc: QCOMPARE(offset, -2); break;
    case XSDateTime::Offset::Minutes: QCOMPARE(v->offsetMinutes() + 1000, offset); break;
    }
    // Without an offset the UTC instant would depend on the machine's time zone, so just the local
    // time spec is checked.
    if (utc.isEmpty())
        QCOMPARE(v->toDateTime().timeSpec(), Qt::LocalTime);
    else
        QCOMPARE(v->toDateTime().toUTC().toString(Qt::ISODateWithMs), utc);
}

QTEST_GUILESS_MAIN(TestXSValues)
#include "tst_xsvalues.moc"

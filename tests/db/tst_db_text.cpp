// Pure text logic of the database layer: finding parameters, number pictures, day counts.
#include "db/FormatFloat.h"
#include "db/SqlScan.h"
#include "db/Types.h"

#include <QTest>

using namespace velto::db;

// Checks the text helpers of the database layer with fixed inputs and expected results, so it
// needs no connection. Where a test has a twin ending in _data, Qt Test runs the twin first to
// fill a table, then runs the test once per row. QFETCH finds a column by its name and type, so
// both halves must agree on them. The tests share no state.
class TstDbText : public QObject
{
    Q_OBJECT
private slots:
    void params_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("named and numbered") << "select * from t where a = :empresa and b = :1" << QStringList{"empresa", "1"};
        // References come back as spelled and once per occurrence; merging spellings is left to
        // replaceParamRefs.
        QTest::newRow("repeated name") << "a = :X or b = :x or c = :X" << QStringList{"X", "x", "X"};
        QTest::newRow("inside literal") << "select ':no', 'it''s :no' from t where a = :yes" << QStringList{"yes"};
        QTest::newRow("inside quoted name") << "select \":no\" from t" << QStringList{};
        // The line comment ends at the line break, so the reference after it still counts.
        QTest::newRow("inside comments") << "select /* :no */ 1 -- :no\r\nfrom t where a=:yes" << QStringList{"yes"};
        QTest::newRow("cast and assignment") << "select a::text, b := 1 from t" << QStringList{};
        QTest::newRow("time format literal") << "select to_char(d, 'HH24:MI:SS') from t" << QStringList{};
        QTest::newRow("word search") << "where upper(nome) like :WordSearch" << QStringList{"WordSearch"};
    }
    void params()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QStringList found;
        for (const ParamRef &ref : findParamRefs(sql)) {
            // A reference's position and length cover the colon, while its name leaves it out.
            QCOMPARE(sql.mid(ref.position, ref.length), QLatin1Char(':') + ref.name);
            found << ref.name;
        }
        QCOMPARE(found, names);
    }

    void placeholdersNumberDistinctNames()
    {
        QStringList names;
        const QString out = replaceParamRefs(QStringLiteral("a = :A and b = :b and c = :a"),
                                             [](int n) { return QStringLiteral("$%1").arg(n); }, &names);
        // Names match without regard to case: :c is written as :a here, so it reuses $1, and the
        // list keeps the first spelling, A.
        QCOMPARE(out, QStringLiteral("a = $1 and b = $2 and c = $1"));
        QCOMPARE(names, (QStringList{"A", "b"}));
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("ptBR");
        QTest::addColumn<QString>("enUS");
        QTest::newRow("weight") << "##,###,##0.00" << 1234567.891 << "1.234.567,89" << "1,234,567.89";
        QTest::newRow("weight small") << "##,###,##0.00" << 0.5 << "0,50" << "0.50";
        QTest::newRow("weight negative") << "##,###,##0.00" << -1234.5 << "-1.234,50" << "-1,234.50";
        // The double nearest 2.675 lies slightly below it, so rounding its exact binary value
        // would give 2.67.
        QTest::newRow("rounds half up") << "0.00" << 2.675 << "2,68" << "2.68";
        QTest::newRow("optional decimals") << "0.##" << 3.1 << "3,1" << "3.1";
        QTest::newRow("optional integer") << "#.00" << 0.25 << ",25" << ".25";
        // A comma in the picture turns on thousands grouping even with a single digit placeholder
        // after it.
        QTest::newRow("footer count") << "Total:,0" << 1234.0 << "Total:1.234" << "Total:1,234";
        // The second section formats negatives without a minus sign; its parentheses mark them
        // instead.
        QTest::newRow("sections") << "0.0;(0.0);zero" << -2.0 << "(2,0)" << "(2.0)";
        QTest::newRow("zero section") << "0.0;(0.0);zero" << 0.0 << "zero" << "zero";
        QTest::newRow("quoted text") << "\"R$ \"#,##0.00" << 10.0 << "R$ 10,00" << "R$ 10.00";
        QTest::newRow("big") << "#,##0.00" << 1e15 << "1.000.000.000.000.000,00" << "1,000,000,000,000,000.00";
    }
    void formatFloat()
    {
        QFETCH(QString, picture);
        QFETCH(double, value);
        QFETCH(QString, ptBR);
        QFETCH(QString, enUS);
        // The qualified name is needed because this test method hides the function of the same
        // name.
        QCOMPARE(velto::db::formatFloat(picture, value, QLocale(QLocale::Portuguese, QLocale::Brazil)), ptBR);
        QCOMPARE(velto::db::formatFloat(picture, value, QLocale(QLocale::English, QLocale::UnitedStates)), enUS);
    }

    void datePicture_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short date") << "dd/mm/yyyy" << "09/12/2026";
        QTest::newRow("upper case") << "DD/MM/YYYY" << "09/12/2026";
        // In these pictures mm is the month and nn the minutes, whatever the case, whereas Qt
        // tells MM from mm by case.
        QTest::newRow("mixed case with time") << "Dd/Mm/yyyy HH:NN" << "09/12/2026 14:05";
        QTest::newRow("minutes") << "hh:nn:ss" << "14:05:07";
    }
    void datePicture()
    {
        QFETCH(QString, picture);
        QFETCH(QString, shown);
        const QDateTime at(QDate(2026, 12, 9), QTime(14, 5, 7));
        QCOMPARE(at.toString(qtDatePicture(picture)), shown);
    }

    void days_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("noon") << 46371.5 << QDateTime(QDate(2026, 12, 15), QTime(12, 0));
        QTest::newRow("three hours") << 46371.125 << QDateTime(QDate(2026, 12, 15), QTime(3, 0));
        // The fraction counts forward from midnight even for negative values: -1 gives 29
        // December, then 0.25 adds six hours. Plain subtraction would give 28 December, 18:00.
        QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void days()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, when);
        QCOMPARE(fromDays(days), when);
        // The fractions used are exact in binary, so the way back loses nothing.
        QCOMPARE(toDays(when), days);
        QCOMPARE(dateFromDays(days), when.date());
    }

    void dateTexts()
    {
        // A time of exactly midnight is left out of the text.
        QCOMPARE(formatDateTime(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), QStringLiteral("15/12/2026"));
        QCOMPARE(formatDateTime(QDateTime(QDate(2026, 12, 15), QTime(8, 5, 3))), QStringLiteral("15/12/2026 08:05:03"));
        QCOMPARE(formatDate(QDate()), QString());
    }
};

QTEST_GUILESS_MAIN(TstDbText)
#include "tst_db_text.moc"

// velto-host sql never dies, whatever it is given: hostile shapes and random token soup,
// each run through the real program. An answer is rows (status 0) or one error message
// (status 1); a signal, a sanitizer report or a hang is a failure.

#include "HostProgram.h"
#include "KitFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using velto::test::ProgramResult;

namespace {

QByteArray repeated(const char *piece, int count)
{
    return QByteArray(piece).repeated(count);
}

// One statement of random tokens; about half begin like a query so that the translation
// gets past its first word.
QByteArray randomStatement(QRandomGenerator &random)
{
    static const char *const keywords[] = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "BETWEEN", "CASE", "WHEN", "THEN",
        "ELSE", "END", "DECODE", "NVL", "TO_CHAR", "TO_DATE", "TRUNC", "SYSDATE", "DUAL", "GROUP BY", "ORDER BY",
        "UNION", "BEGIN", "END;", "DELETE", "UPDATE", "SET", "INSERT INTO", "VALUES", "DISTINCT", "AS", "EXISTS",
        "(+)", "ROWNUM", "HAVING", "COUNT", "SUM", "SUBSTR", "INSTR", "LPAD"};
    static const char *const identifiers[] = {
        "velto_fis.empresa", "velto_ven.romaneio", "codigo_empresa", "razao_social", "r.data", "t", "x",
        "VELTO.PKG_VELTO.GET_EMPRESA", "VELTO.PERMISSAO_EMPRESA", "\"Data\"", "\"a\"\"b\"", ":1", ":empresa", ":",
        "velto.velto_session", "e", "dual"};
    // Hard cases for a scanner: a doubled quote inside quotes, comment marks inside quotes, a
    // backslash that does not escape the closing quote, and a number too large for 64 bits.
    static const char *const literals[] = {
        "'abc'", "'15/12/2026'", "1", "1.5e3", "-7", "''''", "'DD/MM/RRRR'", "'MONTH'", "0", "1e308", "'%'", "''",
        "'000000'", "9999999999999999999999", "'\\'", "'--'", "'/*'", "N'x'", "q'[x]'"};
    static const char *const operators[] = {"+", "-", "*", "/", "||", "=", "<>", "!=", "<", ">", "<=", ">=", ",", ".",
                                            ";", "(", ")", "(", ")", "--", "/*", "*/", "%", "@", "?"};
    QByteArray sql = random.bounded(2) ? QByteArray("select ") : QByteArray();
    // bounded(40) gives 0 to 39, so a statement has 1 to 40 tokens.
    const int count = 1 + int(random.bounded(40));
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(4)) {
        case 0: sql += keywords[random.bounded(int(std::size(keywords)))]; break;
        case 1: sql += identifiers[random.bounded(int(std::size(identifiers)))]; break;
        case 2: sql += literals[random.bounded(int(std::size(literals)))]; break;
        default: sql += operators[random.bounded(int(std::size(operators)))]; break;
        }
        // One time in five no blank follows, which glues two tokens together: "1" and "FROM" give
        // "1FROM".
        sql += random.bounded(5) ? " " : "";
    }
    return sql;
}

} // namespace

// Both tests go the same way: run() gives the program a statement, fault() turns the answer into a
// problem text, and an empty text means it passed. What a statement returns is not compared. The
// statements share the one database in m_dir, so a DELETE or UPDATE that succeeds is seen by later
// ones.
class SqlFuzzTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    ProgramResult run(const QByteArray &statement)
    {
        // The statement goes through standard input, because a command-line argument ends at its
        // first NUL and some of the shapes contain one.
        return velto::test::runHostProgram({QStringLiteral("sql"), QStringLiteral("--db"), m_db, QStringLiteral("-")}, {},
                                           statement, 30000);
    }

    // What went wrong with an answer, or nothing.
    static QString fault(const ProgramResult &r)
    {
        // A process that timed out or crashed has no meaningful status, so both are ruled out
        // before the status is read.
        if (r.timedOut)
            return QStringLiteral("no answer in time");
        if (r.crashed)
            return QStringLiteral("ended by a signal");
        // Looked at before the status, since the undefined-behaviour sanitizer by default reports
        // and lets the program go on, possibly to a normal 0.
        if (r.err.contains(QLatin1String("Sanitizer")) || r.err.contains(QLatin1String("runtime error:")))
            return QStringLiteral("sanitizer report: ") + r.err.left(2000);
        if (r.status != 0 && r.status != 1)
            return QStringLiteral("status %1: %2").arg(r.status).arg(r.err.left(500));
        if (r.status == 1 && r.err.trimmed().isEmpty())
            return QStringLiteral("status 1 without a message");
        return {};
    }

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("host.db"));
        velto::test::copySeededSqlite(m_db);
    }

    void hostileShapes_data()
    {
        QTest::addColumn<QByteArray>("statement");

        QTest::newRow("10,000 nested parentheses")
            << "select " + repeated("(", 10000) + "1" + repeated(")", 10000) + " from dual";
        QTest::newRow("20 KB chain of 1+1") << "select " + repeated("1+", 10000) + "1 from dual";
        QTest::newRow("20,000 ORs") << "select 1 from dual where " + repeated("1=1 or ", 19999) + "1=1";
        QTest::newRow("100,000 NOTs") << "select 1 from dual where " + repeated("not ", 100000) + "1=1";
        QTest::newRow("NUL in a literal") << QByteArray("select 'a\0b' from dual", 23);
        // The length of 19 is needed because QByteArray would otherwise stop at the embedded NUL
        // and pass just "sel". The other literal with a NUL inside gives a length for the same
        // reason.
        QTest::newRow("NUL in a word") << QByteArray("sel\0ect 1 from dual", 19);
        QTest::newRow("only NUL") << QByteArray(3, '\0');
        QTest::newRow("TO_CHAR(1e18,'MONTH')") << QByteArray("select to_char(1e18, 'MONTH') from dual");
        // The number is added as days and leads far past the year 9999, the last one an Oracle
        // date can hold.
        QTest::newRow("SYSDATE + 1e12") << QByteArray("select sysdate + 1e12 from dual");
        QTest::newRow("1,000 nested subqueries")
            << repeated("select * from (", 1000) + "select 1 x from dual" + repeated(")", 1000);
        QTest::newRow("unterminated literal") << QByteArray("select 'abc from dual");
        QTest::newRow("unterminated comment") << QByteArray("select 1 /* from dual");
        QTest::newRow("block without end") << QByteArray("BEGIN VELTO.PKG_VELTO.SET_EMPRESA(1);");
        QTest::newRow("outer join marks everywhere") << QByteArray("select (+) from (+) where (+) = (+)");
        QTest::newRow("long date format") << "select to_char(sysdate, '" + repeated("YYYY", 5000) + "') from dual";
        // An error raised by the first row must not leave the SQLite statement unfinalized.
        QTest::newRow("impossible date") << QByteArray("select to_date('99/99/9999', 'DD/MM/YYYY') from dual");
        QTest::newRow("10,000 DECODE arguments") << "select decode(1" + repeated(", 1", 10000) + ") from dual";
    }
    void hostileShapes()
    {
        QFETCH(QByteArray, statement);
        const QString problem = fault(run(statement));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Random statements from a fixed seed, as many as fit in three seconds (at least ten).
    void randomStatements()
    {
        // The fixed seed gives the same sequence on each run, so a reported statement can be met
        // again. The clock decides just how far along the sequence a run gets.
        QRandomGenerator random(20261215);
        QElapsedTimer clock;
        clock.start();
        QStringList problems;
        int runs = 0;
        // The first ten run whatever the clock says; after that the loop ends at three seconds or
        // at 150 statements, whichever comes first.
        for (; runs < 150 && (runs < 10 || clock.elapsed() < 3000); ++runs) {
            const QByteArray statement = randomStatement(random);
            const QString problem = fault(run(statement));
            // Collected rather than failed at once, so that one run reports every statement that
            // went wrong.
            if (!problem.isEmpty())
                problems << QStringLiteral("%1\n    %2").arg(QString::fromUtf8(statement), problem);
        }
        qInfo("%d random statements", runs);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(SqlFuzzTest)
#include "tst_sqlfuzz.moc"

// Every statement the library sends, with its own parameter values, runs unchanged through
// the database layer on the seeded SQLite and PostgreSQL host databases and returns the same
// typed rows on both. The texts are the library's own: its named statements, and its own
// routines where it builds the text.

#include "KitFixture.h"
#include "ReportStatements.h"

#include "errors/ErrorStatements.h"
#include "frame/DatabaseRoutines.h"
#include "frame/LibraryStatements.h"
#include "lookup/PredicateLookup.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Field.h"
#include "db/Query.h"

#include <QTest>

#include <functional>

using velto::db::Dialect;
using velto::db::FieldType;
using velto::test::Kit;

namespace {

// runAll picks the binding by the variant's type: 2.0 goes through setAsFloat and anything that is
// not a double through setAsString. An integer literal here would therefore be bound as text.
struct Param {
    QString name;
    QVariant value;   // double: bound as float; QString: as text
};

// The name heads each output line of the statement and is the key block() searches by, so two
// entries with the same name would run into one block. When routine is set, runAll ignores sql,
// params and exec.
struct Statement {
    QString name;
    QStringList sql;
    QList<Param> params;
    bool exec = false;   // no result set: execSQL
    // Instead of a text: a library routine that builds and runs its own; its value is shown.
    std::function<QVariant()> routine = {};
};

QStringList text(const char *sql)
{
    return {QString::fromUtf8(sql)};
}

// Headings carry a class instead of the exact type, so a column that is Integer on one backend and
// Float on the other still compares equal.
QString typeClass(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float: return QStringLiteral("number");
    // A date and a date-time at midnight show alike; the values below tell them apart.
    case FieldType::Date:
    case FieldType::DateTime: return QStringLiteral("date");
    default: return QStringLiteral("text");
    }
}

// Turns a value into the text both backends are compared by. Null gets its own mark, which keeps
// it apart from an empty string, and numbers get six decimals whatever their type, so 1 shows as
// 1.000000.
QString cell(velto::db::Field &f)
{
    if (f.isNull())
        return QStringLiteral("<null>");
    switch (f.dataType()) {
    case FieldType::Date: return f.value().toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // As the library shows it: midnight shows as a date only (the heading keeps the type).
    case FieldType::DateTime: return velto::db::formatDateTime(f.value().toDateTime());
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float: return QString::number(f.asFloat(), 'f', 6);   // sums may differ in the last bits
    default: return f.asString();
    }
}

// Runs the statements in order on one backend's seeded database; one block of lines per
// statement: the heading with type classes, then the rows.
QList<QStringList> runAll(Dialect dialect, const QList<Statement> &list)
{
    auto kit = Kit::create(dialect);
    // Two names start with *BDE* and the third only contains it further on. The library's delete
    // must take the first two and leave X*BDE*, which the entry "session left" reads back.
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'X', 2)"));
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    kit->exec(QStringLiteral("insert into velto.velto_session (name, c_value, n_value) values ('X*BDE*', 'fica', 3)"));

    velto::db::Database database(QStringLiteral("Data_Base"));
    // The statements run on the kit's own connection, so they see the rows inserted above. The kit
    // is declared first and so outlives the database object, which hands the connection back
    // through releaseHandle before the function returns.
    database.adoptHandle(kit->handle());
    QList<QStringList> out;
    for (const Statement &s : list) {
        if (s.routine) {
            // An error becomes an output line like any other result, so one failing statement does
            // not stop those after it and its message can be compared between the backends.
            try {
                const QVariant v = s.routine();
                out << QStringList{s.name, v.isNull() ? QStringLiteral("<null>") : v.toString()};
            } catch (const velto::db::DbError &e) {
                out << QStringList{s.name, QStringLiteral("ERROR ") + e.message()};
            }
            continue;
        }
        // A new query for each statement keeps parameters and result sets from carrying over to
        // the next. It names the database in lower case although it was created as Data_Base, so
        // the run depends on names matching without regard to case.
        velto::db::Query q(QStringLiteral("data_base"));
        q.setSql(s.sql);
        for (const Param &p : s.params) {
            if (p.value.typeId() == QMetaType::Double)
                q.paramByName(p.name).setAsFloat(p.value.toDouble());
            else
                q.paramByName(p.name).setAsString(p.value.toString());
        }
        try {
            if (s.exec) {
                // SQLite reports no count for a routine call: only plain DML counts.
                const qint64 affected = q.execSQL();
                // A text that begins with BEGIN after trimming is reported as "done" without its
                // count, so both backends give the same line. Anything else shows its count, as
                // "affected 2" for a delete of two rows.
                out << QStringList{s.name, s.sql.join(QLatin1Char(' ')).trimmed().startsWith(QLatin1String("BEGIN")) ? QStringLiteral("done")
                                                                                    : QStringLiteral("affected %1").arg(affected)};
                continue;
            }
            q.open();
        } catch (const velto::db::DbError &e) {
            out << QStringList{s.name, QStringLiteral("ERROR ") + e.message()};
            continue;
        }
        // Without a row SQLite has no value to type an expression column by, so an empty
        // result compares by names only.
        QStringList heading{s.name};
        // With rows a heading cell reads like NAME:text, without rows just NAME.
        for (int c = 0; c < q.fieldCount(); ++c)
            heading << q.field(c).fieldName() + (q.isEmpty() ? QString() : QLatin1Char(':') + typeClass(q.field(c).dataType()));
        out << heading;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row{s.name};
            for (int c = 0; c < q.fieldCount(); ++c)
                row << cell(q.field(c));
            out << row;
        }
        // The count closes the block, so the tests can read it with last(). An empty result still
        // has two lines, its heading and "rows 0".
        out << QStringList{s.name, QStringLiteral("rows %1").arg(q.recordCount())};
    }
    database.releaseHandle();
    return out;
}

// The order is part of the test, because the entries share one database and some change it. The
// session rows are listed before they are deleted, the current company is read before and after it
// is set from 1 to 2, and the accounting rows are filled, listed, cleared and counted in that
// order. A new entry should go where those changes do not alter its rows.
QList<Statement> libraryStatements()
{
    namespace frame = velto::frame::statements;
    using velto::lookup::Internal::PredicateLookup;
    namespace report = velto::test::statements;
    const QString lookup = report::loadListLookup();
    const QStringList r206 = report::relatorioEmbarque();
    // Pairs a company with a load list. List 1004 is asked for twice: with company 2, and with
    // company 1, for which sqliteRowsMakeSense expects no rows.
    auto reportRun = [&r206](const char *name, double empresa, double romaneio) {
        return Statement{QString::fromLatin1(name), r206,
                         {{QStringLiteral("CODIGO_EMPRESA"), empresa}, {QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio}}};
    };
    // The sales region of a load list, as the report's windows ask GetValorCampo for it.
    auto salesRegion = [](const char *romaneio) {
        // The key is captured by value because the closure runs later, in runAll, when this
        // function has already returned. It is given no connection, so it has to be called while
        // runAll has its database in place.
        return [key = QString::fromLatin1(romaneio)] {
            return velto::frame::GetValorCampo(QStringLiteral("velto_ven.romaneio ro, velto_fin.regiao_venda rv"),
                                               QStringLiteral("rv.nome"), QStringLiteral("ro.sequencial_romaneio"),
                                               QStringLiteral("rv.sequencial_regiao_venda = ro.sequencial_regiao_venda"), key);
        };
    };
    // The fields are set by position: name, text, parameters, exec, routine. An entry with a
    // routine therefore has to spell out the empty text, the empty parameters and false before it.
    return {
        {QStringLiteral("session rows"), text(frame::kSessionRows), {}},
        {QStringLiteral("session delete"), text(frame::kSessionRowsDelete), {}, true},
        {QStringLiteral("session left"), {QStringLiteral("select name from velto.velto_session")}, {}},
        {QStringLiteral("company name"), text(frame::kCompanyName), {{QStringLiteral("empresa"), 2.0}}},
        {QStringLiteral("company name missing"), text(frame::kCompanyName), {{QStringLiteral("empresa"), 99.0}}},
        {QStringLiteral("sales region"), {}, {}, false, salesRegion("1003")},
        {QStringLiteral("sales region missing"), {}, {}, false, salesRegion("424242")},
        {QStringLiteral("current company"), text(frame::kCurrentCompany), {}},
        {QStringLiteral("nls"), text(frame::kNlsParameters), {}, true},
        {QStringLiteral("set company"), text(frame::kSetCompany), {{QStringLiteral("empresa"), 2.0}}, true},
        {QStringLiteral("current company after set"), text(frame::kCurrentCompany), {}},
        {QStringLiteral("company list"), report::companyList(), {}},
        {QStringLiteral("load-list lookup"), {lookup}, {}},
        {QStringLiteral("load-list lookup wrapped"), PredicateLookup::wrappedStatement(lookup), {}},
        {QStringLiteral("load-list lookup sorted"), PredicateLookup::wrappedStatement(lookup, QStringLiteral("Região de Venda")), {}},
        reportRun("R206 demo", 1, 1001),
        reportRun("R206 no loading number", 1, 1002),
        reportRun("R206 big", 1, 1003),
        reportRun("R206 company 2", 2, 1004),
        reportRun("R206 other company's list", 1, 1004),
        reportRun("R206 empty list", 1, 1007),
        {QStringLiteral("message"), text(velto::errors::statements::kTranslateMessage),
         {{QStringLiteral("1"), QStringLiteral("ORA-01403: no data found")}}},
        {QStringLiteral("message unchanged"), text(velto::errors::statements::kTranslateMessage),
         {{QStringLiteral("1"), QStringLiteral("Erro CTB_ONLINE na contabilização")}}},
        {QStringLiteral("accounting fill"), {report::accountingFill()}, {}, true},
        {QStringLiteral("accounting list"), report::accountingList(), {}},
        {QStringLiteral("accounting clear"), {report::accountingClear()}, {}, true},
        {QStringLiteral("accounting after clear"), {QStringLiteral("select count(1) n from velto_fis.inconsistencia_contabilizacao")}, {}},
    };
}

// Picks one statement's lines and drops the name from each. For a query, index 0 is then the
// heading, index 1 the first row and the last line the count; an exec or a routine gives a single
// line. The match is on the whole name, so "current company" does not pick up "current company
// after set". An unknown name gives an empty list.
QList<QStringList> block(const QList<QStringList> &all, const QString &name)
{
    QList<QStringList> out;
    for (const QStringList &l : all) {
        if (l.first() == name)
            out << l.mid(1);
    }
    return out;
}

} // namespace

// Two tests share the statement list: one checks chosen rows against fixed values on SQLite, the
// other compares the complete output of both backends. The server's clock moves between two runs
// and cannot be compared as text, so serverDate checks it against the local time instead.
class OracleStatementsTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows the report and the lookups rely on, checked on SQLite (and on PostgreSQL
    // through the comparison below).
    void sqliteRowsMakeSense()
    {
        const auto all = runAll(Dialect::SQLite, libraryStatements());
        // Looked at first, so that a failed statement shows its own message instead of a mismatch
        // in a later comparison. Cell 1 is the first one after the name, where runAll puts the
        // ERROR text.
        for (const QStringList &l : all)
            QVERIFY2(!l.value(1).startsWith(QLatin1String("ERROR ")), qPrintable(l.join(QLatin1String(" | "))));
        // LANGUAGE was inserted after SERVER NAME but is expected first, so this also holds the
        // statement to its row order. Only the first two columns are compared.
        QCOMPARE(block(all, QStringLiteral("session rows")).value(1).mid(0, 2), (QStringList{"*BDE*LANGUAGE", "3"}));
        QCOMPARE(block(all, QStringLiteral("session left")), (QList<QStringList>{{"NAME:text"}, {"X*BDE*"}, {"rows 1"}}));
        QCOMPARE(block(all, QStringLiteral("company name")).value(1), QStringList{"Frigorífico Santa Cruz Alimentos S.A."});
        QCOMPARE(block(all, QStringLiteral("sales region")), QList<QStringList>{{"Centro-Oeste - Cuiabá e Várzea Grande"}});
        // A key that is not there must give a null value, not an error.
        QCOMPARE(block(all, QStringLiteral("sales region missing")), QList<QStringList>{{"<null>"}});
        QCOMPARE(block(all, QStringLiteral("current company")).value(1), QStringList{"1.000000"});
        QCOMPARE(block(all, QStringLiteral("current company after set")).value(1), QStringList{"2.000000"});
        // mid(1, 3) skips the heading and takes the first three rows, which fixes both the order
        // (4, 2, 1) and the label with its two-digit number, as in ( 04).
        QCOMPARE(block(all, QStringLiteral("company list")).mid(1, 3),
                 (QList<QStringList>{{"4.000000", "( 04) Frigorífico Boi Forte Ltda"},
                                     {"2.000000", "( 02) Frigorífico Santa Cruz Alimentos S.A."},
                                     {"1.000000", "( 01) Frigorífico Vale do Sepotuba Ltda"}}));
        const auto look = block(all, QStringLiteral("load-list lookup"));
        QCOMPARE(look.first(), (QStringList{"Romaneio:number", "Data:date", "Região de Venda:text"}));
        // Four lines are the heading, the count and at least two rows.
        QVERIFY(look.size() >= 4);
        QCOMPARE(look.value(1).value(1), QStringLiteral("14/12/2026"));

        const auto demo = block(all, QStringLiteral("R206 demo"));
        // The heading has one cell per column, so this fixes the report's column count at 24. The
        // ten lines asked for below mean at least eight rows.
        QCOMPARE(demo.first().size(), 24);
        QVERIFY(demo.size() >= 10);
        const auto big = block(all, QStringLiteral("R206 big"));
        QCOMPARE(big.last(), QStringList{"rows 150"});
        QCOMPARE(block(all, QStringLiteral("R206 other company's list")).last(), QStringList{"rows 0"});
        QCOMPARE(block(all, QStringLiteral("R206 empty list")).last(), QStringList{"rows 0"});
        QCOMPARE(block(all, QStringLiteral("message")).value(1), QStringList{"Nenhum registro encontrado."});
        QCOMPARE(block(all, QStringLiteral("accounting list")).last(), QStringList{"rows 4"});
        // The count is a number, so cell() shows zero with six decimals.
        QCOMPARE(block(all, QStringLiteral("accounting after clear")).value(1), QStringList{"0.000000"});
    }

    void sameRowsOnBothBackends()
    {
        if (!velto::test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        // One list serves both runs. The routines in it hold only their key, so each call works on
        // the database that runAll has adopted at that moment.
        const QList<Statement> list = libraryStatements();
        const auto lite = runAll(Dialect::SQLite, list);
        const auto pg = runAll(Dialect::PostgreSQL, list);
        QStringList differences;
        for (const Statement &s : list) {
            const auto a = block(lite, s.name);
            const auto b = block(pg, s.name);
            // Going up to the longer block and reading with value() turns a missing line into an
            // empty list instead of an index out of range. With 3 lines against 4, the last step
            // compares an empty list with a row, and that is reported as a difference.
            for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
                const QStringList x = a.value(i), y = b.value(i);
                if (x == y)
                    continue;
                if (x.size() != y.size()) {
                    differences << QStringLiteral("%1, line %2:\n  sqlite:   %3\n  postgres: %4")
                                       .arg(s.name).arg(i).arg(x.join(QLatin1String(" | ")), y.join(QLatin1String(" | ")));
                    continue;
                }
                for (qsizetype c = 0; c < x.size(); ++c) {
                    if (x[c] != y[c])
                        differences << QStringLiteral("%1, line %2, column %3: sqlite %4, postgres %5")
                                           .arg(s.name).arg(i).arg(c + 1).arg(x[c], y[c]);
                }
            }
        }
        // At most 30 differences are printed, so one that repeats through a long result does not
        // flood the log.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 30).join(QLatin1Char('\n'))));
    }

    void serverDate_data() { velto::test::addBackendRows(); }
    void serverDate()
    {
        VELTO_FETCH_DIALECT(dialect);
        auto kit = Kit::create(dialect);
        velto::db::Database database(QStringLiteral("Data_Base"));
        database.adoptHandle(kit->handle());
        velto::db::Query q;
        q.setSql({QString::fromLatin1(velto::frame::statements::kServerDate)});
        q.open();
        QCOMPARE(q.field(0).fieldName(), QStringLiteral("Data"));
        // The type must be DateTime: a plain date would lose the time of day that the check below
        // needs.
        QCOMPARE(q.field(0).dataType(), FieldType::DateTime);
        const QDateTime server = q.field(0).asDateTime();
        // Two minutes either way allow for the query's own time and small clock differences. A
        // server 90 seconds behind passes, while a result one hour off, as from a wrong time zone,
        // gives 3600 and fails.
        QVERIFY2(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(server.toString(Qt::ISODate)));
        // The query is closed while the database still holds the connection; only then is the
        // handle given back to the kit.
        q.close();
        database.releaseHandle();
    }
};

QTEST_GUILESS_MAIN(OracleStatementsTest)
#include "tst_oraclestatements.moc"

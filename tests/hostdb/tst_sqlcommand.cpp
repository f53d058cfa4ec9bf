// velto-host sql end to end: the built program, run as an integrator runs it, and the
// command line of both of velto-host's forms.

#include "HostProgram.h"
#include "KitFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using velto::db::Dialect;
using velto::test::ProgramResult;
using velto::test::runHostProgram;

namespace {

// The heading's case is the backend's (PostgreSQL folds unquoted names to lower case).
QString headingUpper(const QString &out)
{
    // Without a line end, indexOf gives -1 and the whole text is raised. Otherwise mid(eol) keeps
    // the line end and the rows as they came: "n\nAbc\n" becomes "N\nAbc\n", so a wrong case in
    // the data still shows.
    const qsizetype eol = out.indexOf(QLatin1Char('\n'));
    return eol < 0 ? out.toUpper() : out.left(eol).toUpper() + out.mid(eol);
}

} // namespace

// The program runs as a separate process, so the checks see its standard output, standard error
// and exit status, plus the files it leaves. A status of 2 goes with a command line it cannot use,
// 1 with a statement that is refused or fails. Qt Test pairs each _data method with the slot of
// the same name.
class SqlCommandTest : public QObject
{
    Q_OBJECT

    // A statement on both backends: its arguments after the database's, and what the program
    // must answer; `then` is run afterwards on the same database and must print `thenOut`.
    static void addStatement(const char *name, const QStringList &args, int status, const QString &out,
                             const QString &sqliteErr, const QString &pgErr, const QStringList &then = {},
                             const QString &thenOut = {})
    {
        // One call makes two rows, tagged with the backend's name and the given one. The values
        // are streamed in the order of the columns declared in statement_data(), so a column added
        // there needs its value at the same place here. Apart from the dialect itself, just the
        // error text differs between the two.
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            QTest::addRow("%s: %s", velto::test::backendName(d), name)
                << d << args << status << out << (d == Dialect::SQLite ? sqliteErr : pgErr) << then << thenOut;
        }
    }

private slots:
    void createsTheDatabaseOnFirstUse()
    {
        // Unlike in statement(), nothing is copied into the folder first, so the four companies
        // counted below have to come from the program's own set-up of a new database.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.db"));
        const ProgramResult r = runHostProgram(
            {QStringLiteral("sql"), QStringLiteral("--db"), path, QStringLiteral("select count(*) n from velto_fis.empresa")});
        // Standard error is compared first: QCOMPARE leaves the function at the first mismatch,
        // and the program's message explains a failure better than a bare status.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(headingUpper(r.out), QStringLiteral("N\n4\n"));
        QVERIFY(QFile::exists(path + QStringLiteral(".velto_pcp.db")));
    }

    void defaultPathIsTheCurrentFolder()
    {
        // Neither --db nor --pg is given. The seeded copy has the default name and lies in the
        // folder passed as the program's working folder, so it must be found unnamed.
        QTemporaryDir here;
        velto::test::copySeededSqlite(here.filePath(QStringLiteral("velto-host.db")));
        const ProgramResult r = runHostProgram(
            {QStringLiteral("sql"), QStringLiteral("select razao_social from velto_fis.empresa where codigo_empresa = 4")},
            here.path());
        QCOMPARE(r.status, 0);
        QCOMPARE(headingUpper(r.out), QStringLiteral("RAZAO_SOCIAL\nFrigorífico Boi Forte Ltda\n"));
    }

    void statement_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");   // a part of standard error; empty: nothing there
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<QString>("thenOut");

        // Covers how values are printed: a date alone, a date with its time, a decimal, and a
        // missing carregamento as nothing between two tabs. Two romaneio rows meet one product, so
        // the join gives 2 x 1 = 2 rows, and the order by fixes which comes first.
        addStatement("typed rows",
                     {QStringLiteral("--param"), QStringLiteral("romaneio=1001"),
                      QStringLiteral("select r.sequencial_romaneio, r.data_saida, r.data, r.carregamento, p.peso_medio_caixa, "
                                     "p.descricao from velto_ven.romaneio r, velto_ven.produto p "
                                     "where r.sequencial_romaneio in (:romaneio, 1002) and p.codigo_produto = 101 "
                                     "order by r.sequencial_romaneio")},
                     0,
                     QStringLiteral("SEQUENCIAL_ROMANEIO\tDATA_SAIDA\tDATA\tCARREGAMENTO\tPESO_MEDIO_CAIXA\tDESCRICAO\n"
                                    "1001\t15/12/2026\t14/12/2026 16:40:00\t2345\t18.4\tPicanha bovina resfriada\n"
                                    "1002\t15/12/2026\t14/12/2026 16:40:00\t\t18.4\tPicanha bovina resfriada\n"),
                     {}, {});
        addStatement("text parameter",
                     {QStringLiteral("--param"), QStringLiteral("nome=Frigorífico Boi Forte Ltda"),
                      QStringLiteral("select codigo_empresa from velto_fis.empresa where razao_social = :nome")},
                     0, QStringLiteral("CODIGO_EMPRESA\n4\n"), {}, {});
        // The backend's own message, on standard error.
        addStatement("failing statement", {QStringLiteral("select * from velto_ven.romaneios")}, 1, QString(),
                     QStringLiteral("no such table: velto_ven.romaneios"),
                     QStringLiteral("relation \"velto_ven.romaneios\" does not exist"));
        // A statement without a result set answers with a count in place of heading and rows. The
        // follow-up is a new process, so finding 1 row after 3 were deleted shows that the change
        // was kept when the first one ended.
        addStatement("statement without rows",
                     {QStringLiteral("delete from velto_fis.inconsistencia_origem where codigo_empresa = 1")}, 0,
                     QStringLiteral("3 row(s) affected\n"), {}, {},
                     {QStringLiteral("select count(*) n from velto_fis.inconsistencia_origem")}, QStringLiteral("N\n1\n"));
        // Oracle's mask '09' keeps a place for the sign, so 1 becomes ' 01' and the text reads "(
        // 01)" with a blank after the parenthesis.
        addStatement("Oracle functions",
                     {QStringLiteral("--param"), QStringLiteral("empresa=1"),
                      QStringLiteral("select '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social, "
                                     "nvl(VELTO.PERMISSAO_EMPRESA(codigo_empresa), 0) permitida from velto_fis.empresa "
                                     "where codigo_empresa = :empresa")},
                     0, QStringLiteral("RAZAO_SOCIAL\tPERMITIDA\n( 01) Frigorífico Vale do Sepotuba Ltda\t1\n"), {}, {});
        // Refused by the translation before anything runs: the same message on both backends.
        addStatement("statement the translation refuses", {QStringLiteral("select pg_sleep(1) from dual")}, 1, QString(),
                     QStringLiteral("Oracle function PG_SLEEP is not translated"),
                     QStringLiteral("Oracle function PG_SLEEP is not translated"));
        addStatement("statement from standard input",
                     {QStringLiteral("--param"), QStringLiteral("empresa=2"), QStringLiteral("-")}, 0,
                     QStringLiteral("NOME\nSANTA CRUZ\n"), {}, {});
    }
    void statement()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, then);
        QFETCH(QString, thenOut);
        VELTO_FETCH_DIALECT(dialect);

        QTemporaryDir dir;
        QStringList target;
        // Declared outside the branch so that the PostgreSQL kit lives until the method ends; the
        // follow-up must reach the same database as the first statement.
        std::unique_ptr<velto::test::Kit> pgKit;
        if (dialect == Dialect::SQLite) {
            const QString path = dir.filePath(QStringLiteral("host.db"));
            // Each SQLite row gets its own copy, so the row that deletes cannot change what others
            // read.
            velto::test::copySeededSqlite(path);
            target = {QStringLiteral("--db"), path};
        } else {
            pgKit = velto::test::Kit::create(Dialect::PostgreSQL);
            target = {QStringLiteral("--pg"), QString::fromUtf8(pgKit->pgConninfo())};
        }
        // endsWith() on a string list compares its last element as a whole with "-"; a statement
        // that merely ends in a hyphen does not match. Other rows get empty input.
        const QByteArray input = args.endsWith(QStringLiteral("-"))
            ? QByteArrayLiteral("select nome_fantasia nome\nfrom velto_fis.empresa\nwhere codigo_empresa = :empresa")
            : QByteArray();
        const ProgramResult r = runHostProgram(QStringList{QStringLiteral("sql")} + target + args, {}, input);
        // An empty expectation demands silence. It needs its own branch, because contains() with
        // an empty string is true for whatever was printed.
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(err, Qt::CaseInsensitive), qPrintable(r.err));
        QCOMPARE(r.status, status);
        // The expectation is raised too, because an answer may have no heading: "3 row(s)
        // affected" becomes "3 ROW(S) AFFECTED" on both sides. thenOut below is compared as
        // written, so its heading must be given in upper case.
        QCOMPARE(headingUpper(r.out), headingUpper(out));
        if (!then.isEmpty()) {
            const ProgramResult after = runHostProgram(QStringList{QStringLiteral("sql")} + target + then);
            QCOMPARE(after.err, QString());
            QCOMPARE(headingUpper(after.out), thenOut);
        }
    }

    // Both forms' command lines. No row may fall back to a database in the working folder.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");   // "%DIR%" stands for the working folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");        // a part of standard output
        QTest::addColumn<QString>("err");        // a part of standard error

        const QString sql = QStringLiteral("sql");
        const QString select = QStringLiteral("select 1 from dual");
        QTest::newRow("sql help") << QStringList{sql, QStringLiteral("--help")} << 0
                                  << QStringLiteral("--param <NAME=VALUE>") << QString();
        QTest::newRow("sql -h") << QStringList{sql, QStringLiteral("-h")} << 0
                                << QStringLiteral("Usage: velto-host sql [--db PATH | --pg CONNINFO]") << QString();
        QTest::newRow("host help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--headless") << QString();
        QTest::newRow("param without value") << QStringList{sql, QStringLiteral("--param"), QStringLiteral("x"), select}
                                             << 2 << QString() << QStringLiteral("--param needs NAME=VALUE");
        QTest::newRow("db without path") << QStringList{sql, select, QStringLiteral("--db")} << 2 << QString()
                                         << QStringLiteral("Missing value after '--db'");
        QTest::newRow("sql db and pg") << QStringList{sql, QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--pg"),
                                                      QStringLiteral("dbname=x"), select}
                                       << 2 << QString() << QStringLiteral("either --db or --pg");
        QTest::newRow("host db and pg") << QStringList{QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--pg"),
                                                       QStringLiteral("dbname=x"), QStringLiteral("--headless")}
                                        << 2 << QString() << QStringLiteral("either --db or --pg");
        // To libpq an empty connection string means its defaults, so letting it through would
        // connect to whatever server those name. The program must ask for a real one.
        QTest::newRow("sql empty conninfo") << QStringList{sql, QStringLiteral("--pg"), QString(), select} << 2 << QString()
                                            << QStringLiteral("--pg needs a connection string");
        QTest::newRow("host empty conninfo") << QStringList{QStringLiteral("--pg"), QString(), QStringLiteral("--headless")}
                                             << 2 << QString() << QStringLiteral("--pg needs a connection string");
        QTest::newRow("no statement") << QStringList{sql, QStringLiteral("--db"), QStringLiteral("x.db")} << 2 << QString()
                                      << QStringLiteral("no statement given");
        QTest::newRow("host unknown option") << QStringList{QStringLiteral("--databse"), QStringLiteral("x.db")} << 2
                                             << QString() << QStringLiteral("Unknown option 'databse'");
        QTest::newRow("host stray argument") << QStringList{QStringLiteral("x.db"), QStringLiteral("--headless")} << 2
                                             << QString() << QStringLiteral("unexpected argument x.db");
        // --explain prints what would run on the backend the options choose, and opens nothing.
        const QString explained = QStringLiteral("select substr(nome, -3, 2) s from velto_ven.pessoa where id = :id");
        // No backend is named, so SQLite is the one chosen. substr becomes ORA_SUBSTR, unquoted
        // names are raised to upper case, and :id becomes ?1, with a closing comment line that
        // says which name the number binds.
        QTest::newRow("sql explain on SQLite") << QStringList{sql, QStringLiteral("--explain"), explained} << 0
                                               << QStringLiteral("SELECT ORA_SUBSTR(NOME, -3, 2) S FROM VELTO_VEN.PESSOA"
                                                                 " WHERE ID = ?1;\n-- ?1 binds :id\n")
                                               << QString();
        // Here the names keep their case and the parameter is written $1. rownum <= 5 leaves the
        // condition and becomes LIMIT 5, and nvl becomes COALESCE.
        QTest::newRow("sql explain on PostgreSQL")
            << QStringList{sql, QStringLiteral("--pg"), QStringLiteral("dbname=x"), QStringLiteral("--explain"),
                           QStringLiteral("select nvl(nome, '-') n from velto_ven.pessoa where id = :id and rownum <= 5")}
            << 0 << QStringLiteral("SELECT COALESCE(nome, '-') n FROM velto_ven.pessoa WHERE id = $1 LIMIT 5;\n-- $1 binds :id\n")
            << QString();
        // Status 1, not 2: the command line is good, and it is the statement that cannot be
        // translated.
        QTest::newRow("sql explain refused") << QStringList{sql, QStringLiteral("--explain"), QStringLiteral("select rownum from dual")}
                                             << 1 << QString()
                                             << QStringLiteral("ROWNUM is not translated except in WHERE ROWNUM <= n");
        // The value may also be joined with "=". The output is the heading 1, named after the
        // selected expression, then the row 1.
        QTest::newRow("sql db=PATH") << QStringList{sql, QStringLiteral("--db=%DIR%/outro.db"), select} << 0
                                     << QStringLiteral("1\n1\n") << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // Filled in here because the folder does not exist yet when the rows are built.
        args.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
        const ProgramResult r = runHostProgram(args, dir.path());
        // contains() is true for an empty string, so rows without an expected output pass this
        // line whatever they print.
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.status, status);
        // velto-host.db is the default name, as defaultPathIsTheCurrentFolder() shows; finding it
        // would mean that a row went past its options to the default database. x.db is the name
        // the refused rows use.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("velto-host.db"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.db"))));
    }
};

QTEST_GUILESS_MAIN(SqlCommandTest)
#include "tst_sqlcommand.moc"

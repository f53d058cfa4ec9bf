// The session hand-over and the database routines, on both backends.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "frame/DatabaseRoutines.h"
#include "frame/LanguageDispatcher.h"
#include "plugin/Library.h"
#include "frame/U_Datamodule_Library.h"
#include "support/TestBackends.h"
#include "errors/U_Erro.h"

#include <QClipboard>
#include <QDialog>
#include <QDirIterator>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>

using velto::db::Dialect;
using velto::test::HostConnection;
namespace frame = velto::frame;
namespace plugin = velto::plugin;

// One row of the session table as the host writes it. n becomes n_value, which decides the order
// in which the hand-over reads the rows.
struct SessionRow {
    QString name;
    QString value;   // "<null>" writes NULL
    int n = 0;
};
using SessionRows = QList<SessionRow>;
// Lets QtTest keep the list in a QVariant, which addColumn and QFETCH need for a type of our own.
Q_DECLARE_METATYPE(SessionRows)

namespace {

QString quoted(const QString &text)
{
    // Doubles inner quotes, so that a'b becomes 'a''b' and stays one SQL literal.
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

void createSessionTable(HostConnection &c)
{
    // SQLite has no CREATE SCHEMA. An attached in-memory database named velto takes its place, so
    // the same qualified table name works on both backends.
    if (c.dialect() == Dialect::SQLite)
        c.exec("ATTACH ':memory:' AS velto; CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)");
    else
        c.exec("CREATE SCHEMA velto; CREATE TABLE velto.velto_session(name text, c_value text, n_value integer)");
}

void writeRows(HostConnection &c, const SessionRows &rows)
{
    for (const SessionRow &r : rows) {
        c.exec(QStringLiteral("INSERT INTO velto.velto_session(name, c_value, n_value) VALUES (%1, %2, %3)")
                   .arg(quoted(r.name), r.value == QLatin1String("<null>") ? QStringLiteral("NULL") : quoted(r.value))
                   .arg(r.n));
    }
}

QStringList remainingNames(HostConnection &c)
{
    // Sorted by name, so the comparison does not depend on the order in which a backend returns
    // rows.
    return c.column("select name from velto.velto_session order by name");
}

velto::db::Database &database1()
{
    // Dereferences the data module, so it may be called only once initTestCase has started the
    // library.
    return *frame::DataModule_Library->Database1();
}

// Declared after the host connection: lets go of it before the host closes it.
struct Detach {
    ~Detach() { database1().close(); }
};

} // namespace

// Nearly every test opens a host connection of its own, fills it, hands it to the one shared
// library and checks what the library took over. Since that library lives through the whole run,
// cleanup has to undo what a test left in it.
class TestFrameSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void parameterText_data();
    void parameterText();
    // Both tests run on the same rows: parameterText checks the raw text column, dbsync the split
    // parameters and the language, and both the rows left in the table.
    void dbsync_data() { parameterText_data(); }
    void dbsync();
    void dbsync_secondTimeWithoutRows_data() { velto::test::addBackendRows(); }
    void dbsync_secondTimeWithoutRows();
    void dbsync_switchesBoundWindows_data() { velto::test::addBackendRows(); }
    void dbsync_switchesBoundWindows();
    void dbsync_sessionTableMissing_data() { velto::test::addBackendRows(); }
    void dbsync_sessionTableMissing();
    void dbsync_badHandle_data();
    void dbsync_badHandle();
    void dbsync_keepsSecretsOut_data() { velto::test::addBackendRows(); }
    void dbsync_keepsSecretsOut();

    void nomeEmpresa_data();
    void nomeEmpresa();
    void nomeEmpresa_todasRunsNoStatement();
    void valorCampo_data() { velto::test::addBackendRows(); }
    void valorCampo();
    void empresaAtual_data() { velto::test::addBackendRows(); }
    void empresaAtual();
    void dataServidor_data() { velto::test::addBackendRows(); }
    void dataServidor();
    void asciiUpperCase_data();
    void asciiUpperCase();
};

void TestFrameSession::initTestCase()
{
    plugin::ensureStartedUp();
    QVERIFY(frame::DataModule_Library);
}

void TestFrameSession::cleanup()
{
    database1().close();
    // A test may end with parameters set, such as KEEP=1, or in another language. The next one
    // counts on starting with no parameters and in language 1.
    database1().setParams({});
    frame::mainLanguageDispatcher().setActiveLanguage(1);
}

void TestFrameSession::parameterText_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<SessionRows>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("remaining");

    // Ten cases for two backends, so 20 rows that must give the same result on both.
    for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        // Written in the order 2, 1 and expected in the order 1, 2, so LANGUAGE comes first. Rows
        // that were read are deleted, hence the empty list at the end.
        QTest::addRow("%s: n_value order", b)
            << d << SessionRows{{"*BDE*SERVER NAME", "X", 2}, {"*BDE*LANGUAGE", "3", 1}}
            << "LANGUAGE=3\r\nSERVER NAME=X\r\n" << QStringList{"LANGUAGE=3", "SERVER NAME=X"} << 3 << QStringList{};
        // A null value keeps its name with nothing after the equals sign. With no LANGUAGE row the
        // language is 1.
        QTest::addRow("%s: null value is empty", b)
            << d << SessionRows{{"*BDE*DEFAULT COMPANY", "<null>", 1}} << "DEFAULT COMPANY=\r\n"
            << QStringList{"DEFAULT COMPANY="} << 1 << QStringList{};
        // The marker has to start the name. This row is neither read nor deleted, although its
        // n_value would put it first.
        QTest::addRow("%s: marker only at the end stays", b)
            << d << SessionRows{{"X*BDE*", "v", 1}, {"*BDE*LANGUAGE", "2", 2}} << "LANGUAGE=2\r\n"
            << QStringList{"LANGUAGE=2"} << 2 << QStringList{"X*BDE*"};
        // The marker is case-sensitive on both backends. SQLite's LIKE ignores the case of ASCII
        // letters by default, so a plain LIKE would wrongly pick this row up there.
        QTest::addRow("%s: lower-case marker stays", b)
            << d << SessionRows{{"*bde*LANGUAGE", "3", 1}, {"*BDE*USER NAME", "u", 2}} << "USER NAME=u\r\n"
            << QStringList{"USER NAME=u"} << 1 << QStringList{"*bde*LANGUAGE"};
        // Both entries stay in the parameters, sorted by n_value 1 and 5. The language is taken
        // from the first, so 3 wins over 2.
        QTest::addRow("%s: duplicated LANGUAGE, smaller n_value decides", b)
            << d << SessionRows{{"*BDE*LANGUAGE", "2", 5}, {"*BDE*LANGUAGE", "3", 1}}
            << "LANGUAGE=3\r\nLANGUAGE=2\r\n" << QStringList{"LANGUAGE=3", "LANGUAGE=2"} << 3 << QStringList{};
        // The marker is removed wherever it occurs in the name, not just at the start:
        // *BDE*A*BDE*B becomes AB.
        QTest::addRow("%s: every marker removed", b)
            << d << SessionRows{{"*BDE*A*BDE*B", "1", 1}} << "AB=1\r\n" << QStringList{"AB=1"} << 1
            << QStringList{};
        // The text keeps the bare line feed, but the parameter list is split by lines, so the rest
        // of the value becomes an entry "b" without an equals sign.
        QTest::addRow("%s: value with a line break", b)
            << d << SessionRows{{"*BDE*SERVER NAME", "a\nb", 1}} << "SERVER NAME=a\nb\r\n"
            << QStringList{"SERVER NAME=a", "b"} << 1 << QStringList{};
        QTest::addRow("%s: no rows", b) << d << SessionRows{} << "" << QStringList{} << 1 << QStringList{};
        // The parameter keeps the text abc, while the language falls back to 1.
        QTest::addRow("%s: LANGUAGE not a number", b)
            << d << SessionRows{{"*BDE*LANGUAGE", "abc", 1}} << "LANGUAGE=abc\r\n" << QStringList{"LANGUAGE=abc"}
            << 1 << QStringList{};
        // The dispatcher reports 7 as its active language; the number is not brought into the
        // range here.
        QTest::addRow("%s: LANGUAGE outside 1 to 3 passes unchecked", b)
            << d << SessionRows{{"*BDE*LANGUAGE", "7", 1}} << "LANGUAGE=7\r\n" << QStringList{"LANGUAGE=7"} << 7
            << QStringList{};
    }
}

void TestFrameSession::parameterText()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(SessionRows, rows);
    QFETCH(QString, text);
    QFETCH(QStringList, remaining);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createSessionTable(*host);
    writeRows(*host, rows);
    // Adopts the connection directly instead of through DBSync, so just the reading of the rows is
    // tested. That reading also deletes them, which is why the remaining names are compared after
    // it.
    database1().adoptHandle(host->handle());
    QCOMPARE(frame::GetParametrosSessao(), text);
    QCOMPARE(remainingNames(*host), remaining);
}

void TestFrameSession::dbsync()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(SessionRows, rows);
    QFETCH(QStringList, params);
    QFETCH(int, language);
    QFETCH(QStringList, remaining);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createSessionTable(*host);
    writeRows(*host, rows);
    int connectHandlerRuns = 0;
    auto handler = database1().afterConnect;
    // Counts the runs and still calls the real handler, so the library behaves as usual while it
    // is observed.
    database1().afterConnect = [&](velto::db::Database &d) {
        ++connectHandlerRuns;
        handler(d);
    };
    plugin::DBSync(host->handle());
    // Put back before the first check, since a failed QCOMPARE returns at once and would leave a
    // handler that refers to this function's locals.
    database1().afterConnect = handler;
    QCOMPARE(database1().params(), params);
    QCOMPARE(database1().handle(), host->handle());
    QVERIFY(database1().connected());
    QCOMPARE(frame::mainLanguageDispatcher().activeLanguage(), language);
    QCOMPARE(remainingNames(*host), remaining);
    QCOMPARE(connectHandlerRuns, 0);   // adopting the host's handle runs no role, NLS or company statement
    QVERIFY(velto::frame::Application::instance().hasExceptionHandler());
    // The hand-over must leave the connection usable for the host, which still owns it.
    QVERIFY(host->alive());
}

namespace {
// Globals, because a Qt message handler is a plain function pointer and cannot capture anything.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << QString::fromLatin1(context.category ? context.category : "") + u' ' + message;
    // Passes the message on, so QtTest still sees it and can print it.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Files of the temporary folder written since `since`, whose text holds `needle`.
// The database server's own files (the host wrote the secrets into its table) are not ours,
// nor are the data files of any other PostgreSQL cluster there (another test run's, whose
// host wrote the same secrets).
QStringList tempFilesHolding(const QByteArray &needle, const QDateTime &since, const QString &serverDir)
{
    QStringList clusters;
    QDirIterator versions(QDir::tempPath(), {QStringLiteral("PG_VERSION")}, QDir::Files | QDir::NoSymLinks,
                          QDirIterator::Subdirectories);
    while (versions.hasNext())
        clusters << versions.nextFileInfo().absolutePath() + u'/';
    const auto inCluster = [&clusters](const QString &path) {
        return std::any_of(clusters.cbegin(), clusters.cend(), [&path](const QString &dir) { return path.startsWith(dir); });
    };
    QStringList found;
    // Hidden files are included, since a temporary file may start with a dot. Links are not
    // followed.
    QDirIterator it(QDir::tempPath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The cheap tests come first, so a file is read just when it is new enough and no larger
        // than 64 MiB (67,108,864 bytes), as it is loaded into memory whole.
        if ((!serverDir.isEmpty() && path.startsWith(serverDir)) || inCluster(path) || info.lastModified() < since
            || info.size() > 64 * 1024 * 1024)
            continue;
        QFile f(path);
        // A file that cannot be opened is passed over, so the result covers the files this user
        // may read.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            found << path;
    }
    return found;
}
} // namespace

// The secrets a host hands over (password, role password, sslpassword) reach no log line,
// error text, last error, clipboard text of the error dialog, temporary file, session row
// or server log.
void TestFrameSession::dbsync_keepsSecretsOut()
{
    VELTO_FETCH_DIALECT(dialect);
    // One second of slack, so that a file whose time stamp is cut to whole seconds still counts as
    // written during the test.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    // Three distinct texts, so that a hit tells which parameter got out and cannot be a chance
    // match.
    const QStringList secrets = {QStringLiteral("Pw-7f3a9c-Segredo"), QStringLiteral("Role-91be04-Segredo"),
                                 QStringLiteral("Ssl-5d2e77-Segredo")};
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createSessionTable(*host);
    // The third secret sits inside a connection string and not in a row of its own, because an
    // error text could repeat such a string as a whole.
    writeRows(*host, {{"*BDE*LANGUAGE", "1", 1},
                      {"*BDE*SERVER NAME", "host=/nowhere dbname=velto sslpassword=" + secrets[2], 2},
                      {"*BDE*USER NAME", "velto", 3},
                      {"*BDE*PASSWORD", secrets[0], 4},
                      {"*BDE*ROLE PASSWORD", secrets[1], 5}});

    g_log.clear();
    // Switches on every level of the library's log categories before the hand-over, so debug
    // messages are searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("velto.*=true"));
    g_previousHandler = qInstallMessageHandler(captureLog);
    auto &app = frame::Application::instance();
    QString clipboard;
    // Uses the error dialog as a user would: runs its copy action while the dialog is up and takes
    // the text from the clipboard.
    app.setModalScript([&](QDialog *dialog) {
        if (dialog == velto::errors::F_Erro) {
            velto::errors::F_Erro->Copiarinformaestcnicas1Click();
            clipboard = QGuiApplication::clipboard()->text();
        }
        return int(QDialog::Rejected);
    });
    // These settings are global to the process and the script refers to a local, so they are
    // undone even if a check or an exception ends the function early.
    const auto restore = qScopeGuard([&] {
        app.setModalScript({});
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
    });

    plugin::DBSync(host->handle());
    // Failures after the hand-over: a statement error through the error dialog, and a
    // connection of the library's own to the server it was given.
    QString errorText;
    // guard catches the exception and reports it through the error dialog, which fills both the
    // clipboard and the last error text. The table does not exist, so the statement is bound to
    // fail.
    app.guard(nullptr, [] {
        velto::db::Query q(QStringLiteral("Data_Base"));
        q.setSql({QStringLiteral("select * from tabela_inexistente")});
        q.open();
    });
    errorText += app.lastErrorText();
    // Without the host's handle, open() has to build a connection from the handed-over parameters,
    // secrets included. Its error text is collected as well.
    database1().releaseHandle();
    try {
        database1().open();
    } catch (const std::exception &e) {
        errorText += u'\n' + QString::fromUtf8(e.what());
    }
    database1().close();

    // Without text in both, the searches for secrets below would succeed without having looked at
    // anything.
    QVERIFY(!clipboard.isEmpty());
    QVERIFY(!errorText.isEmpty());
    // null becomes an empty string, so the values can be joined and searched as text.
    const QStringList rows = host->column("select coalesce(c_value, '') from velto.velto_session");
    QString serverLog;
    // Takes what follows host= up to the next space, so "host=/tmp/pg port=5433" gives /tmp/pg.
    // canonicalPath resolves links and is empty if no such folder exists, as is usual when a host
    // name is given.
    const auto dir = QRegularExpression(QStringLiteral("host=(\\S+)")).match(qEnvironmentVariable("VELTO_PG_CONNINFO"));
    const QString serverDir = dir.hasMatch() ? QDir(dir.captured(1)).canonicalPath() : QString();
    if (dialect == Dialect::PostgreSQL && !serverDir.isEmpty()) {
        QFile log(serverDir + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly))
            serverLog = QString::fromUtf8(log.readAll());
    }
    // The test cluster logs where it keeps its socket; a server whose log is elsewhere is
    // only tolerated where PostgreSQL is optional.
    if (dialect == Dialect::PostgreSQL && !qEnvironmentVariableIsEmpty("VELTO_PG_REQUIRED"))
        QVERIFY2(serverLog.contains(QLatin1String("tabela_inexistente")),
                 qPrintable(QStringLiteral("no server log with the failed statement in ") + serverDir));
    // Looks for each secret in every place collected above. The last check compares with an empty
    // list, so a failure prints the paths of the files concerned.
    for (const QString &secret : secrets) {
        QVERIFY2(!g_log.join(u'\n').contains(secret), qPrintable(secret));
        QVERIFY2(!errorText.contains(secret), qPrintable(errorText));
        QVERIFY(!clipboard.contains(secret));
        QVERIFY(!rows.join(u'\n').contains(secret));
        QVERIFY(!serverLog.contains(secret));
        QCOMPARE(tempFilesHolding(secret.toUtf8(), started, serverDir), QStringList());
    }
}

void TestFrameSession::dbsync_secondTimeWithoutRows()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createSessionTable(*host);
    writeRows(*host, {{"*BDE*LANGUAGE", "2", 1}, {"*BDE*DEFAULT COMPANY", "5", 2}});
    plugin::DBSync(host->handle());
    QCOMPARE(frame::mainLanguageDispatcher().activeLanguage(), 2);
    // The first hand-over used up the rows, so this one finds none. It must clear the parameters
    // and go from language 2 back to 1, not keep the earlier session's values.
    plugin::DBSync(host->handle());
    QCOMPARE(database1().params(), QStringList());
    QCOMPARE(frame::mainLanguageDispatcher().activeLanguage(), 1);
    QCOMPARE(database1().handle(), host->handle());
}

void TestFrameSession::dbsync_switchesBoundWindows()
{
    VELTO_FETCH_DIALECT(dialect);
    QLabel label;
    // Binds the label to the dispatcher. The text is set at once in the current language, which is
    // 1 here because cleanup resets it after each test.
    frame::TranslationTable table(&label);
    table.add(&label, "text", "Empresa", "Compañía", "Company");
    QCOMPARE(label.text(), QStringLiteral("Empresa"));
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createSessionTable(*host);
    writeRows(*host, {{"*BDE*LANGUAGE", "2", 1}});
    plugin::DBSync(host->handle());
    QCOMPARE(label.text(), QStringLiteral("Compañía"));
    // The row for language 2 is already gone, so the new one is the only LANGUAGE row and needs no
    // smaller n_value to count.
    writeRows(*host, {{"*BDE*LANGUAGE", "3", 1}});
    plugin::DBSync(host->handle());
    QCOMPARE(label.text(), QStringLiteral("Company"));
    // Not a number, so the language becomes 1 and the label returns to the Portuguese text.
    writeRows(*host, {{"*BDE*LANGUAGE", "x", 1}});
    plugin::DBSync(host->handle());
    QCOMPARE(label.text(), QStringLiteral("Empresa"));
}

void TestFrameSession::dbsync_sessionTableMissing()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    database1().setParams({"KEEP=1"});
    // The connection is adopted first and the rows are read after that, so the missing table is
    // noticed when the handle is already in place. The parameters are replaced just after a
    // successful read.
    QVERIFY_THROWS_EXCEPTION(velto::db::DbError, plugin::DBSync(host->handle()));
    // The failure ends DBSync: still on the adopted connection, previous parameters kept.
    QCOMPARE(database1().handle(), host->handle());
    QCOMPARE(database1().params(), QStringList{"KEEP=1"});
    QVERIFY(host->alive());
}

void TestFrameSession::dbsync_badHandle_data()
{
    QTest::addColumn<quint32>("magic");
    QTest::addColumn<quint32>("backend");
    QTest::addColumn<bool>("withConnection");
    // A live connection goes with the wrong magic, so the refusal can come from the magic alone.
    // Each of the three rows spoils one field and keeps the other two valid.
    QTest::newRow("wrong magic") << quint32(0x12345678) << quint32(VELTO_DB_SQLITE) << true;
    QTest::newRow("unknown backend") << quint32(VELTO_DB_HANDLE_MAGIC) << quint32(9) << true;
    QTest::newRow("no connection") << quint32(VELTO_DB_HANDLE_MAGIC) << quint32(VELTO_DB_SQLITE) << false;
}

void TestFrameSession::dbsync_badHandle()
{
    QFETCH(quint32, magic);
    QFETCH(quint32, backend);
    QFETCH(bool, withConnection);
    auto host = HostConnection::open(Dialect::SQLite);
    const Detach detach;
    VeltoDbHandle bad{magic, backend, withConnection ? host->sqlite() : nullptr};
    try {
        plugin::DBSync(&bad);
        // Reached only if no exception came; QFAIL records the failure and returns.
        QFAIL("DBSync accepted a handle of the wrong kind");
    } catch (const velto::db::DbError &e) {
        QVERIFY2(e.message().startsWith(QLatin1String("Invalid database handle")), qPrintable(e.message()));
    }
    // A bad handle is refused before it is adopted, unlike a missing session table, which leaves
    // the connection in place.
    QVERIFY(!database1().connected());
    QVERIFY_THROWS_EXCEPTION(velto::db::DbError, plugin::DBSync(nullptr));
}

namespace {
void createCompanies(HostConnection &c)
{
    if (c.dialect() == Dialect::SQLite)
        c.exec("ATTACH ':memory:' AS velto_fis; "
               "CREATE TABLE velto_fis.empresa(codigo_empresa INTEGER, razao_social TEXT)");
    else
        c.exec("CREATE SCHEMA velto_fis; CREATE TABLE velto_fis.empresa(codigo_empresa integer, razao_social text)");
    // One name with accents inside, one null name and one with ç and ã next to each other, to
    // match the cases of the data table.
    c.exec(QStringLiteral("INSERT INTO velto_fis.empresa VALUES (1, 'Frigorífico São João ltda'), (2, NULL), "
                          "(3, 'Comercialização')"));
}
} // namespace

void TestFrameSession::nomeEmpresa_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<double>("code");
    QTest::addColumn<QString>("name");
    for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        // Letters outside ASCII keep their case: "São João" becomes "SãO JOãO", with the ã
        // unchanged.
        QTest::addRow("%s: ASCII letters only", b) << d << 1.0 << QStringLiteral("FRIGORíFICO SãO JOãO LTDA");
        QTest::addRow("%s: ção", b) << d << 3.0 << QStringLiteral("COMERCIALIZAçãO");
        // A null name and an unknown code both give an empty name. QCOMPARE treats a null and an
        // empty QString as equal, so the two are not told apart here.
        QTest::addRow("%s: null name", b) << d << 2.0 << QString();
        QTest::addRow("%s: unknown company", b) << d << 99.0 << QString();
    }
}

void TestFrameSession::nomeEmpresa()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(double, code);
    QFETCH(QString, name);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    createCompanies(*host);
    database1().adoptHandle(host->handle());
    QCOMPARE(frame::GetNomeEmpresa(code), name);
}

void TestFrameSession::nomeEmpresa_todasRunsNoStatement()
{
    // Not connected and nothing to connect with: any statement would fail.
    QVERIFY(!database1().connected());
    QCOMPARE(frame::GetNomeEmpresa(0), QStringLiteral("<Todas>"));
    QCOMPARE(frame::GetNomeEmpresa(-3), QStringLiteral("<Todas>"));
    // The counter-check: code 1 does need a statement and fails, so the two results above were
    // made without one.
    QVERIFY_THROWS_EXCEPTION(velto::db::DbError, frame::GetNomeEmpresa(1));
}

void TestFrameSession::valorCampo()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    if (dialect == Dialect::SQLite)
        host->exec("ATTACH ':memory:' AS velto_ven; ATTACH ':memory:' AS velto_fin");
    else
        host->exec("CREATE SCHEMA velto_ven; CREATE SCHEMA velto_fin");
    host->exec("CREATE TABLE velto_ven.romaneio(sequencial_romaneio integer, sequencial_regiao_venda integer)");
    host->exec("CREATE TABLE velto_fin.regiao_venda(sequencial_regiao_venda integer, nome text)");
    host->exec("INSERT INTO velto_ven.romaneio VALUES (10, 3), (11, 4)");
    host->exec("INSERT INTO velto_fin.regiao_venda VALUES (3, 'SUL'), (4, NULL)");
    database1().adoptHandle(host->handle());
    // Reads a field through a join: the key picks the romaneio, and the extra condition links it
    // to its region. Key 10 leads to region 3 and "SUL", key 11 to region 4 with a null name.
    const auto region = [](const QVariant &key) {
        return frame::GetValorCampo("velto_ven.romaneio ro, velto_fin.regiao_venda rv", "rv.nome",
                                    "ro.sequencial_romaneio",
                                    "rv.sequencial_regiao_venda = ro.sequencial_regiao_venda", key);
    };
    QCOMPARE(region(10.0).toString(), QStringLiteral("SUL"));
    QVERIFY(region(11.0).isNull());       // null stays null
    QVERIFY(region(12.0).isNull());       // no row
    // isNull alone does not separate a missing row from a null field, so this also pins down that
    // no row gives an invalid QVariant.
    QVERIFY(!region(12.0).isValid());
    // An empty extra condition sends no AND line (an empty "AND ()" would not parse).
    QCOMPARE(frame::GetValorCampo("velto_fin.regiao_venda", "nome", "sequencial_regiao_venda", "", 3).toString(),
             QStringLiteral("SUL"));
}

void TestFrameSession::empresaAtual()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    // Static, because sqlite3_create_function takes a plain function pointer: the lambda may not
    // capture, but it can reach a static variable.
    static QVariant current;
    if (dialect == Dialect::SQLite) {
        // SQLite functions belong to the connection and have no schema, so the schema is part of
        // the name here. It is registered on the host's connection, the one the library is about
        // to adopt.
        sqlite3_create_function(
            host->sqlite(), "VELTO__PKG_VELTO__GET_EMPRESA", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **) {
                if (current.isNull())
                    sqlite3_result_null(ctx);
                else
                    sqlite3_result_int(ctx, current.toInt());
            },
            nullptr, nullptr);
    } else {
        // The PostgreSQL function reads a table, so the test changes its result by changing the
        // row and need not create the function again.
        host->exec("CREATE SCHEMA velto; CREATE TABLE velto.current_company(code integer); "
                   "CREATE FUNCTION velto.pkg_velto__get_empresa() RETURNS integer LANGUAGE sql "
                   "AS 'select code from velto.current_company'");
    }
    // Sets the value for both backends. Deleting before inserting keeps exactly one row, and an
    // invalid QVariant is written as NULL.
    const auto setCurrent = [&](const QVariant &code) {
        current = code;
        if (dialect == Dialect::PostgreSQL) {
            host->exec("DELETE FROM velto.current_company");
            host->exec(QStringLiteral("INSERT INTO velto.current_company VALUES (%1)")
                           .arg(code.isNull() ? QStringLiteral("NULL") : code.toString()));
        }
    };
    database1().adoptHandle(host->handle());
    setCurrent(7);
    QCOMPARE(frame::GetEmpresaAtual(), 7);
    setCurrent(QVariant());
    // No current company (null) is reported as 0, not as an error.
    QCOMPARE(frame::GetEmpresaAtual(), 0);
}

void TestFrameSession::dataServidor()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    const Detach detach;
    database1().adoptHandle(host->handle());
    // Two seconds either way allow for a server time cut to whole seconds, while a result in
    // another time zone would still fall outside.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QDateTime server = frame::GetDataServidor();
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    QVERIFY2(server >= before && server <= after, qPrintable(server.toString(Qt::ISODate)));
}

void TestFrameSession::asciiUpperCase_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "abc xyz" << "ABC XYZ";
    // Just a to z are raised, so "ação" becomes "AçãO". A Unicode-aware toUpper would give "AÇÃO".
    QTest::newRow("accents stay") << "ação é ü" << "AçãO é ü";
    QTest::newRow("digits and signs") << "a1-b_2" << "A1-B_2";
    QTest::newRow("empty") << "" << "";
}

void TestFrameSession::asciiUpperCase()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(frame::asciiUpperCase(in), out);
}

// Creates the application object before the tests run; the label, the error dialog and the
// clipboard need it.
QTEST_MAIN(TestFrameSession)
#include "tst_frame_session.moc"

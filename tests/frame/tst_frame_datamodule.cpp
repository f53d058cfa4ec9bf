// The shared data module: stored parameters, connect handler, grid localiser.
#include "db/Database.h"
#include "db/DbError.h"
#include "frame/GridLocalizer.h"
#include "plugin/Library.h"
#include "frame/Application.h"
#include "frame/U_Datamodule_Library.h"

#include "db/Query.h"
#include "db/postgres/PgConnection.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace frame = velto::frame;
namespace plugin = velto::plugin;

namespace {
QStringList g_calls;   // what the host routines were asked, in order

void recordNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    g_calls << QStringLiteral("nls");
    sqlite3_result_null(ctx);
}

// The number is formatted from a double in its shortest form, so a company of 12 is recorded as
// "empresa=12" and not "empresa=12.0". The -1 marks a call without an argument.
void recordCompany(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    g_calls << QStringLiteral("empresa=%1").arg(argc > 0 ? sqlite3_value_double(argv[0]) : -1);
    sqlite3_result_null(ctx);
}

// Takes a void pointer because that is the signature of the SQLite open hook. The argument counts,
// 0 and 1, belong to the registration: SQLite refuses a call to either function with another
// number of arguments.
void registerHostRoutines(void *handle)
{
    auto *db = static_cast<sqlite3 *>(handle);
    sqlite3_create_function(db, "VELTO__SET_NLS_PARAMETERS", 0, SQLITE_UTF8, nullptr, recordNls, nullptr, nullptr);
    sqlite3_create_function(db, "VELTO__PKG_VELTO__SET_EMPRESA", 1, SQLITE_UTF8, nullptr, recordCompany, nullptr,
                            nullptr);
}

// Filled anew for each row of roleActivation(), whose scope guard clears it together with the
// traced open hook.
QStringList g_sent;   // what an own connection sent: SQLite statements with their values, PostgreSQL's trace

// Callback for sqlite3_trace_v2 with SQLITE_TRACE_STMT, where the third argument is the prepared
// statement. The expanded text has the bound values written into it, so a secret passed as a
// parameter would show up too. SQLite allocates that text, hence sqlite3_free, and may return null
// when memory runs out, which is recorded as an empty string.
int traceStatement(unsigned, void *, void *stmt, void *)
{
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
    g_sent << QString::fromUtf8(sql ? sql : "");
    sqlite3_free(sql);
    return 0;
}

// Runs administrative SQL on the test server; empty on success, else the error.
QString pgAdmin(const QByteArray &conninfo, const QByteArray &sql)
{
    // A failed connection needs no check of its own: PQexec then yields no good result, and
    // PQerrorMessage tells why. The message is copied into a QString before PQfinish frees the
    // connection that owns it.
    PGconn *conn = PQconnectdb(conninfo.constData());
    PGresult *r = PQexec(conn, sql.constData());
    const ExecStatusType st = PQresultStatus(r);
    const QString error = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? QString() : QString::fromUtf8(PQerrorMessage(conn));
    PQclear(r);
    PQfinish(conn);
    return error;
}

// What the host database provides for the connect handler, in a database of its own.
const char *const kPgSession = R"SQL(
CREATE SCHEMA velto;
CREATE FUNCTION velto.set_nls_parameters() RETURNS void LANGUAGE sql AS $$ SELECT set_config('datestyle', 'ISO, DMY', false) $$;
CREATE FUNCTION velto.pkg_velto__set_empresa(p double precision) RETURNS void LANGUAGE sql
  AS $$ SELECT set_config('velto.empresa', p::text, false) $$;
GRANT USAGE ON SCHEMA velto TO PUBLIC;
)SQL";
} // namespace

// Qt Test calls initTestCase() once and cleanup() after every test row. Most tests work on the one
// Database1() of the library's data module, so they depend on cleanup() to leave it closed.
class TestFrameDataModule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void storedParams_comeFromTheDeployment();
    void exampleIni();
    void settingsFile_data();
    void settingsFile();
    void creation_withoutLocalizationFile();
    void localizer_data();
    void localizer();
    void connectHandler_data();
    void connectHandler();
    void setEmpresa();
    void timeouts_data();
    void timeouts();
    void roleActivation_data();
    void roleActivation();
    void waitWindow();
    void waitWindow_notWhenUnattended();
    void waitWindow_cancelsPostgresStatement();

private:
    // Holds the SQLite files and the ini files the rows write; it is deleted with its content when
    // the test object goes.
    QTemporaryDir m_dir;
};

void TestFrameDataModule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The files stay empty, which SQLite accepts as a new database without tables. No tables are
    // needed, since the connect handler calls only registered functions.
    for (const char *name : {"own.db", "role.db"}) {   // the layer opens existing files only
        QFile f(m_dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Checked before start-up because creation_withoutLocalizationFile() expects the built-in grid
    // texts, which a localisation file lying there could replace.
    QVERIFY(!QFile::exists(frame::TDataModule_Library::localizationFilePath()));
    plugin::ensureStartedUp();
    // Has to be in place before the first open(): the connect handler calls these functions on a
    // new SQLite connection, and an SQLite database has none of that name by itself.
    velto::db::Database::setSqliteOpenHook(registerHostRoutines);
}

// Closing makes the next open() start a new connection, so that the connect handler runs again and
// its calls can be compared from an empty list.
void TestFrameDataModule::cleanup()
{
    frame::DataModule_Library->Database1()->close();
    g_calls.clear();
}

// Checks fixed positions in the list as well as the texts, so inserting a parameter in the middle
// fails here. The three timeouts at 21 to 23 are the defaults, which presumes that the environment
// sets no timeout variable of its own.
void TestFrameDataModule::storedParams_comeFromTheDeployment()
{
    qputenv("VELTO_DB_SERVER", "db.example:1521/VELTO");
    qputenv("VELTO_DB_USER", "erp");
    qputenv("VELTO_DB_PASSWORD", "s3cret");
    // The settings are loaded while the variables are set and the variables are removed straight
    // afterwards, before the first check can leave the function, so later tests do not see them.
    const QStringList params = frame::TDataModule_Library::storedParams(frame::DeploymentSettings::load());
    qunsetenv("VELTO_DB_SERVER");
    qunsetenv("VELTO_DB_USER");
    qunsetenv("VELTO_DB_PASSWORD");
    QCOMPARE(params.size(), 24);
    QCOMPARE(params.first(), QStringLiteral("SERVER NAME=db.example:1521/VELTO"));
    QCOMPARE(params[1], QStringLiteral("NET PROTOCOL=TNS"));
    QCOMPARE(params[4], QStringLiteral("LANGDRIVER=BLLT1PT0"));
    QCOMPARE(params[6], QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"));
    QCOMPARE(params[11], QStringLiteral("SCHEMA CACHE DIR="));
    QCOMPARE(params[17], QStringLiteral("BLOB SIZE=8192"));
    QCOMPARE(params[18], QStringLiteral("USER NAME=erp"));
    QCOMPARE(params[19], QStringLiteral("PASSWORD=s3cret"));
    QCOMPARE(params[20], QStringLiteral("DEFAULT COMPANY=1"));
    QCOMPARE(params[21], QStringLiteral("CONNECT TIMEOUT=10"));
    QCOMPARE(params[22], QStringLiteral("QUERY TIMEOUT=300"));
    QCOMPARE(params[23], QStringLiteral("BUSY TIMEOUT=5"));
    // Without settings nothing is made up.
    const QStringList bare = frame::TDataModule_Library::storedParams({});
    // These settings are built empty and not loaded, so neither the environment nor a file plays a
    // part. The entries keep their places in the list, with nothing after the equals sign.
    QCOMPARE(bare.first(), QStringLiteral("SERVER NAME="));
    QCOMPARE(bare[19], QStringLiteral("PASSWORD="));
}

// The example velto.ini that the package ships: as it is, it sets nothing (no secret, no
// server); with every key it documents taken in, each one reaches its setting.
void TestFrameDataModule::exampleIni()
{
    // These are the environment names that take precedence over the file. One left set would hide
    // what the example file itself says.
    const char *const variables[] = {"VELTO_DB_SERVER", "VELTO_DB_USER", "VELTO_DB_PASSWORD", "VELTO_ROLE_PASSWORD",
                                     "VELTO_DB_CONNECT_TIMEOUT", "VELTO_DB_QUERY_TIMEOUT", "VELTO_DB_BUSY_TIMEOUT"};
    // Keeps only the variables that were set, even if set to an empty text, so that the others
    // stay unset after the test.
    QList<QPair<const char *, QByteArray>> saved;
    for (const char *v : variables) {
        if (qEnvironmentVariableIsSet(v))
            saved.append({v, qgetenv(v)});
        qunsetenv(v);
    }
    // A scope guard, because a failing QVERIFY or QCOMPARE returns from the function at once and
    // the variables must be put back then too.
    const auto restore = qScopeGuard([&saved] {
        for (const auto &[name, value] : saved)
            qputenv(name, value);
    });
    // The build passes the path in a variable. Without it the file name is empty and the open
    // fails, which fails the test instead of passing it unchecked.
    QFile example(qEnvironmentVariable("VELTO_INI_EXAMPLE"));
    QVERIFY2(example.open(QIODevice::ReadOnly), qPrintable(example.fileName()));
    const QString text = QString::fromUtf8(example.readAll());

    const frame::DeploymentSettings shipped = frame::DeploymentSettings::load(example.fileName());
    QCOMPARE(shipped.serverName, QString());
    QCOMPARE(shipped.userName, QString());
    QCOMPARE(shipped.password, QString());
    QCOMPARE(shipped.rolePassword, QString());
    QCOMPARE(shipped.connectTimeout, frame::DeploymentSettings::kDefaultConnectTimeout);
    QCOMPARE(shipped.queryTimeout, velto::db::Database::kDefaultQueryTimeout);
    QCOMPARE(shipped.busyTimeout, velto::db::Database::kDefaultBusyTimeout);

    // Each documented key once, uncommented, with a value of its own.
    static const QRegularExpression key(QStringLiteral("^;(\\w+)=.*$"), QRegularExpression::MultilineOption);
    // The pattern wants the key directly after the semicolon at the start of a line, so prose
    // comments with a blank after the semicolon are passed over.
    QStringList keys;
    QString taken;
    for (auto it = key.globalMatch(text); it.hasNext();) {
        // A key that occurs twice in the example is taken once, which keeps the numbers without
        // gaps.
        const QString name = it.next().captured(1);
        if (keys.contains(name))
            continue;
        keys << name;
        // The key is appended before its number is formed, so the first key gets 41 and the
        // seventh 47. None of these equals a default timeout, and each value points to one key.
        taken += name + u'=' + QString::number(40 + keys.size()) + u'\n';
    }
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("velto.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(("[Database]\n" + taken).toUtf8());
    // Closed before loading, so that the buffered text is on disk when the settings are read.
    ini.close();
    const frame::DeploymentSettings all = frame::DeploymentSettings::load(ini.fileName());
    QStringList values{all.serverName, all.userName, all.password, all.rolePassword, QString::number(all.connectTimeout),
                       QString::number(all.queryTimeout), QString::number(all.busyTimeout)};
    // Sorting makes the check independent of the order of the keys in the example. Two settings
    // fed by one key would show the same number twice, and a key that reaches no setting leaves a
    // default or an empty text in the list. Which key belongs to which setting is the matter of
    // settingsFile().
    values.sort();
    QCOMPARE(values, (QStringList{"41", "42", "43", "44", "45", "46", "47"}));
    // Catches a key that the example documents but no setting takes, for instance an eighth one
    // numbered 48, which the list of values alone would not show.
    QCOMPARE(keys.size(), 7);
}

// velto.ini beside the host executable: its key names in [Database], and the environment
// before the file, name by name.
void TestFrameDataModule::settingsFile_data()
{
    QTest::addColumn<QByteArray>("ini");       // empty: no file
    QTest::addColumn<QStringList>("env");      // NAME=value
    QTest::addColumn<QStringList>("settings");   // server, user, password, role password, connect, query, busy
    // The timeouts 12, 90 and 3 differ from the defaults 10, 300 and 5, so a value that was not
    // read from the file cannot pass for one that was.
    const QByteArray all = "[Database]\nServerName=db.example:1521/VELTO\nUserName=erp\nPassword=s3cret\n"
                           "RolePassword=R0LE\nConnectTimeout=12\nQueryTimeout=90\nBusyTimeout=3\n";
    const QStringList fromFile{"db.example:1521/VELTO", "erp", "s3cret", "R0LE", "12", "90", "3"};
    const QStringList none{"", "", "", "", "10", "300", "5"};
    QTest::newRow("every key from the file") << all << QStringList() << fromFile;
    QTest::newRow("no file") << QByteArray() << QStringList() << none;
    QTest::newRow("environment over the file")
        << all
        << QStringList{"VELTO_DB_SERVER=other:1521/X", "VELTO_DB_USER=envuser", "VELTO_DB_PASSWORD=envpw",
                       "VELTO_ROLE_PASSWORD=ENVROLE", "VELTO_DB_CONNECT_TIMEOUT=7", "VELTO_DB_QUERY_TIMEOUT=45",
                       "VELTO_DB_BUSY_TIMEOUT=2"}
        << QStringList{"other:1521/X", "envuser", "envpw", "ENVROLE", "7", "45", "2"};
    // Precedence is decided name by name: the user and the query timeout come from the
    // environment, while the other five values still come from the file.
    QTest::newRow("environment for some names, the file for the rest")
        << all << QStringList{"VELTO_DB_USER=envuser", "VELTO_DB_QUERY_TIMEOUT=45"}
        << QStringList{"db.example:1521/VELTO", "envuser", "s3cret", "R0LE", "12", "45", "3"};
    QTest::newRow("environment without a file")
        << QByteArray() << QStringList{"VELTO_DB_SERVER=other:1521/X", "VELTO_DB_BUSY_TIMEOUT=2"}
        << QStringList{"other:1521/X", "", "", "", "10", "300", "2"};
    QTest::newRow("a quoted value keeps its commas and semicolons")
        << QByteArray("[Database]\nPassword=\"p,w;1 #2\"\n") << QStringList()
        << QStringList{"", "", "p,w;1 #2", "", "10", "300", "5"};
    // One key stands before any section and two in a foreign section; all of them must be ignored,
    // which leaves the plain defaults.
    QTest::newRow("keys outside [Database] are not read")
        << QByteArray("ServerName=top\n[Banco]\nUserName=erp\nConnectTimeout=12\n") << QStringList() << none;
    // Text, zero and a negative number stand for the three ways a timeout can be unusable; each
    // falls back to its own default.
    QTest::newRow("timeouts in the file that are not positive numbers")
        << QByteArray("[Database]\nConnectTimeout=soon\nQueryTimeout=0\nBusyTimeout=-1\n") << QStringList() << none;
}

void TestFrameDataModule::settingsFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, env);
    QFETCH(QStringList, settings);
    // Only the default location is checked here; the row itself loads from an explicit path, so
    // nothing is written beside the test executable.
    QCOMPARE(frame::DeploymentSettings::iniFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/velto.ini"));
    // Named after the row, with blanks replaced, so that no row finds the file of another. The row
    // "no file" asks for velto-no_file.ini, which does not exist.
    const QString file = m_dir.filePath(QStringLiteral("velto-%1.ini").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    if (!ini.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    // The name ends at the first equals sign and the value is everything after it, so a value may
    // itself contain one.
    for (const QString &assignment : std::as_const(env))
        qputenv(assignment.section(u'=', 0, 0).toLatin1().constData(), assignment.section(u'=', 1).toUtf8());
    // Runs also when the comparison fails, since a variable left behind would override the file in
    // the following rows.
    const auto unset = qScopeGuard([&env] {
        for (const QString &assignment : std::as_const(env))
            qunsetenv(assignment.section(u'=', 0, 0).toLatin1().constData());
    });
    // Text and numbers are joined into one list of strings, so a single comparison covers all
    // seven settings in the order of the column.
    const frame::DeploymentSettings s = frame::DeploymentSettings::load(file);
    QCOMPARE((QStringList{s.serverName, s.userName, s.password, s.rolePassword, QString::number(s.connectTimeout),
                          QString::number(s.queryTimeout), QString::number(s.busyTimeout)}),
             settings);
}

// Relies on initTestCase() having found no localisation file: the localiser stays inactive and the
// text passed as the default comes back.
void TestFrameDataModule::creation_withoutLocalizationFile()
{
    QVERIFY(frame::DataModule_Library);
    QVERIFY(!frame::DataModule_Library->cxLocalizer().active());
    QCOMPARE(frame::gridText("cxSGridNoDataInfoText", "<No data to display>"), QStringLiteral("<No data to display>"));
}

void TestFrameDataModule::localizer_data()
{
    QTest::addColumn<QByteArray>("ini");   // empty: no file, "<dir>": a folder in its place
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");
    const QString builtIn = QStringLiteral("<No data to display>");
    // The test asks for language index 1, the second name. The value is quoted because it contains
    // a comma.
    QTest::newRow("second language of two")
        << QByteArray("[Languages]\nNames=English, Portugues\n[English]\ncxSGridNoDataInfoText=<None>\n"
                      "[Portugues]\ncxSGridNoDataInfoText=\"<Nenhum dado, nada>\"\n")
        << true << QStringLiteral("<Nenhum dado, nada>");
    // Index 1 lies beyond a list of one name and is brought back to 0, so the only language is
    // used instead of none.
    QTest::newRow("single language clamps to it")
        << QByteArray("[Languages]\nNames=Espanol\n[Espanol]\ncxSGridNoDataInfoText=<Sin datos>\n") << true
        << QStringLiteral("<Sin datos>");
    // The file loads and section B is chosen, but it lacks this id; the lookup falls back to the
    // built-in text for that id alone.
    QTest::newRow("id missing keeps built-in")
        << QByteArray("[Languages]\nNames=A, B\n[B]\nother=x\n") << true << builtIn;
    QTest::newRow("no file") << QByteArray() << false << builtIn;
    QTest::newRow("unreadable (a folder)") << QByteArray("<dir>") << false << builtIn;
}

void TestFrameDataModule::localizer()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + ".ini");
    // A folder of that name exists but cannot be read as a file, which must count as not loaded
    // just like a missing one.
    if (ini == "<dir>") {
        QVERIFY(QDir().mkpath(path));
    } else if (!ini.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    frame::GridLocalizer localizer;
    QCOMPARE(localizer.loadFromFile(path), loaded);
    // After a failed load the localiser is left untouched, so the check of active() below also
    // shows that it starts inactive.
    if (loaded) {
        localizer.setLanguageIndex(1);
        localizer.setActive(true);
    }
    QCOMPARE(localizer.active(), loaded);
    QCOMPARE(localizer.text("cxSGridNoDataInfoText", "<No data to display>"), text);
}

// A missing or unusable company number must end in company 1, and the session parameters must be
// set before the company, once each.
void TestFrameDataModule::connectHandler_data()
{
    QTest::addColumn<QString>("defaultCompany");   // "<none>": no such parameter
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("missing") << "<none>" << QStringList{"nls", "empresa=1"};
    QTest::newRow("not a number") << "abc" << QStringList{"nls", "empresa=1"};
    QTest::newRow("given") << "12" << QStringList{"nls", "empresa=12"};
}

void TestFrameDataModule::connectHandler()
{
    QFETCH(QString, defaultCompany);
    QFETCH(QStringList, calls);
    velto::db::Database *db = frame::DataModule_Library->Database1();
    QStringList params{QStringLiteral("SERVER NAME=sqlite:") + m_dir.filePath("own.db")};
    if (defaultCompany != QLatin1String("<none>"))
        params << QStringLiteral("DEFAULT COMPANY=") + defaultCompany;
    // The parameters are set while the database is closed, since open() builds the connection from
    // them and the connect handler takes the company from the same list.
    db->setParams(params);
    db->open();   // a connection of its own: the connect handler runs
    QCOMPARE(g_calls, calls);
}

void TestFrameDataModule::setEmpresa()
{
    velto::db::Database *db = frame::DataModule_Library->Database1();
    db->setParams({QStringLiteral("SERVER NAME=sqlite:") + m_dir.filePath("own.db"), "DEFAULT COMPANY=3"});
    db->open();
    // Drops what the connect handler recorded for company 3, so that the list afterwards shows
    // only what SetEmpresa() itself sends.
    g_calls.clear();
    frame::DataModule_Library->SetEmpresa(42);
    QCOMPARE(g_calls, QStringList{"empresa=42"});
}

void TestFrameDataModule::timeouts_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("env");   // empty: not set
    QTest::addColumn<QString>("param");
    QTest::newRow("connect default") << QByteArray("VELTO_DB_CONNECT_TIMEOUT") << QByteArray() << QStringLiteral("CONNECT TIMEOUT=10");
    QTest::newRow("connect from the environment") << QByteArray("VELTO_DB_CONNECT_TIMEOUT") << QByteArray("7") << QStringLiteral("CONNECT TIMEOUT=7");
    QTest::newRow("connect not a number") << QByteArray("VELTO_DB_CONNECT_TIMEOUT") << QByteArray("soon") << QStringLiteral("CONNECT TIMEOUT=10");
    QTest::newRow("connect zero would wait for ever") << QByteArray("VELTO_DB_CONNECT_TIMEOUT") << QByteArray("0") << QStringLiteral("CONNECT TIMEOUT=10");
    QTest::newRow("query default") << QByteArray("VELTO_DB_QUERY_TIMEOUT") << QByteArray() << QStringLiteral("QUERY TIMEOUT=300");
    QTest::newRow("query from the environment") << QByteArray("VELTO_DB_QUERY_TIMEOUT") << QByteArray("45") << QStringLiteral("QUERY TIMEOUT=45");
    QTest::newRow("query zero would wait for ever") << QByteArray("VELTO_DB_QUERY_TIMEOUT") << QByteArray("0") << QStringLiteral("QUERY TIMEOUT=300");
    QTest::newRow("busy default") << QByteArray("VELTO_DB_BUSY_TIMEOUT") << QByteArray() << QStringLiteral("BUSY TIMEOUT=5");
    QTest::newRow("busy from the environment") << QByteArray("VELTO_DB_BUSY_TIMEOUT") << QByteArray("2") << QStringLiteral("BUSY TIMEOUT=2");
    QTest::newRow("busy negative") << QByteArray("VELTO_DB_BUSY_TIMEOUT") << QByteArray("-3") << QStringLiteral("BUSY TIMEOUT=5");
}

// Follows one timeout from the environment to its connection parameter. Rows with an empty value
// expect the default and so need the variable to be unset beforehand.
void TestFrameDataModule::timeouts()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, env);
    QFETCH(QString, param);
    if (!env.isEmpty())
        qputenv(variable.constData(), env);
    // Captured by value, and set up for the rows without a value too, where removing an unset
    // variable does nothing.
    const auto unset = qScopeGuard([variable] { qunsetenv(variable.constData()); });
    const QStringList params = frame::TDataModule_Library::storedParams(frame::DeploymentSettings::load());
    QVERIFY2(params.contains(param), qPrintable(params.join(u'|')));
}

// The role is activated in each backend's own way; its password reaches no statement and no
// error text, and a session whose role cannot be activated is closed again.
void TestFrameDataModule::roleActivation_data()
{
    QTest::addColumn<velto::db::Dialect>("dialect");
    QTest::addColumn<bool>("member");   // the login user may take the role
    QTest::newRow("sqlite has no roles") << velto::db::Dialect::SQLite << true;
    QTest::newRow("postgres member") << velto::db::Dialect::PostgreSQL << true;
    QTest::newRow("postgres not a member") << velto::db::Dialect::PostgreSQL << false;
}

void TestFrameDataModule::roleActivation()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(bool, member);
    // Distinctive, and quoted: as it stands it would break a statement it were spliced into.
    const QByteArray secret = "Zq7\"Role-Secret-4711";
    // The variable is set only while the module is constructed, so the password must be taken in
    // by then and not at the time of open().
    qputenv("VELTO_ROLE_PASSWORD", secret);
    QObject owner;
    // Owned by the object declared before it, which is destroyed after the scope guards below have
    // run; they still use this module's database.
    auto *module = new frame::TDataModule_Library(&owner);
    qunsetenv("VELTO_ROLE_PASSWORD");
    velto::db::Database *db = module->Database1();
    // The library's own data module steps aside, so that "Data_Base" names this one.
    velto::db::Database *library = frame::DataModule_Library->Database1();
    library->setAlias(QStringLiteral("Data_Base_aside"));
    const auto restoreAlias = qScopeGuard([library] { library->setAlias(QStringLiteral("Data_Base")); });

    QByteArray base, dbName;
    // Closes the session first because PostgreSQL does not drop a database that someone is
    // connected to. The name stays empty for SQLite, where there is nothing to drop.
    auto dropDatabase = qScopeGuard([&] {
        db->close();
        if (!dbName.isEmpty())
            pgAdmin(base, "DROP DATABASE IF EXISTS " + dbName);
    });
    if (dialect == velto::db::Dialect::SQLite) {
        // Replaces the plain hook for this row: the host functions are still needed, and the trace
        // must be on before the connect handler sends its first statement.
        velto::db::Database::setSqliteOpenHook([](void *handle) {
            registerHostRoutines(handle);
            sqlite3_trace_v2(static_cast<sqlite3 *>(handle), SQLITE_TRACE_STMT, traceStatement, nullptr);
        });
        db->setParams({QStringLiteral("SERVER NAME=sqlite:") + m_dir.filePath("role.db")});
    } else {
        base = qgetenv("VELTO_PG_CONNINFO");
        // The process id keeps parallel runs on one server apart, as in t_frame_role_1234.
        dbName = "t_frame_role_" + QByteArray::number(::getpid());
        // Roles belong to the whole server and not to one database, so they outlive the test
        // database. A role left by an earlier run is accepted instead of failing the set-up.
        for (const char *sql : {"DO $$ BEGIN CREATE ROLE velto_user LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$",
                                "DO $$ BEGIN CREATE ROLE velto_outsider LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$"})
            QCOMPARE(pgAdmin(base, sql), QString());
        QCOMPARE(pgAdmin(base, "DROP DATABASE IF EXISTS " + dbName), QString());
        // Sent by itself, because PostgreSQL refuses CREATE DATABASE inside a transaction and
        // statements sent together in one string share one.
        QCOMPARE(pgAdmin(base, "CREATE DATABASE " + dbName), QString());
        QCOMPARE(pgAdmin(base + " dbname=" + dbName, kPgSession), QString());
        // The role as the host database kit makes it. The superuser of the test server may take
        // any role; the outsider none.
        db->setParams({QStringLiteral("SERVER NAME=") + QString::fromUtf8(base) + " dbname=" + QString::fromUtf8(dbName),
                       member ? QStringLiteral("USER NAME=postgres") : QStringLiteral("USER NAME=velto_outsider")});
    }
    // Later tests open SQLite databases as well and must get the hook without the trace.
    const auto resetHook = qScopeGuard([] {
        velto::db::Database::setSqliteOpenHook(registerHostRoutines);
        g_sent.clear();
    });
    // On PostgreSQL every message the connection sends from the set-up on is traced, the
    // role statement first.
    QTemporaryFile traceFile;
    // Opening the temporary file gives it its name. The trace is written through a separate FILE
    // handle, so this object's read position stays at the start and readAll() later returns the
    // whole trace.
    QVERIFY(traceFile.open());
    FILE *trace = nullptr;
    PGconn *traced = nullptr;
    if (dialect == velto::db::Dialect::PostgreSQL) {
        trace = std::fopen(QFile::encodeName(traceFile.fileName()).constData(), "w");
        QVERIFY(trace);
        // Wraps the handler the module installed: the capture copies the old one before the
        // assignment replaces it. Tracing starts first and the old handler runs last, otherwise
        // the role statement would be missing from the trace.
        db->afterConnect = [setUp = db->afterConnect, trace, &traced](velto::db::Database &sender) {
            // The cast holds only because this handler is installed for the PostgreSQL rows alone.
            traced = static_cast<velto::db::PgConnection &>(sender.connection()).handle();
            PQtrace(traced, trace);
            // Must follow PQtrace, which resets the flags.
            PQsetTraceFlags(traced, PQTRACE_SUPPRESS_TIMESTAMPS);
            setUp(sender);
        };
    }

    QString error;
    // The error is kept instead of failing at once, since the outsider's row expects one and its
    // text is searched for the password.
    try {
        db->open();
    } catch (const velto::db::DbError &e) {
        error = e.message();
    }
    if (trace) {
        // Tracing stops before the file is closed, because the connection stays open and libpq
        // would go on writing to a closed FILE.
        if (db->connected())   // a session closed by a failed set-up has stopped tracing already
            PQuntrace(traced);
        // Also flushes what is still buffered, without which the text read below could be cut
        // short.
        std::fclose(trace);
        // Still null if the connection failed before the handler ran, in which case the trace
        // would prove nothing.
        QVERIFY(traced);
        // Both ways: statements, bound values and the server's answers.
        g_sent = QString::fromUtf8(traceFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The fragment searched for contains no quote, so it is found even if the quote before it had
    // been doubled or escaped on the way into the message.
    QVERIFY2(!error.contains(QLatin1String("Role-Secret")), qPrintable(error));
    // Whatever reached the database: on PostgreSQL the role statement at least, also when
    // the server refused it.
    QVERIFY(!g_sent.isEmpty());
    if (dialect == velto::db::Dialect::PostgreSQL)
        QVERIFY2(g_sent.join(u'\n').contains(QLatin1String("SET ROLE VELTO_USER")), qPrintable(g_sent.join(u'\n')));
    for (const QString &sql : std::as_const(g_sent))
        QVERIFY2(!sql.contains(QLatin1String("Role-Secret")), qPrintable(sql));
    // The outsider's login works but the role is refused, so open() must report an error and leave
    // no session behind. The scope guards still clean up after this return.
    if (!member) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!db->connected());   // closed: nothing runs without the role
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(db->connected());
    if (dialect == velto::db::Dialect::SQLite) {
        // No company was given in the parameters, so the connect handler falls back to 1.
        QCOMPARE(g_calls, (QStringList{"nls", "empresa=1"}));
    } else {
        // The query finds its database by alias, which is why the library's own one was renamed
        // above.
        velto::db::Query q(QStringLiteral("Data_Base"));
        q.setSql({"select current_user from dual"});
        q.open();
        // The role name was sent without quotes and PostgreSQL folds such names to lower case, so
        // VELTO_USER is the role velto_user.
        QCOMPARE(q.field(0).asString().toLower(), QStringLiteral("velto_user"));
    }
}

// Calls the handler directly with made-up waiting times, so the test needs no slow statement and
// does not itself wait. The window must come up somewhere between 500 and 1100 ms.
void TestFrameDataModule::waitWindow()
{
    using namespace std::chrono_literals;
    const auto findWindow = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("QueryWaitDialog") && w->isVisible())
                return qobject_cast<QDialog *>(w);
        }
        // The cast gives both return statements the same type, which the deduced return type of a
        // lambda requires.
        return static_cast<QDialog *>(nullptr);
    };
    const velto::db::WaitHandler handler = frame::TDataModule_Library::queryWaitHandler();
    // A short wait shows nothing.
    QCOMPARE(handler.waiting(500ms), velto::db::WaitAction::Continue);
    QVERIFY(!findWindow());
    QCOMPARE(handler.waiting(1100ms), velto::db::WaitAction::Continue);
    QDialog *window = findWindow();
    QVERIFY(window);
    QCOMPARE(window->findChild<QLabel *>()->text(), QStringLiteral("Aguarde..."));
    auto *cancel = window->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
    QCOMPARE(handler.waiting(1200ms), velto::db::WaitAction::Continue);
    // The click does not stop anything by itself; the handler reports it as Cancel when it is next
    // asked.
    cancel->click();
    QCOMPARE(handler.waiting(1300ms), velto::db::WaitAction::Cancel);
    handler.ended();
    QVERIFY(!findWindow());
    // The next statement starts afresh.
    QCOMPARE(handler.waiting(1100ms), velto::db::WaitAction::Continue);
    // The earlier click must not carry over: after ended() the same handler shows a new window and
    // answers Continue again.
    QVERIFY(findWindow());
    handler.ended();
    QVERIFY(!findWindow());
}

// During an unattended call (a batch print) a slow statement shows no window; the handler
// only lets the wait go on, which the query timeout bounds.
void TestFrameDataModule::waitWindow_notWhenUnattended()
{
    using namespace std::chrono_literals;
    // Counts all visible top-level windows and not just the wait dialog, so a window under another
    // name would be noticed too.
    const auto windows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    };
    const int before = windows();
    const velto::db::WaitHandler handler = frame::TDataModule_Library::queryWaitHandler();
    {
        // Unattended mode lasts as long as this object, so the closing brace of the block ends it.
        const frame::Application::Unattended unattended;
        for (auto waited : {500ms, 1100ms, 5000ms, 60000ms}) {
            QCOMPARE(handler.waiting(waited), velto::db::WaitAction::Continue);
            QCOMPARE(windows(), before);
        }
        // Called although no window came up, as at the end of a real statement; the handler must
        // cope with that and start afresh afterwards.
        handler.ended();
    }
    // Attended again: the window shows.
    QCOMPARE(handler.waiting(1100ms), velto::db::WaitAction::Continue);
    QCOMPARE(windows(), before + 1);
    handler.ended();
    QCOMPARE(windows(), before);
}

// The window the data module installs cancels a statement the server is slow with, and the
// connection serves the next one.
void TestFrameDataModule::waitWindow_cancelsPostgresStatement()
{
    if (!velto::test::postgresAvailable())
        QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
    auto host = velto::test::HostConnection::open(velto::db::Dialect::PostgreSQL);
    velto::db::Database *db = frame::DataModule_Library->Database1();
    db->adoptHandle(host->handle());
    // Declared after the host connection and therefore run before it is destroyed, so the database
    // lets go of the adopted handle while it is still valid.
    const auto release = qScopeGuard([db] { db->close(); });
    bool clicked = false;
    QTimer clicker;
    clicker.setInterval(100);
    // q.open() does not return while the statement runs, so the click has to come from a timer
    // event handled during that wait. The flag limits it to one click, as the timer keeps firing
    // every 100 ms.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("QueryWaitDialog") && w->isVisible() && !clicked) {
                clicked = true;
                w->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            }
        }
    });
    clicker.start();
    velto::db::Query q(QStringLiteral("Data_Base"));
    q.setSql({QString::fromLatin1(velto::test::kLongStatement)});
    try {
        q.open();
        QFAIL("the statement was not cancelled");
    } catch (const velto::db::DbError &e) {
        // The exact text matters: a statement ended by the query timeout is reported with a
        // different message.
        QCOMPARE(e.message(), QStringLiteral("The statement was cancelled"));
    }
    // Shows that the cancellation came from the button in the window and not from something else.
    QVERIFY(clicked);
    clicker.stop();
    // Uses the same query object and connection, so a late effect of the cancellation would show
    // up here.
    q.setSql({"select 5 from dual"});
    q.open();
    QCOMPARE(q.field(0).asInteger(), 5);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(w->objectName() == QLatin1String("QueryWaitDialog") && w->isVisible()));
}

// Creates a QApplication when the test is built with Qt Widgets, which the dialogs need.
QTEST_MAIN(TestFrameDataModule)
#include "tst_frame_datamodule.moc"

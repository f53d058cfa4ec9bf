/*
 * Runs the host with a window or headless, and prints R206 in batch; both ways rest on two owners,
 * HostDatabase for the connection and PluginLibrary for the loaded library. Control passes from
 * the command line to an options struct, then to the QApplication, the database, the session rows
 * and the plug-in's DBSync. Failures inside the plug-in are read from its last-error text after a
 * call, while the classes here throw and the run turns that into exit status 1; a bad command line
 * gives 2. Declaration order matters: the library has to be unloaded before the connection it was
 * handed is closed.
 */
#include "HostRun.h"
#include "CommandLine.h"
#include "HostWindow.h"
#include "PluginLocation.h"
#include "SessionParameters.h"

#include "frame/Version.h"
#include "hostdb/HostDb.h"

#include <velto_plugin.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

// The plug-in host: plays the ERP. It opens the host database, writes the session rows
// through its connection, loads the plug-in, hands it the connection with DBSync, offers
// report R206 and calls LibExit before unloading.

namespace {

// Language and company stay text because they go unchanged into the c_value column of the session
// rows. Their defaults here match the ones given to the parser in addHostOptions, so a change to
// one has to be made in both.
struct Options {
    velto::host::DatabaseTarget database;
    QString language = QStringLiteral("1");
    QString company = QStringLiteral("1");
    QString plugin;
    bool headless = false;
    bool version = false;
};

// Writes to standard error, which leaves standard output to the --version line. The text is passed
// as an argument and not as the format, so a percent sign in a path or message prints as it is.
void logLine(const QString &text)
{
    std::fprintf(stderr, "velto-host: %s\n", text.toUtf8().constData());
}

void addHostOptions(velto::host::CommandLine &cli)
{
    cli.addDatabaseOptions();
    QCommandLineParser &p = cli.parser();
    p.addOption(QCommandLineOption(
        QStringLiteral("language"),
        QStringLiteral("Language handed to the plug-in: 1 Portuguese, 2 Spanish, 3 English (default 1)."),
        QStringLiteral("N"), QStringLiteral("1")));
    p.addOption(QCommandLineOption(QStringLiteral("company"),
                                   QStringLiteral("Default company handed to the plug-in (default 1)."),
                                   QStringLiteral("CODE"), QStringLiteral("1")));
    p.addOption(QCommandLineOption(
        QStringLiteral("plugin"),
        QStringLiteral("The plug-in to load (default: VELTO_PLUGIN, then the installed one, "
                       "../lib/<arch>/velto/libvelto_r206.so from this program's folder, then the build's own)."),
        QStringLiteral("PATH")));
    p.addOption(QCommandLineOption(QStringLiteral("headless"),
                                   QStringLiteral("Attach, report the active language, detach and exit (no window).")));
    p.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("Prints the version and exits.")));
}

Options readOptions(const velto::host::CommandLine &cli)
{
    // The cast is needed because parser() is a non-const accessor; the calls made on it here only
    // read. The command line must have been parsed before, or there are no values to read.
    const QCommandLineParser &p = const_cast<velto::host::CommandLine &>(cli).parser();
    if (!p.positionalArguments().isEmpty())
        throw velto::host::UsageError(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));
    Options o;
    o.database = cli.databaseTarget();
    o.language = p.value(QStringLiteral("language"));
    o.company = p.value(QStringLiteral("company"));
    o.plugin = p.value(QStringLiteral("plugin"));
    o.headless = p.isSet(QStringLiteral("headless"));
    // The flag is only recorded here. runHost acts on it after the other options were read, so
    // "velto-host --version extra" still ends as a usage error with status 2.
    o.version = p.isSet(QStringLiteral("version"));
    return o;
}

// The number comes from the plug-in and is only shown, so one outside 1 to 3 gets a word instead
// of an error: 3 gives English, 0 gives unknown.
QString languageName(int language)
{
    switch (language) {
    case 1: return QStringLiteral("Portuguese");
    case 2: return QStringLiteral("Spanish");
    case 3: return QStringLiteral("English");
    default: return QStringLiteral("unknown");
    }
}

// The host's open database connection and the handle it gives the plug-in.
class HostDatabase
{
public:
    // Once constructed, exactly one of m_sqlite and m_pg is set, and it is the pointer stored in
    // m_handle.connection. exec() and writeSessionRows() choose their SQL dialect by testing
    // m_sqlite, so a further backend would need its own test there.
    explicit HostDatabase(const velto::host::DatabaseTarget &o)
    {
        m_handle.magic = VELTO_DB_HANDLE_MAGIC;
        if (!o.postgres) {
            // Made absolute because the path also goes into the server name row, where a relative
            // one would depend on the reader's working folder. Run from /srv with the default
            // name, m_server becomes sqlite:/srv/velto-host.db.
            const QString path = QFileInfo(o.sqlitePath).absoluteFilePath();
            // Changes nothing on an existing host database; refuses one of another application.
            velto::hostdb::createSqlite(path);
            m_sqlite = velto::hostdb::openSqlite(path);
            m_handle.backend = VELTO_DB_SQLITE;
            m_handle.connection = m_sqlite;
            m_server = QStringLiteral("sqlite:") + path;
            m_user = qEnvironmentVariable("USER");
        } else {
            m_pg = velto::hostdb::openPostgres(o.pgConninfo);
            velto::hostdb::ensurePostgres(m_pg);
            m_handle.backend = VELTO_DB_POSTGRES;
            m_handle.connection = m_pg;
            // The connection string is reduced before it is kept, since m_server is written to a
            // table. The user is asked of the open connection, because libpq can take it from its
            // own defaults when the string names none.
            m_server = velto::host::conninfoWithoutSecrets(o.pgConninfo);
            m_user = QString::fromUtf8(PQuser(m_pg));
        }
    }
    // Closing here ends the life of the pointer the plug-in was given through the handle, so the
    // plug-in must be detached and unloaded first. Both run functions get this by declaring the
    // database before the PluginLibrary.
    ~HostDatabase()
    {
        if (m_sqlite)
            sqlite3_close_v2(m_sqlite);
        if (m_pg)
            PQfinish(m_pg);
    }
    // A copy would close the same connection twice, and handle() gives out the address of a
    // member, which must not move while the plug-in may still use it.
    HostDatabase(const HostDatabase &) = delete;
    HostDatabase &operator=(const HostDatabase &) = delete;

    const VeltoDbHandle *handle() const { return &m_handle; }

    // The hand-over rows, written through the connection whose handle DBSync receives.
    // Secrets are never written: a connection the plug-in opens by itself takes its password
    // from its own deployment settings.
    void writeSessionRows(const QString &language, const QString &company)
    {
        // Rows left by an earlier run go first, so that each name is present once after the
        // inserts. In the LIKE pattern the asterisks are ordinary characters and only the percent
        // sign is a wildcard, so rows of other names are kept.
        deleteSessionRows();
        // The second field is the value and the third a fixed number from 1 to 4 for the row. With
        // --language 3 --company 12 the last two rows are (*BDE*LANGUAGE, 3, 3) and (*BDE*DEFAULT
        // COMPANY, 12, 4).
        const QList<QStringList> rows{{QStringLiteral("*BDE*SERVER NAME"), m_server, QStringLiteral("1")},
                                      {QStringLiteral("*BDE*USER NAME"), m_user, QStringLiteral("2")},
                                      {QStringLiteral("*BDE*LANGUAGE"), language, QStringLiteral("3")},
                                      {QStringLiteral("*BDE*DEFAULT COMPANY"), company, QStringLiteral("4")}};
        for (const QStringList &row : rows) {
            exec(m_sqlite ? QStringLiteral("INSERT INTO velto.velto_session(name, c_value, n_value) VALUES (?1, ?2, ?3)")
                          : QStringLiteral("INSERT INTO velto.velto_session(name, c_value, n_value) VALUES ($1, $2, $3)"),
                 row);
        }
    }

    // Rows the plug-in did not take (a failed hand-over) must not stay behind.
    void deleteSessionRows() { exec(QStringLiteral("DELETE FROM velto.velto_session WHERE name LIKE '*BDE*%'"), {}); }

private:
    // Runs one statement that returns no rows, on whichever connection is open, and throws with
    // the database's own message when it fails. Values are bound and never pasted into the SQL, so
    // quotes in a path or user name need no escaping. The placeholders must suit the backend: ?1
    // for SQLite, $1 for PostgreSQL.
    void exec(const QString &sql, const QStringList &params)
    {
        const QByteArray text = sql.toUtf8();
        std::vector<QByteArray> values;
        for (const QString &p : params)
            values.push_back(p.toUtf8());
        if (m_sqlite) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(m_sqlite, text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_sqlite));
            // SQLite counts parameters from 1, so values[0] fills ?1. SQLITE_TRANSIENT makes
            // SQLite take its own copy of the bytes.
            for (size_t i = 0; i < values.size(); ++i)
                sqlite3_bind_text(stmt, int(i) + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            // SQLITE_DONE is the one good result for an INSERT or DELETE; a statement that yielded
            // a row would return SQLITE_ROW and be treated as a failure. The statement is
            // finalized before this test, so the throw does not leak it.
            if (rc != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(m_sqlite));
            return;
        }
        // These pointers refer to the bytes held in values, which must stay unchanged until
        // PQexecParams returns. No parameter types are passed, so the server infers them from the
        // columns and the text "3" can go into a numeric one.
        std::vector<const char *> raw;
        for (const QByteArray &v : values)
            raw.push_back(v.constData());
        PGresult *r = PQexecParams(m_pg, text.constData(), int(raw.size()), nullptr, raw.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // Copied before PQclear, which frees the result and the message with it.
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok)
            throw std::runtime_error(message);
    }

    VeltoDbHandle m_handle{};
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
    QString m_server;
    QString m_user;
};

// The loaded plug-in and its entry points.
class PluginLibrary
{
public:
    // Resolves every entry point at once, so a library lacking one is refused before DBSync has
    // been called and there is nothing to detach.
    explicit PluginLibrary(const QString &path)
    {
        // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
        // call in the middle of a report. RTLD_LOCAL keeps the plug-in's symbols from being used
        // to resolve libraries loaded later.
        m_lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        DBSync = resolve<VeltoDBSyncFn>("DBSync");
        report = resolve<VeltoReportFn>("Ex_F_RRelatorioEmbarqueRastreabilidade_v2");
        LibExit = resolve<VeltoLibExitFn>("LibExit");
        lastError = resolve<VeltoLastErrorFn>("VeltoLastError");
        activeLanguage = resolve<VeltoActiveLanguageFn>("VeltoActiveLanguage");
        printR206Pdf = resolve<VeltoPrintR206PdfFn>("VeltoPrintR206Pdf");
    }
    ~PluginLibrary()
    {
        if (m_lib)
            dlclose(m_lib);
    }
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Copies the text into a QString at once, so the result stays usable after further plug-in
    // calls and after unloading.
    QString error() const { return QString::fromUtf8(lastError()); }

    // These point into the loaded library and are valid only while this object lives. A
    // constructed PluginLibrary has all six set, so callers need no null check.
    VeltoDBSyncFn DBSync = nullptr;
    VeltoReportFn report = nullptr;
    VeltoLibExitFn LibExit = nullptr;
    VeltoLastErrorFn lastError = nullptr;
    VeltoActiveLanguageFn activeLanguage = nullptr;
    VeltoPrintR206PdfFn printR206Pdf = nullptr;

private:
    template <typename F>
    F resolve(const char *name)
    {
        void *symbol = dlsym(m_lib, name);
        // The throw leaves the constructor, and a constructor that does not finish gets no
        // destructor call, so the library has to be closed here.
        if (!symbol) {
            dlclose(m_lib);
            m_lib = nullptr;
            throw std::runtime_error(std::string("the plug-in does not export ") + name);
        }
        // dlsym knows nothing of types: the caller's F must match the exported function's real
        // signature, because a mismatch is not detected.
        return reinterpret_cast<F>(symbol);
    }
    void *m_lib = nullptr;
};

QString pluginPath(const QString &option)
{
    return velto::host::locatePlugin(option, QCoreApplication::applicationDirPath());
}

// Headless runs have nobody to answer a dialog: each one that opens is logged and closed.
void dismissDialogsUnattended(QObject *parent)
{
    auto *timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] {
        // One dialog is handled per tick. When closing it uncovers another, or the plug-in opens
        // the next, a later tick takes that one.
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        QStringList texts;
        for (auto *label : w->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        for (auto *edit : w->findChildren<QPlainTextEdit *>())
            texts << edit->toPlainText();
        logLine(QStringLiteral("dialog \"%1\" closed unattended: %2").arg(w->windowTitle(), texts.join(u' ')));
        w->close();
    });
    // The timer needs a running event loop. A headless run starts none itself, but a modal
    // dialog's exec() runs its own, and that is where these ticks arrive.
    timer->start(50);
}

} // namespace

int runHost(int argc, char **argv)
{
    velto::host::CommandLine cli(
        QStringLiteral("velto-host [--db PATH | --pg CONNINFO] [--language 1|2|3] [--company CODE] [--plugin PATH] "
                       "[--headless] | --version"),
        QStringLiteral("Opens the host database, hands it to the plug-in and offers report R206.\n"
                       "velto-host sql ... runs one statement (see velto-host sql --help).\n"
                       "velto-host r206 ... prints R206 to a PDF file (see velto-host r206 --help)."));
    addHostOptions(cli);
    Options options;
    try {
        if (!cli.parse(argc, argv))
            return 0;
        options = readOptions(cli);
    } catch (const velto::host::UsageError &e) {
        logLine(QString::fromStdString(e.what()));
        std::fputs(cli.helpText().toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (options.version) {
        std::printf("velto-host %s\n", velto::frame::versionText());
        return 0;
    }
    // Qt reads the variable when the QApplication is constructed, so it must be set before that. A
    // platform the user has chosen is kept.
    if (options.headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The plug-in's windows live in the host's application object, made before loading it.
    // Only the program name: Qt would take options such as --plugin for its own.
    int qtArgc = 1;
    // Qt keeps references to both the count and the array, so they are locals that outlive app.
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("velto-host"));
    // Otherwise closing the last visible window could end the event loop by itself; the host
    // leaves it through quitRequested in runHostWindow.
    QApplication::setQuitOnLastWindowClosed(false);
    if (options.headless)
        dismissDialogsUnattended(&app);

    try {
        // Found before the database is touched: without a plug-in nothing is written.
        const QString path = pluginPath(options.plugin);
        // The connection stays open until the plug-in has been unloaded.
        HostDatabase database(options.database);
        database.writeSessionRows(options.language, options.company);
        // Until the plug-in has taken the rows, a failure deletes them.
        struct SessionRowsGuard {
            // Declared after database and before plugin, so on every way out the library is
            // unloaded first, then this destructor deletes the rows, and the connection closes
            // last. The exception is caught inside because one leaving a destructor during
            // unwinding would terminate the program.
            HostDatabase &database;
            bool taken = false;
            ~SessionRowsGuard()
            {
                if (taken)
                    return;
                try {
                    database.deleteSessionRows();
                } catch (const std::exception &e) {
                    logLine(QStringLiteral("cannot delete the session rows: %1").arg(QString::fromUtf8(e.what())));
                }
            }
        } sessionRows{database};
        PluginLibrary plugin(path);
        logLine(QStringLiteral("plug-in loaded from %1").arg(path));

        plugin.DBSync(nullptr, database.handle(), nullptr);
        const QString attachError = plugin.error();
        const int language = plugin.activeLanguage();
        // An empty error text right after DBSync is the sign of success. From then on the guard
        // leaves the rows alone; with an error it deletes them when the block ends.
        sessionRows.taken = attachError.isEmpty();
        if (attachError.isEmpty())
            logLine(QStringLiteral("plug-in attached; active language %1 (%2)").arg(language).arg(languageName(language)));
        else
            logLine(QStringLiteral("DBSync failed: %1").arg(attachError));

        if (!options.headless && attachError.isEmpty()) {
            // Until Sair or the window's close; the plug-in is detached below either way.
            velto::host::runHostWindow(QStringLiteral("Idioma ativo: %1 (%2)").arg(language).arg(languageName(language)),
                                       [&plugin] {
                                           // The plug-in is captured by reference, which holds
                                           // because runHostWindow returns before plugin goes out
                                           // of scope. A failed report is only logged, so the
                                           // window stays open and the exit status remains that of
                                           // the attachment.
                                           plugin.report(nullptr, 1);
                                           if (!plugin.error().isEmpty())
                                               logLine(QStringLiteral("R206 failed: %1").arg(plugin.error()));
                                       });
        }

        // Reached after a failed DBSync as well, so the plug-in is told to detach before its
        // library is unloaded in both cases.
        plugin.LibExit();
        logLine(QStringLiteral("plug-in detached"));
        return attachError.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        logLine(QString::fromUtf8(e.what()));
        return 1;
    }
}

namespace {

// The numbers are already converted and the layout is 0 for sif or 1 for conferencia, the forms in
// which printR206Pdf takes them.
struct R206Options {
    velto::host::DatabaseTarget database;
    int company = 0;
    qint64 romaneio = 0;
    int layout = 0;
    QString rastreabilidade;
    QString emitido;
    QString certificado;
    QString pdf;
    QString plugin;
};

R206Options readR206Options(velto::host::CommandLine &cli)
{
    QCommandLineParser &p = cli.parser();
    if (!p.positionalArguments().isEmpty())
        throw velto::host::UsageError(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));
    R206Options o;
    o.database = cli.databaseTarget();
    // An option given with a blank value counts as missing, so --pdf "" is refused just like no
    // --pdf. The returned text is trimmed.
    auto required = [&p](const char *name) {
        const QString option = QString::fromLatin1(name);
        if (!p.isSet(option) || p.value(option).trimmed().isEmpty())
            throw velto::host::UsageError(QStringLiteral("--%1 is required").arg(option));
        return p.value(option).trimmed();
    };
    bool ok = false;
    // The whole text must be a number that fits an int: 12 passes, while 12a or 3000000000 clears
    // ok and is refused. The load list below is read as 64 bits, so 3000000000 is accepted there.
    o.company = required("company").toInt(&ok);
    if (!ok)
        throw velto::host::UsageError(QStringLiteral("--company needs a whole number"));
    o.romaneio = required("romaneio").toLongLong(&ok);
    if (!ok)
        throw velto::host::UsageError(QStringLiteral("--romaneio needs a whole number"));
    // The parser's default makes a missing --layout read as sif. Case and surrounding blanks do
    // not matter, and the accented spelling is taken too, so Conferência gives layout 1.
    const QString layout = p.value(QStringLiteral("layout")).trimmed().toLower();
    if (layout == QLatin1String("sif"))
        o.layout = 0;
    else if (layout == QLatin1String("conferencia") || layout == QStringLiteral("conferência"))
        o.layout = 1;
    else
        throw velto::host::UsageError(QStringLiteral("--layout is sif or conferencia"));
    // These three are optional and passed on as typed, empty when not given, without trimming or a
    // check of their form.
    o.rastreabilidade = p.value(QStringLiteral("rastreabilidade"));
    o.emitido = p.value(QStringLiteral("emitido"));
    o.certificado = p.value(QStringLiteral("certificado"));
    o.pdf = required("pdf");
    o.plugin = p.value(QStringLiteral("plugin"));
    return o;
}

} // namespace

int runR206Command(int argc, char **argv)
{
    velto::host::CommandLine cli(
        QStringLiteral("velto-host r206 [--db PATH | --pg CONNINFO] --company N --romaneio N [--layout sif|conferencia] "
                       "[--rastreabilidade TEXT] [--emitido DD/MM/YYYY] [--certificado TEXT] --pdf FILE"),
        QStringLiteral("Prints report R206 of one load list straight to a PDF file (PDF/A-1b) through the plug-in,\n"
                       "as a shipping desk prints certificate annexes in batch. Exits with 0 only when the file\n"
                       "was written; the reason of a failure goes to standard error."));
    cli.addDatabaseOptions();
    QCommandLineParser &p = cli.parser();
    p.addOption(QCommandLineOption(QStringLiteral("company"), QStringLiteral("The company (it must be one the user may print for)."),
                                   QStringLiteral("N")));
    p.addOption(QCommandLineOption(QStringLiteral("romaneio"), QStringLiteral("The load list."), QStringLiteral("N")));
    p.addOption(QCommandLineOption(QStringLiteral("layout"),
                                   QStringLiteral("sif: the certificate annex (default); conferencia: the origin check."),
                                   QStringLiteral("LAYOUT"), QStringLiteral("sif")));
    p.addOption(QCommandLineOption(QStringLiteral("rastreabilidade"),
                                   QStringLiteral("Number of the traceability report (at most 25 characters)."),
                                   QStringLiteral("TEXT")));
    p.addOption(QCommandLineOption(QStringLiteral("emitido"), QStringLiteral("Issue date of the traceability report."),
                                   QStringLiteral("DD/MM/YYYY")));
    p.addOption(QCommandLineOption(QStringLiteral("certificado"),
                                   QStringLiteral("Number of the certification load report (at most 25 characters)."),
                                   QStringLiteral("TEXT")));
    p.addOption(QCommandLineOption(QStringLiteral("pdf"), QStringLiteral("The PDF file to write."), QStringLiteral("FILE")));
    p.addOption(QCommandLineOption(QStringLiteral("plugin"), QStringLiteral("The plug-in to load (as for the host)."),
                                   QStringLiteral("PATH")));
    R206Options options;
    try {
        if (!cli.parse(argc, argv))
            return 0;
        options = readR206Options(cli);
    } catch (const velto::host::UsageError &e) {
        logLine(QString::fromStdString(e.what()));
        std::fputs(cli.helpText().toLocal8Bit().constData(), stderr);
        return 2;
    }
    // No window is shown: the fonts and the PDF writer need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("velto-host"));
    QApplication::setQuitOnLastWindowClosed(false);
    dismissDialogsUnattended(&app);

    try {
        const QString path = pluginPath(options.plugin);
        HostDatabase database(options.database);
        // The batch form has no --language, so it always hands over 1. The company is written from
        // the converted number: --company 007 is read as 7 and stored as "7".
        database.writeSessionRows(QStringLiteral("1"), QString::number(options.company));
        PluginLibrary plugin(path);
        plugin.DBSync(nullptr, database.handle(), nullptr);
        if (!plugin.error().isEmpty()) {
            logLine(QStringLiteral("DBSync failed: %1").arg(plugin.error()));
            // The rows go while the host's connection is still open, and the plug-in is detached
            // before the return unloads it.
            database.deleteSessionRows();
            plugin.LibExit();
            return 1;
        }
        // The file named by --pdf is left alone unless a complete new PDF replaces it: the
        // export writes beside it and renames, so a refusal or a failure keeps what was there.
        const int written = plugin.printR206Pdf(options.company, options.romaneio, options.rastreabilidade.toUtf8().constData(),
                                                options.emitido.toUtf8().constData(),
                                                options.certificado.toUtf8().constData(), options.layout,
                                                QFile::encodeName(options.pdf).constData());
        // Taken before LibExit, so the reason reported is the one left by the print call. Success
        // is judged by the returned value, and this text only explains a zero.
        const QString error = plugin.error();
        plugin.LibExit();
        if (!written) {
            logLine(QStringLiteral("R206 was not printed: %1").arg(error));
            return 1;
        }
        logLine(QStringLiteral("R206 written to %1").arg(QFileInfo(options.pdf).absoluteFilePath()));
        return 0;
    } catch (const std::exception &e) {
        logLine(QString::fromUtf8(e.what()));
        return 1;
    }
}

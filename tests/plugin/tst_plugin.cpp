// The plug-in as the host sees it: loaded with dlopen and driven through its C entry points.
#include <velto_plugin.h>

#include "hostdb/KitFixture.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>

using velto::db::Dialect;
using velto::test::HostConnection;

namespace {

struct Plugin {
    void *lib = nullptr;
    VeltoDBSyncFn dbSync = nullptr;
    VeltoReportFn report = nullptr;
    VeltoLibExitFn libExit = nullptr;
    VeltoLastErrorFn lastError = nullptr;
    VeltoActiveLanguageFn language = nullptr;
    VeltoPrintR206PdfFn printPdf = nullptr;
    VeltoVersionFn version = nullptr;

    bool load()
    {
        lib = dlopen(qgetenv("VELTO_PLUGIN_PATH").constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        dbSync = reinterpret_cast<VeltoDBSyncFn>(dlsym(lib, "DBSync"));
        report = reinterpret_cast<VeltoReportFn>(dlsym(lib, "Ex_F_RRelatorioEmbarqueRastreabilidade_v2"));
        libExit = reinterpret_cast<VeltoLibExitFn>(dlsym(lib, "LibExit"));
        lastError = reinterpret_cast<VeltoLastErrorFn>(dlsym(lib, "VeltoLastError"));
        language = reinterpret_cast<VeltoActiveLanguageFn>(dlsym(lib, "VeltoActiveLanguage"));
        printPdf = reinterpret_cast<VeltoPrintR206PdfFn>(dlsym(lib, "VeltoPrintR206Pdf"));
        version = reinterpret_cast<VeltoVersionFn>(dlsym(lib, "VeltoVersion"));
        return dbSync && report && libExit && lastError && language && printPdf && version;
    }
    int unload()
    {
        const int rc = dlclose(lib);
        lib = nullptr;
        return rc;
    }
    QString error() const { return QString::fromUtf8(lastError()); }
};

void createSessionTable(HostConnection &c)
{
    if (c.dialect() == Dialect::SQLite)
        c.exec("ATTACH ':memory:' AS velto; CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)");
    else
        c.exec("CREATE SCHEMA velto; CREATE TABLE velto.velto_session(name text, c_value text, n_value integer)");
}

} // namespace

class TestPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportsOnly();
    void version();
    void lifecycle_data() { velto::test::addBackendRows(); }
    void lifecycle();
    void badHandle_goesToTheErrorDialog();
    void reportExport_nonModalTwice();
    void serviceBindings_registeredOncePerLoad();
    void batchPdf_data();
    void batchPdf();
    void batchPdfHeaderTexts_data();
    void batchPdfHeaderTexts();
    void batchPdfShowsNoWindow_data();
    void batchPdfShowsNoWindow();
    void hostWithoutQt_printsWithoutDisplay();
    void soak();

private:
    // Nobody answers dialogs in a test: close every modal window that opens and keep its text.
    void closeModals();
    QTimer m_closer;
    QStringList m_shown;
};

void TestPlugin::initTestCase()
{
    connect(&m_closer, &QTimer::timeout, this, &TestPlugin::closeModals);
    m_closer.start(20);
}

void TestPlugin::init()
{
    m_shown.clear();
}

void TestPlugin::cleanup()
{
    // Every test unloads what it loaded; a second copy must not linger.
    QVERIFY(!dlopen(qgetenv("VELTO_PLUGIN_PATH").constData(), RTLD_NOW | RTLD_NOLOAD));
}

void TestPlugin::closeModals()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        return;
    QStringList texts;
    for (auto *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    for (auto *e : w->findChildren<QPlainTextEdit *>())
        texts << e->toPlainText();
    m_shown << w->objectName() + u':' + texts.join(u'|');
    w->close();
}

void TestPlugin::exportsOnly()
{
    // The dynamic symbol table holds exactly the functions that the public header declares:
    // nothing of the library's own C++ (or of Qt's, linked in) is visible to the host.
    QFile header(qEnvironmentVariable("VELTO_PLUGIN_HEADER"));
    QVERIFY(header.open(QIODevice::ReadOnly));
    QStringList declared;
    static const QRegularExpression declaration(QStringLiteral(R"(^VELTO_PLUGIN_API\s+[^(]*?\b(\w+)\s*\()"),
                                                QRegularExpression::MultilineOption);
    for (auto it = declaration.globalMatch(QString::fromUtf8(header.readAll())); it.hasNext();)
        declared << it.next().captured(1);
    declared.sort();
    QVERIFY(declared.size() >= 5);

    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "--format=posix", qEnvironmentVariable("VELTO_PLUGIN_PATH")});
    QVERIFY(nm.waitForFinished());
    QCOMPARE(nm.exitCode(), 0);
    // Symbols that the linker itself defines in every shared object.
    const QStringList linkerSymbols{"__bss_start", "_edata", "_end", "_init", "_fini"};
    QStringList exported;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QString name = QString::fromLatin1(line.left(line.indexOf(' ')));
        if (!name.isEmpty() && !linkerSymbols.contains(name))
            exported << name;
    }
    exported.sort();
    QCOMPARE(exported, declared);

    Plugin p;
    QVERIFY2(p.load(), dlerror());
    QCOMPARE(p.language(), 1);
    QCOMPARE(p.unload(), 0);
}

// One number for the whole library, from the build: the same at every stage of the protocol.
void TestPlugin::version()
{
    const QByteArray expected = qgetenv("VELTO_VERSION");
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(QString::fromLatin1(expected)).hasMatch());
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    const char *loaded = p.version();
    QCOMPARE(QByteArray(loaded), expected);
    p.dbSync(nullptr, kit->handle(), nullptr);
    QCOMPARE(p.version(), loaded);   // static text: the same pointer
    p.libExit();
    QCOMPARE(QByteArray(p.version()), expected);
    QCOMPARE(p.error(), QString());
    QCOMPARE(p.unload(), 0);
}

void TestPlugin::lifecycle()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    createSessionTable(*host);
    host->exec("INSERT INTO velto.velto_session VALUES ('*BDE*LANGUAGE', '2', 1), "
               "('*BDE*DEFAULT COMPANY', '4', 2), ('HOST ROW', 'x', 3)");
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    p.dbSync(nullptr, host->handle(), nullptr);
    QCOMPARE(p.error(), QString());
    QCOMPARE(p.language(), 2);
    QCOMPARE(host->column("select name from velto.velto_session"), QStringList{"HOST ROW"});

    // Again without new rows: empty parameter list, language 1.
    p.dbSync(nullptr, host->handle(), nullptr);
    QCOMPARE(p.error(), QString());
    QCOMPARE(p.language(), 1);
    QVERIFY(m_shown.isEmpty());

    p.libExit();
    QCOMPARE(p.error(), QString());
    p.libExit();
    QCOMPARE(p.error(), QString());
    QCOMPARE(p.unload(), 0);
    QVERIFY(host->alive());   // the host's connection was never closed

    // A second life after reloading starts from scratch.
    host->exec("INSERT INTO velto.velto_session VALUES ('*BDE*LANGUAGE', '3', 1)");
    QVERIFY2(p.load(), dlerror());
    QCOMPARE(p.language(), 1);
    p.dbSync(nullptr, host->handle(), nullptr);
    QCOMPARE(p.error(), QString());
    QCOMPARE(p.language(), 3);
    p.libExit();
    QCOMPARE(p.unload(), 0);
    QVERIFY(m_shown.isEmpty());
}

void TestPlugin::badHandle_goesToTheErrorDialog()
{
    auto host = HostConnection::open(Dialect::SQLite);
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    VeltoDbHandle wrong{0xDEADBEEF, VELTO_DB_SQLITE, host->sqlite()};
    p.dbSync(nullptr, &wrong, nullptr);
    QVERIFY2(p.error().startsWith(QLatin1String("Invalid database handle")), qPrintable(p.error()));
    // The error dialog showed it; the translation could not run, so the raw text is shown.
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown[0].startsWith(QLatin1String("F_Erro:Invalid database handle")), qPrintable(m_shown[0]));
    p.dbSync(nullptr, nullptr, nullptr);
    QVERIFY(p.error().startsWith(QLatin1String("Invalid database handle")));
    p.libExit();
    p.libExit();
    // After LibExit the error dialog is gone: the plain message box reports misuse.
    p.dbSync(nullptr, host->handle(), nullptr);
    QVERIFY(!p.error().isEmpty());
    QCOMPARE(m_shown.size(), 3);
    QCOMPARE(p.unload(), 0);
}

void TestPlugin::reportExport_nonModalTwice()
{
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    p.dbSync(nullptr, kit->handle(), nullptr);
    QCOMPARE(p.error(), QString());
    const auto reportWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("F_RRelatorioEmbarqueRastreabilidade_v2") && w->isVisible();
        return n;
    };
    p.report(nullptr, 0);
    p.report(nullptr, 0);
    QCOMPARE(p.error(), QString());
    QCOMPARE(reportWindows(), 2);
    // R206 itself: its caption and the company list it opened on the host's connection.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("F_RRelatorioEmbarqueRastreabilidade_v2"))
            continue;
        QCOMPARE(w->windowTitle(), QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"));
        auto *companies = w->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox1"));
        QVERIFY(companies);
        QCOMPARE(companies->currentText(), QStringLiteral("( 01) Frigorífico Vale do Sepotuba Ltda"));
    }
    p.libExit();
    QCOMPARE(p.unload(), 0);
    QCOMPARE(reportWindows(), 0);   // unloading freed the windows the library owned
}

namespace {

QStringList serviceMessages;

void collectServiceMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "velto.services")
        serviceMessages << message;
}

} // namespace

void TestPlugin::serviceBindings_registeredOncePerLoad()
{
    // The registries live in the plug-in: each load registers the fourteen units once (2,667
    // calls: 16 interfaces with their actions, 11 invoke options, 213 method and 455 parameter
    // records, 1,189 classes, 479 other types and 288 array-item names), each unload frees them.
    serviceMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("velto.services.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collectServiceMessages);
    Plugin p;
    const bool loaded = p.load();
    const int firstUnload = loaded ? p.unload() : -1;
    const bool reloaded = p.load();
    const int secondUnload = reloaded ? p.unload() : -1;
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(loaded && reloaded);
    QCOMPARE(firstUnload, 0);
    QCOMPARE(secondUnload, 0);
    const QString once = QStringLiteral("registered 14 units: 2667 registrations");
    QCOMPARE(serviceMessages, QStringList({once, once}));
}

void TestPlugin::batchPdf_data()
{
    QTest::addColumn<bool>("attach");
    QTest::addColumn<int>("company");
    QTest::addColumn<qlonglong>("romaneio");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("error");   // empty: printed
    QTest::newRow("certificate") << true << 1 << 1001LL << 0 << "";
    QTest::newRow("origin check") << true << 1 << 1002LL << 1 << "";
    QTest::newRow("before DBSync") << false << 1 << 1001LL << 0 << "VeltoPrintR206Pdf: call DBSync first (no host connection)";
    QTest::newRow("company refused by the permission function")
        << true << 3 << 1006LL << 0 << "R206: a empresa 3 não está entre as empresas permitidas ao usuário";
    QTest::newRow("no rows") << true << 1 << 1007LL << 0
                             << "Não há dados para a Impressão do Relatório! (empresa 1, romaneio 1007)";
    QTest::newRow("unknown layout") << true << 1 << 1001LL << 2
                                    << "VeltoPrintR206Pdf: layout must be 0 (SIF) or 1 (Conferência)";
}

void TestPlugin::batchPdf()
{
    QFETCH(bool, attach);
    QFETCH(int, company);
    QFETCH(qlonglong, romaneio);
    QFETCH(int, layout);
    QFETCH(QString, error);
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    QTemporaryDir dir;
    const QByteArray pdf = QFile::encodeName(dir.filePath(QStringLiteral("r206.pdf")));
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    if (attach)
        p.dbSync(nullptr, kit->handle(), nullptr);
    const int written = p.printPdf(company, romaneio, "RR-1", "16/12/2026", nullptr, layout, pdf.constData());
    QCOMPARE(p.error(), error);
    QCOMPARE(written, error.isEmpty() ? 1 : 0);
    QCOMPARE(QFile::exists(QString::fromLocal8Bit(pdf)), error.isEmpty());
    if (error.isEmpty()) {
        // The file names the library and its version as the program that made it.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QString::fromLocal8Bit(pdf)});
        QVERIFY(info.waitForFinished());
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Creator:         VELTO R206 ") + qEnvironmentVariable("VELTO_VERSION") + u'\n'),
                 qPrintable(text));
    }
    QVERIFY(m_shown.isEmpty());   // a batch call shows nothing
    p.libExit();
    QCOMPARE(p.unload(), 0);
}

// A host with no Qt of its own (the example host, in C), run where there is no display: a
// service or a remote shell. The library's own application cannot reach a window system
// there; the batch print still works and the host's process lives on to its end.
void TestPlugin::hostWithoutQt_printsWithoutDisplay()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("host.db"));
    velto::test::copySeededSqlite(db);
    const QString pdf = dir.filePath(QStringLiteral("r206.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(qEnvironmentVariable("VELTO_HOST_MINIMAL"), {db, QStringLiteral("1001"), pdf});
    QVERIFY(host.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit, qPrintable(err));
    QVERIFY2(host.exitCode() == 0, qPrintable(err));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("CARNE BOVINA SEM OSSO RESFRIADA - PICANHA")), qPrintable(printed));
}

// The three header texts of a batch call are single lines of at most 25 characters, as the
// window's fields: a control character is refused (0, the reason in VeltoLastError, nothing
// written, no dialog); 25 characters are 25 code points. (A NUL cannot pass through a C
// string; the library's own test refuses it.)
void TestPlugin::batchPdfHeaderTexts_data()
{
    QTest::addColumn<int>("text");   // 0 rastreabilidade, 1 emitido, 2 certificado
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("error");   // empty: printed
    const char *const labels[] = {"Rastreabilidade nº", "Emitido em", "Certificado nº"};
    const struct {
        const char *name;
        char code;
        const char *hex;
    } controls[] = {{"CR", '\r', "000D"}, {"LF", '\n', "000A"}, {"TAB", '\t', "0009"}, {"ESC", '\x1b', "001B"}, {"BEL", '\a', "0007"}};
    for (int text = 0; text < 3; ++text)
        for (const auto &control : controls)
            QTest::addRow("%s in %s", control.name, labels[text])
                << text << (text == 1 ? QByteArray("16/12/2026") + control.code : QByteArray("RR-1") + control.code + "2")
                << QStringLiteral("R206: \"%1\" holds a control character (U+%2): line breaks, tabs and other control "
                                  "characters are not allowed")
                       .arg(QString::fromUtf8(labels[text]), QLatin1String(control.hex));
    const QByteArray accented = QStringLiteral("ÁÉÍÓÚÂÊÔÃÕÇÀÜáéíóúâêôãõçà").toUtf8();
    QByteArray astral;
    for (int i = 0; i < 25; ++i)
        astral += QString::fromUcs4(U"\U0001D416").toUtf8();
    for (int text : {0, 2}) {
        QTest::addRow("25 accented characters in %s", labels[text]) << text << accented << "";
        QTest::addRow("25 characters outside the BMP in %s", labels[text]) << text << astral << "";
    }
}

void TestPlugin::batchPdfHeaderTexts()
{
    QFETCH(int, text);
    QFETCH(QByteArray, value);
    QFETCH(QString, error);
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    QTemporaryDir dir;
    const QByteArray pdf = QFile::encodeName(dir.filePath(QStringLiteral("r206.pdf")));
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    p.dbSync(nullptr, kit->handle(), nullptr);
    QByteArray texts[] = {"RR-1", "16/12/2026", "CC-1"};
    texts[text] = value;
    const int written = p.printPdf(1, 1001, texts[0].constData(), texts[1].constData(), texts[2].constData(), 0, pdf.constData());
    QCOMPARE(p.error(), error);
    QCOMPARE(written, error.isEmpty() ? 1 : 0);
    QCOMPARE(QFile::exists(QString::fromLocal8Bit(pdf)), error.isEmpty());
    QVERIFY(m_shown.isEmpty());
    p.libExit();
    QCOMPARE(p.unload(), 0);
}

namespace {

// Every window that is shown while it watches, by class, name and title.
class WindowWatch : public QObject
{
public:
    QStringList shown;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow()) {
            auto *w = static_cast<QWidget *>(object);
            shown << QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                       w->objectName(), w->windowTitle());
        }
        return false;
    }
};

} // namespace

// A batch call shows no window, however slow the server: no "Aguarde..." window, no progress,
// no dialog. The query timeout still bounds it, and its reason goes to VeltoLastError.
void TestPlugin::batchPdfShowsNoWindow_data()
{
    QTest::addColumn<double>("sleepSeconds");     // in the permission function, for company 1
    QTest::addColumn<QString>("queryTimeout");    // the hand-over's QUERY TIMEOUT; empty: the default
    QTest::addColumn<QString>("error");           // empty: printed
    QTest::newRow("slow statement") << 1.6 << QString() << QString();
    QTest::newRow("past the query timeout")
        << 6.0 << QStringLiteral("2") << QStringLiteral("The database server did not answer within 2 s; the statement was cancelled");
}

void TestPlugin::batchPdfShowsNoWindow()
{
    QFETCH(double, sleepSeconds);
    QFETCH(QString, queryTimeout);
    QFETCH(QString, error);
    if (!velto::test::postgresAvailable())
        QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
    auto kit = velto::test::Kit::create(Dialect::PostgreSQL);
    kit->exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION velto.permissao_empresa(p_codigo double precision) RETURNS integer "
        "LANGUAGE plpgsql VOLATILE AS $f$ BEGIN "
        "IF p_codigo = 1 THEN PERFORM pg_sleep(%1); END IF; "
        "RETURN CASE WHEN EXISTS (SELECT 1 FROM velto_fis.permissao_empresa "
        "WHERE codigo_empresa = trunc(p_codigo) AND permite = 1) THEN 1 ELSE 0 END; END $f$")
                  .arg(sleepSeconds));
    if (!queryTimeout.isEmpty())
        kit->exec(QStringLiteral("INSERT INTO velto.velto_session(name, c_value, n_value) "
                                 "VALUES ('*BDE*QUERY TIMEOUT', '%1', 1)").arg(queryTimeout));
    QTemporaryDir dir;
    const QByteArray pdf = QFile::encodeName(dir.filePath(QStringLiteral("r206.pdf")));
    Plugin p;
    QVERIFY2(p.load(), dlerror());
    p.dbSync(nullptr, kit->handle(), nullptr);
    QCOMPARE(p.error(), QString());
    WindowWatch watch;
    qApp->installEventFilter(&watch);
    const int written = p.printPdf(1, 1001, "RR-1", "16/12/2026", nullptr, 0, pdf.constData());
    qApp->removeEventFilter(&watch);
    const QString lastError = p.error();
    p.libExit();
    QCOMPARE(p.unload(), 0);
    QCOMPARE(watch.shown, QStringList());
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(lastError, error);
    QCOMPARE(written, error.isEmpty() ? 1 : 0);
    QCOMPARE(QFile::exists(QString::fromLocal8Bit(pdf)), error.isEmpty());
}

namespace {
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;   // freed memory waits in quarantine: resident size says nothing
#else
constexpr bool kSanitized = false;
#endif
} // namespace

// Load, hand over, print R206 in batch, free and unload, many times in one process: no
// descriptor and no memory may be left behind by a cycle. VELTO_SOAK_CYCLES sets the count
// (bench/soak runs 1,000).
void TestPlugin::soak()
{
    const int cycles = qEnvironmentVariableIntValue("VELTO_SOAK_CYCLES") > 10 ? qEnvironmentVariableIntValue("VELTO_SOAK_CYCLES") : 30;
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    QTemporaryDir dir;
    const QByteArray pdf = QFile::encodeName(dir.filePath(QStringLiteral("r206.pdf")));
    qint64 rssAtTenth = 0;
    int fdsAtTenth = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Plugin p;
        QVERIFY2(p.load(), dlerror());
        p.dbSync(nullptr, kit->handle(), nullptr);
        QVERIFY2(p.printPdf(1, 1001, "RR-1", "16/12/2026", "CSI 1", 0, pdf.constData()) == 1, qPrintable(p.error()));
        p.libExit();
        QCOMPARE(p.unload(), 0);
        QCoreApplication::processEvents();
        if (cycle == 10) {
            rssAtTenth = residentBytes();
            fdsAtTenth = openDescriptors();
        }
    }
    const qint64 rss = residentBytes();
    qInfo("soak: %d cycles, resident %.1f MB after the 10th, %.1f MB after the last; descriptors %d and %d", cycles,
          rssAtTenth / 1048576.0, rss / 1048576.0, fdsAtTenth, openDescriptors());
    QCOMPARE(openDescriptors(), fdsAtTenth);
    if (!kSanitized)
        QVERIFY2(rss <= rssAtTenth * 105 / 100, qPrintable(QStringLiteral("%1 -> %2 bytes").arg(rssAtTenth).arg(rss)));
    QVERIFY(m_shown.isEmpty());
}

QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"

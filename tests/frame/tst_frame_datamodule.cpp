// The shared data module: stored parameters, connect handler, grid localiser.
#include "db/Database.h"
#include "db/DbError.h"
#include "frame/GridLocalizer.h"
#include "plugin/Library.h"
#include "frame/U_Datamodule_Library.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace frame = velto::frame;
namespace plugin = velto::plugin;

namespace {
QStringList g_calls;   // what the host routines were asked, in order

void recordNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    g_calls << QStringLiteral("nls");
    sqlite3_result_null(ctx);
}

void recordCompany(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    g_calls << QStringLiteral("empresa=%1").arg(argc > 0 ? sqlite3_value_double(argv[0]) : -1);
    sqlite3_result_null(ctx);
}

void registerHostRoutines(void *handle)
{
    auto *db = static_cast<sqlite3 *>(handle);
    sqlite3_create_function(db, "VELTO__SET_NLS_PARAMETERS", 0, SQLITE_UTF8, nullptr, recordNls, nullptr, nullptr);
    sqlite3_create_function(db, "VELTO__PKG_VELTO__SET_EMPRESA", 1, SQLITE_UTF8, nullptr, recordCompany, nullptr,
                            nullptr);
}
} // namespace

class TestFrameDataModule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void storedParams_comeFromTheDeployment();
    void creation_withoutLocalizationFile();
    void localizer_data();
    void localizer();
    void connectHandler_data();
    void connectHandler();
    void setEmpresa();
    void rolePassword_neverSpliced();

private:
    QTemporaryDir m_dir;
};

void TestFrameDataModule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *name : {"own.db", "role.db"}) {   // the layer opens existing files only
        QFile f(m_dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(!QFile::exists(frame::TDataModule_Library::localizationFilePath()));
    plugin::ensureStartedUp();
    velto::db::Database::setSqliteOpenHook(registerHostRoutines);
}

void TestFrameDataModule::cleanup()
{
    frame::DataModule_Library->Database1()->close();
    g_calls.clear();
}

void TestFrameDataModule::storedParams_comeFromTheDeployment()
{
    qputenv("VELTO_DB_SERVER", "db.example:1521/VELTO");
    qputenv("VELTO_DB_USER", "erp");
    qputenv("VELTO_DB_PASSWORD", "s3cret");
    const QStringList params = frame::TDataModule_Library::storedParams(frame::DeploymentSettings::load());
    qunsetenv("VELTO_DB_SERVER");
    qunsetenv("VELTO_DB_USER");
    qunsetenv("VELTO_DB_PASSWORD");
    QCOMPARE(params.size(), 21);
    QCOMPARE(params.first(), QStringLiteral("SERVER NAME=db.example:1521/VELTO"));
    QCOMPARE(params[1], QStringLiteral("NET PROTOCOL=TNS"));
    QCOMPARE(params[4], QStringLiteral("LANGDRIVER=BLLT1PT0"));
    QCOMPARE(params[6], QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"));
    QCOMPARE(params[11], QStringLiteral("SCHEMA CACHE DIR="));
    QCOMPARE(params[17], QStringLiteral("BLOB SIZE=8192"));
    QCOMPARE(params[18], QStringLiteral("USER NAME=erp"));
    QCOMPARE(params[19], QStringLiteral("PASSWORD=s3cret"));
    QCOMPARE(params[20], QStringLiteral("DEFAULT COMPANY=1"));
    // Without settings nothing is made up.
    const QStringList bare = frame::TDataModule_Library::storedParams({});
    QCOMPARE(bare.first(), QStringLiteral("SERVER NAME="));
    QCOMPARE(bare[19], QStringLiteral("PASSWORD="));
}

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
    QTest::newRow("second language of two")
        << QByteArray("[Languages]\nNames=English, Portugues\n[English]\ncxSGridNoDataInfoText=<None>\n"
                      "[Portugues]\ncxSGridNoDataInfoText=\"<Nenhum dado, nada>\"\n")
        << true << QStringLiteral("<Nenhum dado, nada>");
    QTest::newRow("single language clamps to it")
        << QByteArray("[Languages]\nNames=Espanol\n[Espanol]\ncxSGridNoDataInfoText=<Sin datos>\n") << true
        << QStringLiteral("<Sin datos>");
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
    if (ini == "<dir>") {
        QVERIFY(QDir().mkpath(path));
    } else if (!ini.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    frame::GridLocalizer localizer;
    QCOMPARE(localizer.loadFromFile(path), loaded);
    if (loaded) {
        localizer.setLanguageIndex(1);
        localizer.setActive(true);
    }
    QCOMPARE(localizer.active(), loaded);
    QCOMPARE(localizer.text("cxSGridNoDataInfoText", "<No data to display>"), text);
}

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
    db->setParams(params);
    db->open();   // a connection of its own: the connect handler runs
    QCOMPARE(g_calls, calls);
}

void TestFrameDataModule::setEmpresa()
{
    velto::db::Database *db = frame::DataModule_Library->Database1();
    db->setParams({QStringLiteral("SERVER NAME=sqlite:") + m_dir.filePath("own.db"), "DEFAULT COMPANY=3"});
    db->open();
    g_calls.clear();
    frame::DataModule_Library->SetEmpresa(42);
    QCOMPARE(g_calls, QStringList{"empresa=42"});
}

void TestFrameDataModule::rolePassword_neverSpliced()
{
    // A password that cannot be quoted is refused, and the message does not carry it.
    const QByteArray password = "AB\"; DROP ROLE X; --";
    qputenv("VELTO_ROLE_PASSWORD", password);
    QObject owner;
    auto *module = new frame::TDataModule_Library(&owner);
    qunsetenv("VELTO_ROLE_PASSWORD");
    module->Database1()->setParams({QStringLiteral("SERVER NAME=sqlite:") + m_dir.filePath("role.db")});
    try {
        module->Database1()->open();
        QFAIL("the role password was accepted");
    } catch (const velto::db::DbError &e) {
        QVERIFY(!e.message().contains(QLatin1String("DROP ROLE")));
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(g_calls.isEmpty());   // nothing ran after the refused role statement
}

QTEST_MAIN(TestFrameDataModule)
#include "tst_frame_datamodule.moc"

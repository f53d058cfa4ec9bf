#include "U_Datamodule_Library.h"
#include "Application.h"
#include "LibraryStatements.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcDataModule, "velto.frame.datamodule", QtWarningMsg)

namespace velto::frame {

TDataModule_Library *DataModule_Library = nullptr;

namespace {
int g_liveModules = 0;   // the wait handler stays while any data module lives
}

QString DeploymentSettings::iniFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velto.ini"));
}

DeploymentSettings DeploymentSettings::load(const QString &iniFile)
{
    DeploymentSettings s;
    // Opened only when it exists: most hosts hand their connection over and have none.
    std::optional<QSettings> ini;
    if (QFileInfo::exists(iniFile))
        ini.emplace(iniFile, QSettings::IniFormat);
    const auto pick = [&ini](const char *env, const char *key) {
        if (qEnvironmentVariableIsSet(env))
            return qEnvironmentVariable(env);
        return ini ? ini->value(QLatin1String("Database/") + QLatin1String(key)).toString() : QString();
    };
    s.serverName = pick("VELTO_DB_SERVER", "ServerName");
    s.userName = pick("VELTO_DB_USER", "UserName");
    s.password = pick("VELTO_DB_PASSWORD", "Password");
    s.rolePassword = pick("VELTO_ROLE_PASSWORD", "RolePassword");
    const auto seconds = [&pick](const char *env, const char *key, int fallback) {
        bool ok = false;
        const int value = pick(env, key).trimmed().toInt(&ok);
        return ok && value > 0 ? value : fallback;   // zero would wait for ever
    };
    s.connectTimeout = seconds("VELTO_DB_CONNECT_TIMEOUT", "ConnectTimeout", DeploymentSettings::kDefaultConnectTimeout);
    s.queryTimeout = seconds("VELTO_DB_QUERY_TIMEOUT", "QueryTimeout", db::Database::kDefaultQueryTimeout);
    s.busyTimeout = seconds("VELTO_DB_BUSY_TIMEOUT", "BusyTimeout", db::Database::kDefaultBusyTimeout);
    return s;
}

QStringList TDataModule_Library::storedParams(const DeploymentSettings &settings)
{
    return {
        QStringLiteral("SERVER NAME=") + settings.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + settings.userName,
        QStringLiteral("PASSWORD=") + settings.password,
        QStringLiteral("DEFAULT COMPANY=1"),
        QStringLiteral("CONNECT TIMEOUT=") + QString::number(settings.connectTimeout),
        QStringLiteral("QUERY TIMEOUT=") + QString::number(settings.queryTimeout),
        QStringLiteral("BUSY TIMEOUT=") + QString::number(settings.busyTimeout),
    };
}

QString TDataModule_Library::localizationFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
}

TDataModule_Library::TDataModule_Library(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    const DeploymentSettings settings = DeploymentSettings::load();
    m_rolePassword = settings.rolePassword;
    m_database1 = new db::Database(QStringLiteral("Data_Base"), this);
    m_database1->setObjectName(QStringLiteral("Database1"));
    m_database1->setParams(storedParams(settings));
    // They stay in force after a hand-over has replaced the parameter list.
    m_database1->setDefaultTimeouts(settings.queryTimeout, settings.busyTimeout);
    m_database1->afterConnect = [this](db::Database &sender) { Database1AfterConnect(sender); };
    if (g_liveModules++ == 0)
        db::Database::setWaitHandler(queryWaitHandler());
    mainLanguageDispatcher().setActiveLanguage(Portuguese);
    m_qtTranslations = new QtTranslations(mainLanguageDispatcher(), this);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    // Its code goes with the library.
    if (--g_liveModules == 0)
        db::Database::setWaitHandler({});
    // Drops an adopted handle without closing the host's connection.
    m_database1->close();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = localizationFilePath();
    if (!QFileInfo::exists(path))
        return;
    // A file that cannot be read leaves the built-in texts, as a missing one does.
    if (!m_cxLocalizer.loadFromFile(path))
        return;
    m_cxLocalizer.setLanguageIndex(1);
    m_cxLocalizer.setActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::Database &Sender)
{
    // Database::open closes the connection again when anything here fails: no query runs on
    // a session without its role, language settings and company.
    db::Query query(QStringLiteral("Data_Base"));
    if (m_rolePassword.isEmpty()) {
        // A deployment without a role password (the embedded database) has no role to enable.
        qCInfo(lcDataModule) << "no role password configured; role VELTO_USER not enabled";
    } else if (Sender.dialect() == db::Dialect::PostgreSQL) {
        // PostgreSQL roles have no password of their own: VELTO_USER is a group role of the
        // login user, and the server's membership check takes the place of the password, which
        // therefore goes into no statement (a rejected one would echo it in its error text and
        // in the server's log).
        query.setSql({QStringLiteral("SET ROLE VELTO_USER")});
        query.execSQL();
    } else {
        // SQLite has no roles: nothing to activate.
        qCInfo(lcDataModule) << "embedded database; role VELTO_USER has nothing to enable";
    }
    query.setSql({QString::fromLatin1(statements::kNlsParameters)});
    query.execSQL();
    bool ok = false;
    double company = Sender.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok)
        company = 1;
    query.setSql({QString::fromLatin1(statements::kSetCompany)});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    query.execSQL();
}

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(1000);

// The window of one wait. It accepts input alone while it is up (the statement still holds
// the connection, so nothing else may start one), and it goes as soon as the statement ends.
struct QueryWait {
    QPointer<QDialog> dialog;
    bool cancelRequested = false;

    db::WaitAction waiting(std::chrono::milliseconds waited)
    {
        if (waited < kShowAfter || !qobject_cast<QApplication *>(QCoreApplication::instance())
            || Application::instance().unattended())
            return db::WaitAction::Continue;
        if (!dialog) {
            cancelRequested = false;
            dialog = new QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            dialog->setObjectName(QStringLiteral("QueryWaitDialog"));
            dialog->setWindowTitle(QCoreApplication::applicationName());
            dialog->setWindowModality(Qt::ApplicationModal);
            auto *layout = new QVBoxLayout(dialog);
            layout->addWidget(new QLabel(QStringLiteral("Aguarde..."), dialog));
            auto *cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
            cancel->setObjectName(QStringLiteral("cancelButton"));
            layout->addWidget(cancel);
            QObject::connect(cancel, &QPushButton::clicked, dialog, [this] { cancelRequested = true; });
            dialog->show();   // not exec(): the statement's wait goes on around it
        }
        QCoreApplication::processEvents();
        return cancelRequested ? db::WaitAction::Cancel : db::WaitAction::Continue;
    }

    void ended()
    {
        delete dialog.data();
        cancelRequested = false;
    }
};

} // namespace

db::WaitHandler TDataModule_Library::queryWaitHandler()
{
    auto wait = std::make_shared<QueryWait>();
    return {[wait](std::chrono::milliseconds waited) { return wait->waiting(waited); }, [wait] { wait->ended(); }};
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QString::fromLatin1(statements::kSetCompany)});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSQL();
}

} // namespace velto::frame

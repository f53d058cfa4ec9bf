#include "U_Datamodule_Library.h"
#include "LibraryStatements.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

#include <optional>

Q_LOGGING_CATEGORY(lcDataModule, "velto.frame.datamodule", QtWarningMsg)

namespace velto::frame {

TDataModule_Library *DataModule_Library = nullptr;

DeploymentSettings DeploymentSettings::load()
{
    DeploymentSettings s;
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velto.ini"));
    // Opened only when it exists: most hosts hand their connection over and have none.
    std::optional<QSettings> ini;
    if (QFileInfo::exists(file))
        ini.emplace(file, QSettings::IniFormat);
    const auto pick = [&ini](const char *env, const char *key) {
        if (qEnvironmentVariableIsSet(env))
            return qEnvironmentVariable(env);
        return ini ? ini->value(QLatin1String("Database/") + QLatin1String(key)).toString() : QString();
    };
    s.serverName = pick("VELTO_DB_SERVER", "ServerName");
    s.userName = pick("VELTO_DB_USER", "UserName");
    s.password = pick("VELTO_DB_PASSWORD", "Password");
    s.rolePassword = pick("VELTO_ROLE_PASSWORD", "RolePassword");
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
    m_database1->afterConnect = [this](db::Database &sender) { Database1AfterConnect(sender); };
    mainLanguageDispatcher().setActiveLanguage(Portuguese);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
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

namespace {

// Oracle takes the role password as an identifier, not as a bind value: it goes in double
// quotes, and a password that cannot be quoted safely is refused instead of being spliced.
QString roleStatement(const QString &password)
{
    for (const QChar c : password) {
        if (c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw db::DbError(QStringLiteral("The configured role password contains a character that a role "
                                             "password cannot hold"));
    }
    return QStringLiteral("SET ROLE VELTO_USER IDENTIFIED BY \"%1\"").arg(password);
}

} // namespace

void TDataModule_Library::Database1AfterConnect(db::Database &Sender)
{
    db::Query query(QStringLiteral("Data_Base"));
    if (m_rolePassword.isEmpty()) {
        // A deployment without a role password (the embedded database) has no role to enable.
        qCInfo(lcDataModule) << "no role password configured; role VELTO_USER not enabled";
    } else {
        query.setSql({roleStatement(m_rolePassword)});
        query.execSQL();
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

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QString::fromLatin1(statements::kSetCompany)});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSQL();
}

} // namespace velto::frame

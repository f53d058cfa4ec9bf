#pragma once

#include "GridLocalizer.h"
#include "LanguageDispatcher.h"
#include "QtTranslations.h"

#include "db/Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace velto::frame {

// Settings of a deployment for a connection that the library opens by itself. Read from the
// environment (VELTO_DB_SERVER, VELTO_DB_USER, VELTO_DB_PASSWORD, VELTO_ROLE_PASSWORD,
// VELTO_DB_CONNECT_TIMEOUT, VELTO_DB_QUERY_TIMEOUT, VELTO_DB_BUSY_TIMEOUT) or, for the names
// not set there, from the [Database] group of velto.ini in the host executable's folder
// (ServerName, UserName, Password, RolePassword, ConnectTimeout, QueryTimeout, BusyTimeout).
// Never from the code; the timeouts alone have defaults. The query timeout also bounds the
// statements run on a host's connection.
struct DeploymentSettings {
    static constexpr int kDefaultConnectTimeout = 10;   // seconds

    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;
    int connectTimeout = kDefaultConnectTimeout;   // seconds; a value that is not a positive number gives the default
    int queryTimeout = db::Database::kDefaultQueryTimeout;   // seconds, likewise
    int busyTimeout = db::Database::kDefaultBusyTimeout;     // seconds, likewise

    // The settings of the deployment; `iniFile` is where velto.ini is looked for.
    static DeploymentSettings load(const QString &iniFile = iniFilePath());
    // velto.ini in the host executable's folder.
    static QString iniFilePath();
};

// The library's shared data module: the connection component every query reaches through
// the alias "Data_Base", the language dispatcher and the grid pack's localiser.
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    // Runs DataModuleCreate. The stored parameter list takes the deployment settings.
    explicit TDataModule_Library(QObject *parent = nullptr);
    ~TDataModule_Library() override;

    db::Database *Database1() const { return m_database1; }
    LanguageDispatcher &siLangDispatcher_Main() const { return mainLanguageDispatcher(); }
    GridLocalizer &cxLocalizer() { return m_cxLocalizer; }
    // Qt's own texts in the active language; attached by DBSync, removed with the module.
    QtTranslations &qtTranslations() { return *m_qtTranslations; }

    // Sets the database session's current company.
    void SetEmpresa(double codigo_empresa);

    // The stored parameter list of Database1 for these deployment settings.
    static QStringList storedParams(const DeploymentSettings &settings);
    // The grid translation file: "traducaodevexpress.ini" beside the host's executable.
    static QString localizationFilePath();

    // Connect handler of Database1 (role, NLS parameters, current company). The role is
    // activated in the backend's own way, and its password never goes into a statement.
    void Database1AfterConnect(db::Database &Sender);

    // The wait handler the data module installs: after about a second of waiting for a
    // statement it shows a small "Aguarde..." window whose "Cancelar" button cancels it
    // (never during an unattended call, Application::Unattended).
    static db::WaitHandler queryWaitHandler();

private:
    void DataModuleCreate();

    db::Database *m_database1 = nullptr;
    GridLocalizer m_cxLocalizer;
    QtTranslations *m_qtTranslations = nullptr;
    QString m_rolePassword;
};

// The single instance, created at start-up and freed by LibExit; null otherwise.
extern TDataModule_Library *DataModule_Library;

} // namespace velto::frame

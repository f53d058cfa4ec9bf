#include "Library.h"

#include "frame/Application.h"
#include "frame/DatabaseRoutines.h"
#include "frame/GridPack.h"
#include "frame/LanguageDispatcher.h"
#include "frame/U_Datamodule_Library.h"
#include "bankslip/UDeDadosParaJSON.h"
#include "db/Database.h"
#include "db/Types.h"
#include "errors/U_Erro.h"
#include "lookup/Singletons.h"
#include "reports/RelatorioEmbarquePdf.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"
#include "reports/U_RRelatorioEmbarqueRastreabilidade_v2.h"
#include "services/Registry.h"

#include <velto_db_handle.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcLibrary, "velto.plugin.library", QtWarningMsg)

namespace velto::plugin {

using namespace velto::frame;

QPointer<QWidget> F_RRelatorioEmbarqueRastreabilidade_v2;

namespace {

enum class Stage { Loaded, StartedUp, TornDown };

struct LibraryState {
    Stage stage = Stage::Loaded;
    QString shortDateFormat;
    ReportFactory reportFactory;
    std::function<QDateTime()> serverClock;
    std::function<QDateTime()> localClock;
};

LibraryState &state()
{
    static LibraryState s;
    return s;
}

// The R206 window, made as the form factory makes windows: its creation handler has run.
QWidget *createReportWindow()
{
    auto *window = new reports::TF_RRelatorioEmbarqueRastreabilidade_v2;
    window->ensureCreated();
    return window;
}

// Frees one single instance: copy the reference, clear the global, free the object.
template <typename T>
void freeSingleton(T *&global)
{
    T *object = global;
    global = nullptr;
    if (!object)
        return;
    if (auto *widget = qobject_cast<QWidget *>(object))
        Application::instance().release(widget, true);
    else
        delete object;
}

void installErrorHandler()
{
    Application::instance().setExceptionHandler([](QObject *sender, const std::exception &error) {
        if (errors::F_Erro) {
            errors::F_Erro->Translate(sender, error);
            return;
        }
        // After LibExit the dialog is gone: the plain message box is all that is left.
        Application::instance().message({Application::instance().lastErrorText(), QCoreApplication::applicationName(),
                                         QMessageBox::Critical, QMessageBox::Ok});
    });
}

} // namespace

const QString &ShortDateFormat()
{
    return state().shortDateFormat;
}

void loadUnits()
{
    // Unit order: the service bindings register before the bank-slip maps. The registries
    // belong to the library and go with it at unload; nothing is undone before.
    services::registerUnits();
    bankslip::initializeMaps();
}

void startUp()
{
    LibraryState &s = state();
    if (s.stage != Stage::Loaded)
        return;
    // 1. The grid pack's deferred unit initializations.
    GridPack::initialize();
    // 2. The hidden single instances, owned by the application object, in this order:
    //    F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report,
    //    then F_Erro.
    lookup::createSingletons();
    errors::F_Erro = new errors::TF_Erro(nullptr, UiBuild::OnFirstUse);
    Application::instance().adopt(errors::F_Erro);
    errors::TF_Erro::setAccountingCycle(&reports::ProcessarInconsistenciaContabil);
    // 3. The data module; its creation handler loads the grid translations.
    DataModule_Library = new TDataModule_Library(&Application::instance());
    // 4. The short date format.
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (!s.reportFactory)
        s.reportFactory = createReportWindow;
    s.stage = Stage::StartedUp;
    qCDebug(lcLibrary) << "library started up";
}

bool startedUp()
{
    return state().stage == Stage::StartedUp;
}

bool tornDown()
{
    return state().stage == Stage::TornDown;
}

void ensureStartedUp()
{
    Application::ensureGuiApplication();
    if (state().stage == Stage::Loaded && Application::hasGuiApplication())
        startUp();
}

void DBSync(const VeltoDbHandle *handle)
{
    // 1. The application object's top-level window: a QApplication.
    ensureStartedUp();
    if (!DataModule_Library)
        throw std::runtime_error("DBSync: the library is not started (no GUI application, or LibExit was called)");
    // 2. From now on unhandled exceptions go to the error dialog.
    installErrorHandler();
    db::Database *database = DataModule_Library->Database1();
    // 3. Close the datasets and the connection.
    database->closeDatasets();
    database->close();
    // 4. Run on the host's connection (the connect handler does not run for an adoption).
    database->adoptHandle(handle);
    // 5. Read and consume the hand-over rows.
    const QString parameters = GetParametrosSessao();
    // 6. - 8. Replace the parameter list while the handle is away, then adopt it again.
    database->releaseHandle();
    database->setParamsText(parameters);
    database->adoptHandle(handle);
    // 9. The active language, 1 when missing or not an integer.
    bool ok = false;
    int language = database->paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = Portuguese;
    DataModule_Library->siLangDispatcher_Main().setActiveLanguage(language);
    // Qt's own dialogs speak the session's language from now until LibExit frees the module.
    DataModule_Library->qtTranslations().attach();
    qCInfo(lcLibrary) << "attached to the host's connection; active language" << language;
}

bool clocksDiffer(double serverDays, double localDays)
{
    constexpr double msPerDay = 86400000.0;
    constexpr qint64 limitMs = 10800000;   // 0.125 day
    const qint64 diff = std::llround((serverDays - localDays) * msPerDay);
    return diff > limitMs || diff < -limitMs;
}

void Ex_F_RRelatorioEmbarqueRastreabilidade_v2(bool modal)
{
    ensureStartedUp();
    LibraryState &s = state();
    QWidget *window = s.reportFactory ? s.reportFactory() : createReportWindow();
    if (!window)
        throw std::runtime_error("the report window could not be created");
    Application &app = Application::instance();
    app.adopt(window);
    F_RRelatorioEmbarqueRastreabilidade_v2 = window;
    if (!modal) {
        window->show();
        return;
    }
    // The window is freed before returning, also when the clock check fails.
    const auto free = qScopeGuard([guarded = QPointer<QWidget>(window)] {
        Application::instance().release(guarded.data(), true);
    });
    const QDateTime server = s.serverClock ? s.serverClock() : GetDataServidor();
    const QDateTime local = s.localClock ? s.localClock() : QDateTime::currentDateTime();
    if (clocksDiffer(db::toDays(server), db::toDays(local))) {
        showWarning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    app.showModal(window);
}

void LibExit()
{
    LibraryState &s = state();
    // 1. The single instances in their order of creation.
    lookup::destroySingletons();
    freeSingleton(errors::F_Erro);
    freeSingleton(DataModule_Library);
    // 2. The grid pack's finalization (reverse order; a second call finds nothing to do).
    GridPack::finalize();
    if (s.stage == Stage::StartedUp)
        s.stage = Stage::TornDown;
}

void unloadUnits()
{
    const bool gui = QCoreApplication::instance() != nullptr;
    if (gui) {
        // Nothing of the library may outlive its code: free what the host left alive.
        LibExit();
        Application::destroyInstance();
        destroyMainLanguageDispatcher();
    }
    // At process exit after the host's application object is gone, widgets can no longer be
    // deleted safely; the process is ending anyway.
    bankslip::finalizeMaps();
    if (gui)
        Application::destroyOwnGuiApplication();
    state() = LibraryState{};
}

void PrintR206Pdf(const reports::RelatorioEmbarquePdf &request)
{
    ensureStartedUp();
    if (!DataModule_Library || !DataModule_Library->Database1()->handle())
        throw std::runtime_error("VeltoPrintR206Pdf: call DBSync first (no host connection)");
    // Batch printing: nobody is at the screen to see a wait or progress window.
    const Application::Unattended unattended;
    reports::imprimirRelatorioEmbarquePdf(request);
}

void setReportFactory(ReportFactory factory)
{
    state().reportFactory = std::move(factory);
}

void setClocks(std::function<QDateTime()> server, std::function<QDateTime()> local)
{
    state().serverClock = std::move(server);
    state().localClock = std::move(local);
}

} // namespace velto::plugin

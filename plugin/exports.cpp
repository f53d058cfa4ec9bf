// The plug-in's C entry points and its load and unload routines. Nothing but these
// functions is visible outside the shared library.
#define VELTO_BUILDING_PLUGIN
#include <velto_plugin.h>

#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"
#include "frame/Version.h"
#include "plugin/Library.h"
#include "db/DbError.h"
#include "reports/RelatorioEmbarquePdf.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <stdexcept>

namespace {

QByteArray &lastErrorUtf8()
{
    static QByteArray text;
    return text;
}

// Runs an entry point so that no failure crosses the C boundary: it goes to the installed
// handler (the error dialog after DBSync, a message box before) and is kept for the host.
template <typename F>
void entryPoint(F &&body) noexcept
{
    try {
        velto::frame::Application::instance().clearLastError();
        body();
    } catch (...) {
        try {
            velto::frame::Application::instance().handleCurrentException(nullptr);
        } catch (...) {
        }
    }
}

// The load routine: the units' load-time work in unit order, then the start-up body. The
// start-up body creates widgets and so needs the host's QApplication: when the host made it
// before loading the library (the ERP does), start-up runs here; otherwise it runs at the
// first entry point, after the library has made a QApplication of its own.
__attribute__((constructor)) void veltoLibraryLoad()
{
    try {
        velto::plugin::loadUnits();
        QCoreApplication *app = QCoreApplication::instance();
        if (velto::frame::Application::hasGuiApplication() && app->thread() == QThread::currentThread())
            velto::plugin::startUp();
    } catch (...) {
        // Nothing can be shown while the loader runs; the first entry point retries start-up.
        try {
            velto::frame::Application::instance().handleCurrentException(nullptr);
        } catch (...) {
        }
    }
}

__attribute__((destructor)) void veltoLibraryUnload()
{
    try {
        velto::plugin::unloadUnits();
    } catch (...) {
    }
}

} // namespace

extern "C" {

void DBSync(void *, const VeltoDbHandle *handle, void *)
{
    entryPoint([handle] { velto::plugin::DBSync(handle); });
}

void Ex_F_RRelatorioEmbarqueRastreabilidade_v2(void *, unsigned char modal)
{
    entryPoint([modal] { velto::plugin::Ex_F_RRelatorioEmbarqueRastreabilidade_v2(modal != 0); });
}

void LibExit(void)
{
    entryPoint([] { velto::plugin::LibExit(); });
}

const char *VeltoLastError(void)
{
    try {
        lastErrorUtf8() = velto::frame::Application::instance().lastErrorText().toUtf8();
    } catch (...) {
        lastErrorUtf8().clear();
    }
    return lastErrorUtf8().constData();
}

int VeltoPrintR206Pdf(int company, long long romaneio, const char *rastreabilidade, const char *emitido,
                      const char *certificado, int layout, const char *pdfPath)
{
    // A batch call reports its failure to the caller only: no handler, no dialog.
    try {
        auto &app = velto::frame::Application::instance();
        try {
            app.clearLastError();
            if (layout != 0 && layout != 1)
                throw std::invalid_argument("VeltoPrintR206Pdf: layout must be 0 (SIF) or 1 (Conferência)");
            velto::reports::RelatorioEmbarquePdf request;
            request.codigoEmpresa = company;
            request.sequencialRomaneio = romaneio;
            request.rastreabilidade = QString::fromUtf8(rastreabilidade ? rastreabilidade : "");
            request.emitidoEm = QString::fromUtf8(emitido ? emitido : "");
            request.certificado = QString::fromUtf8(certificado ? certificado : "");
            request.modelo = layout == 0 ? velto::reports::ModeloImpressao::SIF
                                         : velto::reports::ModeloImpressao::Conferencia;
            request.pdfPath = QString::fromUtf8(pdfPath ? pdfPath : "");
            velto::plugin::PrintR206Pdf(request);
            return 1;
        } catch (const velto::db::DbError &e) {
            app.setLastErrorText(e.message());
        } catch (const std::exception &e) {
            app.setLastErrorText(QString::fromUtf8(e.what()));
        } catch (...) {
            app.setLastErrorText(QStringLiteral("Unknown error"));
        }
    } catch (...) {
    }
    return 0;
}

int VeltoActiveLanguage(void)
{
    return velto::frame::mainLanguageDispatcher().activeLanguage();
}

const char *VeltoVersion(void)
{
    return velto::frame::versionText();
}

} // extern "C"

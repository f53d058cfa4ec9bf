// The plug-in's C entry points and its load and unload routines. Nothing but these
// functions is visible outside the shared library.
#define VELTO_BUILDING_PLUGIN
#include <velto_plugin.h>

#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"
#include "plugin/Library.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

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

int VeltoActiveLanguage(void)
{
    return velto::frame::mainLanguageDispatcher().activeLanguage();
}

} // extern "C"

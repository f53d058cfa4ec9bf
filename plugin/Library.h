#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

struct VeltoDbHandle;

namespace velto::reports {
struct RelatorioEmbarquePdf;
}

// The library's lifecycle: load-time work of the units, the start-up body, the three
// entry points and the unload. The exported C functions in exports.cpp are thin wrappers
// that keep failures from crossing the C boundary.
namespace velto::plugin {

// Load-time work of every unit, in unit order (the bank-slip maps; the service
// registrations join here, before them in unit order).
void loadUnits();
// Unload-time work: frees what is still alive (the single instances when LibExit was not
// called, the windows the application object owns) and the bank-slip maps.
void unloadUnits();

// The start-up body, once: grid pack initialization, the hidden single instances in their
// order, the data module, the short date format. Needs a QApplication.
void startUp();
bool startedUp();
// Makes sure a QApplication exists, then runs the start-up body if it has not run yet.
void ensureStartedUp();

// The entry points (without their C wrappers).
void DBSync(const VeltoDbHandle *handle);
void Ex_F_RRelatorioEmbarqueRastreabilidade_v2(bool modal);
void LibExit();
bool tornDown();

// The library-wide short date format, "dd/mm/yyyy" after start-up.
const QString &ShortDateFormat();

// The latest report window opened by the export (not a single instance).
extern QPointer<QWidget> F_RRelatorioEmbarqueRastreabilidade_v2;

// Batch printing of R206 to a PDF file, without a window. Needs DBSync first; throws with
// the reason (a refused company, no data, a database failure).
void PrintR206Pdf(const reports::RelatorioEmbarquePdf &request);

// Creates the R206 window, hidden, its creation handler run. Start-up installs the report
// module's window; tests may install another.
using ReportFactory = std::function<QWidget *()>;
void setReportFactory(ReportFactory factory);

// Clocks of the modal export's check (tests replace them); empty functions restore the
// server date query and the workstation clock.
void setClocks(std::function<QDateTime()> server, std::function<QDateTime()> local);
// Whether two date-times (in days) differ by more than 0.125 day (3 hours) either way.
// Compared in whole milliseconds, so that exactly 3 hours never counts as a mismatch.
bool clocksDiffer(double serverDays, double localDays);

} // namespace velto::plugin

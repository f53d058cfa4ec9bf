#pragma once

// Printers and the printer dialog come from Qt's print support, which lives in a companion
// library (libvelto_r206_print.so, beside the plug-in) loaded the first time something
// prints. Attaching the plug-in to the host then never pays for loading it; most sessions
// only preview or export.

#include <QString>

#include <memory>
#include <stdexcept>

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace velto::printing {

class PrintSupport
{
public:
    virtual ~PrintSupport() = default;
    // A printer on the system's default printer (a QPrinter).
    virtual std::unique_ptr<QPagedPaintDevice> createPrinter() = 0;
    // The printer dialog (a QPrintDialog, where the user may choose a range of pages) over a
    // printer made by createPrinter, owned by `parent`.
    virtual QDialog *createPrintDialog(QPagedPaintDevice *printer, QWidget *parent) = 0;
};

// The companion library could not be loaded; the text says which file and why.
class PrintSupportUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Loads the companion library on the first call, from the folder of the object holding this
// code or else along that object's library search path; it then stays loaded for the life of
// the process, like Qt's own plug-ins. Throws PrintSupportUnavailable.
PrintSupport &printSupport();

// The companion library's file name, and its one entry point.
inline constexpr const char *kPrintSupportLibrary = "libvelto_r206_print.so";
inline constexpr const char *kPrintSupportEntry = "velto_print_support";
using PrintSupportEntry = PrintSupport *(*)();

} // namespace velto::printing

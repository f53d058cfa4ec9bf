/*
 * Makes the printer and its dialog on demand; asking for the dialog creates the printer too.
 */
#include "PrinterDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace velto::printing {

PrinterDialog::~PrinterDialog()
{
    // The QPointer is already null if the owner destroyed the dialog first, and the delete then
    // does nothing.
    delete m_dialog.data();
}

QPrinter *PrinterDialog::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

QPrintDialog *PrinterDialog::dialog()
{
    if (!m_dialog) {
        m_dialog = new QPrintDialog(printer(), m_owner);
        m_dialog->setObjectName(QStringLiteral("PrintDialog1"));
        m_dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_dialog;
}

} // namespace velto::printing

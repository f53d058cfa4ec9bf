#pragma once

#include <QPointer>

#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace velto::printing {

// A printer on the system's default printer and its print dialog (page range enabled, named
// "PrintDialog1"), both made on first use. The dialog is a child of `owner` but points at the
// printer, so it is freed first when this goes.
class PrinterDialog
{
public:
    explicit PrinterDialog(QWidget *owner) : m_owner(owner) {}
    ~PrinterDialog();
    PrinterDialog(const PrinterDialog &) = delete;
    PrinterDialog &operator=(const PrinterDialog &) = delete;

    QPrinter *printer();
    QPrintDialog *dialog();

private:
    QWidget *m_owner;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintDialog> m_dialog;
};

} // namespace velto::printing

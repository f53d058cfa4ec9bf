// The companion library that holds everything touching Qt's print support (see
// PrintSupport.h). It exports one C function; its object lives as long as the process.
#include "PrintSupport.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

class QtPrintSupport final : public velto::printing::PrintSupport
{
public:
    std::unique_ptr<QPagedPaintDevice> createPrinter() override { return std::make_unique<QPrinter>(); }

    QDialog *createPrintDialog(QPagedPaintDevice *printer, QWidget *parent) override
    {
        auto *dialog = new QPrintDialog(static_cast<QPrinter *>(printer), parent);
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) velto::printing::PrintSupport *velto_print_support()
{
    static QtPrintSupport support;
    return &support;
}

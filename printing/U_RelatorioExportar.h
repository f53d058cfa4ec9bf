#pragma once

#include "C_Consult_Form5.h"

#include <QPointer>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace velto::db {
class Query;
}
namespace velto::report {
class Report;
}

namespace velto::printing {

class TF_Print_Form5;

// The export destination dialog: the user picks "Excel" or "PDF" and a file path, and
// "&Salvar" runs the export on a hidden report form that the dialog owns. It may export
// several times before it is closed; it returns nothing to its caller.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *parent = nullptr);
    ~TF_RelatorioExportar() override;

    // Set by the caller before showing.
    db::Query *Q_Registro = nullptr;
    report::Report *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;   // kept, not applied: the spreadsheet has every field

    QLabel *Label1 = nullptr;
    QComboBox *cxComboFormaExportar = nullptr;
    QLabel *Label11 = nullptr;
    QLineEdit *caminho = nullptr;
    QToolButton *b_arquivo = nullptr;
    // The save dialog (default extension "xlsx", no filter), created on first use.
    QFileDialog *SaveDialog1();

    // Creates the hidden report form (F_Print_Form5) that runs the exports.
    void FormCreate(QObject *sender) override;
    // Selects "Excel".
    void FormShow(QObject *sender) override;
    // Releases the hidden report form.
    void FormDestroy(QObject *sender) override;
    void b_arquivoClick(QObject *sender);
    void B_LocalizaClick(QObject *sender) override;

    // The hidden report form of this dialog (null before FormCreate and after FormDestroy).
    TF_Print_Form5 *printForm() const { return m_printForm.data(); }

private:
    QPointer<TF_Print_Form5> m_printForm;
    QFileDialog *m_saveDialog = nullptr;
};

// The dialog's single instance while exportar_relatorio runs it.
extern QPointer<TF_RelatorioExportar> F_RelatorioExportar;

// What exportar_relatorio does: creates the dialog, hands it the query, report and column
// count, shows it modally and releases it, also on failure.
void runExportDialog(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas);

} // namespace velto::printing

#pragma once

#include "FormEvents.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QFrame;
class QKeyEvent;
class QPrintDialog;
class QPrinter;
class QToolButton;

namespace velto::db {
class Query;
}
namespace velto::frame {
class TranslationTable;
}
namespace velto::report {
class Report;
}

namespace velto::widgets {
class ToolBarPanel;
}

namespace velto::printing {

class PrinterDialog;
class SpreadsheetWriter;

// The base of every report parameter window: a fixed-size window with a white toolbar
// (Visualiza, Imprime, Exportar, Envia, Sair), Enter moving between fields (a grid that is
// not a data grid included), and a click guard that runs one preview or print at a time
// after taking the focus out of the field being edited. A derived form places its fields below the toolbar and overrides
// B_VisualizaClick / B_ImprimeClick (calling the base first), or binds its own handlers to
// the buttons with setOnClick() in its constructor.
class TF_Print_Form5 : public FormEvents<QDialog>
{
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject *sender)>;

    explicit TF_Print_Form5(QWidget *parent = nullptr);
    ~TF_Print_Form5() override;

    // --- components ---------------------------------------------------------------------
    widgets::ToolBarPanel *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *B_Exportar = nullptr;
    QToolButton *B_Envia = nullptr;
    QToolButton *B_Sair = nullptr;
    QFrame *ToolButton1 = nullptr;
    frame::TranslationTable *siLang_F_Print_Form5 = nullptr;
    // The printer dialog (page range enabled) and its printer, created on first use.
    QPrintDialog *PrintDialog1();
    QPrinter *printer();

    // --- click bindings: what the layout sets as a button's click handler ---------------
    void setOnClick(QAbstractButton *button, ClickHandler handler);
    ClickHandler onClick(QAbstractButton *button) const;

    bool BotaoClicado() const { return m_botaoClicado; }

    // Handlers captured from the layout at creation; run by the click guard.
    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;

    // --- handlers (FormShow and FormKeyPress: see FormEvents) -----------------------------
    // Takes over the layout's click handlers and puts the click guard in front of them.
    void FormCreate(QObject *sender) override;
    virtual void B_VisualizaClick(QObject *sender);
    virtual void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);
    void ToolButton6Click(QObject *sender);
    void B_ConfiguraClick(QObject *sender);

    // Shows `report` in a preview window (TF_Preview, modal, owned by the application until
    // released); the window is released also when showing fails. The report's DeviceType is
    // left as the caller set it.
    void Preview(report::Report *report);
    // Opens the export destination dialog modally for the query, report and column count.
    void exportar_relatorio(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas);

    // The export dialog runs directly unless a runner replaces it (tests). The runner
    // creates its window, runs it and releases it.
    using ExportDialogRunner = std::function<void(TF_Print_Form5 &owner, db::Query *Q_Registro, report::Report *ppRelatorio,
                                                  int NumeroTotalColunas)>;
    static void setExportDialogRunner(ExportDialogRunner runner);

    // --- exports (C_Print_Form5_Export.cpp) ---------------------------------------------
    // One export runs at a time on a form: a call made while another runs (from the progress
    // window's events or a message box) does nothing. A long export shows a progress window
    // whose cancel ends it with nothing written. No export leaves a partly written file.

    // Writes every row and field of the query into worksheet 0 "Relatório" of the form's
    // workbook (XLS) and saves it at `caminho`, overwriting without asking; the workbook
    // gains one empty worksheet per call. Then offers to open the file. Never raises: a
    // failure ends in a message.
    void exportar_excel2(db::Query *Q_Registro, const QString &caminho);
    // Prints the report into the PDF file `caminho` (asking first when it exists); the
    // report keeps the PDF file device settings afterwards. Failures raise.
    void exportar_pdf(report::Report *ppRelatorio, const QString &caminho);
    // Writes the first NumeroTotalColunas fields (0: all) of the query into a one-sheet
    // workbook at `caminho` (asking first when it exists), a cell as a number, a date or a
    // text as its text reads, columns widened to their texts. Failures raise.
    void exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    // The spreadsheet writer component; its workbook lives as long as the form.
    SpreadsheetWriter &XLS();
    // How long an export runs before its progress window shows (1000 ms).
    static void setExportProgressDelay(int milliseconds);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows the file in the spreadsheet program (abrir_excel), else through the desktop
    // (abrir_openoffice), else warns. Never raises.
    void abrir_planilha(const QString &caminho);
    void abrir_excel(const QString &caminho);
    void abrir_openoffice(const QString &caminho);

    void ExecutaVisualizaFilho(QObject *sender);
    void ExecutaImprimeFilho(QObject *sender);
    void runGuarded(const ClickHandler &handler, QObject *sender);
    void buttonClicked(QAbstractButton *button);
    PrinterDialog &printing();

    QHash<QAbstractButton *, ClickHandler> m_onClick;
    bool m_botaoClicado = false;
    std::unique_ptr<PrinterDialog> m_printing;
    std::unique_ptr<SpreadsheetWriter> m_xls;
    bool m_exporting = false;
};

// Assigned only by the export destination dialog, which runs the exports on a hidden instance.
extern QPointer<TF_Print_Form5> F_Print_Form5;

} // namespace velto::printing

/*
 * Runs the parameter window's buttons through a replaceable table of click handlers and lets one
 * preview or print run at a time. A click goes from buttonClicked to the handler bound in
 * m_onClick. For B_Visualiza and B_Imprime, FormCreate swaps in ExecutaVisualizaFilho and
 * ExecutaImprimeFilho, which pass the captured layout handler to runGuarded, so layout handlers
 * have to be bound before FormCreate runs. The preview window and the export dialog are also
 * opened from here, and the printer objects are created on demand.
 */
#include "C_Print_Form5.h"
#include "PrinterDialog.h"
#include "SpreadsheetWriter.h"
#include "U_Preview.h"
#include "U_RelatorioExportar.h"

#include <QPrintDialog>
#include <QPrinter>

#include "widgets/FormSupport.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcPrintForm, "velto.printing.printform", QtWarningMsg)

namespace velto::printing {

using namespace velto::widgets;

// A QPointer, so it turns null by itself when the form it names is destroyed.
QPointer<TF_Print_Form5> F_Print_Form5;

namespace {
// Holds the one runner shared by all forms. It starts empty, which exportar_relatorio takes as the
// sign to call runExportDialog directly. Being a function-local static, it is built on first use,
// whatever order other statics start in.
TF_Print_Form5::ExportDialogRunner &exportDialogRunner()
{
    static TF_Print_Form5::ExportDialogRunner runner;
    return runner;
}
} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget *parent)
    : FormEvents(KeyRules{.popupShortcutsFirst = false, .enterLeavesOtherGrids = true}, parent)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    Panel_ToolBar = setUpToolBarWindow(this, QStringLiteral("Relatorio"), QSize(481, 199), Qt::black);
    Panel_TopToolBar = Panel_ToolBar->topStrip();
    ToolBar1 = Panel_ToolBar->toolBar();
    Bevel_Panel = Panel_ToolBar->bevel();

    B_Visualiza = makeSpeedButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                  QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"));
    B_Exportar = makeSpeedButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                 QStringLiteral("Exportar"));
    B_Envia = makeSpeedButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                              QStringLiteral("Enviar E-mail"));
    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"));
    ToolButton1 = makeDivider(ToolBar1, QStringLiteral("ToolButton1"));
    for (QWidget *item : {static_cast<QWidget *>(B_Visualiza), static_cast<QWidget *>(B_Imprime),
                          static_cast<QWidget *>(B_Exportar), static_cast<QWidget *>(B_Envia),
                          static_cast<QWidget *>(B_Sair), static_cast<QWidget *>(ToolButton1)})
        Panel_ToolBar->addItem(item);
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);

    // Every button goes through its current binding, so a binding can change after creation.
    for (QToolButton *button : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair})
        connect(button, &QToolButton::clicked, this, [this, button] { buttonClicked(button); });
    // The lambdas call virtual methods at click time, so a derived override of B_VisualizaClick or
    // B_ImprimeClick is reached although the binding is made in the base constructor. B_Exportar
    // and B_Envia get no binding here: a click on them does nothing until setOnClick supplies one.
    setOnClick(B_Visualiza, [this](QObject *sender) { B_VisualizaClick(sender); });
    setOnClick(B_Imprime, [this](QObject *sender) { B_ImprimeClick(sender); });
    setOnClick(B_Sair, [this](QObject *sender) { B_SairClick(sender); });

    siLang_F_Print_Form5 = new frame::TranslationTable(this, &frame::mainLanguageDispatcher());
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    auto &t = *siLang_F_Print_Form5;
    // Each row ties one Qt property of one object to its Portuguese, Spanish and English texts, in
    // that order.
    t.add(this, "windowTitle", QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report"));
    t.add(B_Visualiza, "text", QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View"));
    t.add(B_Imprime, "text", QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print"));
    t.add(B_Envia, "text", QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send"));
    t.add(B_Sair, "text", QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));
    t.add(B_Visualiza, "toolTip", QStringLiteral("Exibir o relatório em vídeo"),
          QStringLiteral("Vea el informe en video"), QStringLiteral("View the report on video"));
    t.add(B_Imprime, "toolTip", QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
          QStringLiteral("Print the report"));
    t.add(B_Envia, "toolTip", QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"),
          QStringLiteral("Send E-mail"));
    t.add(B_Sair, "toolTip", QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
          QStringLiteral("Close the window"));
}

TF_Print_Form5::~TF_Print_Form5() = default;

// The dialog and the printer come from the same PrinterDialog, so both accessors go through here.
PrinterDialog &TF_Print_Form5::printing()
{
    if (!m_printing)
        m_printing = std::make_unique<PrinterDialog>(this);
    return *m_printing;
}

QPrinter *TF_Print_Form5::printer()
{
    return printing().printer();
}

QPrintDialog *TF_Print_Form5::PrintDialog1()
{
    return printing().dialog();
}

// An empty handler removes the entry, so a button missing from the table is one that does nothing
// when clicked.
void TF_Print_Form5::setOnClick(QAbstractButton *button, ClickHandler handler)
{
    if (handler)
        m_onClick.insert(button, std::move(handler));
    else
        m_onClick.remove(button);
}

TF_Print_Form5::ClickHandler TF_Print_Form5::onClick(QAbstractButton *button) const
{
    return m_onClick.value(button);
}

void TF_Print_Form5::buttonClicked(QAbstractButton *button)
{
    // Taken as a copy: a handler may call setOnClick for its own button, which would otherwise
    // destroy the function while it runs.
    const ClickHandler handler = m_onClick.value(button);
    if (handler)
        frame::Application::instance().guard(this, [&] { handler(button); });
}

// Has to run once per form. A second run would capture the guard wrappers themselves: a click
// would enter runGuarded, set m_botaoClicado, call the wrapper, enter runGuarded again and throw
// Abort before reaching the layout's handler.
void TF_Print_Form5::FormCreate(QObject *sender)
{
    FormEvents::FormCreate(sender);
    // The derived layout's handlers are in place by now: take them over and put the guard
    // in front of them.
    EventoVisualizaFilho = onClick(B_Visualiza);
    EventoImprimeFilho = onClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject *sender) { ExecutaVisualizaFilho(sender); });
    setOnClick(B_Imprime, [this](QObject *sender) { ExecutaImprimeFilho(sender); });
    m_botaoClicado = false;
}

void TF_Print_Form5::keyPressEvent(QKeyEvent *event)
{
    // No Cancel button: Esc does not close a report window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Print_Form5::B_VisualizaClick(QObject *)
{
}

void TF_Print_Form5::B_ImprimeClick(QObject *)
{
}

void TF_Print_Form5::B_SairClick(QObject *)
{
    close();
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    frame::Application::instance().execModal(PrintDialog1());
}

void TF_Print_Form5::ExecutaVisualizaFilho(QObject *sender)
{
    runGuarded(EventoVisualizaFilho, sender);
}

void TF_Print_Form5::ExecutaImprimeFilho(QObject *sender)
{
    runGuarded(EventoImprimeFilho, sender);
}

void TF_Print_Form5::runGuarded(const ClickHandler &handler, QObject *sender)
{
    // Taking the focus out runs the field's exit handler, so its value is taken before the
    // report runs.
    const QPointer<QWidget> edited = takeFocusOut(this);
    // One flag covers both buttons, so a print asked for during a preview is refused too. The
    // throw comes before the scope guard below exists; otherwise the refused click would clear the
    // flag of the run still in progress.
    if (m_botaoClicado)
        throw frame::Abort();
    if (!handler)
        return;   // a layout that removed the handler: the button does nothing
    m_botaoClicado = true;
    // Runs on return and on exception alike, so a failed report does not leave the buttons
    // blocked. The QPointer reads null if the field was deleted meanwhile.
    const auto idle = qScopeGuard([this, edited] {
        m_botaoClicado = false;
        // The field being edited gets the focus back once the preview or print is over,
        // rather than the window's first control.
        if (edited && edited->isVisible() && edited->isEnabled())
            setKeyboardFocus(edited, Qt::OtherFocusReason);
    });
    handler(sender);
}

void TF_Print_Form5::Preview(report::Report *report)
{
    frame::Application &app = frame::Application::instance();
    auto *preview = new TF_Preview(this);
    app.adopt(preview);
    F_Preview = preview;
    // The window is released as soon as Execute returns or throws. The lambda holds a QPointer, so
    // a preview destroyed in the meantime gives null here, not a dangling pointer.
    const auto release = qScopeGuard([guarded = QPointer<TF_Preview>(preview)] {
        frame::Application::instance().release(guarded.data());
    });
    preview->Execute(report);
}

void TF_Print_Form5::exportar_relatorio(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas)
{
    if (!exportDialogRunner()) {
        runExportDialog(Q_Registro, ppRelatorio, NumeroTotalColunas);
        return;
    }
    exportDialogRunner()(*this, Q_Registro, ppRelatorio, NumeroTotalColunas);
}

// Replaces the runner for every form in the process; passing an empty one brings back the direct
// call to runExportDialog.
void TF_Print_Form5::setExportDialogRunner(ExportDialogRunner runner)
{
    exportDialogRunner() = std::move(runner);
}

} // namespace velto::printing

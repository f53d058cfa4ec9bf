/*
 * Lets the user pick a format and a path and exports there, as often as wanted while the dialog is
 * open. runExportDialog builds the dialog, fills in its query, report and column count, and shows
 * it modally. FormCreate makes a hidden TF_Print_Form5, B_LocalizaClick hands it the query for
 * Excel or the report for PDF, and the destructor gives it back through FormDestroy. Two global
 * pointers, F_RelatorioExportar and F_Print_Form5, name the current objects and are cleared only
 * while they still point to these ones.
 */
#include "U_RelatorioExportar.h"

#include "C_Print_Form5.h"
#include "frame/Application.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

namespace velto::printing {

QPointer<TF_RelatorioExportar> F_RelatorioExportar;

namespace {
// A right-aligned label whose right edge stays where its stored left edge and text put it.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, QPoint at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QSize size = label->sizeHint();
    label->setGeometry(QRect(at, size));
    return label;
}
} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);

    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    // "&Sair" and "&Salvar" both underline S. Alt+S saves, the dialog's one action; the
    // window still closes with Esc and a click on Sair.
    B_Sair->setShortcut(QKeySequence());
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Formato"), QPoint(24, 78));
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->setEditable(false);
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    // addItems on an empty box selects the first entry; this undoes it, and FormShow picks the
    // starting format.
    cxComboFormaExportar->setCurrentIndex(-1);
    cxComboFormaExportar->setGeometry(75, 74, 219, 21);

    Label11 = makeLabel(this, QStringLiteral("Label11"), QStringLiteral("Caminho"), QPoint(23, 108));
    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);

    b_arquivo = new QToolButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    b_arquivo->setGeometry(412, 103, 20, 22);
    connect(b_arquivo, &QToolButton::clicked, this,
            [this] { frame::Application::instance().guard(this, [this] { b_arquivoClick(b_arquivo); }); });

    setTabOrder(cxComboFormaExportar, caminho);
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // FormDestroy has to run here, while the object is still of this class; once the base
    // destructor runs, a virtual call no longer reaches this override and m_printForm is gone.
    frame::Application::instance().guard(this, [this] { FormDestroy(this); });
}

QFileDialog *TF_RelatorioExportar::SaveDialog1()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(this);
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setDefaultSuffix(QStringLiteral("xlsx"));
    }
    return m_saveDialog;
}

void TF_RelatorioExportar::FormCreate(QObject *sender)
{
    TF_Consult_Form5::FormCreate(sender);
    // Never shown: it only runs the exports, and keeps its workbook between them.
    auto *form = new TF_Print_Form5();
    form->hide();
    frame::Application::instance().adopt(form);
    form->ensureCreated();
    // Stored only after ensureCreated has returned, so a form whose creation threw is not left in
    // m_printForm, and B_LocalizaClick sees null.
    m_printForm = form;
    F_Print_Form5 = form;
}

void TF_RelatorioExportar::FormShow(QObject *sender)
{
    TF_Consult_Form5::FormShow(sender);
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject *sender)
{
    TF_Consult_Form5::FormDestroy(sender);
    TF_Print_Form5 *form = m_printForm.data();
    m_printForm = nullptr;
    if (F_Print_Form5 == form)
        F_Print_Form5 = nullptr;
    if (form)
        frame::Application::instance().release(form, true);
}

void TF_RelatorioExportar::b_arquivoClick(QObject *)
{
    QFileDialog *dialog = SaveDialog1();
    if (frame::Application::instance().execModal(dialog) != QDialog::Accepted)
        return;
    QString name = dialog->selectedFiles().value(0);
    if (name.isEmpty())
        return;
    // A typed name without an extension gets the default one, whatever the format.
    if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(u'/'))
        name += u'.' + dialog->defaultSuffix();
    // A typed "relatorio" arrives here as "relatorio.xlsx", while "relatorio.v2" already has a
    // suffix and stays as it is. A cancelled dialog never gets this far, so the old path is kept.
    caminho->setText(name);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject *sender)
{
    TF_Consult_Form5::B_LocalizaClick(sender);
    if (caminho->text().isEmpty()) {
        frame::Application::instance().message(
            {QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
             QStringLiteral("Informação"), QMessageBox::Information, QMessageBox::Ok});
        caminho->setFocus();
        return;
    }
    // m_printForm is a QPointer, so it is null if the form was never created or has been deleted;
    // ensureCreated gets one more try before the error.
    if (!m_printForm)
        ensureCreated();
    if (!m_printForm)
        throw std::runtime_error("the export form could not be created");
    // Index 0 is Excel by the order of addItems in the constructor, so a change to that list must
    // be matched here.
    if (cxComboFormaExportar->currentIndex() == 0)
        m_printForm->exportar_excel2(Q_Registro, caminho->text());
    else   // "PDF", and also when nothing is selected
        m_printForm->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
}

void runExportDialog(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas)
{
    frame::Application &app = frame::Application::instance();
    auto *dialog = new TF_RelatorioExportar();
    app.adopt(dialog);
    // Set up before ensureCreated, so that an exception there or in showModal still releases the
    // dialog. The captured QPointer turns null if the dialog has been deleted in the meantime.
    const auto free = qScopeGuard([guarded = QPointer<TF_RelatorioExportar>(dialog)] {
        if (F_RelatorioExportar == guarded)
            F_RelatorioExportar = nullptr;
        frame::Application::instance().release(guarded.data(), true);
    });
    dialog->ensureCreated();
    F_RelatorioExportar = dialog;
    // Needed before showModal, because a click on Salvar reads them. The dialog only borrows query
    // and report, so both have to live until this call returns.
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    app.showModal(dialog);
}

} // namespace velto::printing

/*
 * Collects the parameters of a shipment report in a small window, opens one query with them and
 * sends the result to one of two layouts, on paper or on screen. Print and preview share a single
 * handler that tells them apart by the sender. The company is the current row of Q_Empresa, which
 * the drop-down moves; the lookup and the report query both read it from that row, not from the
 * control. A load number can be typed or picked from a lookup, and both ways lead to
 * edRomaneioExit, which shows the name of its sales region.
 */
#include "U_RRelatorioEmbarqueRastreabilidade_v2.h"
#include "RelatorioEmbarquePdf.h"
#include "RelatorioEmbarqueQuery.h"
#include "RelatorioEmbarqueStatements.h"

#include "db/Field.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "frame/DatabaseRoutines.h"
#include "frame/LanguageDispatcher.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/LookupSupport.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DateEdit.h"
#include "widgets/FormSupport.h"
#include "widgets/NumEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

namespace velto::reports {

using namespace velto::frame;

namespace {
const QString kCaption = QStringLiteral("R206 - Relatório de Embarque Rastreabilidade");
const QString kSemDados = QStringLiteral("Não há dados para a Impressão do Relatório! ");
} // namespace

TF_RRelatorioEmbarqueRastreabilidade_v2::TF_RRelatorioEmbarqueRastreabilidade_v2(QWidget *parent)
    : TF_Print_Form5(parent)
{
    setObjectName(QStringLiteral("F_RRelatorioEmbarqueRastreabilidade_v2"));
    setWindowTitle(kCaption);
    // The base translates the caption; this window's own texts stay as they are in every language.
    siLang_F_Print_Form5->add(this, "windowTitle", kCaption, kCaption, kCaption);
    // The controls are placed by fixed coordinates and no layout manager moves them, so the window
    // must not be resized.
    setFixedSize(490, 236);

    Q_Empresa = new db::Query(QStringLiteral("Data_Base"), this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setSqlText(QString::fromUtf8(statements::kEmpresa));
    Q_RelatorioEmbarque = new db::Query(QStringLiteral("Data_Base"), this);
    Q_RelatorioEmbarque->setObjectName(QStringLiteral("Q_RelatorioEmbarque"));
    prepareRelatorioEmbarque(*Q_RelatorioEmbarque);

    Label1 = addLabel("Label1", QStringLiteral("Empresa"), 62, 73, 103, false);
    DBLookupComboBox1 = new widgets::TDBLookupComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setGeometry(107, 70, 309, 21);
    DBLookupComboBox1->setListSource(Q_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));

    Label2 = addLabel("Label2", QStringLiteral("Data Saída"), 48, 98, 103, true);
    AdrockDateTimeEdit1 = new widgets::TDateEdit(this);
    AdrockDateTimeEdit1->setObjectName(QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit1->setGeometry(107, 95, 140, 21);

    Label3 = addLabel("Label3", QStringLiteral("Romaneio"), 55, 123, 103, true);
    edRomaneio = new widgets::TNumEdit(this);
    edRomaneio->setObjectName(QStringLiteral("edRomaneio"));
    edRomaneio->setGeometry(107, 120, 70, 21);
    edRomaneio->setAlignment(widgets::TAlignment::taRightJustify);
    edRomaneio->setDecimals(0);
    edRomaneio->setShowSeparator(true);
    edRomaneio->setValue(0);
    // Sends the field's key presses through eventFilter first, which is how F3 reaches the lookup.
    edRomaneio->installEventFilter(this);
    connect(edRomaneio, &widgets::TNumEdit::exited, this,
            [this] { Application::instance().guard(this, [this] { edRomaneioExit(edRomaneio); }); });

    b_romaneio = new QToolButton(this);
    b_romaneio->setObjectName(QStringLiteral("b_romaneio"));
    b_romaneio->setGeometry(179, 120, 21, 21);
    b_romaneio->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it is, so the click alone does not make
    // edRomaneio report an exit. It also keeps the button out of the tab sequence; the keyboard
    // reaches it through F3.
    b_romaneio->setFocusPolicy(Qt::NoFocus);
    b_romaneio->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b_romaneio->setIconSize(QSize(14, 14));
    connect(b_romaneio, &QToolButton::clicked, this,
            [this] { Application::instance().guard(this, [this] { b_romaneioClick(b_romaneio); }); });

    lbRomaneio = new QLabel(QStringLiteral("< Todos >"), this);
    lbRomaneio->setObjectName(QStringLiteral("lbRomaneio"));
    lbRomaneio->setGeometry(203, 124, 295, 13);
    QFont navy = widgets::formFont();
    navy.setBold(true);
    lbRomaneio->setFont(navy);
    QPalette palette = lbRomaneio->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lbRomaneio->setPalette(palette);

    Label4 = addLabel("Label4", QStringLiteral("Rastreabilidade nº:"), 14, 146, 103, true);
    EdtRastreabilidade = new QLineEdit(this);
    EdtRastreabilidade->setObjectName(QStringLiteral("EdtRastreabilidade"));
    EdtRastreabilidade->setGeometry(107, 143, 166, 21);
    EdtRastreabilidade->setMaxLength(25);

    Label5 = addLabel("Label5", QStringLiteral("Emitido em"), 279, 146, 331, true);
    EdtDataEmissao = new widgets::TDateEdit(this);
    EdtDataEmissao->setObjectName(QStringLiteral("EdtDataEmissao"));
    EdtDataEmissao->setGeometry(335, 143, 85, 21);

    Label6 = addLabel("Label6", QStringLiteral("Certificado nº:"), 37, 171, 103, true);
    EdtCertificado = new QLineEdit(this);
    EdtCertificado->setObjectName(QStringLiteral("EdtCertificado"));
    EdtCertificado->setGeometry(107, 168, 166, 21);
    EdtCertificado->setMaxLength(25);

    Label7 = addLabel("Label7", QStringLiteral("Modelo Impressão"), 13, 203, 103, false);
    rbOpcaoSIF = new QRadioButton(QStringLiteral("SIF"), this);
    rbOpcaoSIF->setObjectName(QStringLiteral("rbOpcaoSIF"));
    rbOpcaoSIF->setGeometry(107, 200, 47, 17);
    // The two radio buttons share a parent, so Qt keeps them exclusive. With one checked from the
    // start there is always a model chosen, and the print handler needs to test only this one.
    rbOpcaoSIF->setChecked(true);
    rbOpcaoConferencia = new QRadioButton(QStringLiteral("Conferência"), this);
    rbOpcaoConferencia->setObjectName(QStringLiteral("rbOpcaoConferencia"));
    rbOpcaoConferencia->setGeometry(180, 200, 110, 17);

    QWidget *order[] = {DBLookupComboBox1, AdrockDateTimeEdit1, edRomaneio, EdtRastreabilidade,
                        EdtDataEmissao,    EdtCertificado,      rbOpcaoSIF, rbOpcaoConferencia};
    // Links each control to the one after it: eight controls make seven pairs, and the bound i + 1
    // keeps order[i + 1] inside the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Both layouts are built once, on the same query and the same product counter, so the query
    // must already exist here. A run then only picks one of them.
    RB_Relatorio = buildRelatorioEmbarqueLayout(ModeloImpressao::SIF, Q_RelatorioEmbarque, vContadorProduto);
    rb_conferencia = buildRelatorioEmbarqueLayout(ModeloImpressao::Conferencia, Q_RelatorioEmbarque, vContadorProduto);

    // Both buttons run the print handler; the base puts its click guard in front at creation.
    setOnClick(B_Visualiza, [this](QObject *sender) { B_ImprimeClick(sender); });
}

// The layouts are members and go before QObject deletes the child queries, so no report outlives
// the query it reads.
TF_RRelatorioEmbarqueRastreabilidade_v2::~TF_RRelatorioEmbarqueRastreabilidade_v2() = default;

// The left and right arguments give the smallest extent, and a wider text grows away from the
// fixed edge. Label3 spans 55 to 103, 48 pixels; if its text needs 60, it starts at 43 and still
// ends at 103, short of the field at 107.
QLabel *TF_RRelatorioEmbarqueRastreabilidade_v2::addLabel(const char *name, const QString &text, int left, int top,
                                                           int right, bool alignRight)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment((alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // Sized to its text: a right-aligned label keeps its right edge beside its control, the
    // others their left edge, whatever the width of the font in use.
    const int width = qMax(right - left, label->sizeHint().width());
    label->setGeometry(alignRight ? right - width : left, top, width, 13);
    return label;
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::FormShow(QObject *sender)
{
    TF_Print_Form5::FormShow(sender);
    // The window can be shown more than once; a query that is already open is left as it is. It
    // has to be open before the key is set below, since the drop-down looks the key up in its
    // rows.
    if (!Q_Empresa->active())
        Q_Empresa->open();
    // The drop-down moves Q_Empresa to the session's company; when that one is not permitted
    // it shows nothing and the list stays on its first row.
    DBLookupComboBox1->setKeyValue(GetEmpresaAtual());
    // This date goes into the lookup statement only; AbreRelatorioEmbarque passes just the company
    // and the load number.
    AdrockDateTimeEdit1->setDate(QDate::currentDate());
}

// The statement is joined in four pieces: fixed text, the date as a quoted literal, fixed text,
// and the company code. The code is appended without quotes, so for company 3 the statement ends
// in 3, and nothing may follow it unless the fixed texts change too.
QString TF_RRelatorioEmbarqueRastreabilidade_v2::romaneioLookupStatement() const
{
    const QString empresa = keyText(Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    return QString::fromUtf8(statements::kRomaneioLookup) + lookup::sqlStringLiteral(AdrockDateTimeEdit1->dateText())
        + QString::fromUtf8(statements::kRomaneioLookupEmpresa) + empresa;
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::b_romaneioClick(QObject *)
{
    edRomaneio->setFocus();
    const QVariant chosen = lookup::F_PesquisaGlobal5->Open(romaneioLookupStatement(), 1, 1, 1, lookup::pgWordSearch);
    // Null means that nothing was chosen; the number and the region label keep what they had.
    if (chosen.isNull())
        return;
    edRomaneio->setValue(chosen.toDouble());
    // The focus is still in the field, so no exit signal follows the new value; without this call
    // the label would keep the previous region.
    edRomaneioExit(edRomaneio);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::edRomaneioKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_F3)
        return;
    key = 0;
    // Goes through click() so that F3 takes the same guarded path as the mouse, and does nothing
    // while the button is disabled.
    b_romaneio->click();
}

bool TF_RRelatorioEmbarqueRastreabilidade_v2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edRomaneio && event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // The handler works on a copy of the key code, so setting it to 0 does not alter the
        // event; it only tells the test below to stop the event here.
        int key = keyEvent->key();
        Application::instance().guard(this, [&] { edRomaneioKeyDown(edRomaneio, key, keyEvent->modifiers()); });
        if (key == 0)
            return true;
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::edRomaneioExit(QObject *)
{
    const double romaneio = double(edRomaneio->Value());
    if (romaneio == 0)
        return;
    // Joins the load to its sales region and reads the region's name for this load number. A null
    // result blanks the label below instead of leaving an earlier name there.
    const QVariant regiao = GetValorCampo(QStringLiteral("velto_ven.romaneio ro, velto_fin.regiao_venda rv"),
                                          QStringLiteral("rv.nome"), QStringLiteral("ro.sequencial_romaneio"),
                                          QStringLiteral("rv.sequencial_regiao_venda = ro.sequencial_regiao_venda"),
                                          romaneio);
    lbRomaneio->setText(regiao.isNull() ? QString() : regiao.toString());
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::Q_RelatorioEmbarqueAfterOpen(db::Query &dataSet)
{
    // The namespace prefix is needed: without it the name would resolve to this same member, which
    // would call itself without end.
    reports::Q_RelatorioEmbarqueAfterOpen(dataSet);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::AbreRelatorioEmbarque()
{
    // Calls the free function whose name differs from this method's only in its lower-case first
    // letter.
    abreRelatorioEmbarque(*Q_RelatorioEmbarque, Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                          double(edRomaneio->Value()));
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::B_ImprimeClick(QObject *sender)
{
    TF_Print_Form5::B_ImprimeClick(sender);
    RelatorioEmbarqueLayout &chosen = rbOpcaoSIF->isChecked() ? RB_Relatorio : rb_conferencia;
    // A plain pointer into the chosen layout, which keeps ownership. It is set before the query
    // runs, so it names the last layout chosen even when the run ends without data.
    Relatorio = chosen.report.get();
    AbreRelatorioEmbarque();
    // Both layouts receive the header texts, whichever of them is about to print.
    for (RelatorioEmbarqueLayout *layout : {&RB_Relatorio, &rb_conferencia})
        layout->setHeaderLines(EdtRastreabilidade->text(), EdtDataEmissao->dateText(), EdtCertificado->text());
    if (Q_RelatorioEmbarque->isEmpty()) {
        showInformation(kSemDados);
        // Leaves the handler after the message, so an empty report is neither titled, printed nor
        // previewed.
        throw Abort();
    }
    // Named as the batch print names its PDF: the print job, and the file a print to a file
    // proposes.
    Relatorio->title = tituloPdf(qint64(std::llround(double(edRomaneio->Value()))));
    // Any sender other than B_Imprime ends in the preview. The device is set again on each run
    // because the same report object serves both outputs and would otherwise keep the one used
    // before.
    if (sender == B_Imprime) {
        Relatorio->AllowPrintToFile = true;
        Relatorio->DeviceType = QStringLiteral("Printer");
        Relatorio->Print();
        return;
    }
    Relatorio->DeviceType = QStringLiteral("Screen");
    Preview(Relatorio);
}

} // namespace velto::reports

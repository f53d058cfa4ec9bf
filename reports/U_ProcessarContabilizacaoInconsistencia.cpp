/*
 * Runs one accounting check from start to end: a database block fills a work table, a window lists
 * its rows and can print them, and a second block clears the table.
 * ProcessarInconsistenciaContabil drives that order and decides how long the window lives. The
 * grid and the printed report read the same query, so it has to exist before either is attached.
 * The header texts take another path: FormCreate stores them as strings and RelatorioBeforePrint
 * copies them into the report's labels.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "AccountingStatements.h"
#include "db/Query.h"
#include "db/Types.h"
#include "frame/Application.h"
#include "frame/DatabaseRoutines.h"
#include "printing/report/Report.h"
#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"

#include <QFrame>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::reports {

// A QPointer turns null by itself when its window is destroyed, so the release step can test it
// without risking a dangling pointer.
QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

namespace {

report::Font arial(qreal size, bool bold = false, bool italic = false)
{
    report::Font f;
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// Text heights of the layout's type sizes, in millimetres.
qreal lineHeight(qreal pointSize)
{
    // One point is about 0.3528 mm, and the factor 1.2 adds room between lines. At 8 points this
    // gives 3.387 mm, which fits the detail band's 3.704 mm.
    return pointSize * 0.3528 * 1.2;
}

// A width of 0 or less asks for a label sized to its text; the rectangle then gets 1 mm only as a
// starting width. The returned pointer lets the caller change the text later, as
// RelatorioBeforePrint does.
report::Label *label(report::Band &band, const QString &text, qreal left, qreal top, qreal width,
                     const report::Font &font, report::Align align = report::Align::Left)
{
    auto *l = band.add<report::Label>(QRectF(left, top, width > 0 ? width : 1, lineHeight(font.pointSize)));
    l->text = text;
    l->font = font;
    l->align = align;
    l->autoSize = width <= 0;
    return l;
}

// T is the element class, DBText or Memo. The element starts at the top of its band and is one
// 8-point line high; callers turn on wrapping themselves through the returned pointer.
template <class T>
T *dataText(report::Band &band, const QString &field, qreal left, qreal width, report::Align align = report::Align::Left)
{
    auto *t = band.add<T>(QRectF(left, 0, width, lineHeight(8)));
    t->field = field;
    t->font = arial(8);
    t->align = align;
    return t;
}

void line(report::Band &band, qreal left, qreal top, qreal width)
{
    auto *l = band.add<report::Line>(QRectF(left, top, width, 0));
    l->weightPt = 0.75;
}

// The whole block goes in as a single list entry. Nothing is caught here, so a database error
// reaches the caller.
void execBlock(const QString &block)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({block});
    query.execSQL();
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    // System menu, minimise and maximise boxes.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    ToolButton1 = widgets::makeDivider(ToolBar1, QStringLiteral("ToolButton1"));
    addToolBarItem(ToolButton1);
    B_Imprime = widgets::makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                         QStringLiteral("Imprimir o relatório"), 65, 26);
    addToolBarItem(B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { frame::Application::instance().guard(this, [this] { B_ImprimeClick(B_Imprime); }); });

    Q_Inconsistencia = new db::Query(QStringLiteral("Data_Base"), this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setSql(statements::accountingList());

    cxGrid1 = new widgets::TDBGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setTitlesCentered(true);
    cxGrid1->setColumns({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 76},
                         {QStringLiteral("DATA"), QStringLiteral("Data"), 74},
                         {QStringLiteral("CHAVE"), QStringLiteral("Chave"), 69},
                         {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 126},
                         {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 146},
                         {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), -1}});
    cxGrid1->setFooterCount(0, QStringLiteral("Total:,0"));
    cxGrid1->setDataSet(Q_Inconsistencia);
    // The grid fills the window below the toolbar, in place of the base's empty space.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout())) {
        // The last item goes only when another one stands before it, so a layout holding just the
        // toolbar keeps it. takeAt hands the item over to the caller, hence the delete.
        if (column->count() > 1)
            delete column->takeAt(column->count() - 1);
        column->addWidget(cxGrid1, 1);
    }

    // Has to follow the creation of Q_Inconsistencia, which the report takes as its data pipeline.
    buildReport();

    // The query opens with the window, as stored.
    Q_Inconsistencia->open();
}

// This body runs before QObject deletes the children, so both pointers are still valid here. The
// query was created before the grid and is deleted first, which would leave the grid watching a
// dead object.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The grid watches the query; detach it before the children go.
    cxGrid1->setDataSet(nullptr);
}

// Positions and sizes are in millimetres, relative to each band. The detail columns are laid out
// so that none reaches the next: CHAVE ends at 30.956 + 17.463 = 48.419 and ESPECIE starts at
// 49.213; DOCUMENTO ends at 107.157 and the description starts at 107.95. Keep these gaps when
// moving or widening a column.
void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    Relatorio = new report::Report(this);
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    report::PageSetup &page = Relatorio->page;
    page.paperName = QStringLiteral("A4");
    page.paperWidth = 210.079;
    page.paperHeight = 296.863;
    page.marginLeft = 6.35;
    page.marginTop = 6.35;
    page.marginRight = 6.35;
    page.marginBottom = 19.05;
    page.documentName = QStringLiteral("Report");
    Relatorio->AllowPrintToFile = true;
    Relatorio->DefaultFileDeviceType = QStringLiteral("PDF");
    Relatorio->setDataPipeline(Q_Inconsistencia);
    Relatorio->beforePrint = [this] { RelatorioBeforePrint(); };

    report::Band &header = Relatorio->pageHeader;
    header.height = 38.1;
    label(header, QStringLiteral("Relação Inconsistências Contabilização"), 99.748, 11.377, 97.102, arial(14, true),
          report::Align::Right);
    line(header, 0.265, 18.256, 202.142);
    const report::Font italic9 = arial(9, false, true);
    label(header, QStringLiteral("Empresa:"), 0.794, 20.638, 0, italic9);
    // The dash is a placeholder until RelatorioBeforePrint fills in the company; the period label
    // below works the same way.
    pplbEmpresa = label(header, QStringLiteral("-"), 15.610, 20.638, 113.242, italic9);
    label(header, QStringLiteral("Período:"), 2.117, 25.4, 0, italic9);
    pplbPeriodo = label(header, QStringLiteral("-"), 15.610, 25.4, 67.733, italic9);
    line(header, 0, 32.808, 202.142);
    // Headings are placed by their left edge, even over right-aligned values. "Chave" therefore
    // starts at 40.217, above the right part of a column that runs from 30.956 to 48.419.
    const QList<QPair<QString, qreal>> headings = {
        {QStringLiteral("Empresa"), 0.794},  {QStringLiteral("Data"), 13.229},      {QStringLiteral("Chave"), 40.217},
        {QStringLiteral("Espécie"), 49.477}, {QStringLiteral("Documento"), 86.519}, {QStringLiteral("Descrição"), 107.95}};
    for (const auto &[text, left] : headings)
        label(header, text, left, 33.338, 0, arial(8));
    line(header, 0, 37.306, 202.142);

    report::Band &detail = Relatorio->detail;
    detail.height = 3.704;
    // The height above is that of a one-line row; the band has to be able to grow for the wrapping
    // fields below.
    detail.dynamicHeight = true;
    dataText<report::DBText>(detail, QStringLiteral("CODIGO_EMPRESA"), 0.529, 11.113, report::Align::Right);
    dataText<report::DBText>(detail, QStringLiteral("DATA"), 13.229, 16.933);
    dataText<report::DBText>(detail, QStringLiteral("CHAVE"), 30.956, 17.463, report::Align::Right);
    // The kind and the number of a document are read whole: a long one wraps and its line
    // grows, as the description's does.
    dataText<report::DBText>(detail, QStringLiteral("ESPECIE"), 49.213, 35.983)->wordWrap = true;
    dataText<report::DBText>(detail, QStringLiteral("DOCUMENTO"), 86.519, 20.638)->wordWrap = true;
    auto *memo = dataText<report::Memo>(detail, QStringLiteral("DESCRICAO_ERRO"), 107.95, 85.461);
    memo->wordWrap = true;
    memo->stretch = true;

    report::Band &footer = Relatorio->pageFooter;
    footer.height = 5.027;
    line(footer, 0, 0, 202.142);
    const report::Font plain9 = arial(9);
    label(footer, QStringLiteral("Velto - Sistemas Corporativos - RB"), 0, 0.529, 0, plain9);
    label(footer, QStringLiteral("Emissão:"), 138.377, 0.529, 0, plain9);
    auto *date = footer.add<report::SystemVariable>(QRectF(153.723, 0.529, 20, lineHeight(9)));
    date->kind = report::SystemVariable::Kind::PrintDate;
    date->font = plain9;
    date->autoSize = true;
    label(footer, QStringLiteral("Pag.:"), 178.859, 0.529, 0, plain9);
    auto *pageNo = footer.add<report::SystemVariable>(QRectF(186.0, 0.529, 8.998, lineHeight(9)));
    pageNo->kind = report::SystemVariable::Kind::PageNumber;
    pageNo->font = plain9;
    pageNo->align = report::Align::Right;
}

// Company and period are read once here, so repeated prints from the same window carry the same
// header.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *sender)
{
    TF_Single_Form5::FormCreate(sender);
    const int empresa = frame::GetEmpresaAtual();
    sEmpresaContabil = frame::GetNomeEmpresa(empresa);
    // One server date for each end of the period; the time of day is not shown.
    const QDateTime inicio = frame::GetDataServidor();
    const QDateTime fim = frame::GetDataServidor();
    // Both ends normally name the same day; they differ only when midnight falls between the two
    // server calls.
    sPeriodoContabil = db::formatDate(inicio.date()) + QStringLiteral(" a ") + db::formatDate(fim.date());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *sender)
{
    TF_Single_Form5::FormShow(sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    Relatorio->DeviceType = QStringLiteral("Printer");
    Relatorio->Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->text = sEmpresaContabil;
    pplbPeriodo->text = sPeriodoContabil;
}

void ProcessarInconsistenciaContabil()
{
    execBlock(statements::accountingFill());
    frame::Application &app = frame::Application::instance();
    // Whatever happens to the window, it goes, and then the work table is cleared. A failure
    // of the clear block itself is the one that leaves.
    auto releaseAndClear = [&app] {
        // The pointer is still null when the window's constructor threw, for instance because the
        // query could not open; then only the table is cleared.
        if (F_ProcessarContabilizacaoInconsistencia) {
            app.release(F_ProcessarContabilizacaoInconsistencia.data());
            F_ProcessarContabilizacaoInconsistencia.clear();
        }
        execBlock(statements::accountingClear());
    };
    // The cleanup is called by hand on both paths because its database block can throw. Coming out
    // of a scope guard's destructor, that exception would terminate the program.
    try {
        auto *window = new TF_ProcessarContabilizacaoInconsistencia();
        app.adopt(window);
        F_ProcessarContabilizacaoInconsistencia = window;
        window->ensureCreated();
        // The constructor has already opened the query; opening it again makes the emptiness test
        // and the grid work on rows read after the window was set up.
        window->Q_Inconsistencia->close();
        window->Q_Inconsistencia->open();
        if (!window->Q_Inconsistencia->isEmpty())
            app.showModal(window);
    } catch (...) {
        releaseAndClear();
        throw;
    }
    // Stands outside the try, so a failure while clearing does not enter the catch and run the
    // cleanup a second time.
    releaseAndClear();
}

} // namespace velto::reports

/*
 * Runs a modal search over a caller's statement and returns the chosen row, or the marked rows, as
 * text. Open reads parametrosPesquisa, binds the query's fields to grid positions and runs the
 * dialog; each search then goes through B_LocalizaClick, which rebuilds and reopens the statement.
 * Rows pass from Query through m_queryModel, m_model and m_sort to cxGrid1, so a grid row must go
 * through sourceRow before it is used on Query.
 */
#include "C_PesquisaGlobal5Report.h"

#include "ReportGridModel.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "widgets/FormSupport.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReportLookup, "velto.lookup.report", QtWarningMsg)

namespace velto::lookup {

QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

namespace {

// cxGrid1DBTableView1CustomDrawCell: every data cell takes its row's colours; the grid
// draws the text.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    RowColourDelegate(TF_PesquisaGlobal5Report *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto colours = m_form->cellColours(index.row());
        painter->fillRect(option.rect, colours.background);
        QStyleOptionViewItem opt(option);
        // With these flags left in, the style would paint its own highlight and focus frame over
        // the background just filled.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.palette.setColor(QPalette::Text, colours.text);
        opt.palette.setColor(QPalette::Base, colours.background);
        QStyledItemDelegate::paint(painter, opt, index);
        // The row colours are the same with or without the focus: the focused grid marks its
        // current cell, so that Tab shows where it is.
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(colours.text, 1, Qt::DotLine));
            // drawRect covers one pixel more than the width given, so a 100 by 20 cell gets a 97
            // by 17 rectangle whose outline runs from pixel 1 to 98, one pixel inside the cell.
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    TF_PesquisaGlobal5Report *m_form;
};

QToolButton *makeGlyphButton(QWidget *parent, const char *name, const QString &hint, int x)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // The panel has no layout, so the caller gives x: 2, 31 and 60 place the 28-pixel buttons one
    // pixel apart.
    button->setGeometry(x, 0, 28, 27);
    return button;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent, frame::UiBuild build)
    : Internal::LookupDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(526, 380);
    Query = new db::Query(QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
    InicializaParametros();   // FormCreate
    if (build == frame::UiBuild::Now)
        ensureUi();
}

void TF_PesquisaGlobal5Report::buildUi()
{
    buildToolBar(65);
    B_Localiza = widgets::makeSpeedButton(Panel_ToolBar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                           QStringLiteral("Localiza um registro"), 65, 26);
    B_Localiza->setEnabled(false);
    B_Localiza->setFocusPolicy(Qt::TabFocus);
    Panel_ToolBar->addItem(widgets::makeDivider(Panel_ToolBar, QStringLiteral("ToolButton1")));
    Panel_ToolBar->addItem(B_Localiza);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    Panel4 = new QWidget(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel5 = new QWidget(Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(35);
    ComboBox1 = new QComboBox(Panel5);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel5);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The order matters to callers: DefaultOperator is a 1-based position in this list, so 1 is
    // "Iniciado", 4 is "=" and 9 is "<>".
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    Word_Search = new QLineEdit(Panel5);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->installEventFilter(this);
    // The fields shrink with the window; the case options on the right keep their captions.
    auto *fields = new QHBoxLayout(Panel5);
    fields->setContentsMargins(2, 7, 2, 6);
    fields->setSpacing(4);
    addSearchFields(fields, {{ComboBox1, 145, 80}, {ComboBox2, 81, ComboBox2->minimumSizeHint().width()}, {Word_Search, 196, 80}});
    pnlAtivo = new QWidget(Panel4);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    pnlAtivo->setFixedHeight(22);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkAtivos->move(4, 2);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    chkInativos->move(80, 2);
    auto *leftLayout = new QVBoxLayout(Panel4);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(Panel5);
    leftLayout->addWidget(pnlAtivo);
    leftLayout->addStretch(1);
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    RadioMaiuscula = makeCaseRadio(Panel3, "RadioMaiuscula", QStringLiteral("&Maiúsculas"), {});
    RadioMinuscula = makeCaseRadio(Panel3, "RadioMinuscula", QStringLiteral("Mi&núsculas"), {});
    RadioIdentico = makeCaseRadio(Panel3, "RadioIdentico", QStringLiteral("&Idêntico"), {});
    RadioMaiuscula->setChecked(true);
    auto *options = new QVBoxLayout(Panel3);
    options->setContentsMargins(4, 2, 4, 2);
    options->setSpacing(0);
    for (QRadioButton *radio : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        options->addWidget(radio);
    options->addStretch(1);
    // At least its stored width; wider when the captions need it.
    Panel3->setMinimumWidth(87);
    Panel3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *searchLayout = new QHBoxLayout(Panel1);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(0);
    searchLayout->addWidget(Panel4, 1);
    searchLayout->addWidget(Panel3);

    m_queryModel = new widgets::QueryModel(Query, this);
    m_model = new Internal::ReportGridModel(m_queryModel, this);
    m_sort = new QSortFilterProxyModel(this);
    m_sort->setSourceModel(m_model);
    m_sort->setSortRole(Qt::EditRole);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_sort);
    cxGrid1->setItemDelegate(new RowColourDelegate(this));
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setWordWrap(false);
    // One Tab stop: the arrows move inside the grid, Tab and Shift+Tab leave it.
    cxGrid1->setTabKeyNavigation(false);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionsClickable(true);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(20);
    // Hidden columns and widths are the view's: put them back after every reset of the rows.
    connect(m_sort, &QAbstractItemModel::modelReset, this, [this] { applyColumnLayout(); });

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    b_SelecionarTodos = makeGlyphButton(pnlMultiplasSelecao, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 2);
    b_DesmarcarTodos = makeGlyphButton(pnlMultiplasSelecao, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 31);
    b_InverterSelecao = makeGlyphButton(pnlMultiplasSelecao, "b_InverterSelecao", QStringLiteral("Inverter Seleção"), 60);
    b_SelecionarTodos->setText(QStringLiteral("\u2611"));
    b_DesmarcarTodos->setText(QStringLiteral("\u2610"));
    b_InverterSelecao->setText(QStringLiteral("\u21c4"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(pnlMultiplasSelecao);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = widgets::addMenuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3));
    addConfirmItems(PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = widgets::addMenuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));
    widgets::setPopupMenu(this, PopupMenu1);
    widgets::setPopupMenu(Word_Search, PopupMenu2);
    installShortcutRule();

    auto &app = frame::Application::instance();
    const auto guarded = [this](auto handler) { return frame::Application::guardedSlot(this, handler); };
    connect(B_Localiza, &QToolButton::clicked, this, guarded(&TF_PesquisaGlobal5Report::B_LocalizaClick));
    connect(Pesquisar1, &QAction::triggered, this, guarded(&TF_PesquisaGlobal5Report::Pesquisar1Click));
    connect(Localizar1, &QAction::triggered, this, guarded(&TF_PesquisaGlobal5Report::Localizar1Click));
    // clicked, unlike toggled, is not emitted by setChecked, so formShow can reset both boxes
    // without starting extra searches.
    connect(chkAtivos, &QCheckBox::clicked, this, guarded(&TF_PesquisaGlobal5Report::chkAtivosClick));
    connect(chkInativos, &QCheckBox::clicked, this, guarded(&TF_PesquisaGlobal5Report::chkInativosClick));
    connect(b_SelecionarTodos, &QToolButton::clicked, this, guarded(&TF_PesquisaGlobal5Report::b_SelecionarTodosClick));
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, guarded(&TF_PesquisaGlobal5Report::b_DesmarcarTodosClick));
    connect(b_InverterSelecao, &QToolButton::clicked, this, guarded(&TF_PesquisaGlobal5Report::b_InverterSelecaoClick));
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this,
            guarded(&TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick));
    connect(Word_Search, &QLineEdit::textChanged, this, [this, &app](const QString &text) {
        app.guard(this, [&] { B_Localiza->setEnabled(!text.isEmpty()); });   // Word_SearchChange
    });
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, &app](int position) { app.guard(this, [&] { sortByTitle(position); }); });
    // The focused row changes colour as the current row moves.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { cxGrid1->viewport()->update(); });
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

// Runs at construction, on cancel through done, and in Open after a result or a failure, so a
// caller has to set its parameters again before each Open.
void TF_PesquisaGlobal5Report::InicializaParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

// Wrapping the caller's statement as derived table T lets conditions and ordering name its result
// columns, whatever joins or grouping it holds. "SELECT ID FROM X" ends up between "SELECT T.*
// FROM (" and ") T ", so it must not end in a semicolon.
void TF_PesquisaGlobal5Report::MontaSQL(bool open)
{
    Query->close();
    Query->setSql({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                   widgets::kWhereMarker, widgets::kOrderByMarker});
    if (open)
        Query->open();
}

// Gives the list from resultList when confirmed and nullopt when cancelled. An exception is logged
// and also gives nullopt, so the caller cannot tell a failed statement from a cancel.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    ensureUi();
    std::optional<QStringList> result;
    // The query is closed on every way out.
    const auto closer = qScopeGuard([this] { Query->close(); });
    try {
        TParametrosPesquisa &p = parametrosPesquisa;
        const bool multi = p.utilizaMultiplasSelecao;
        // 1. the selection buttons and column
        pnlMultiplasSelecao->setVisible(multi);
        m_model->clearBindings();
        m_model->setSelectionColumn(multi);
        // 2. the flag column by the "ATIVO" rule
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        // 3. the state filter
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        // From here on the visibility of pnlAtivo stands for "this lookup has a flag column".
        // cellColours and B_LocalizaClick test it with isHidden, which holds even before the
        // dialog itself is on screen.
        if (!p.nomeCampoAtivo.isEmpty()) {
            m_model->setBinding(grdAtivo, p.nomeCampoAtivo);
            // With both boxes hidden the filter still applies: formShow sets Ativos on and
            // Inativos off, so just the rows with flag 1 are listed.
            chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
            chkInativos->setVisible(!p.EscondeCheckAtivoInativo);
        }
        // 4. the base statement and the search row
        MontaSQL();
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        // 5. the search columns and the grid positions
        const QStringList names = Query->fieldNames();
        ComboBox1->clear();
        ComboBox1->addItems(names);
        int flagIndex = -1;
        m_selPosition = -1;
        // Links fields to grid positions by their order. Without multiple selection CODIGO, NOME
        // go to positions 1 and 2; with it SEL, CODIGO, NOME go to 0, 1 and 2, so SEL belongs
        // first in the statement.
        for (int i = 0; i < names.size(); ++i) {
            const QString upper = names[i].toUpper();
            // The field name is upper-cased but nomeCampoAtivo is not, so it has to be given in
            // capitals to match.
            if (upper == p.nomeCampoAtivo)
                flagIndex = i;
            if (multi && upper == QLatin1String("SEL"))
                m_selPosition = i;
            // A statement wider than the grid fails here.
            m_model->setBinding(multi ? i : i + 1, names[i]);
        }
        // 6. the columns shown
        if (flagIndex >= 0)
            ComboBox1->removeItem(flagIndex);
        // The flag field is out of the count by now and is taken to be the last one. CODIGO, NOME,
        // ATIVO without multiple selection gives 2 + 1 = 3, so positions 1 and 2 show and ATIVO at
        // 3 is hidden.
        m_shownPositions = ComboBox1->count() + (multi ? 0 : 1);
        // 8. narrow lists share the width
        m_shareWidth = ComboBox1->count() <= 3;
        // Called directly because a reset raised while the statement was opened came before
        // m_shownPositions and m_shareWidth had their new values. A SEL field is still in the
        // combo here and counts towards the limit of 3.
        applyColumnLayout();
        // 9. the default column and comparison
        if (m_selPosition >= 0)
            ComboBox1->removeItem(flagIndex >= 0 && flagIndex < m_selPosition ? m_selPosition - 1 : m_selPosition);
        // DefaultField counts the entries left in the combo, not the statement's fields: with
        // multiple selection over SEL, CODIGO, NOME, 1 is CODIGO. A flag before SEL shifts SEL
        // down by one, hence the adjusted index above.
        ComboBox1->setCurrentIndex(p.DefaultField - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator - 1);
        // 10. the modal run
        if (runModal() == QDialog::Accepted) {
            // Has to come before the reset, since resultList reads the parameters, and before the
            // scope guard closes the query it reads rows from.
            result = resultList();
            InicializaParametros();
        }
    } catch (const std::exception &e) {
        qCWarning(lcReportLookup) << "report lookup failed:" << e.what();
        InicializaParametros();
    } catch (...) {
        qCWarning(lcReportLookup) << "report lookup failed";
        InicializaParametros();
    }
    return result;
}

// Runs after each reset of m_sort as well as from Open, so it works from the stored
// m_shownPositions and m_shareWidth. The flag column is hidden but still read by cellColours.
void TF_PesquisaGlobal5Report::applyColumnLayout()
{
    const bool multi = m_model->selectionColumn();
    cxGrid1->setColumnHidden(grdColunSelecionado, !multi);
    for (int position = 1; position < grdAtivo; ++position)
        cxGrid1->setColumnHidden(position, position >= m_shownPositions);
    cxGrid1->setColumnHidden(grdAtivo, true);
    QHeaderView *header = cxGrid1->horizontalHeader();
    for (int position = 1; position < grdAtivo; ++position)
        header->setSectionResizeMode(position, m_shareWidth ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    header->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
    header->resizeSection(grdColunSelecionado, 41);
    if (!m_shareWidth && header->sectionSize(1) < 50)
        header->resizeSection(1, 50);
}

// The list has two shapes. In single selection, or when the query holds exactly one row, it
// carries every column of one row, marked or not. Otherwise it carries the ResultField value of
// each marked row, and is empty if none is marked.
QStringList TF_PesquisaGlobal5Report::resultList()
{
    QStringList list;
    const int columns = Query->fieldCount();
    const auto text = [this](qsizetype row, int column) {
        Query->moveTo(row);
        return Query->field(column).asString();
    };
    // Row 0 exists and row 1 does not: this proves a single row without reading a long result to
    // its end.
    const bool oneRow = Query->fetchTo(0) && !Query->fetchTo(1);
    if (!parametrosPesquisa.utilizaMultiplasSelecao || oneRow) {
        const QModelIndex current = cxGrid1->currentIndex();
        const int row = current.isValid() ? sourceRow(current.row()) : 0;
        const bool hasRow = Query->fetchTo(row);
        for (int c = 0; c < columns; ++c)
            list << (hasRow ? text(row, c) : QString());
        return list;
    }
    const int sel = selectionColumn();
    const int column = Query->field(parametrosPesquisa.ResultField).index();
    // Reads on until fetchTo fails, so rows not yet loaded are covered, and the order is the
    // query's, whatever column the grid is sorted by.
    for (qsizetype row = 0; Query->fetchTo(row); ++row) {
        if (Internal::ReportGridModel::isMarked(Query->valueAt(row, sel)))
            list << text(row, column);
    }
    return list;
}

// Open notes the index of SEL under multiple selection alone; when none was noted, the query is
// asked for the field by name.
int TF_PesquisaGlobal5Report::selectionColumn() const
{
    return m_selPosition >= 0 ? m_selPosition : Query->fieldByName(QStringLiteral("SEL")).index();
}

// Turns a row as displayed into the query's row. With three rows sorted into exact reverse, grid
// row 0 gives 2; a row outside the grid gives -1.
int TF_PesquisaGlobal5Report::sourceRow(int gridRow) const
{
    const QModelIndex source = m_sort->mapToSource(m_sort->index(gridRow, 0));
    return source.isValid() ? source.row() : -1;
}

// The current row is tested first, so it is white on dark blue even when its flag would make it
// red. For the others the flag text must be exactly "1" to give black; an empty value shows red.
TF_PesquisaGlobal5Report::CellColours TF_PesquisaGlobal5Report::cellColours(int gridRow) const
{
    if (cxGrid1->currentIndex().isValid() && cxGrid1->currentIndex().row() == gridRow)
        return {Qt::white, QColor(10, 36, 106)};
    const QColor background = cxGrid1->palette().color(QPalette::Base);
    if (pnlAtivo->isHidden())
        return {Qt::black, background};
    const QString flag = m_sort->index(gridRow, grdAtivo).data(Qt::DisplayRole).toString();
    return {flag == QLatin1String("1") ? QColor(Qt::black) : QColor(Qt::red), background};
}

// Searches at once with whatever text Word_Search still holds. That search may find a single row
// and click OK, so the dialog can be confirmed while it is being shown.
void TF_PesquisaGlobal5Report::formShow()
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    B_LocalizaClick();
}

// The one path for every search. After the reopen it branches on the rows: none leaves the grid
// empty, one confirms the dialog, and more make the first row current.
void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    const QString &flag = parametrosPesquisa.nomeCampoAtivo;
    // Tested before the statement is touched, so the rows of the last search stay on screen when
    // both boxes are off.
    if (!pnlAtivo->isHidden() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        frame::Application::instance().message({QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                                                QStringLiteral("Informação"), QMessageBox::Information, QMessageBox::Ok});
        return;
    }
    // The base statement is rewritten here and opened once, with its condition.
    MontaSQL(false);
    {
        widgets::SqlWaitCursor wait;
        writeWhereLines(*Query, searchCondition(ComboBox1->currentText(), caseOption(RadioMinuscula, RadioIdentico),
                                                ComboBox2->currentText(), Word_Search->text()));
        if (!pnlAtivo->isHidden()) {
            // Follows the ORDER BY marker, a comment, so it extends the WHERE clause.
            QString line;
            // Inativos alone with flag ATIVO adds " AND ATIVO = 0 ". Both boxes checked leave the
            // line empty, so rows with a null flag come through too. The line begins with AND and
            // so depends on a condition written before it.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                line = QLatin1String(" AND ") + flag + QLatin1String(" = 1 ");
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                line = QLatin1String(" AND ") + flag + QLatin1String(" = 0 ");
            Query->addLine(line);
        }
        // Done before the reopen, so the new rows come up in the statement's order and the next
        // title click starts ascending.
        clearSort();
        Query->close();
        Query->open();
    }
    if (Query->isEmpty())
        return;
    // The result is known not to be empty, so a missing row 1 means exactly one row. This confirms
    // under multiple selection too, where resultList then returns the whole row.
    if (!Query->fetchTo(1)) {
        B_OK->click();
        return;
    }
    Query->first();
    // The model may load rows on demand and still be empty here; without a first batch, index(0,
    // 1) would be invalid and no row would become current.
    if (m_sort->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    cxGrid1->setCurrentIndex(m_sort->index(0, 1));
}

// QDialog brings accept, reject, Escape and the window's close button here, so one test covers
// them. On Accepted the parameters must survive, because resultList reads them after the dialog
// has closed.
void TF_PesquisaGlobal5Report::done(int result)
{
    if (result != QDialog::Accepted)
        InicializaParametros();   // FormCloseQuery
    LookupDialog::done(result);
}

void TF_PesquisaGlobal5Report::Pesquisar1Click()
{
    B_LocalizaClick();   // also with the button disabled: the keys search with any text
}

// Unlike Enter handled in eventFilter, which leaves the focus where it is, this moves it to the
// grid so that the arrows walk the rows found.
void TF_PesquisaGlobal5Report::Localizar1Click()
{
    B_LocalizaClick();
    cxGrid1->setFocus();
}

// clicked comes after the box has changed, so the search sees the new state. Switching off the
// last checked box brings the message instead of a search.
void TF_PesquisaGlobal5Report::chkAtivosClick()
{
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick()
{
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (!Query->active() || Query->isEmpty())
        return;
    // The double-clicked row is marked before confirming, so it is returned along with the rows
    // marked earlier.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        const QModelIndex current = cxGrid1->currentIndex();
        const int row = current.isValid() ? sourceRow(current.row()) : 0;
        Query->moveTo(row);
        Query->edit();
        Query->field(selectionColumn()).setValue(1);
        Query->post();
    }
    B_OK->click();
}

// Rows are loaded in batches, so marking or sorting all of them must load the rest first; a large
// result is read to its end.
void TF_PesquisaGlobal5Report::fetchAllRows()
{
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
}

void TF_PesquisaGlobal5Report::markAll(Mark mark)
{
    if (!Query->active() || Query->isEmpty())
        return;
    // The current row is kept as a query row: the grid may re-sort while the marks change.
    const QModelIndex remembered = m_sort->mapToSource(cxGrid1->currentIndex());
    fetchAllRows();
    const int sel = selectionColumn();
    // Walked in the query's order, never the grid's: a grid sorted by the check boxes moves
    // each row as soon as its mark changes.
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        Query->moveTo(row);
        Query->edit();
        int value = mark == Mark::All ? 1 : 0;
        // Reads the mark before it is overwritten: marks 1, 0, 0 become 0, 1, 1.
        if (mark == Mark::Invert)
            value = Internal::ReportGridModel::isMarked(Query->valueAt(row, sel)) ? 0 : 1;
        Query->field(sel).setValue(value);
        Query->post();
    }
    // Mapped back only now, as the same query row may stand at another grid row once the marks
    // have changed the sort.
    if (remembered.isValid()) {
        Query->moveTo(remembered.row());
        cxGrid1->setCurrentIndex(m_sort->mapFromSource(remembered));
    }
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    markAll(Mark::All);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    markAll(Mark::None);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    markAll(Mark::Invert);
}

void TF_PesquisaGlobal5Report::clearSort()
{
    // Column -1 returns the proxy to its source order; the header keeps its own indicator, so that
    // is cleared separately.
    m_sort->sort(-1);
    QHeaderView *header = cxGrid1->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void TF_PesquisaGlobal5Report::sortByTitle(int position)
{
    // The grid sorts its own rows; the statement stays as it is. Every row takes part.
    fetchAllRows();
    QHeaderView *header = cxGrid1->horizontalHeader();
    // The proxy itself remembers the last sort. Clicking title 2 three times gives ascending,
    // descending, ascending; moving to title 3 starts ascending again.
    const Qt::SortOrder order = m_sort->sortColumn() == position && m_sort->sortOrder() == Qt::AscendingOrder
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m_sort->sort(position, order);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(position, order);
}

bool TF_PesquisaGlobal5Report::eventFilter(QObject *watched, QEvent *event)
{
    // Word_SearchKeyDown: reached only when no context menu took the Enter key.
    if (watched == Word_Search && event->type() == QEvent::KeyPress
        && widgets::isEnterKey(static_cast<QKeyEvent *>(event))) {
        frame::Application::instance().guard(this, [&] { B_LocalizaClick(); });
        // Consumes the key, so the dialog does not also treat Enter as a press of its default
        // button.
        return true;
    }
    return LookupDialog::eventFilter(watched, event);
}

} // namespace velto::lookup

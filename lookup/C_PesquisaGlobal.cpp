/*
 * Runs a modal lookup over a statement that the caller writes into Query, and hands the confirmed
 * row back. The caller sets the statement, WordSearch and ResultField, then calls Open; formShow
 * runs the query, the search handlers rerun it with a new search value, and a title click rewrites
 * its ordering. On confirmation Open copies the current row into Results, which GetResults serves
 * after the query has been closed. OrdenaPorTitulo stands outside the class, so it can sort any
 * grid that has a data set.
 */
#include "C_PesquisaGlobal.h"
#include "frame/Fonts.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velto::lookup {

// QPointer turns null when the dialog is destroyed, so a deleted dialog leaves no dangling pointer
// here.
QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;

namespace {
QFont modeFont()
{
    // The size is in pixels, not points, so it does not grow with the screen's logical DPI.
    QFont font;
    font.setFamilies(velto::frame::fontFamilies({"Times New Roman", "Liberation Serif"}));
    font.setItalic(true);
    font.setPixelSize(11);
    return font;
}

QRadioButton *makeMode(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x)
{
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setToolTip(hint);
    radio->setFont(modeFont());
    radio->move(x, 6);
    radio->adjustSize();
    return radio;
}
} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent, frame::UiBuild build) : Internal::LookupDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);
    // The caller writes its statement into Query before Open, so Query exists from the start.
    Query = new db::Query(QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
    // With any other build value the constructor leaves the widgets uncreated, and only Query can
    // be used at this stage.
    if (build == frame::UiBuild::Now)
        ensureUi();
}

void TF_PesquisaGlobal::buildUi()
{
    buildToolBar(76);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(3, 8);
    RadioButton1 = makeMode(Panel1, "RadioButton1", QStringLiteral("Conteúdo"),
                            QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), 101);
    RadioButton2 = makeMode(Panel1, "RadioButton2", QStringLiteral("Iniciado por"),
                            QStringLiteral("Considera o início do campo para executar a pesquisa"), 167);
    RadioButton3 = makeMode(Panel1, "RadioButton3", QStringLiteral("Finalizado por"),
                            QStringLiteral("Considera o final do campo para executar a pesquisa"), 246);
    // Radio buttons with the same parent exclude each other, so one mode is checked from the
    // start. assignSearchValue relies on this: it tests only the other two and otherwise takes
    // Conteudo.
    RadioButton1->setChecked(true);
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = widgets::makeSpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), {}, 81, 21);
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The mode captions keep their whole width; the search text shrinks with the window.
    auto *modes = new QHBoxLayout;
    modes->setSpacing(6);
    modes->addWidget(Label1);
    for (QRadioButton *radio : {RadioButton1, RadioButton2, RadioButton3})
        modes->addWidget(radio);
    modes->addStretch(1);
    auto *search = new QHBoxLayout;
    search->setSpacing(7);
    addSearchFields(search, {{Word_Search, 311, 120}});
    search->addWidget(B_Pesquisa);
    search->addStretch(0);
    auto *rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(3, 6, 3, 2);
    rows->setSpacing(8);
    rows->addLayout(modes);
    rows->addLayout(search);

    DBGrid1 = new widgets::TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Query);
    DBGrid1->setFitColumnsToFields(true);
    // One Tab stop: the arrows move inside the grid, Tab and Shift+Tab leave it.
    DBGrid1->setTabKeyNavigation(false);
    // Tab reaches the button, but a mouse click leaves the focus where it was.
    B_Pesquisa->setFocusPolicy(Qt::TabFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = widgets::addMenuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    addConfirmItems(PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Return in the search panel searches and moves to the grid; it does not confirm the dialog.
    Pesquisar2 = widgets::addMenuItem(PopupMenu2, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));
    // The window carries no menu: the grid's keys act in the grid, the search panel's in the panel.
    widgets::setPopupMenu(DBGrid1, PopupMenu1);
    widgets::setPopupMenu(Panel1, PopupMenu2);
    installShortcutRule();

    auto &app = frame::Application::instance();
    const auto guarded = [this](auto handler) { return frame::Application::guardedSlot(this, handler); };
    connect(B_Pesquisa, &QToolButton::clicked, this, guarded(&TF_PesquisaGlobal::B_PesquisaClick));
    connect(Pesquisar1, &QAction::triggered, this, guarded(&TF_PesquisaGlobal::Pesquisar1Click));
    connect(Pesquisar2, &QAction::triggered, this, guarded(&TF_PesquisaGlobal::Pesquisar2Click));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded(&TF_PesquisaGlobal::DBGrid1DblClick));
    // This signal carries a column, so it gets its own lambda. Capturing app by reference binds
    // the Application object itself, not the local name, and stays valid after buildUi returns.
    connect(DBGrid1, &widgets::TDBGrid::titleClick, this,
            [this, &app](int column) { app.guard(this, [&] { DBGrid1TitleClick(column); }); });
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

// A cancelled dialog returns a null QVariant and leaves Results from the previous confirmation
// untouched.
QVariant TF_PesquisaGlobal::Open()
{
    // The query is closed on every way out, also when the show or the confirmation fails.
    const auto closer = qScopeGuard([this] { Query->close(); });

    if (runModal() != QDialog::Accepted)
        return {};

    const int columns = Query->fieldCount();
    const bool hasRow = Query->active() && !Query->isEmpty();
    // recNo counts from 1 and valueAt from 0: record 1 is row 0. ResultField also counts from 1,
    // so 2 selects field index 1.
    const qsizetype row = Query->recNo() - 1;
    // The index error of a column outside the statement comes before Results changes, so
    // the last confirmed row stays.
    const db::Field &resultField = Query->field(ResultField - 1);
    const QVariant result = hasRow ? Query->valueAt(row, resultField.index()) : QVariant();
    // Confirming without a row still replaces Results, with one null value per column, so values
    // of an earlier row cannot be mistaken for this one.
    QVector<QVariant> values(columns);
    for (int c = 0; c < columns && hasRow; ++c)
        values[c] = Query->valueAt(row, c);
    Results = values;
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Indexes count from 1, as ResultField does: 1 gives Results[0]. Zero, negative or too large
    // indexes give a null QVariant.
    if (index < 1 || index > Results.size())
        return {};
    return Results[index - 1];
}

void TF_PesquisaGlobal::assignSearchValue()
{
    SearchMode mode = SearchMode::Conteudo;
    if (RadioButton2->isChecked())
        mode = SearchMode::IniciadoPor;
    else if (RadioButton3->isChecked())
        mode = SearchMode::FinalizadoPor;
    // The statement receives the text through its WordSearch parameter. Setting it does not rerun
    // anything; the callers close and open Query afterwards.
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(wordSearchValue(Word_Search->text(), mode));
}

void TF_PesquisaGlobal::formShow()
{
    Pesquisar1->setEnabled(WordSearch);
    // Clearing comes before assignSearchValue, so each show starts from an empty search text, not
    // from the "%" set in buildUi or the last text typed. The search mode is not reset here.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        assignSearchValue();
    } else {
        // Without word search the WordSearch parameter is not assigned, so the statement need not
        // have one.
        Panel1->hide();
        DBGrid1->setFocus();
    }
    Query->close();
    Query->open();
    showStatementSort(DBGrid1, Query->text());
}

void TF_PesquisaGlobal::DBGrid1DblClick()
{
    // Going through the button gives a double click the same path as OK, and does nothing while
    // B_OK is disabled.
    B_OK->click();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    // The value must be set before the reopen, which runs the statement with it. The statement
    // text is unchanged, so the sort shown in the grid still holds.
    assignSearchValue();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Pesquisar1Click()
{
    B_Pesquisa->click();
}

void TF_PesquisaGlobal::Pesquisar2Click()
{
    // click() runs the connected handler before it returns, so the search is done by the time the
    // focus moves to the grid.
    B_Pesquisa->click();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column)
{
    OrdenaPorTitulo(DBGrid1, column);
}

void OrdenaPorTitulo(widgets::TDBGrid *grid, int column)
{
    widgets::SqlWaitCursor wait;
    db::Query *query = grid ? grid->dataSet() : nullptr;
    if (!query)
        return;
    // The statement and parameters are saved before any change, because the catch block needs them
    // to bring the old list back.
    const QStringList original = query->sql();
    const QString statement = query->text();
    const std::vector<db::Param> params = query->params();

    // The current record is taken while the query is still open, so that gotoRecord can look for
    // it again after either reopen.
    const QVariantList record = currentRecord(*query);

    // The sort is applied to the statement as it stands now, so a second title click starts from
    // the result of the first.
    query->setSql({titleSortStatement(statement, grid->columnFieldName(column))});
    // The saved values are put back after the statement is replaced, so the sorted list keeps the
    // same search.
    if (!params.empty())
        query->setParams(params);
    try {
        query->close();
        query->open();
        showStatementSort(grid, query->text());
        gotoRecord(*query, record);
    } catch (const db::DbError &) {
        frame::Application::instance().message(
            {QStringLiteral("Erro no filtro!"), QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok});
        // The rejected statement is replaced and the old one reopened, so the grid shows its
        // former rows and sort. If this reopen throws too, that error leaves the function and
        // Abort is not reached.
        query->setSql(original);
        query->setParams(params);
        query->close();
        query->open();
        showStatementSort(grid, query->text());
        gotoRecord(*query, record);
        // The user has already seen the message; the exception tells the caller that the sort did
        // not take place.
        throw frame::Abort();
    }
}

} // namespace velto::lookup

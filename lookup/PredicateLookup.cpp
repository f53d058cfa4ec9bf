/*
 * Shows the rows of a caller's SELECT in a modal grid, lets the user search and sort them, and
 * returns one column of the chosen row. openLookup() wraps the SELECT as a sub-select followed by
 * two marker lines, opens it, prepares the search row and runs the dialog. A search rewrites the
 * lines at the WHERE marker and a title click those from the ORDER BY marker on, so each keeps
 * what the other has set. Both variants share this path and differ in layout, operator order,
 * first focus and in what a search with a single hit does.
 */
#include "PredicateLookup.h"

#include "db/Query.h"
#include "frame/Application.h"
#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::lookup::Internal {

// The order matters because callers choose the default operator by its position: 3 means
// "Finalizado" in variant 2 and "Contendo" in variant 5. The texts matter too, since Predicado()
// compares against them.
QStringList PredicateLookup::operatorList(Variant variant)
{
    const QStringList comparisons{QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                  QStringLiteral(">="), QStringLiteral("<>")};
    if (variant == Variant::Two)
        return QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado")} + comparisons;
    return QStringList{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo")} + comparisons;
}

QStringList PredicateLookup::wrappedStatement(const QString &sql, const QString &orderField)
{
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), widgets::kWhereMarker,
                      widgets::kOrderByMarker};
    if (!orderField.isEmpty())
        lines << QLatin1String("ORDER BY ") + quotedName(orderField.trimmed());
    return lines;
}

PredicateLookup::PredicateLookup(Variant variant, QWidget *parent) : LookupDialog(parent), m_variant(variant)
{
    const bool five = variant == Variant::Five;
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(five ? QSize(540, 438) : QSize(705, 440));
    // Created here and not in buildUi(), so the query exists before any control does; the dialog
    // is its parent and deletes it.
    Query = new db::Query(QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
}

void PredicateLookup::buildUi()
{
    const Variant variant = m_variant;
    const bool five = variant == Variant::Five;

    // Has to come first: the code below adds to Panel_ToolBar and uses B_Cancela in the tab order.
    buildToolBar(five ? 65 : 76);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    if (!five) {
        QFont bold = ComboBox2->font();
        bold.setBold(true);
        ComboBox2->setFont(bold);
    }
    ComboBox2->addItems(operatorList(variant));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    // The event filter is what makes Enter in the text search; see eventFilter().
    Word_Search->installEventFilter(this);
    RadioMaiuscula = makeCaseRadio(Panel1, "RadioMaiuscula", QStringLiteral("&Maiúsculas"), {});
    RadioMinuscula = makeCaseRadio(Panel1, "RadioMinuscula", QStringLiteral("Mi&núsculas"), {});
    RadioIdentico = makeCaseRadio(Panel1, "RadioIdentico", QStringLiteral("&Idêntico"), {});
    // The three buttons exclude each other because they share the parent Panel1, and the checked
    // one sets how column and text are converted in a search.
    RadioMaiuscula->setChecked(true);

    if (five) {
        Panel_ToolBar->addItem(widgets::makeDivider(Panel_ToolBar, QStringLiteral("ToolButton1")));
        m_searchButton = widgets::makeSpeedButton(Panel_ToolBar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                                   QStringLiteral("Localiza um registro"), 65, 26);
        // The text starts empty, so the button starts disabled; the textChanged connection below
        // switches it.
        m_searchButton->setEnabled(false);
        Panel_ToolBar->addItem(m_searchButton);
    } else {
        m_searchButton = widgets::makeSpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), {}, 81, 21);
        m_searchButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    // The search row shrinks with the window down to readable fields; the case options always
    // keep their whole captions. At the stored width the fields take their stored widths.
    auto *fields = new QHBoxLayout;
    fields->setSpacing(4);
    // Sharing 422 pixels, the fields get exactly 145, 81 and 196. The minimum of ComboBox2 is read
    // only now because it depends on the items and the font set above.
    addSearchFields(fields, {{ComboBox1, 145, 80}, {ComboBox2, 81, ComboBox2->minimumSizeHint().width()}, {Word_Search, 196, 80}});
    auto *options = five ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    options->setSpacing(five ? 0 : 8);
    for (QRadioButton *radio : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        options->addWidget(radio);
    auto *row = new QVBoxLayout(Panel1);
    if (five) {
        row->setContentsMargins(2, 2, 2, 2);
        // In variant 5 the case options stand in a column to the right of the fields; in variant 2
        // they form a second row together with the search button.
        fields->addLayout(options);
        row->addLayout(fields);
    } else {
        row->setContentsMargins(2, 3, 2, 2);
        row->setSpacing(3);
        row->addLayout(fields);
        options->addSpacing(8);
        options->addWidget(m_searchButton);
        options->addStretch(1);
        row->addLayout(options);
    }
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Panel1->setMinimumHeight(five ? 54 : 51);

    DBGrid1 = new widgets::TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Query);
    DBGrid1->setFitColumnsToFields(true);
    DBGrid1->installEventFilter(this);
    // One Tab stop: the arrows move inside the grid, Tab and Shift+Tab leave it.
    DBGrid1->setTabKeyNavigation(false);
    m_searchButton->setFocusPolicy(Qt::TabFocus);
    if (five)
        setTabOrder(B_Cancela, m_searchButton);   // the toolbar's buttons together

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = widgets::addMenuItem(PopupMenu1, QStringLiteral("Pesquisar1"), five ? QStringLiteral("&Localizar") : QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    addConfirmItems(PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = widgets::addMenuItem(PopupMenu2, QStringLiteral("Localizar1"), five ? QStringLiteral("Localizar") : QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));
    // The window's menu answers anywhere; variant 2's search menu covers the whole search
    // row, variant 5's only the search text, so Enter in its drop-down lists confirms.
    widgets::setPopupMenu(this, PopupMenu1);
    widgets::setPopupMenu(DBGrid1, PopupMenu1);
    widgets::setPopupMenu(five ? static_cast<QWidget *>(Word_Search) : Panel1, PopupMenu2);
    installShortcutRule();

    // The lambdas below hold a reference to the application's single instance and not to this
    // local name, so they stay valid after buildUi() returns.
    auto &app = frame::Application::instance();
    const auto guarded = [this](auto handler) { return frame::Application::guardedSlot(this, handler); };
    connect(m_searchButton, &QToolButton::clicked, this, guarded(&PredicateLookup::search));
    connect(Pesquisar1, &QAction::triggered, this, guarded(&PredicateLookup::Pesquisar1Click));
    connect(Localizar1, &QAction::triggered, this, guarded(&PredicateLookup::Localizar1Click));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded(&PredicateLookup::DBGrid1DblClick));
    connect(DBGrid1, &widgets::TDBGrid::titleClick, this,
            [this, &app](int column) { app.guard(this, [&] { DBGrid1TitleClick(column); }); });
    if (five) {
        // Word_SearchChange: the state concerns the mouse only; Enter and F3 search with any text.
        connect(Word_Search, &QLineEdit::textChanged, this, [this, &app](const QString &text) {
            app.guard(this, [&] { m_searchButton->setEnabled(!text.isEmpty()); });
        });
        // QueryAfterOpen; connected after the grid's model, which has reset its columns by then.
        connect(Query, &db::Query::opened, this, [this, &app] { app.guard(this, [&] { hideRowIdColumns(); }); });
    }
}

// Field and operator positions count from 1. An invalid QVariant is returned both when the user
// cancels and when no row is there to take, so the caller cannot tell the two apart.
QVariant PredicateLookup::openLookup(const QString &sql, int resultField, int defaultField, int defaultOperator,
                                     pgStyle style, const QString &orderField)
{
    const bool five = m_variant == Variant::Five;
    // The controls may not exist yet, and the code below fills them before the dialog is shown.
    ensureUi();
    Query->close();
    Query->setSql(wrappedStatement(sql, five ? orderField : QString()));
    // Closes the query on each way out, also when open() or the modal run throws. The return value
    // is read before the guard runs.
    const auto closer = qScopeGuard([this] { Query->close(); });
    Query->open();
    // The first ordering, when there is one, is an ascending sort on that column.
    showSortIndicator(DBGrid1, five && !orderField.trimmed().isEmpty()
                                   ? int(Query->fieldNames().indexOf(orderField.trimmed()))
                                   : -1);

    if (style == pgWordSearch) {
        m_searchButton->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        // The list is filled from the open query, so it has to follow open(), and it is cleared
        // because the dialog can be opened again with another statement.
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        // A defaultField of 2 selects index 1, the second column; 0 gives -1, which selects
        // nothing.
        ComboBox1->setCurrentIndex(defaultField - 1);
        ComboBox2->setCurrentIndex(defaultOperator - 1);
        if (five) {
            int rowId = -1;
            for (int i = 0; i < ComboBox1->count(); ++i) {
                if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID"))
                    rowId = i;
            }
            // With ROWID, CODIGO, NOME and defaultField 3, index 2 is selected and rowId is 0.
            // After the removal NOME stands at index 1, which is what 2 - 1 selects.
            if (rowId >= 0) {
                // The selection stays on the same name; none when the ROWID itself was selected.
                const int selected = ComboBox1->currentIndex();
                ComboBox1->removeItem(rowId);
                ComboBox1->setCurrentIndex(selected == rowId ? -1 : (selected > rowId ? selected - 1 : selected));
            }
            // formShow() reads this tag to choose the first focus, so it must be set before
            // runModal().
            m_tag = 1;
        }
    } else {
        m_searchButton->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
        if (five)
            m_tag = 0;
    }

    if (runModal() != QDialog::Accepted)
        return {};
    // Searches and sorts change only the lines after the sub-select, so the columns keep their
    // positions and resultField still fits the statement open at this point.
    const db::Field &field = Query->field(resultField - 1);
    if (!Query->active() || Query->isEmpty())
        return {};
    // recNo() counts from 1, rows in valueAt() from 0.
    return Query->valueAt(Query->recNo() - 1, field.index());
}

// Puts the focus on the text when there is a search row, otherwise on the grid, so the arrow keys
// work at once. Variant 5 also selects the text left from an earlier run, so typing replaces it.
void PredicateLookup::formShow()
{
    if (m_variant == Variant::Five) {
        if (m_tag == 1) {
            Word_Search->setFocus();
            Word_Search->selectAll();
        } else {
            DBGrid1->setFocus();
        }
        return;
    }
    // isVisibleTo() asks whether the panel itself was hidden, regardless of how far the showing of
    // the dialog has got.
    if (Panel1->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

// The button, F3 and Enter in the text all end here. An empty text is allowed: with "Contendo" it
// becomes LIKE '%%', which matches any value that is not null.
void PredicateLookup::search()
{
    widgets::SqlWaitCursor wait;
    // Only the condition lines change, so a sort chosen by a title click still applies to the new
    // result.
    writeWhereLines(*Query, searchCondition(ComboBox1->currentText(), caseOption(RadioMinuscula, RadioIdentico),
                                            ComboBox2->currentText(), Word_Search->text()));
    Query->open();
    // Variant 2 stops here and leaves even a single hit for the user to confirm. In variant 5 an
    // empty result keeps the dialog open for another try.
    if (m_variant != Variant::Five || Query->isEmpty())
        return;
    // One row found is confirmed at once; with a second one the first row stays current.
    if (!Query->fetchTo(1)) {
        B_OK->click();
        return;
    }
    Query->first();
}

// Runs after each open, because the grid has set its columns up anew by then and an earlier hiding
// is gone. The name is compared in upper case, so "RowId" is hidden too.
void PredicateLookup::hideRowIdColumns()
{
    for (int c = 0; c < Query->fieldCount(); ++c) {
        if (Query->field(c).fieldName().toUpper() == QLatin1String("ROWID"))
            DBGrid1->setColumnHidden(c, true);
    }
    // The last column shown takes the rest of the width.
    DBGrid1->fitColumns();
}

void PredicateLookup::DBGrid1DblClick()
{
    B_OK->click();
}

void PredicateLookup::Pesquisar1Click()
{
    // A click on the button itself would do nothing while it is disabled (variant 5 with an
    // empty text); the keys search with any text.
    search();
}

void PredicateLookup::Localizar1Click()
{
    // If the search throws, the next line is not reached and the focus stays where it was.
    search();
    DBGrid1->setFocus();
}

void PredicateLookup::DBGrid1TitleClick(int column)
{
    widgets::SqlWaitCursor wait;
    QStringList lines = Query->sql();
    qsizetype o = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(widgets::kOrderByMarker))
            o = i;
    }
    // Name and record are read while the old result is still open, because the new one may have
    // its rows in another order.
    const QString name = DBGrid1->columnFieldName(column);
    const QVariantList record = currentRecord(*Query);
    // The header flips its indicator on every click; the sort is always ascending, and a sort
    // that fails leaves the indicator where it was.
    QHeaderView *header = DBGrid1->horizontalHeader();
    const int shownColumn = header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
    const Qt::SortOrder shownOrder = header->sortIndicatorOrder();
    // Armed until open() has succeeded, so an exception on the way puts the former indicator back.
    auto restore = qScopeGuard([&] { showSortIndicator(DBGrid1, shownColumn, shownOrder); });
    lines.erase(lines.begin() + o, lines.end());
    lines << widgets::kOrderByMarker << QLatin1String("ORDER BY ") + quotedName(name);
    Query->setSql(lines);
    Query->open();
    restore.dismiss();
    showSortIndicator(DBGrid1, column, Qt::AscendingOrder);
    // Comes last, since it walks through the rows of the newly sorted result to find the former
    // one.
    gotoRecord(*Query, record);
}

// Sees only events of Word_Search and DBGrid1, where buildUi() installed it. Returning true
// consumes Enter, so the control does not handle it as well; other keys, and Enter in the grid of
// variant 5, go on to the base class.
bool PredicateLookup::eventFilter(QObject *watched, QEvent *event)
{
    // Word_SearchKeyDown and variant 2's DBGrid1KeyDown. The context menus take Enter first,
    // so these only see it when no menu has an enabled item for it.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (widgets::isEnterKey(key)) {
            if (watched == Word_Search) {
                frame::Application::instance().guard(this, [&] { search(); });
                return true;
            }
            if (watched == DBGrid1 && m_variant == Variant::Two) {
                frame::Application::instance().guard(this, [&] { B_OK->click(); });
                return true;
            }
        }
    }
    return LookupDialog::eventFilter(watched, event);
}

} // namespace velto::lookup::Internal

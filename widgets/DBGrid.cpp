/*
 * Connects a table view to a db::Query through a QueryModel and keeps the current cell and the
 * query's current row in step. The query's opened and scrolled signals lead to showCurrent, which
 * moves the view; a move made in the view arrives in currentChanged, which moves the query.
 * m_syncing separates the two directions so that one does not set off the other. Column widths
 * come either from the column list or from fitting to the contents, and an optional footer label
 * is laid over a bottom viewport margin.
 */
#include "DBGrid.h"

#include "QueryModel.h"
#include "db/FormatFloat.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QScopeGuard>

namespace velto::widgets {

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) { emit titleClick(column); });
    QHeaderView *indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font: a font 16 pixels high gives rows of 20.
    indicator->setDefaultSectionSize(fontMetrics().height() + 4);
    indicator->setMinimumWidth(12);
    indicator->setSectionsClickable(false);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSet(db::Query *query)
{
    // Each non-null call builds a new model, even for the query already shown, so the view is set
    // up afresh.
    setQueryModel(query ? new QueryModel(query, this) : nullptr);
}

void TDBGrid::setQueryModel(QueryModel *model)
{
    // The view ignores its own model given again, so nothing below may run for it.
    if (model == m_model)
        return;
    // Drops every connection from the old query to the grid; without this, setting the same query
    // again would run each handler twice.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    QueryModel *old = m_model;
    if (model)
        model->setParent(this);
    db::Query *query = model ? model->query() : nullptr;
    m_query = query;
    m_model = model;
    // QAbstractItemView::setModel makes a new selection model and does not delete the previous
    // one, so it is remembered here and deleted after the switch. The old model also goes only
    // once the view has let go of it.
    QItemSelectionModel *oldSelection = selectionModel();
    if (m_model && !m_columns.isEmpty()) {
        QList<QueryModel::Column> columns;
        for (const Column &c : std::as_const(m_columns))
            columns.append({c.field, c.caption});
        m_model->setColumns(columns);
    }
    setModel(m_model);
    delete oldSelection;
    delete old;
    if (!query)
        return;
    // Connected after the model's own handlers, so the model has reset when these run.
    connect(query, &db::Query::opened, this, &TDBGrid::queryOpened);
    connect(query, &db::Query::scrolled, this, &TDBGrid::queryScrolled);
    connect(query, &db::Query::closed, this, &TDBGrid::updateFooter);
    // A query that is already open will not send opened for this connection, so its handler is run
    // by hand.
    if (query->active())
        queryOpened();
    applyColumns();
}

void TDBGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    if (m_model) {
        QList<QueryModel::Column> modelColumns;
        for (const Column &c : columns)
            modelColumns.append({c.field, c.caption});
        m_model->setColumns(modelColumns);
    }
    applyColumns();
}

// A negative width counts only on the last listed column, which then stretches. Widths 80, 120, -1
// stretch the third; with 80, -1, 120 the second keeps its present width and nothing stretches.
void TDBGrid::applyColumns()
{
    QHeaderView *titles = horizontalHeader();
    bool stretchLast = false;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).width >= 0)
            titles->resizeSection(i, m_columns.at(i).width);
        else if (i == m_columns.size() - 1)
            stretchLast = true;
    }
    titles->setStretchLastSection(stretchLast);
}

void TDBGrid::setFitColumnsToFields(bool on)
{
    m_fitFields = on;
    if (on)
        fitColumns();
}

void TDBGrid::fitColumns()
{
    // An explicit column list takes precedence over fitting, so a grid with one leaves here
    // untouched.
    if (!m_fitFields || !m_columns.isEmpty() || !m_model)
        return;
    QHeaderView *titles = horizontalHeader();
    // Header stretching is turned off because fillLastColumn sets the last width itself.
    titles->setStretchLastSection(false);
    const int columns = m_model->columnCount();
    m_fittedWidths.clear();
    for (int c = 0; c < columns; ++c) {
        // The heading as the header draws it, and the values as the cells draw them.
        const int needed = std::max(titles->sectionSizeHint(c), sizeHintForColumn(c));
        m_fittedWidths.append(needed);
        titles->resizeSection(c, needed);
    }
    fillLastColumn();
}

// Finds the last column that is not hidden and adds up the widths of the visible ones before it.
// In a viewport of 500 with fitted widths 100, 150 and 120, others is 250 and the last column gets
// 250. With the third hidden, the second becomes the last and gets 400.
void TDBGrid::fillLastColumn()
{
    if (!m_fitFields || m_fittedWidths.isEmpty() || !m_model)
        return;
    QHeaderView *titles = horizontalHeader();
    int last = -1;
    int others = 0;
    for (int c = 0; c < m_fittedWidths.size() && c < titles->count(); ++c) {
        if (titles->isSectionHidden(c))
            continue;
        if (last >= 0)
            others += titles->sectionSize(last);
        last = c;
    }
    if (last < 0)
        return;
    // The fitted width is the lower limit, not the current width, so a column widened earlier can
    // shrink again when the grid narrows. At a viewport of 300 the example gives max(120, 50) =
    // 120.
    titles->resizeSection(last, std::max(m_fittedWidths.at(last), viewport()->width() - others));
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fillLastColumn();
}

void TDBGrid::setTitlesCentered(bool centered)
{
    horizontalHeader()->setDefaultAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBGrid::setFooterCount(int column, const QString &picture)
{
    m_footerColumn = column;
    m_footerPicture = picture;
    if (column < 0) {
        delete m_footer;
        m_footer = nullptr;
    } else if (!m_footer) {
        m_footer = new QLabel(this);
        m_footer->setObjectName(QStringLiteral("footer"));
        m_footer->setFrameShape(QFrame::Panel);
        m_footer->setFrameShadow(QFrame::Raised);
        m_footer->setAutoFillBackground(true);
        m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_footer->setFocusPolicy(Qt::NoFocus);
        // The footer sits under one column, so it has to move whenever a column is resized or the
        // grid scrolls sideways.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGrid::placeFooter);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TDBGrid::placeFooter);
    }
    updateFooter();
    // Makes or gives up the bottom margin at once, without waiting for the next layout.
    updateGeometries();
}

QString TDBGrid::footerText() const
{
    return m_footer ? m_footer->text() : QString();
}

void TDBGrid::updateFooter()
{
    if (!m_footer)
        return;
    QString text;
    // The footer column is a grid column; the model translates it to the query's field number, or
    // -1 leaves the text empty.
    const int field = m_model ? m_model->fieldIndex(m_footerColumn) : -1;
    if (m_query && m_query->active() && field >= 0) {
        frame::Application::instance().guard(this, [&] {
            // The count covers the whole result, not only the rows the grid has read so far.
            qsizetype count = 0;
            const qsizetype rows = m_query->recordCount();
            for (qsizetype row = 0; row < rows; ++row) {
                if (!m_query->isNullAt(row, field))
                    ++count;
            }
            // Assigned only after the whole loop, so a count broken off midway leaves no partial
            // number. Ten rows with three nulls format 7.
            text = db::formatFloat(m_footerPicture, double(count));
        });
    }
    m_footer->setText(text);
    placeFooter();
}

void TDBGrid::updateGeometries()
{
    // The base class must run first, as it sets the header margins that are read back and kept
    // below.
    QTableView::updateGeometries();
    if (!m_footer)
        return;
    // The table view sets its left and top margins for the headers; the footer takes a row
    // at the bottom.
    const QMargins margins = viewportMargins();
    const int height = fontMetrics().height() + 6;
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    placeFooter();
}

void TDBGrid::placeFooter()
{
    if (!m_footer)
        return;
    // The label is a child of the grid, not of the viewport, so its position is in grid
    // coordinates and starts from the viewport's left edge.
    const QRect area = viewport()->geometry();
    const int height = viewportMargins().bottom();
    // QRect::bottom() is the last row of pixels inside the area: top 20 and height 100 give 119,
    // so the footer starts at 120.
    const int bottom = area.bottom() + 1;
    int x = area.left();
    int width = area.width();
    // A column outside the header's range leaves the footer as wide as the viewport.
    if (m_footerColumn >= 0 && m_footerColumn < horizontalHeader()->count()) {
        x = area.left() + horizontalHeader()->sectionViewportPosition(m_footerColumn);
        width = horizontalHeader()->sectionSize(m_footerColumn);
    }
    m_footer->setGeometry(x, bottom, width, height);
    m_footer->raise();
}

int TDBGrid::columnCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

QString TDBGrid::columnFieldName(int column) const
{
    const int field = m_model ? m_model->fieldIndex(column) : -1;
    if (!m_query || !m_query->active() || field < 0 || field >= m_query->fieldCount())
        return {};
    return m_query->field(field).fieldName();
}

void TDBGrid::setSelectedIndex(int column)
{
    // Only the lower end is limited here. An index past the last column is kept, and showCurrent
    // limits it for display.
    if (column < 0)
        column = 0;
    m_selectedIndex = column;
    showCurrent();
}

void TDBGrid::showCurrent()
{
    if (!m_model || !m_query || !m_query->active() || m_query->isEmpty())
        return;
    // recNo counts from 1 and model rows from 0, so record 1 is row 0.
    const int row = int(m_query->recNo() - 1);
    // The model may not have read this far yet; the row must exist in it before an index to it can
    // be made.
    if (!m_model->ensureRow(row))
        return;
    const int column = std::min(m_selectedIndex, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex() == target)
        return;
    {
        // setCurrentIndex calls currentChanged, which would otherwise store the limited column as
        // the selected one. The scope guard clears the flag on every way out of the block.
        m_syncing = true;
        const auto synced = qScopeGuard([this] { m_syncing = false; });
        setCurrentIndex(target);
    }
    scrollTo(target);
}

void TDBGrid::queryOpened()
{
    applyColumns();
    fitColumns();
    updateFooter();
    const int columns = columnCount();
    // A selected column 5 in a result of three columns becomes 2. With no columns the old
    // selection is kept for a later open.
    if (columns > 0 && m_selectedIndex >= columns)
        m_selectedIndex = columns - 1;
    showCurrent();
}

void TDBGrid::queryScrolled()
{
    showCurrent();
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index, as when the current cell is lost, must not overwrite the remembered
    // column.
    if (!current.isValid() || m_syncing)
        return;
    m_selectedIndex = current.column();
    frame::Application::instance().guard(this, [&] {
        // Moving sideways within a row changes only the column, so the query is moved only when
        // the row differs.
        if (m_query && m_query->active() && m_query->recNo() - 1 != current.row())
            m_query->moveTo(current.row());
    });
}

} // namespace velto::widgets

#include "DBGrid.h"

#include "QueryModel.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QHeaderView>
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
    indicator->setDefaultSectionSize(fontMetrics().height() + 4);
    indicator->setMinimumWidth(12);
    indicator->setSectionsClickable(false);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSet(db::Query *query)
{
    setQueryModel(query ? new QueryModel(query, this) : nullptr);
}

void TDBGrid::setQueryModel(QueryModel *model)
{
    // The view ignores its own model given again, so nothing below may run for it.
    if (model == m_model)
        return;
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    QueryModel *old = m_model;
    if (model)
        model->setParent(this);
    db::Query *query = model ? model->query() : nullptr;
    m_query = query;
    m_model = model;
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(m_model);
    delete oldSelection;
    delete old;
    if (!query)
        return;
    // Connected after the model's own handlers, so the model has reset when these run.
    connect(query, &db::Query::opened, this, &TDBGrid::queryOpened);
    connect(query, &db::Query::scrolled, this, &TDBGrid::queryScrolled);
    if (query->active())
        queryOpened();
}

int TDBGrid::columnCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

QString TDBGrid::columnFieldName(int column) const
{
    if (!m_query || !m_query->active() || column < 0 || column >= m_query->fieldCount())
        return {};
    return m_query->field(column).fieldName();
}

void TDBGrid::setSelectedIndex(int column)
{
    if (column < 0)
        column = 0;
    m_selectedIndex = column;
    showCurrent();
}

void TDBGrid::showCurrent()
{
    if (!m_model || !m_query || !m_query->active() || m_query->isEmpty())
        return;
    const int row = int(m_query->recNo() - 1);
    if (!m_model->ensureRow(row))
        return;
    const int column = std::min(m_selectedIndex, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex() == target)
        return;
    {
        m_syncing = true;
        const auto synced = qScopeGuard([this] { m_syncing = false; });
        setCurrentIndex(target);
    }
    scrollTo(target);
}

void TDBGrid::queryOpened()
{
    const int columns = columnCount();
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
    if (!current.isValid() || m_syncing)
        return;
    m_selectedIndex = current.column();
    frame::Application::instance().guard(this, [&] {
        if (m_query && m_query->active() && m_query->recNo() - 1 != current.row())
            m_query->moveTo(current.row());
    });
}

} // namespace velto::widgets

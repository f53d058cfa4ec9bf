/*
 * Shows a query model through a fixed row of positions, translating each position to a source
 * column. The bound field names are the lasting state; resolve() turns them into column numbers,
 * which data(), setData(), headerData() and flags() then look up. Names, selection mode and source
 * resets therefore all change inside a model reset, so views read everything again. Row numbers
 * are the same on both sides, and the source's signals are passed on to this model's views. The
 * one write is a tick in the selection column, which goes through the query itself.
 */
#include "ReportGridModel.h"

#include "db/Query.h"
#include "frame/Application.h"
#include "widgets/QueryModel.h"

#include <QScopeGuard>

#include <stdexcept>

namespace velto::lookup::Internal {

ReportGridModel::ReportGridModel(widgets::QueryModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    m_columns.fill(-1);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    // The columns are resolved before the reset ends, because views read the model again as soon
    // as it does and the fields may have moved.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        resolve();
        endResetModel();
        m_resetting = false;
    });
    // Rows fetched by the source arrive here; the range needs no translation.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    // One source column may sit at several positions or none, so the changed rows are reported
    // across their full width.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (from.isValid() && to.isValid())
            emit dataChanged(index(from.row(), 0), index(to.row(), PositionCount - 1));
    });
    resolve();
}

// A position without a name, with an unknown field or with a closed query gets -1, which the
// readers treat as blank. The names stay, so a later source reset can bind them again.
void ReportGridModel::resolve()
{
    db::Query *query = m_source ? m_source->query() : nullptr;
    const bool open = query && query->active();
    for (int p = 0; p < PositionCount; ++p) {
        const db::Field *field = open && !m_names[size_t(p)].isEmpty() ? query->findField(m_names[size_t(p)]) : nullptr;
        m_columns[size_t(p)] = field ? field->index() : -1;
    }
}

void ReportGridModel::reset(const std::function<void()> &change)
{
    m_resetting = true;
    // Runs after endResetModel(), so fetching is still refused while views react to the end of the
    // reset.
    const auto over = qScopeGuard([this] { m_resetting = false; });
    beginResetModel();
    change();
    endResetModel();
}

void ReportGridModel::setBinding(int position, const QString &fieldName)
{
    if (position < 0 || position >= PositionCount)
        throw std::out_of_range("List index out of bounds (" + std::to_string(position) + ")");
    reset([&] {
        m_names[size_t(position)] = fieldName;
        resolve();
    });
}

void ReportGridModel::clearBindings()
{
    reset([&] {
        m_names.fill(QString());
        resolve();
    });
}

void ReportGridModel::setSelectionColumn(bool on)
{
    // A needless reset would cost the views their selection and current cell.
    if (m_selection == on)
        return;
    reset([&] { m_selection = on; });
}

// Text must be exactly 1 once trimmed: " 1 " is a mark, "01" and "1.0" are not. Other types
// compare as numbers, so 1.0 is a mark; null never is.
bool ReportGridModel::isMarked(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed() == QLatin1String("1");
    return value.toDouble() == 1.0;
}

int ReportGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int ReportGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : PositionCount;
}

QVariant ReportGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source || index.row() >= rowCount())
        return {};
    const int column = m_columns[size_t(index.column())];
    if (column < 0)
        return {};
    const QModelIndex cell = m_source->index(index.row(), column);
    // In check box mode the display role stays empty, so the stored number isn't drawn beside the
    // box.
    if (index.column() == SelectionPosition && m_selection) {
        if (role == Qt::CheckStateRole)
            return isMarked(m_source->data(cell, Qt::EditRole)) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::EditRole)
            return m_source->data(cell, Qt::EditRole);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::TextAlignmentRole:
        return m_source->data(cell, role);
    default:
        return {};
    }
}

bool ReportGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != SelectionPosition || !m_selection || role != Qt::CheckStateRole)
        return false;
    const int column = m_columns[SelectionPosition];
    db::Query *query = m_source ? m_source->query() : nullptr;
    if (column < 0 || !query || !query->active())
        return false;
    // Set last, so it stays false unless every step through post() succeeded.
    bool done = false;
    // A mark is a cached edit of the query: it is never written to the database.
    frame::Application::instance().guard(this, [&] {
        // The edit applies to the query's current row, so the query must first move to the ticked
        // one.
        query->moveTo(index.row());
        query->edit();
        // Qt::Checked arrives as 2 and is stored as 1, the value isMarked() recognises; any other
        // state stores 0.
        query->field(column).setValue(value.toInt() == Qt::Checked ? 1 : 0);
        query->post();
        done = true;
    });
    if (done)
        emit dataChanged(index, index, {Qt::CheckStateRole});
    return done;
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= PositionCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == SelectionPosition && m_selection)
        return QString();
    const int column = m_columns[size_t(section)];
    // An unbound position gets an empty title instead of the base class's column number.
    return column >= 0 && m_source ? m_source->headerData(column, Qt::Horizontal, Qt::DisplayRole) : QVariant(QString());
}

Qt::ItemFlags ReportGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == SelectionPosition && m_selection && m_columns[SelectionPosition] >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ReportGridModel::canFetchMore(const QModelIndex &parent) const
{
    // Views ask while the reset is still being announced; rows come once it is over.
    return !parent.isValid() && !m_resetting && m_source && m_source->canFetchMore({});
}

void ReportGridModel::fetchMore(const QModelIndex &parent)
{
    // Rows added by this call reach the views through the insert signals connected in the
    // constructor.
    if (canFetchMore(parent))
        m_source->fetchMore({});
}

} // namespace velto::lookup::Internal

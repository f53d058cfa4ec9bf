/*
 * Presents a query's result as a flat Qt table that grows page by page. reload() maps columns to
 * field indexes and empties the row count; views then call canFetchMore() and fetchMore(), which
 * read rows through the query and announce them, and data() reads each cell from the query itself,
 * since the model keeps counts and no values. The query's signals drive resets, repaints of
 * changed rows and moves of the current-row mark. m_emitting is raised around the model's own
 * change signals so that a fetch requested from inside them is postponed.
 */
#include "QueryModel.h"

#include "db/FormatFloat.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QFont>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQueryModel, "velto.widgets.querymodel", QtWarningMsg)

namespace velto::widgets {

namespace {
// The row indicator: a small black triangle pointing at the current row.
QPixmap indicatorPixmap()
{
    // Built on the first call rather than at load time, because a QPixmap needs the GUI
    // application to exist.
    static const QPixmap pixmap = [] {
        QPixmap p(8, 9);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QPointF points[3] = {{1, 0.5}, {7, 4.5}, {1, 8.5}};
        painter.drawPolygon(points, 3);
        return p;
    }();
    return pixmap;
}

bool isNumeric(db::FieldType type)
{
    return type == db::FieldType::Float || type == db::FieldType::Integer || type == db::FieldType::LargeInt;
}
} // namespace

QueryModel::QueryModel(db::Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    if (!query)
        return;
    connect(query, &db::Query::opened, this, &QueryModel::reload);
    connect(query, &db::Query::closed, this, &QueryModel::reload);
    connect(query, &db::Query::scrolled, this, &QueryModel::queryScrolled);
    // A changed row that has not been paged in yet is skipped: dataChanged must name existing
    // indexes, and the row is read from the query when shown.
    connect(query, &db::Query::rowChanged, this, [this](qsizetype row) {
        if (row >= 0 && row < m_rows && m_columns > 0)
            emit dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
    });
    // A query that was already open emitted its signal before the connections existed, so its
    // state is picked up here.
    reload();
}

QueryModel::~QueryModel() = default;

void QueryModel::reload()
{
    // Raised before the reset begins, since views may ask for rows from within it; the scope guard
    // lowers it on every way out, exceptions included.
    ++m_emitting;
    const auto emitted = qScopeGuard([this] { --m_emitting; });
    beginResetModel();
    m_rows = 0;
    m_fieldOfColumn.clear();
    if (m_query && m_query->active()) {
        if (m_columnList.isEmpty()) {
            for (int i = 0; i < m_query->fieldCount(); ++i)
                m_fieldOfColumn << i;
        } else {
            for (const Column &c : std::as_const(m_columnList)) {
                int found = -1;
                for (int i = 0; i < m_query->fieldCount() && found < 0; ++i) {
                    if (m_query->field(i).fieldName().compare(c.field, Qt::CaseInsensitive) == 0)
                        found = i;
                }
                if (found < 0)
                    qCWarning(lcQueryModel) << "grid column without its field:" << c.field;
                // A missing field still takes its place as -1, so positions here match
                // m_columnList, which headerData() indexes by section. With fields ID, NAME and
                // columns NAME, X, ID the map is 1, -1, 0.
                m_fieldOfColumn << found;
            }
        }
    }
    m_columns = int(m_fieldOfColumn.size());
    // recNo() counts from 1 and model rows from 0, so record 1 becomes row 0.
    m_current = m_query && m_query->active() && !m_query->isEmpty() ? int(m_query->recNo() - 1) : -1;
    endResetModel();
}

void QueryModel::setColumns(const QList<Column> &columns)
{
    m_columnList = columns;
    reload();
}

int QueryModel::fieldIndex(int column) const
{
    return column >= 0 && column < m_fieldOfColumn.size() ? m_fieldOfColumn.at(column) : -1;
}

void QueryModel::queryScrolled()
{
    const int previous = m_current;
    m_current = m_query && m_query->active() ? int(m_query->recNo() - 1) : -1;
    if (previous == m_current)
        return;
    // Both the row losing the mark and the one gaining it need repainting. A current row beyond
    // the loaded ones needs no signal: headerData() compares with m_current once it is inserted.
    if (previous >= 0 && previous < m_rows)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (m_current >= 0 && m_current < m_rows)
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->active() || m_columns == 0)
        return false;
    // The query can be ahead of the model, so rows it already holds count as more even when it has
    // nothing left to fetch.
    return m_query->fetchedCount() > m_rows || !m_query->allFetched();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // A listener of our own reset or insertion asking for more would nest one change inside
    // another; that page is read once the current change is over.
    if (m_emitting > 0) {
        // Several requests during one change collapse into a single queued call. The flag is
        // cleared before fetchMore() runs so that this call can queue again.
        if (!m_fetchQueued) {
            m_fetchQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_fetchQueued = false;
                fetchMore({});
            }, Qt::QueuedConnection);
        }
        return;
    }
    try {
        const qsizetype target = qsizetype(m_rows) + m_pageSize;
        // fetchTo() is given a row index, hence the minus one. With 256 rows and a page of 256,
        // target is 512 and row 511 is requested; if the query then holds 300, rows 256 to 299 are
        // inserted. The minimum keeps an insertion to one page when the query holds more.
        m_query->fetchTo(target - 1);
        const int available = int(std::min<qsizetype>(m_query->fetchedCount(), target));
        if (available <= m_rows)
            return;
        ++m_emitting;
        const auto emitted = qScopeGuard([this] { --m_emitting; });
        beginInsertRows({}, m_rows, available - 1);
        m_rows = available;
        endInsertRows();
    } catch (...) {
        reportLater(std::current_exception());
    }
}

void QueryModel::reportLater(std::exception_ptr failure)
{
    // Views fetch while they lay out or paint; the error handler opens a dialog with its own
    // query and modal loop, so it runs from the event loop once the view's call is over. The
    // failure travels whole, so the handler sees the backend's error type and text.
    QPointer<QueryModel> sender(this);
    // The application is the call's context, so the report is still delivered if the model is
    // destroyed first; sender is then null.
    QMetaObject::invokeMethod(&frame::Application::instance(), [sender, failure] {
        frame::Application::instance().guard(sender.data(), [&] { std::rethrow_exception(failure); });
    }, Qt::QueuedConnection);
}

bool QueryModel::ensureRow(int row)
{
    while (row >= m_rows && canFetchMore({})) {
        const int before = m_rows;
        fetchMore({});
        // A fetch that failed or was queued adds no rows, and without this exit the loop would
        // spin forever.
        if (m_rows == before)
            break;
    }
    return row >= 0 && row < m_rows;
}

// Here column is the query's field index, already translated by fieldIndex(), not the model
// column.
QString QueryModel::displayText(int row, int column) const
{
    if (column < 0)
        return {};
    const QVariant v = m_query->valueAt(row, column);
    if (!v.isValid() || v.isNull())
        return {};
    const QString &picture = m_query->field(column).displayFormat();
    switch (v.typeId()) {
    case QMetaType::Double:
        return picture.isEmpty() ? db::formatNumber(v.toDouble()) : db::formatFloat(picture, v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return picture.isEmpty() ? v.toString() : db::formatFloat(picture, v.toDouble());
    case QMetaType::QDate:
        return picture.isEmpty() ? db::formatDate(v.toDate()) : v.toDate().startOfDay().toString(db::qtDatePicture(picture));
    case QMetaType::QDateTime:
        return picture.isEmpty() ? db::formatDateTime(v.toDateTime()) : v.toDateTime().toString(db::qtDatePicture(picture));
    default:
        return v.toString();
    }
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns || !m_query || !m_query->active())
        return {};
    try {
        const int field = fieldIndex(index.column());
        // A column without its field stays blank, though its caption still shows.
        if (field < 0)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return displayText(index.row(), field);
        case Qt::EditRole:
            return m_query->valueAt(index.row(), field);
        case Qt::TextAlignmentRole:
            if (isNumeric(m_query->field(field).dataType()))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    } catch (const std::exception &e) {
        // Painting must go on; the failure itself surfaced where the rows were fetched.
        qCDebug(lcQueryModel) << "cell" << index.row() << index.column() << "unreadable:" << e.what();
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns || !m_query || !m_query->active())
            return {};
        if (role != Qt::DisplayRole)
            return {};
        if (!m_columnList.isEmpty())
            return m_columnList.at(section).caption;
        const int field = fieldIndex(section);
        return field < 0 ? QVariant() : QVariant(m_query->field(field).displayLabel());
    }
    if (section < 0 || section >= m_rows)
        return {};
    if (role == Qt::DecorationRole && section == m_current)
        return indicatorPixmap();
    // Empty text keeps row numbers out of the vertical header.
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace velto::widgets

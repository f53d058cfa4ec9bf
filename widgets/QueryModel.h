#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <exception>

namespace velto::widgets {

// A read-only table over an open db::Query. Rows are read from the query on demand, a page
// at a time (canFetchMore/fetchMore), so a huge result is never read whole; cells show the
// field's display format; the vertical header marks the query's current row. The query is
// not owned and may be opened, closed and re-opened while the model watches it. A page that
// fails to arrive goes to the application's error handler once the fetch has returned.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(db::Query *query, QObject *parent = nullptr);
    ~QueryModel() override;

    // A column of a view that picks and orders the fields it shows: the field by name and
    // its heading. Without a column list every field shows, headed by its display label.
    struct Column {
        QString field;
        QString caption;
    };
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columnList; }
    // The query's field index of a model column (-1 when the field is missing or out of range).
    int fieldIndex(int column) const;

    db::Query *query() const { return m_query; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : 1; }
    // The row the query stands on (-1 when closed or empty).
    int currentRow() const { return m_current; }
    // Reads pages until `row` is in the model; false when the result is shorter.
    bool ensureRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void reload();
    void queryScrolled();
    QString displayText(int row, int column) const;
    // Hands a failure to the application's error handler from the event loop.
    void reportLater(std::exception_ptr failure);

    QPointer<db::Query> m_query;
    QList<Column> m_columnList;
    QList<int> m_fieldOfColumn;  // resolved at every open
    int m_rows = 0;
    int m_columns = 0;
    int m_current = -1;
    int m_pageSize = 256;
    int m_emitting = 0;          // inside our own reset or insert signals
    bool m_fetchQueued = false;
};

} // namespace velto::widgets

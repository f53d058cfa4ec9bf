#pragma once

#include "db/Query.h"

#include <QPointer>
#include <QTableView>

namespace velto::widgets {

class QueryModel;

// The data grid of the windows and lookup dialogs: a read-only table over a db::Query with
// bold titles, a row indicator, a selected column, title clicks and Tab between cells. The
// grid's current row follows the query's current row and moves it.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // The query the grid shows (not owned); nullptr detaches.
    void setDataSet(db::Query *query);
    // The same with a model made by the caller (reparented to the grid); the model the grid
    // shows already is kept as it is.
    void setQueryModel(QueryModel *model);
    db::Query *dataSet() const { return m_query; }
    QueryModel *queryModel() const { return m_model; }

    int columnCount() const;
    // The field name of a column ("" when out of range or the query is closed).
    QString columnFieldName(int column) const;

    // The selected column (0-based), kept also while the grid has no rows.
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int column);

signals:
    // A click on a column title (the platform's title-click event).
    void titleClick(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void queryOpened();
    void queryScrolled();
    void showCurrent();

    QPointer<db::Query> m_query;
    QueryModel *m_model = nullptr;
    int m_selectedIndex = 0;
    bool m_syncing = false;
};

} // namespace velto::widgets

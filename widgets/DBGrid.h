#pragma once

#include "db/Query.h"

#include <QPointer>
#include <QTableView>

class QLabel;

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

    // Picks, orders and heads the columns; width -1 takes the rest of the grid's width.
    struct Column {
        QString field;
        QString caption;
        int width = -1;
    };
    void setColumns(const QList<Column> &columns);

    // Lookup grids: every column as wide as its field's values or its heading, whichever is
    // wider (the values of the rows read so far), and the last shown column takes the rest of
    // the grid's width. Applied at every open, and the last column at every resize; a column
    // list (setColumns) keeps its own widths.
    void setFitColumnsToFields(bool on);
    bool fitColumnsToFields() const { return m_fitFields; }
    // Sizes the columns again (after columns were hidden or shown).
    void fitColumns();

    // Centred column titles (left-aligned by default).
    void setTitlesCentered(bool centered);

    // A footer row under the rows that shows, under `column`, the number of non-empty values
    // of its field in the whole result, formatted with `picture` ("Total:,0"). -1 removes it.
    void setFooterCount(int column, const QString &picture);
    // The footer's text ("" without a footer or while the query is closed).
    QString footerText() const;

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
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void queryOpened();
    void queryScrolled();
    void showCurrent();
    void applyColumns();
    void updateFooter();
    void placeFooter();
    void fillLastColumn();

    QPointer<db::Query> m_query;
    QueryModel *m_model = nullptr;
    QList<Column> m_columns;
    QLabel *m_footer = nullptr;
    int m_footerColumn = -1;
    QString m_footerPicture;
    int m_selectedIndex = 0;
    bool m_syncing = false;
    bool m_fitFields = false;
    QList<int> m_fittedWidths;   // the width each column needs, from the last fit
};

} // namespace velto::widgets

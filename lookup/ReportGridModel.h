#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>

#include "widgets/QueryModel.h"

#include <array>
#include <functional>


namespace velto::lookup::Internal {

// The table view of the report lookup: a fixed set of eleven column positions, each bound
// by field name to a column of the query model below (or to nothing). Position 0 is the
// selection check box, editable as a cached mark of the query; position 10 the flag column.
// Rows come from the query model as it fetches them; nothing is copied.
class ReportGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PositionCount = 11;
    static constexpr int SelectionPosition = 0;
    static constexpr int FlagPosition = 10;

    explicit ReportGridModel(widgets::QueryModel *source, QObject *parent = nullptr);

    widgets::QueryModel *source() const { return m_source; }
    // Binds a position to a field by name (empty: unbound). Throws std::out_of_range for a
    // position outside the grid.
    void setBinding(int position, const QString &fieldName);
    void clearBindings();
    QString binding(int position) const { return m_names[size_t(position)]; }
    // The query column shown at a position, or -1.
    int sourceColumn(int position) const { return m_columns[size_t(position)]; }
    // Position 0 as a check box with an empty title.
    void setSelectionColumn(bool on);
    bool selectionColumn() const { return m_selection; }

    // Whether a selection value is a mark ("1").
    static bool isMarked(const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void resolve();
    // Runs `change` inside a model reset; canFetchMore says no until the reset is over.
    void reset(const std::function<void()> &change);

    QPointer<widgets::QueryModel> m_source;
    std::array<QString, PositionCount> m_names;
    std::array<int, PositionCount> m_columns;
    bool m_selection = false;
    bool m_resetting = false;
};

} // namespace velto::lookup::Internal

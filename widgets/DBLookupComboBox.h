#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

namespace velto::db {
class Query;
}

namespace velto::widgets {

// A drop-down list over the rows of a query (its list source), bound to no data field: it
// shows the list field of every row and keeps the query's current row on the row it shows,
// so that code reading the query reads what the user sees. A key that is not in the list
// shows nothing and leaves the query where it was.
class TDBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    // The rows are read again whenever the query opens; a closed query empties the list.
    void setListSource(db::Query *query, const QString &keyField, const QString &listField);
    db::Query *listSource() const { return m_query; }

    // The key of the row shown, or a null variant when none is.
    QVariant keyValue() const;
    // Shows the row whose key field equals `key` (compared as numbers when both are numbers)
    // and moves the query there; a key not in the list shows nothing.
    void setKeyValue(const QVariant &key);

private:
    void reload();
    void rowChosen(int index);

    QPointer<db::Query> m_query;
    QString m_keyField;
    QString m_listField;
    QVariantList m_keys;
};

} // namespace velto::widgets

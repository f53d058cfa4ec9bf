/*
 * Fills a combo box from a query's rows and keeps the key of each row in m_keys, in the same order
 * as the items. Item index, key index and zero-based query row are therefore one number, which
 * rowChosen passes straight to moveTo. The list is rebuilt at every open and emptied at close.
 */
#include "DBLookupComboBox.h"

#include "db/Field.h"
#include "db/Query.h"
#include "frame/Application.h"

namespace velto::widgets {

namespace {
bool sameKey(const QVariant &a, const QVariant &b)
{
    // The text "007" equals the number 7, while "A1" and "a1" differ as texts.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}
} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this,
            [this](int index) { frame::Application::instance().guard(this, [&] { rowChosen(index); }); });
}

void TDBLookupComboBox::setListSource(db::Query *query, const QString &keyField, const QString &listField)
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    m_keyField = keyField;
    m_listField = listField;
    if (m_query) {
        connect(m_query, &db::Query::opened, this,
                [this] { frame::Application::instance().guard(this, [this] { reload(); }); });
        connect(m_query, &db::Query::closed, this, [this] {
            m_keys.clear();
            QComboBox::clear();
        });
    }
    // Covers a query that is already open, and empties the list when the source is null.
    frame::Application::instance().guard(this, [this] { reload(); });
}

void TDBLookupComboBox::reload()
{
    m_keys.clear();
    QComboBox::clear();
    if (!m_query || !m_query->active())
        return;
    // Reading every row moves the query: it goes back to its first row afterwards, as a
    // freshly opened query stands.
    const QSignalBlocker block(this);
    db::Field &key = m_query->fieldByName(m_keyField);
    db::Field &shown = m_query->fieldByName(m_listField);
    for (m_query->first(); !m_query->eof(); m_query->next()) {
        m_keys << key.value();
        addItem(shown.asString());
    }
    m_query->first();
    // Adding the first item to an empty combo box selects it, so the selection is cleared again.
    setCurrentIndex(-1);
}

QVariant TDBLookupComboBox::keyValue() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_keys.size() ? m_keys.at(i) : QVariant();
}

void TDBLookupComboBox::setKeyValue(const QVariant &key)
{
    for (int i = 0; i < m_keys.size(); ++i) {
        // A null key matches nothing, and of duplicate keys the first row wins.
        if (!key.isNull() && sameKey(m_keys.at(i), key)) {
            setCurrentIndex(i);
            // setCurrentIndex does not send activated, so the query has to be moved here.
            rowChosen(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

void TDBLookupComboBox::rowChosen(int index)
{
    if (m_query && m_query->active() && index >= 0)
        m_query->moveTo(index);
}

} // namespace velto::widgets

#pragma once

#include "Field.h"
#include "Param.h"
#include "Types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velto::db {

class Cursor;
class Database;

// A query on a database alias, as a stored query component is: the statement is held as a
// list of lines, named parameters are bound as float, text or null, and an open result is
// walked with first()/next()/eof(). Rows are fetched from the backend as the walk needs them.
class Query : public QObject
{
    Q_OBJECT
public:
    using Bookmark = qsizetype;

    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"), QObject *parent = nullptr);
    ~Query() override;

    const QString &databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // --- statement ------------------------------------------------------------------------
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSqlText(const QString &text);        // split at line breaks
    void clearSql() { setSql({}); }
    void addLine(const QString &line);
    void insertLine(int index, const QString &line);
    void deleteLine(int index);
    void replaceLine(int index, const QString &line);
    // The lines joined, each ended by CR LF, as the statement is sent.
    QString text() const;

    // --- parameters (found in the statement text; names compare without regard to case) --
    int paramCount() const { return int(m_params.size()); }
    Param &param(int index) { return m_params[size_t(index)]; }
    Param &paramByName(const QString &name);   // throws DbError when the statement has no such parameter
    Param *findParam(const QString &name);
    std::vector<Param> params() const { return m_params; }
    void setParams(const std::vector<Param> &params);   // values for names that exist

    // --- fields the query declares (persistent fields): type and format win over the backend
    void declareField(const QString &name, FieldType type, const QString &displayFormat = {},
                      const QString &displayLabel = {});
    void clearDeclaredFields() { m_declared.clear(); }

    // --- running --------------------------------------------------------------------------
    void open();
    void close();
    qint64 execSQL();   // statements that return no rows; the number of rows affected
    bool active() const { return m_cursor != nullptr; }

    // A unidirectional query walks its result once, from first to last, and keeps only the
    // row it is on (the backend's current chunk of rows at most), whatever the result's size:
    // prior(), last() and reading a row already left throw DbError. Takes effect at the next
    // open(). Off by default: grids and lookups go back and forth.
    void setUnidirectional(bool on) { m_unidirectional = on; }
    bool unidirectional() const { return m_unidirectional; }
    // A new unidirectional query on the same database, statement and parameter values, opened
    // now (the statement runs again). Its fields take this query's types, labels and display
    // formats when this one is open. Throws DbError as open() does.
    std::unique_ptr<Query> openUnidirectionalCopy() const;

    // --- walking --------------------------------------------------------------------------
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    qsizetype recordCount();    // fetches every row
    qsizetype recNo() const { return m_row + 1; }   // 1-based; 0 when empty
    bool moveTo(qsizetype row);  // 0-based; false (and eof) when past the end
    bool locate(const QString &fieldName, const QVariant &value);
    Bookmark bookmark() const { return m_row; }
    bool bookmarkValid(Bookmark bookmark);
    void gotoBookmark(Bookmark bookmark);

    // --- fields of the open result --------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index);
    Field &fieldByName(const QString &name);   // throws DbError when missing
    Field *findField(const QString &name);
    QStringList fieldNames() const;

    // Values at any fetched row, for models that show several rows (no scrolling happens).
    QVariant valueAt(qsizetype row, int column);
    bool isNullAt(qsizetype row, int column);
    bool fetchTo(qsizetype row);   // make rows up to `row` available; false when the result is shorter
    qsizetype fetchedCount() const;
    bool allFetched() const;

    // --- cached edits: kept here, never written to the database ---------------------------
    void edit();
    void post();
    void cancel();
    bool editing() const { return m_editing; }
    bool hasCachedEdits() const { return !m_edits.isEmpty(); }

    // Runs after every successful open (the after-open event).
    std::function<void(Query &)> afterOpen;

signals:
    void opened();
    void closed();
    void scrolled();
    void rowChanged(qsizetype row);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    friend class Field;
    friend class Database;
    void parseParams();
    // Translates and runs the statement; the last one's rows go to `cursor` when it is given,
    // with the names Oracle gives its columns in `columnNames`. Returns the rows affected by
    // the last statement.
    qint64 run(Database &db, std::unique_ptr<Cursor> *cursor, QStringList *columnNames = nullptr);
    Database &database() const;
    void setRow(qsizetype row);
    void requireForward(qsizetype row) const;
    QVariant fieldValue(int column) const;
    bool fieldIsNull(int column) const;
    void setFieldValue(int column, const QVariant &value);
    QVariant convertForField(int column, const QVariant &value) const;
    // The cursor when `field` can be read straight from it at the current row, else nullptr.
    Cursor *directCursor(const Field &field) const
    {
        return (m_row >= 0 && !m_editing && m_edits.isEmpty() && field.m_direct) ? m_cursor.get() : nullptr;
    }

    struct Declared {
        QString name;
        FieldType type;
        QString format;
        QString label;
    };

    QString m_databaseName;
    QPointer<Database> m_database;
    QStringList m_sql;
    std::vector<Param> m_params;
    std::vector<Declared> m_declared;
    std::unique_ptr<Cursor> m_cursor;
    std::vector<std::unique_ptr<Field>> m_fields;
    qsizetype m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_editing = false;
    bool m_unidirectional = false;
    bool m_scrollWatched = false;   // something was ever connected to scrolled()
    QHash<int, QVariant> m_pending;                    // edits of the current row not yet posted
    QHash<qsizetype, QHash<int, QVariant>> m_edits;    // posted edits by row
};

} // namespace velto::db

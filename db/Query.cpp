/*
 * Runs a SQL statement with named parameters against a database found by name and walks the rows
 * it returns, with edits held in memory over them. Changing the statement closes the result and
 * finds its parameters again; open() then translates the text for the database's dialect, binds
 * the values, takes over the cursor and builds the fields. Moves fetch rows on demand and go
 * through setRow(), which posts a pending edit first. Reads look at the pending edit, then the
 * posted ones, then the cursor. Row, flags, edits and fields belong to one open result; close()
 * resets them.
 */
#include "Query.h"

#include "Backend.h"
#include "Database.h"
#include "DbError.h"
#include "SqlScan.h"
#include "dialect/OracleDialect.h"

#include <QMetaMethod>

namespace velto::db {

Query::Query(const QString &databaseName, QObject *parent)
    : QObject(parent), m_databaseName(databaseName)
{
}

Query::~Query()
{
    // Nobody listens any more; closing only frees the result and detaches.
    blockSignals(true);
    close();
}

void Query::setDatabaseName(const QString &name)
{
    // Closes before the name changes, so an open result never sits under the name of another
    // database. The new name is not looked up until the next open() or execSQL().
    close();
    m_databaseName = name;
}

// --- statement ----------------------------------------------------------------------------

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    parseParams();
}

void Query::setSqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (t.endsWith(u'\n'))
        t.chop(1);
    // The final line break is already gone, so "a\r\nb\n" gives two lines, not three. A text of a
    // single line break still gives one empty line, while an empty text gives an empty list.
    setSql(t.isEmpty() && text.isEmpty() ? QStringList() : t.split(u'\n'));
}

void Query::addLine(const QString &line)
{
    // Edits a copy and hands it to setSql(), so that a change to one line also closes the result
    // and parses the parameters again.
    QStringList lines = m_sql;
    lines << line;
    setSql(lines);
}

void Query::insertLine(int index, const QString &line)
{
    QStringList lines = m_sql;
    // An index out of range is pulled to the nearest end: with three lines, 99 appends and -1
    // inserts at the top. deleteLine() and replaceLine() throw instead.
    lines.insert(qBound(0, index, int(lines.size())), line);
    setSql(lines);
}

void Query::deleteLine(int index)
{
    if (index < 0 || index >= m_sql.size())
        throw DbError(QStringLiteral("List index out of bounds (%1)").arg(index));
    QStringList lines = m_sql;
    lines.removeAt(index);
    setSql(lines);
}

void Query::replaceLine(int index, const QString &line)
{
    if (index < 0 || index >= m_sql.size())
        throw DbError(QStringLiteral("List index out of bounds (%1)").arg(index));
    QStringList lines = m_sql;
    lines[index] = line;
    setSql(lines);
}

QString Query::text() const
{
    QString out;
    for (const QString &line : m_sql) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

// --- parameters ---------------------------------------------------------------------------

void Query::parseParams()
{
    // Values survive a change of statement for the names that remain, as they do when a
    // caller rewrites the lines of a query whose parameters it has already set.
    std::vector<Param> old;
    // Replaces the whole list, so a Param pointer or reference obtained earlier dangles after any
    // change of the statement.
    old.swap(m_params);
    for (const ParamRef &ref : findParamRefs(text())) {
        // A name used several times gets one entry, at the position of its first occurrence.
        if (findParam(ref.name))
            continue;
        Param p(ref.name);
        for (const Param &o : old) {
            if (o.name().compare(ref.name, Qt::CaseInsensitive) == 0) {
                p = o;
                break;
            }
        }
        m_params.push_back(p);
    }
}

Param *Query::findParam(const QString &name)
{
    for (Param &p : m_params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw DbError(QStringLiteral("Query: Parameter '%1' not found").arg(name));
}

void Query::setParams(const std::vector<Param> &params)
{
    for (const Param &p : params) {
        // Copies the whole Param, its kind included: an unbound one in the list makes the matching
        // one here unbound too. Names the statement does not use are skipped.
        if (Param *mine = findParam(p.name()))
            *mine = p;
    }
}

void Query::declareField(const QString &name, FieldType type, const QString &displayFormat,
                         const QString &displayLabel)
{
    // One declaration per name, whatever its case; a later one replaces the earlier. open() reads
    // the list while building the fields, so a change made on an open result shows at the next
    // open().
    for (Declared &d : m_declared) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            d = {name, type, displayFormat, displayLabel};
            return;
        }
    }
    m_declared.push_back({name, type, displayFormat, displayLabel});
}

// --- running ------------------------------------------------------------------------------

Database &Query::database() const
{
    Database *db = Database::find(m_databaseName);
    if (!db)
        throw DbError(QStringLiteral("Unknown database: %1").arg(m_databaseName));
    return *db;
}

namespace {

QVector<BoundValue> bindValues(const QStringList &names, Query &query, Dialect dialect)
{
    // Values go in the order of `names`, the list replaceParamRefs() filled while it put in the
    // placeholders; the two must stay in step.
    QVector<BoundValue> values;
    values.reserve(names.size());
    for (const QString &name : names) {
        Param *p = query.findParam(name);
        // A parameter that was never set is an error, while one set to null with clear() is bound
        // as null.
        if (!p || !p->isBound())
            throw DbError(QStringLiteral("No value for parameter '%1'").arg(name));
        BoundValue v;
        switch (p->kind()) {
        case Param::Kind::Float:
            v.kind = BoundValue::Kind::Float;
            v.number = p->value().toDouble();
            break;
        case Param::Kind::String:
            v.kind = BoundValue::Kind::String;
            v.text = p->value().toString();
            // PostgreSQL's text cannot hold NUL and libpq would cut the value at it, so the
            // statement would run with another value than the one given. SQLite binds the
            // value with its length and keeps it whole.
            if (dialect == Dialect::PostgreSQL && v.text.contains(QChar(0)))
                throw DbError(QStringLiteral("The value of parameter '%1' contains a NUL character, which "
                                             "the database cannot store").arg(name));
            break;
        // Just Kind::Null gets here, as unbound was refused above; the default BoundValue stands
        // for null.
        default:
            break;
        }
        values.push_back(v);
    }
    return values;
}

} // namespace

void Query::open()
{
    // The old result goes first, so when anything below throws, the query is left closed rather
    // than showing rows of an earlier statement.
    close();
    std::unique_ptr<Cursor> cursor;
    Database &db = database();
    QStringList columnNames;
    run(db, &cursor, &columnNames);
    // Happens when the translation leaves no statement to run, since run() then returns 0 without
    // setting the cursor.
    if (!cursor)
        throw DbError(QStringLiteral("The statement returned no result set"));

    m_cursor = std::move(cursor);
    m_database = &db;
    db.attach(this);
    m_fields.clear();
    for (int c = 0; c < m_cursor->columnCount(); ++c) {
        // The name from the translation wins over the one the backend reports; value(c) gives an
        // empty string past the end of the list, which falls back to the backend's name.
        const QString name = columnNames.value(c).isEmpty() ? m_cursor->columnName(c) : columnNames.value(c);
        FieldType type = m_cursor->columnType(c);
        auto field = std::unique_ptr<Field>(new Field(this, c, name, type));
        for (const Declared &d : m_declared) {
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
                field->m_type = d.type;
                field->m_displayFormat = d.format;
                field->m_displayLabel = d.label;
                // A field may read straight from the cursor if its declared type is the reported
                // one; otherwise its values must pass through convertForField().
                field->m_direct = d.type == type;
            }
        }
        m_fields.push_back(std::move(field));
    }
    m_edits.clear();
    m_pending.clear();
    m_editing = false;
    // Fetching the first row is how an empty result is told apart: it leaves row -1 with both eof
    // and bof set.
    if (m_cursor->fetchTo(0)) {
        m_row = 0;
        m_eof = false;
    } else {
        m_row = -1;
        m_eof = true;
    }
    m_bof = true;
    // The hook runs before the signal, so listeners to opened() see the fields as the hook left
    // them.
    if (afterOpen)
        afterOpen(*this);
    emit opened();
}

std::unique_ptr<Query> Query::openUnidirectionalCopy() const
{
    auto copy = std::make_unique<Query>(m_databaseName);
    copy->m_sql = m_sql;
    copy->m_params = m_params;
    copy->m_declared = m_declared;
    copy->m_unidirectional = true;
    copy->open();
    // The fields as this query shows them, column by column, whatever set them (a
    // declaration, the after-open event, a form's code).
    if (fieldCount() == copy->fieldCount()) {
        // The copy has no afterOpen hook of its own, so what the hook changed here reaches it
        // through this loop. When this query is closed there are no fields to carry over.
        for (size_t c = 0; c < m_fields.size(); ++c) {
            const Field &mine = *m_fields[c];
            Field &theirs = *copy->m_fields[c];
            if (mine.m_name.compare(theirs.m_name, Qt::CaseInsensitive) != 0)
                continue;
            theirs.m_type = mine.m_type;
            // Worked out against the copy's own cursor, since the flag is about the type that
            // cursor reports.
            theirs.m_direct = mine.m_type == copy->m_cursor->columnType(int(c));
            theirs.m_displayLabel = mine.m_displayLabel;
            theirs.m_displayFormat = mine.m_displayFormat;
        }
    }
    return copy;
}

void Query::close()
{
    // Closing a closed query does nothing and emits nothing, which lets the statement setters call
    // close() freely.
    if (!m_cursor)
        return;
    m_cursor.reset();
    // Destroys the Field objects, so pointers from field() or findField() are valid just until the
    // result closes.
    m_fields.clear();
    m_edits.clear();
    m_pending.clear();
    m_editing = false;
    m_row = -1;
    m_eof = m_bof = true;
    if (m_database)
        m_database->detach(this);
    m_database = nullptr;
    // Emitted last, when the state is fully reset, so a slot sees active() false and may open the
    // query again.
    emit closed();
}

qint64 Query::execSQL()
{
    close();
    return run(database(), nullptr);
}

qint64 Query::run(Database &db, std::unique_ptr<Cursor> *cursor, QStringList *columnNames)
{
    if (m_sql.isEmpty() || text().trimmed().isEmpty())
        throw DbError(QStringLiteral("No SQL statement available"));
    const QString oracle = text();
    // The backends read statement text up to a NUL: whatever follows (a WHERE clause) would
    // be dropped without a word.
    if (oracle.contains(QChar(0)))
        throw DbError(QStringLiteral("The statement contains a NUL character and was not run"));
    Connection &conn = db.connection();
    const StatementInfo info = translateOracle(oracle, conn.dialect());
    if (columnNames)
        *columnNames = info.columnNames;
    const auto placeholder = [&conn](int n) { return conn.placeholder(n); };
    // Runs statement i of the translated block. The last one yields the cursor when the caller
    // wants rows; the ones before it are executed for their effect.
    const auto step = [&](qsizetype i) -> qint64 {
        QStringList names;
        const QString sql = replaceParamRefs(info.statements[i], placeholder, &names);
        const QVector<BoundValue> values = bindValues(names, *this, conn.dialect());
        if (cursor && i + 1 == info.statements.size()) {
            *cursor = m_unidirectional ? conn.queryForward(sql, values, info.columnTypes)
                                       : conn.query(sql, values, info.columnTypes);
            return 0;
        }
        return conn.exec(sql, values);
    };
    // A single statement needs no atomic bracket, since there is nothing before it to undo.
    if (info.statements.size() <= 1)   // none: a block of NULL statements
        return info.statements.isEmpty() ? 0 : step(0);

    // A block: when one of its statements fails, none of them has taken effect, as a block
    // that an error leaves is undone on the host's own database.
    qint64 affected = 0;
    conn.beginAtomic();
    try {
        // Each pass overwrites the count, so a block whose statements affect 5, 2 and 1 rows
        // returns 1.
        for (qsizetype i = 0; i < info.statements.size(); ++i)
            affected = step(i);
        // Inside the try, so a commit that fails is rolled back as well.
        conn.commitAtomic();
    } catch (...) {
        // Drops a cursor the last statement may already have produced, before the rollback, so the
        // caller never holds rows of an undone block.
        if (cursor)
            cursor->reset();
        conn.rollbackAtomic();
        throw;
    }
    return affected;
}

// --- walking ------------------------------------------------------------------------------

static void requireActive(const Query &q)
{
    if (!q.active())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::connectNotify(const QMetaMethod &signal)
{
    // Set once and never cleared; after a disconnect, isSignalConnected() in setRow() gives the
    // exact answer.
    if (signal == QMetaMethod::fromSignal(&Query::scrolled))
        m_scrollWatched = true;
}

void Query::setRow(qsizetype row)
{
    // Must come before m_row changes, because post() files the edit under m_row. It also runs when
    // the row stays the same, as with first() on row 0.
    if (m_editing)
        post();
    if (row != m_row) {
        m_row = row;
        // Emitting to nobody still costs, and so does asking whether anybody listens: a walk
        // over a query nobody ever watched skips both.
        static const QMetaMethod scrolledSignal = QMetaMethod::fromSignal(&Query::scrolled);
        if (m_scrollWatched && isSignalConnected(scrolledSignal))
            emit scrolled();
    }
}

// A unidirectional query never goes back, even to a row its backend still holds, so that
// a walk behaves the same on every backend.
void Query::requireForward(qsizetype row) const
{
    // Staying on the current row is allowed: on row 3, row 3 passes and row 2 throws.
    if (m_unidirectional && row < m_row)
        throw leftBehindError();
}

void Query::first()
{
    requireActive(*this);
    requireForward(0);
    m_bof = true;
    if (m_cursor->fetchTo(0)) {
        m_eof = false;
        setRow(0);
    } else {
        m_eof = true;
    }
}

void Query::next()
{
    requireActive(*this);
    if (m_eof)
        return;
    // Past the last row m_row does not move: with three rows, next() on row 2 sets eof and the
    // fields still show row 2. setRow() is not reached then, so a pending edit is posted
    // separately.
    if (m_cursor->fetchTo(m_row + 1)) {
        m_bof = false;
        setRow(m_row + 1);
    } else {
        if (m_editing)
            post();
        m_eof = true;
    }
}

void Query::prior()
{
    requireActive(*this);
    if (m_unidirectional)
        throw leftBehindError();
    if (m_row > 0) {
        m_eof = false;
        m_bof = false;
        setRow(m_row - 1);
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireActive(*this);
    if (m_unidirectional)
        throw leftBehindError();
    // The end is unknown until the whole result is fetched, so this can be slow on a large one.
    const qsizetype count = recordCount();
    if (count > 0) {
        m_bof = false;
        setRow(count - 1);
    }
    m_eof = true;
}

bool Query::isEmpty() const
{
    return !m_cursor || m_cursor->fetchedCount() == 0;
}

qsizetype Query::recordCount()
{
    if (!m_cursor)
        return 0;
    // Asks for a row no result reaches, so the cursor fetches to the end; one below the maximum
    // leaves room for row + 1. The false it returns is expected.
    m_cursor->fetchTo(std::numeric_limits<qsizetype>::max() - 1);
    return m_cursor->fetchedCount();
}

bool Query::moveTo(qsizetype row)
{
    requireActive(*this);
    requireForward(row);
    // On failure the current row and any pending edit stay as they were; just eof is set.
    if (row < 0 || !m_cursor->fetchTo(row)) {
        m_eof = true;
        return false;
    }
    m_eof = false;
    m_bof = row == 0;
    setRow(row);
    return true;
}

bool Query::locate(const QString &fieldName, const QVariant &value)
{
    requireActive(*this);
    const Field &f = fieldByName(fieldName);
    // Scans from row 0, fetching as it goes, and reads through valueAt() so that cached edits are
    // compared too. The current row moves on a match and stays put otherwise.
    for (qsizetype row = 0; m_cursor->fetchTo(row); ++row) {
        const QVariant v = valueAt(row, f.index());
        bool equal = false;
        // Null matches null and nothing else. When either side is text both are compared as text,
        // with regard to case.
        if (v.isNull() || !value.isValid() || value.isNull())
            equal = v.isNull() && (!value.isValid() || value.isNull());
        else if (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
            equal = v.toString() == value.toString();
        else
            equal = v.toDouble() == value.toDouble() || v == value;
        if (equal) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

bool Query::bookmarkValid(Bookmark bookmark)
{
    // A bookmark is a plain row number, so it means something just within the result it was taken
    // from. A row already left cannot be reached again by a unidirectional query.
    if (m_unidirectional && bookmark < m_row)
        return false;
    return m_cursor && bookmark >= 0 && m_cursor->fetchTo(bookmark);
}

void Query::gotoBookmark(Bookmark bookmark)
{
    if (!bookmarkValid(bookmark))
        throw DbError(QStringLiteral("Record not found"));
    moveTo(bookmark);
}

// --- fields -------------------------------------------------------------------------------

Field &Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_fields[size_t(index)];
}

Field *Query::findField(const QString &name)
{
    for (auto &f : m_fields) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Query: Field '%1' not found").arg(name));
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->fieldName();
    return names;
}

QVariant Query::convertForField(int column, const QVariant &value) const
{
    if (value.isNull())
        return QVariant();
    const FieldType declared = m_fields[size_t(column)]->dataType();
    const FieldType reported = m_cursor->columnType(column);
    if (declared == reported)
        return value;
    switch (declared) {
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Integer:
        return value.toInt();
    case FieldType::LargeInt:
        return value.toLongLong();
    case FieldType::String:
    case FieldType::Memo:
        if (value.typeId() == QMetaType::QDate)
            return formatDate(value.toDate());
        if (value.typeId() == QMetaType::QDateTime)
            return formatDateTime(value.toDateTime());
        return value.toString();
    case FieldType::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        // Numbers are taken as a count of days. Text is excluded because Qt also calls a QString
        // convertible to double; it is parsed as day/month/year, so "05/03/2024" is 5 March, and
        // text that does not fit gives a null date.
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString)
            return fromDays(value.toDouble()).date();
        return QDate::fromString(value.toString(), QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString)
            return fromDays(value.toDouble());
        return value;
    case FieldType::Boolean:
        return value.toBool();
    default:
        return value;
    }
}

QVariant Query::valueAt(qsizetype row, int column)
{
    requireActive(*this);
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("List index out of bounds (%1)").arg(column));
    requireForward(row);
    // The newest value wins: the edit being typed, then posted edits, then the backend. Edits were
    // converted when they were set, so they are returned as they are, even when null.
    if (row == m_row && m_editing) {
        auto it = m_pending.constFind(column);
        if (it != m_pending.constEnd())
            return *it;
    }
    if (!m_edits.isEmpty()) {
        auto rowIt = m_edits.constFind(row);
        if (rowIt != m_edits.constEnd()) {
            auto it = rowIt->constFind(column);
            if (it != rowIt->constEnd())
                return *it;
        }
    }
    if (!m_cursor->fetchTo(row))
        return QVariant();
    return convertForField(column, m_cursor->value(row, column));
}

bool Query::isNullAt(qsizetype row, int column)
{
    return valueAt(row, column).isNull();
}

bool Query::fetchTo(qsizetype row)
{
    return m_cursor && m_cursor->fetchTo(row);
}

qsizetype Query::fetchedCount() const
{
    return m_cursor ? m_cursor->fetchedCount() : 0;
}

bool Query::allFetched() const
{
    return !m_cursor || m_cursor->allFetched();
}

QVariant Query::fieldValue(int column) const
{
    if (!m_cursor || m_row < 0)
        return QVariant();
    // valueAt() is not const because it may fetch. A current row has already been fetched, so
    // nothing visible changes here.
    return const_cast<Query *>(this)->valueAt(m_row, column);
}

bool Query::fieldIsNull(int column) const
{
    if (!m_cursor || m_row < 0)
        return true;
    // The shortcut skips edits and conversion, which is right since directCursor() returns a
    // cursor just when neither applies. The long way matters for converted fields, where an
    // unreadable date becomes null.
    if (Cursor *direct = directCursor(*m_fields[size_t(column)]))
        return direct->isNull(m_row, column);
    return fieldValue(column).isNull();
}

// --- cached edits -------------------------------------------------------------------------

void Query::edit()
{
    requireActive(*this);
    if (m_row < 0)
        throw DbError(QStringLiteral("Cannot modify an empty dataset"));
    m_editing = true;
}

void Query::setFieldValue(int column, const QVariant &value)
{
    if (!m_editing)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    // Kept apart from m_edits until post(), so cancel() can drop it. An invalid QVariant records
    // that the field was set to null, unlike a column with no entry, which was not touched.
    m_pending.insert(column, value.isNull() ? QVariant() : convertForField(column, value));
}

void Query::post()
{
    if (!m_editing)
        return;
    // Cleared before rowChanged() is emitted, so a slot that moves the row does not post again.
    m_editing = false;
    if (m_pending.isEmpty())
        return;
    // Merges into what was posted for this row before: after column 1 and then column 2 are
    // posted, both stay, and a column posted twice keeps the later value.
    QHash<int, QVariant> &row = m_edits[m_row];
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        row.insert(it.key(), it.value());
    m_pending.clear();
    emit rowChanged(m_row);
}

void Query::cancel()
{
    // Drops the unposted changes alone; edits posted earlier stay until the result is closed.
    m_editing = false;
    m_pending.clear();
}

} // namespace velto::db

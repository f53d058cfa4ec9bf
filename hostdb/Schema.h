#pragma once

// Internal: the tables of the host database, described once and turned into each backend's
// DDL, and the row writers that the seed and the generator fill.

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace velto::hostdb::detail {

enum class ColType { Int, Real, Text, Date, Timestamp };

struct Column {
    const char *name;
    ColType type;
    int length = 0;             // text columns
    const char *extra = "";     // "PRIMARY KEY", "NOT NULL"
};

struct Table {
    const char *schema;
    const char *name;
    std::vector<Column> columns;
    std::vector<const char *> indexes;   // column lists, one index each

    QString qualified() const { return QStringLiteral("%1.%2").arg(QLatin1String(schema), QLatin1String(name)); }
};

const std::vector<Table> &tables();
const Table &table(const char *schema, const char *name);

QStringList sqliteDdl();
QStringList postgresDdl();

// Values are null (QVariant()), int/qint64, double, QString, QDate (date columns) or
// QDateTime (timestamp columns).
class TableWriter
{
public:
    virtual ~TableWriter() = default;
    virtual void row(const QVariantList &values) = 0;
    virtual void finish() = 0;
};

class Sink
{
public:
    virtual ~Sink() = default;
    virtual std::unique_ptr<TableWriter> open(const Table &table) = 0;
    // A single value, for the generator's look-ups ("select max(...) ...").
    virtual QVariant scalar(const QString &sql) = 0;
    virtual void exec(const QString &sql) = 0;
};

std::unique_ptr<Sink> sqliteSink(sqlite3 *db);
std::unique_ptr<Sink> postgresSink(PGconn *conn);

// Runs one or more statements; throws Error with the backend's message.
void sqliteExec(sqlite3 *db, const QString &sql);
void pgExec(PGconn *conn, const QString &sql);
QVariant pgScalar(PGconn *conn, const QString &sql);

// Days since 30/12/1899, the SQLite storage of dates.
double dayNumber(const QDate &date);
double dayNumber(const QDateTime &value);
QDate dateFromDayNumber(double days);

// Writes the seed into an empty database.
void writeSeed(Sink &sink, const QDate &today);
// Writes a generated load list.
void writeGenerated(Sink &sink, qint64 lots, int empresa, const QDate &departure, qint64 &romaneio,
                    qint64 &traced);

} // namespace velto::hostdb::detail

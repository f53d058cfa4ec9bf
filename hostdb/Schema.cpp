/*
 * Describes the host tables once as C++ data and derives from it both the CREATE statements and
 * the insert commands for SQLite and PostgreSQL. A caller runs the DDL first, then opens a writer
 * per table through a Sink, passes rows in column order and calls finish(). SQLite inserts a row
 * at once through a prepared statement; PostgreSQL streams rows through COPY, so there a writer
 * must be finished or destroyed before the connection does anything else. A third sink hashes the
 * same stream, which lets kitFingerprint() sum up schema and seed without a database. Failures are
 * thrown as Error.
 */
#include "HostDb.h"
#include "Routines.h"
#include "Schema.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCryptographicHash>

#include <cmath>

namespace velto::hostdb {

// The schema "velto" holds none of the tables in tables(); the other five names are those used
// there, so a schema added to that list has to be added here too.
QStringList schemaNames()
{
    return {QStringLiteral("velto"), QStringLiteral("velto_fis"), QStringLiteral("velto_ven"),
            QStringLiteral("velto_fin"), QStringLiteral("velto_pcp"), QStringLiteral("velto_mat")};
}

namespace detail {

namespace {
constexpr ColType I = ColType::Int;
constexpr ColType R = ColType::Real;
constexpr ColType T = ColType::Text;
constexpr ColType D = ColType::Date;
constexpr ColType TS = ColType::Timestamp;
// ddl() appends these texts verbatim to the column definition, so they must be valid in both SQL
// dialects.
const char *PK = "PRIMARY KEY";
const char *NN = "NOT NULL";
} // namespace

// Column order is a contract: row() takes its values by position, so a column inserted in the
// middle shifts the values of the seed rows for that table. A Text column needs a length, because
// typeName() prints it into varchar(n). In the index list one string makes one index, even when it
// names two columns.
const std::vector<Table> &tables()
{
    // Only the columns that the library's statements and the demo read, plus a few that make
    // the rows recognisable. Dates without time are DATE; moments are TIMESTAMP.
    static const std::vector<Table> list = {
        {"velto_fis", "empresa",
         {{"codigo_empresa", I, 0, PK}, {"razao_social", T, 60, NN}, {"nome_fantasia", T, 30},
          {"sif", I}, {"cnpj", T, 18}, {"cidade", T, 40}, {"uf", T, 2}},
         {}},
        {"velto_fis", "permissao_empresa", {{"codigo_empresa", I, 0, PK}, {"permite", I, 0, NN}}, {}},
        {"velto_fis", "inconsistencia_contabilizacao",
         {{"codigo_empresa", I}, {"data", D}, {"chave", I}, {"especie", T, 30}, {"documento", T, 40},
          {"descricao_erro", T, 4000}},
         {}},
        // What grava_inconsistencia finds to report; tests fill it to control the listing.
        {"velto_fis", "inconsistencia_origem",
         {{"codigo_empresa", I}, {"data", D}, {"chave", I}, {"especie", T, 30}, {"documento", T, 40},
          {"descricao_erro", T, 4000}},
         {}},
        {"velto_fin", "regiao_venda", {{"sequencial_regiao_venda", I, 0, PK}, {"nome", T, 60, NN}}, {}},
        {"velto_fin", "cliente",
         {{"codigo_cliente", I, 0, PK}, {"razao_social", T, 60, NN}, {"nome_fantasia", T, 40},
          {"cnpj", T, 18}, {"cidade", T, 40}, {"uf", T, 2}},
         {}},
        {"velto_mat", "material",
         {{"codigo_material", I, 0, PK}, {"descricao", T, 60}, {"unidade", T, 3}}, {}},
        {"velto_mat", "fornecedor",
         {{"id_entidade", I, 0, PK}, {"razao_social", T, 60}, {"cnpj", T, 18}, {"cidade", T, 40},
          {"uf", T, 2}},
         {}},
        {"velto_ven", "linha",
         {{"sequencial_linha", I, 0, PK}, {"descricao", T, 40}, {"origem", T, 1}}, {}},
        {"velto_ven", "produto",
         {{"sequencial_produto", I, 0, PK}, {"codigo_produto", I, 0, NN}, {"descricao", T, 60},
          {"descricao_certificado", T, 80}, {"codigo_material", I}, {"sequencial_linha", I},
          {"especie_volume", T, 10}, {"dias_validade", I}, {"peso_medio_caixa", R}},
         {"codigo_produto"}},
        {"velto_ven", "romaneio",
         {{"sequencial_romaneio", I, 0, PK}, {"codigo_empresa", I, 0, NN}, {"sequencial_regiao_venda", I},
          {"data", TS}, {"data_saida", D}, {"carregamento", I}, {"placa_veiculo", T, 8},
          {"motorista", T, 40}},
         {"codigo_empresa, data_saida"}},
        {"velto_ven", "pedido",
         {{"sequencial_pedido", I, 0, PK}, {"codigo_empresa", I}, {"sequencial_romaneio", I},
          {"codigo_cliente", I}, {"numero_pedido", I}, {"data_pedido", D}},
         {"sequencial_romaneio"}},
        {"velto_ven", "item_pedido",
         {{"sequencial_item_pedido", I, 0, PK}, {"sequencial_pedido", I}, {"sequencial_produto", I},
          {"quantidade_caixas", I}, {"peso_pedido", R}},
         {"sequencial_pedido"}},
        {"velto_ven", "item_pedido_lote",
         {{"id_item_pedido_lote", I, 0, PK}, {"sequencial_item_pedido", I}, {"sequencial_produto", I},
          {"peso", R}, {"data_movimentacao", TS}},
         {"sequencial_item_pedido"}},
        {"velto_ven", "recepcao_produto",
         {{"id_recepcao_produto", I, 0, PK}, {"codigo_empresa", I}, {"id_entidade", I},
          {"data_recepcao", D}, {"numero_nota_entrada", I}, {"serie", T, 3}, {"tipo_certificado", T, 10},
          {"certificado_sanitario", T, 30}, {"utiliza_rastreabilidade_abate", I}},
         {}},
        {"velto_pcp", "recepcao_item_rastreado",
         {{"id_recepcao_item_rastreado", I, 0, PK}, {"id_recepcao_produto", I}, {"tipo", T, 10},
          {"documento", T, 30}, {"data_producao", D}},
         {}},
        {"velto_pcp", "linha_producao",
         {{"id_linha_producao", I, 0, PK}, {"descricao", T, 60}, {"sif", I}}, {}},
        {"velto_pcp", "parametro_lote", {{"id_parametro_lote", I, 0, PK}, {"descricao", T, 60}}, {}},
        {"velto_pcp", "item_tabela_pcp",
         {{"id_item_tabela_pcp", I, 0, PK}, {"descricao", T, 60}, {"data_etiqueta", D},
          {"dias_validade", I}},
         {}},
        {"velto_pcp", "lote_entrada",
         {{"id_lote_entrada", I, 0, PK}, {"codigo_empresa", I}, {"sequencial_produto", I},
          {"id_item_pedido_lote", I}, {"id_item_tabela_pcp", I}, {"id_linha_producao", I},
          {"id_parametro_lote", I}, {"id_rastreio_origem", I}, {"id_recepcao_origem", I},
          {"data_etiqueta", TS}, {"data_abate", D}, {"data_impressa", D}, {"data_producao", D},
          {"data_validade", D}, {"tara_total", R}, {"certificado_sanitario", T, 30}},
         {"id_item_pedido_lote"}},
    };
    // The static list is built on the first call and does not change afterwards, so the references
    // that table() returns and the writers keep stay valid while the program runs.
    return list;
}

const Table &table(const char *schema, const char *name)
{
    // The comparison is case-sensitive: names must be given in the lower case used in tables().
    for (const Table &t : tables()) {
        if (qstrcmp(t.schema, schema) == 0 && qstrcmp(t.name, name) == 0)
            return t;
    }
    throw Error(QStringLiteral("no table %1.%2 in the kit").arg(QLatin1String(schema), QLatin1String(name)));
}

namespace {

QString typeName(const Column &c, bool postgres)
{
    // The spelling matters to SQLite: INTEGER PRIMARY KEY makes the column an alias of the rowid,
    // and DATE and TIMESTAMP get numeric affinity, which suits the day numbers stored in them. The
    // length in varchar(n) is enforced by PostgreSQL but not by SQLite.
    switch (c.type) {
    case ColType::Int: return postgres ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    case ColType::Real: return postgres ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case ColType::Text: return QStringLiteral("varchar(%1)").arg(c.length);
    case ColType::Date: return postgres ? QStringLiteral("date") : QStringLiteral("DATE");
    case ColType::Timestamp: return postgres ? QStringLiteral("timestamp(0)") : QStringLiteral("TIMESTAMP");
    }
    // Reached only with a value outside the enum. As the switch has no default, the compiler can
    // warn when a new ColType lacks a case.
    return {};
}

// IF NOT EXISTS lets the statements run again on an existing database, but a table that is already
// there keeps its old columns when tables() changes.
QStringList ddl(bool postgres)
{
    QStringList out;
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns) {
            // Oracle's dictionary keeps names in upper case, and "select *" shows them so;
            // PostgreSQL folds them to lower case and the layer gives them back in upper case.
            const QString name = postgres ? QString::fromLatin1(c.name) : QString::fromLatin1(c.name).toUpper();
            QString def = QStringLiteral("%1 %2").arg(name, typeName(c, postgres));
            // The first character is tested, so extra may be empty but must not be null.
            if (*c.extra)
                def += QLatin1Char(' ') + QLatin1String(c.extra);
            cols << def;
        }
        // The table comes before its indexes, which need it to exist.
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.qualified(), cols.join(QLatin1String(", ")));
        for (const char *index : t.indexes) {
            // The index "codigo_empresa, data_saida" on romaneio becomes
            // ix_romaneio_codigo_empresa_data_saida. The table name is part of it because index
            // names must be unique within a schema.
            QString name = QStringLiteral("ix_%1_%2").arg(QLatin1String(t.name), QLatin1String(index));
            name.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('_'));
            // SQLite puts the schema on the index name, PostgreSQL on the table.
            if (postgres)
                out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, t.qualified(), QLatin1String(index));
            else
                out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
                           .arg(QLatin1String(t.schema), name, QLatin1String(t.name), QLatin1String(index));
        }
    }
    return out;
}

} // namespace

QStringList sqliteDdl() { return ddl(false); }
QStringList postgresDdl() { return ddl(true); }

// 30/12/1899 is 0, 01/01/1900 is 2 and 15/12/2026 is 46371. An invalid date also gives 0, since
// daysTo() returns 0 for it, so a missing date has to reach the writers as a null QVariant.
double dayNumber(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The time of day becomes the fraction: 15/12/2026 06:00 is 46371.25. The clock time is taken as
// the value holds it, without a time zone conversion.
double dayNumber(const QDateTime &value)
{
    const QTime t = value.time();
    return dayNumber(value.date()) + (t.msecsSinceStartOfDay() / 86400000.0);
}

// Rounding down instead of towards zero matters before the first day: 29/12/1899 18:00 is stored
// as -1 + 0.75 = -0.25, and floor gives -1, the right day, where truncation would give 30/12/1899.
QDate dateFromDayNumber(double days)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
}

// --- SQLite -------------------------------------------------------------------------------

void sqliteExec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free() releases it. Statements ahead of the failing
        // one have already run; undoing them takes a transaction opened by the caller.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw Error(msg);
    }
}

namespace {

// Prepares one INSERT and reuses it for each row. It opens no transaction, so unless the caller
// has one open SQLite commits row by row, which is slow for many rows. The connection must outlive
// the writer, whose destructor releases the statement.
class SqliteTableWriter : public TableWriter
{
public:
    SqliteTableWriter(sqlite3 *db, const Table &t) : m_db(db), m_table(t)
    {
        QStringList names, marks;
        for (const Column &c : t.columns) {
            names << QLatin1String(c.name);
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.qualified(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                   .toUtf8();
        // When this fails m_stmt stays null, and the destructor does not run for an object whose
        // constructor threw, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~SqliteTableWriter() override { sqlite3_finalize(m_stmt); }

    void row(const QVariantList &values) override
    {
        // The count must match exactly: sqlite3_reset() keeps old bindings, so a short list would
        // silently repeat the last values of the previous row.
        if (values.size() != qsizetype(m_table.columns.size()))
            throw Error(QStringLiteral("%1: %2 values for %3 columns")
                            .arg(m_table.qualified()).arg(values.size()).arg(m_table.columns.size()));
        // A statement that has been stepped accepts new bindings only after a reset; before the
        // first row the call changes nothing.
        sqlite3_reset(m_stmt);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            // SQLite numbers parameters from 1.
            const int p = i + 1;
            if (v.isNull()) {
                sqlite3_bind_null(m_stmt, p);
                continue;
            }
            switch (m_table.columns[size_t(i)].type) {
            case ColType::Int:
                sqlite3_bind_int64(m_stmt, p, v.toLongLong());
                break;
            case ColType::Real:
                sqlite3_bind_double(m_stmt, p, v.toDouble());
                break;
            case ColType::Date:
                sqlite3_bind_double(m_stmt, p, dayNumber(v.toDate()));
                break;
            case ColType::Timestamp:
                // A plain QDate in a timestamp column is stored as midnight of that day.
                sqlite3_bind_double(m_stmt, p, v.typeId() == QMetaType::QDate ? dayNumber(v.toDate())
                                                                               : dayNumber(v.toDateTime()));
                break;
            case ColType::Text: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed before
                // sqlite3_step() reads them.
                sqlite3_bind_text(m_stmt, p, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        // An INSERT yields no rows, so SQLITE_DONE is its success code. Broken constraints, such
        // as a duplicate primary key, show up here.
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw Error(QStringLiteral("%1: %2").arg(m_table.qualified(), QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    void finish() override {}

private:
    sqlite3 *m_db;
    const Table &m_table;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteSink : public Sink
{
public:
    explicit SqliteSink(sqlite3 *db) : m_db(db) {}
    std::unique_ptr<TableWriter> open(const Table &t) override { return std::make_unique<SqliteTableWriter>(m_db, t); }
    QVariant scalar(const QString &sql) override
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)));
        QVariant out;
        // A missing row and an SQL NULL, such as max() over an empty table, both give a null
        // QVariant. Other values are read as 64-bit integers.
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            out = qint64(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }
    void exec(const QString &sql) override { sqliteExec(m_db, sql); }

private:
    sqlite3 *m_db;
};

// --- PostgreSQL ---------------------------------------------------------------------------

QString pgMessage(PGconn *conn, PGresult *r)
{
    // The result can be null when libpq could not create one; then only the connection holds a
    // message. Trimming removes the line break that libpq puts at the end.
    QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
    if (msg.isEmpty())
        msg = QString::fromUtf8(PQerrorMessage(conn));
    return msg.trimmed();
}

// The constructor switches the connection to COPY mode, row() collects text lines and finish()
// closes the COPY. Without finish() the destructor cancels it and none of the rows are kept.
class PgTableWriter : public TableWriter
{
public:
    PgTableWriter(PGconn *conn, const Table &t) : m_conn(conn), m_table(t)
    {
        QStringList names;
        for (const Column &c : t.columns)
            names << QLatin1String(c.name);
        const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(t.qualified(), names.join(QLatin1Char(','))).toUtf8();
        PGresult *r = PQexec(conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        // The message has to be fetched before PQclear() frees the result that holds it.
        const QString msg = ok ? QString() : pgMessage(conn, r);
        PQclear(r);
        if (!ok)
            throw Error(msg);
        m_buffer.reserve(1 << 17);
    }
    ~PgTableWriter() override
    {
        // Reached when row() or flush() threw or finish() was not called. The text passed to
        // PQputCopyEnd() makes the server fail the COPY, and the results must then be read up to
        // null before the connection takes another command.
        if (!m_done) {
            PQputCopyEnd(m_conn, "abandoned");
            while (PGresult *r = PQgetResult(m_conn))
                PQclear(r);
        }
    }

    void row(const QVariantList &values) override
    {
        if (values.size() != qsizetype(m_table.columns.size()))
            throw Error(QStringLiteral("%1: %2 values for %3 columns")
                            .arg(m_table.qualified()).arg(values.size()).arg(m_table.columns.size()));
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                m_buffer += '\t';
            const QVariant &v = values[i];
            if (v.isNull()) {
                // Unescaped, \N is COPY's mark for null. A text that itself reads \N gets its
                // backslash doubled below and so stays text.
                m_buffer += "\\N";
                continue;
            }
            switch (m_table.columns[size_t(i)].type) {
            case ColType::Int:
                m_buffer += QByteArray::number(v.toLongLong());
                break;
            case ColType::Real:
                // Seventeen significant digits let a double be read back unchanged.
                m_buffer += QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case ColType::Date:
                m_buffer += v.toDate().toString(Qt::ISODate).toLatin1();
                break;
            case ColType::Timestamp:
                if (v.typeId() == QMetaType::QDate)
                    m_buffer += v.toDate().toString(Qt::ISODate).toLatin1();
                else
                    m_buffer += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
                break;
            case ColType::Text: {
                const QByteArray utf8 = v.toString().toUtf8();
                // Going byte by byte works because these ASCII codes do not occur inside a
                // multi-byte UTF-8 character. Unescaped, a tab would start a new column and a line
                // break a new row.
                for (char ch : utf8) {
                    switch (ch) {
                    case '\\': m_buffer += "\\\\"; break;
                    case '\t': m_buffer += "\\t"; break;
                    case '\n': m_buffer += "\\n"; break;
                    case '\r': m_buffer += "\\r"; break;
                    default: m_buffer += ch;
                    }
                }
                break;
            }
            }
        }
        m_buffer += '\n';
        // Sending after 64 KiB keeps memory use small however many rows follow.
        if (m_buffer.size() > (1 << 16))
            flush();
    }

    void finish() override
    {
        flush();
        // Set before PQputCopyEnd() so that the destructor does not end the COPY a second time if
        // the lines below throw. If flush() throws, the flag is still false and the destructor
        // cancels the COPY.
        m_done = true;
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw Error(QString::fromUtf8(PQerrorMessage(m_conn)));
        QString msg;
        // Reading goes on to null even after an error, or the connection would stay busy; the
        // first message is the one kept. Bad data, such as a text too long for its column, is
        // reported here and not necessarily in row().
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && msg.isEmpty())
                msg = pgMessage(m_conn, r);
            PQclear(r);
        }
        if (!msg.isEmpty())
            throw Error(QStringLiteral("%1: %2").arg(m_table.qualified(), msg));
    }

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw Error(QString::fromUtf8(PQerrorMessage(m_conn)));
        m_buffer.clear();
    }

    PGconn *m_conn;
    const Table &m_table;
    QByteArray m_buffer;
    bool m_done = false;
};

class PgSink : public Sink
{
public:
    explicit PgSink(PGconn *conn) : m_conn(conn) {}
    std::unique_ptr<TableWriter> open(const Table &t) override { return std::make_unique<PgTableWriter>(m_conn, t); }
    QVariant scalar(const QString &sql) override { return pgScalar(m_conn, sql); }
    void exec(const QString &sql) override { pgExec(m_conn, sql); }

private:
    PGconn *m_conn;
};

} // namespace

namespace {

// Writes nothing: every table, row and statement goes into a digest instead.
class DigestSink : public Sink
{
    // The writers share one hash, so the order of tables and rows counts as well as their content.
    class Writer : public TableWriter
    {
    public:
        Writer(QCryptographicHash &hash, const Table &t) : m_hash(hash) { m_hash.addData(t.qualified().toUtf8()); }
        void row(const QVariantList &values) override
        {
            // The type id keeps the number 1 ("2:1") apart from the text "1" ("10:1"), and a null
            // apart from an empty text. The closing \x1f keeps "ab", "c" apart from "a", "bc".
            for (const QVariant &v : values)
                m_hash.addData((QString::number(v.typeId()) + QLatin1Char(':') + v.toString() + QLatin1Char('\x1f')).toUtf8());
            m_hash.addData(QByteArrayView("\n"));
        }
        void finish() override {}

    private:
        QCryptographicHash &m_hash;
    };

public:
    explicit DigestSink(QCryptographicHash &hash) : m_hash(hash) {}
    std::unique_ptr<TableWriter> open(const Table &t) override { return std::make_unique<Writer>(m_hash, t); }
    QVariant scalar(const QString &sql) override
    {
        // The query text is hashed and the answer is null, as from an empty table.
        m_hash.addData(sql.toUtf8());
        return {};
    }
    void exec(const QString &sql) override { m_hash.addData(sql.toUtf8()); }

private:
    QCryptographicHash &m_hash;
};

} // namespace

std::unique_ptr<Sink> sqliteSink(sqlite3 *db) { return std::make_unique<SqliteSink>(db); }
std::unique_ptr<Sink> postgresSink(PGconn *conn) { return std::make_unique<PgSink>(conn); }

// A statement that returns rows counts as success too, and its rows are dropped. PQexec() runs
// several statements in one string as a single transaction, unless they contain their own BEGIN or
// COMMIT.
void pgExec(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    const QString msg = ok ? QString() : pgMessage(conn, r);
    PQclear(r);
    if (!ok)
        throw Error(msg);
}

// The value comes back as text, while the SQLite sink returns an integer; toLongLong() on the
// QVariant accepts both. No row or NULL gives a null QVariant.
QVariant pgScalar(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const QString msg = pgMessage(conn, r);
        PQclear(r);
        throw Error(msg);
    }
    QVariant out;
    if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return out;
}

} // namespace detail
} // namespace velto::hostdb

namespace velto::hostdb {

// Returns 40 hex digits that change with the DDL, the PostgreSQL routines or a seed row. Some seed
// dates are relative to kitToday(), so the value also changes from day to day unless
// VELTO_KIT_TODAY fixes the date.
QByteArray kitFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &statement : detail::sqliteDdl() + detail::postgresDdl())
        hash.addData(statement.toUtf8());
    hash.addData(detail::postgresRoutinesSql().toUtf8());
    detail::DigestSink sink(hash);
    detail::writeSeed(sink, kitToday());
    return hash.result().toHex();
}

// The variable and the clock are read once per process, so a run that passes midnight keeps its
// date. An unset or empty variable means the current date.
QDate kitToday()
{
    static const QString fixed = qEnvironmentVariable("VELTO_KIT_TODAY");
    static const QDate today = fixed.isEmpty() ? QDate::currentDate() : QDate::fromString(fixed, Qt::ISODate);
    // The check stands outside the static initialisation, so a bad value throws on each call, not
    // just on the first.
    if (!today.isValid())
        throw Error(QStringLiteral("VELTO_KIT_TODAY: \"%1\" is not a date yyyy-MM-dd").arg(fixed));
    return today;
}

} // namespace velto::hostdb

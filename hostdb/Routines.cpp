/*
 * Provides the same routines on both host databases: as C++ callbacks registered on a SQLite
 * connection, and as a script of SQL functions for PostgreSQL. The error translation and the
 * traceability code have a C++ core that the SQLite callbacks wrap and the script repeats, so a
 * change on one side must be made on the other. Callbacks read their arguments through helpers
 * that report unusable values, and answer through the call's context. The current company is the
 * shared state: one SessionState per SQLite connection, a session setting on PostgreSQL.
 */
#include "Routines.h"

#include "HostDb.h"
#include "Schema.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

namespace velto::hostdb::detail {

namespace {

// One translation: a message that `pattern` matches anywhere is replaced as a whole by `text`. A
// pattern without a group needs a text without %1, because mensagemErro() fills the placeholder
// only when the pattern captures.
struct Rule {
    QRegularExpression pattern;
    QString text;   // %1: the first captured group
};

// Keep these patterns in the subset that PCRE and PostgreSQL's regular expressions read
// alike: postgresRoutinesSql() repeats them.
const std::vector<Rule> &rules()
{
    // Built on the first call and then shared. The order is the precedence: the first match wins,
    // and the SQL version tests its groups in the same order.
    static const std::vector<Rule> list = [] {
        const QString unica = QStringLiteral("Registro já cadastrado: já existe um registro com a mesma chave (%1).");
        const QString obrigatorio = QStringLiteral("Campo obrigatório não informado (%1).");
        std::vector<Rule> l;
        // The group runs to the end of the line, since SQLite lists the key's columns there:
        // "UNIQUE constraint failed: pedido.empresa, pedido.numero" puts both columns between the
        // parentheses.
        l.push_back({QRegularExpression(QStringLiteral("UNIQUE constraint failed: ([^\\r\\n]+)")), unica});
        l.push_back({QRegularExpression(QStringLiteral("duplicate key value violates unique constraint \"([^\"]+)\"")), unica});
        l.push_back({QRegularExpression(QStringLiteral("ORA-00001: unique constraint \\(([^)]+)\\) violated")), unica});
        l.push_back({QRegularExpression(QStringLiteral("NOT NULL constraint failed: ([^\\r\\n]+)")), obrigatorio});
        // PostgreSQL may name the table after the column ('column "data" of relation "pedido"
        // violates ...'); the middle part accepts both wordings without leaving the line.
        l.push_back({QRegularExpression(QStringLiteral("null value in column \"([^\"]+)\"[^\\r\\n]*violates not-null constraint")), obrigatorio});
        l.push_back({QRegularExpression(QStringLiteral("ORA-01400: cannot insert NULL into \\(([^)]+)\\)")), obrigatorio});
        l.push_back({QRegularExpression(QStringLiteral("FOREIGN KEY constraint failed|violates foreign key constraint|ORA-0229[12]")),
                     QStringLiteral("Operação não permitida: o registro está relacionado a outro cadastro.")});
        l.push_back({QRegularExpression(QStringLiteral("no data found|query returned no rows")),
                     QStringLiteral("Nenhum registro encontrado.")});
        return l;
    }();
    return list;
}

// `width` is a minimum: at width 4, 123 gives 0123, while 12345 stays whole.
QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

// Keeps only the first captured group of the original message. A message that no rule matches
// comes back unchanged, so unknown errors are still readable.
QString mensagemErro(const QString &raw)
{
    for (const Rule &r : rules()) {
        const QRegularExpressionMatch m = r.pattern.match(raw);
        if (m.hasMatch())
            return r.pattern.captureCount() > 0 ? r.text.arg(m.captured(1)) : r.text;
    }
    return raw;
}

// The parameters are not in the order of the code: `sif` comes first (at least 4 digits), then the
// date, then `empresa` (at least 2). Company 1, sif 123 and 15/12/2026 give 0123, 151226 and 01,
// joined as 012315122601.
QString formataCodRastreabilidade(qint64 empresa, qint64 sif, const QDate &data)
{
    return padded(sif, 4) + data.toString(QStringLiteral("ddMMyy")) + padded(empresa, 2);
}

// --- SQLite -------------------------------------------------------------------------------

namespace {

// The counterpart of the 'velto.empresa' setting on PostgreSQL. While `empresaNula` is set,
// `empresa` has no meaning.
struct SessionState {
    bool empresaNula = false;
    qint64 empresa = 1;   // the default company until SET_EMPRESA runs
};

QString textArg(sqlite3_value *v)
{
    // The text call needs a statement of its own before the byte count: it may convert the value
    // to UTF-8, and the count is then the length of that form.
    const unsigned char *t = sqlite3_value_text(v);
    return QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v));
}

// Numbers arrive as integers or reals; the integer part counts, as on PostgreSQL (trunc).
bool integerArg(sqlite3_value *v, qint64 &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT:
        // Truncated toward zero, not rounded: 7.9 gives 7 and -7.9 gives -7.
        out = qint64(std::trunc(sqlite3_value_double(v)));
        return true;
    case SQLITE_TEXT: {
        bool ok = false;
        // The entire text must be a number with a decimal point: " 12.9 " gives 12, while "12,9"
        // or an empty text is refused. `out` is written even then, so only the return value tells.
        const double d = textArg(v).trimmed().toDouble(&ok);
        out = qint64(std::trunc(d));
        return ok;
    }
    default:
        return false;
    }
}

// Dates are day numbers since 30/12/1899; text in DD/MM/YYYY or ISO form is read too.
bool dateArg(sqlite3_value *v, QDate &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = dateFromDayNumber(sqlite3_value_double(v));
        return out.isValid();
    case SQLITE_TEXT: {
        const QString s = textArg(v).trimmed();
        // Ten characters hold the date in either form, so a time after it is ignored: "15/12/2026
        // 08:30" reads as 15 December 2026. An ISO text has its separators elsewhere, fails this
        // pattern and falls through to the next.
        out = QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy"));
        if (!out.isValid())
            out = QDate::fromString(s.left(10), Qt::ISODate);
        return out.isValid();
    }
    default:
        return false;
    }
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now; `utf8` is gone once this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Runs a script on the connection that is executing the calling statement, so its changes belong
// to that connection's transaction. Success returns NULL; a failure becomes the error of the
// calling statement.
void runSql(sqlite3_context *ctx, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(sqlite3_context_db_handle(ctx), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_result_error(ctx, err ? err : "error", -1);
        sqlite3_free(err);
        return;
    }
    sqlite3_result_null(ctx);
}

// Answers 1 only when the row it reads has permite = 1. An unusable argument, a missing row or
// another value gives 0, not NULL; a failing query raises an error instead of passing for a
// refusal.
void permissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 codigo = 0;
    if (!integerArg(argv[0], codigo)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select permite from velto_fis.permissao_empresa where codigo_empresa = ?", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_bind_int64(stmt, 1, codigo);
    int permite = 0;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        permite = sqlite3_column_int(stmt, 0) == 1 ? 1 : 0;
    // SQLITE_DONE means no row, which leaves 0. For a real failure the message is read before
    // later calls on the connection can replace it.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_finalize(stmt);
    sqlite3_result_int(ctx, permite);
}

// NULL here means SET_EMPRESA was given no usable company; before any such call the answer is
// company 1.
void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *s = static_cast<SessionState *>(sqlite3_user_data(ctx));
    if (s->empresaNula)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, s->empresa);
}

void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SessionState *>(sqlite3_user_data(ctx));
    qint64 codigo = 0;
    // Whatever integerArg() refuses, not only NULL, leaves the session without a company. A
    // fraction is dropped: 7.9 selects company 7.
    s->empresaNula = !integerArg(argv[0], codigo);
    s->empresa = s->empresaNula ? 0 : codigo;
    sqlite3_result_null(ctx);
}

// Dates are day numbers whatever the session format, so there is nothing to set.
void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

void mensagemErroFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, mensagemErro(textArg(argv[0])));
}

void formataFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 empresa = 0, sif = 0;
    QDate data;
    // One unusable argument is enough for NULL; no partial code is built.
    if (!integerArg(argv[0], empresa) || !integerArg(argv[1], sif) || !dateArg(argv[2], data)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, formataCodRastreabilidade(empresa, sif, data));
}

// The old rows go first, so a second call replaces the list instead of doubling it. If the delete
// fails, the insert does not run.
void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    runSql(ctx,
           "delete from velto_fis.inconsistencia_contabilizacao;"
           "insert into velto_fis.inconsistencia_contabilizacao"
           " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
           " select codigo_empresa, data, chave, especie, documento, descricao_erro"
           " from velto_fis.inconsistencia_origem order by data, chave");
}

void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    runSql(ctx, "delete from velto_fis.inconsistencia_contabilizacao");
}

// Call it straight after the SQLite call that produced `rc`: the connection keeps only its latest
// error message.
void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

} // namespace velto::hostdb::detail

namespace velto::hostdb {

// SQLite functions belong to a connection, not to a file or schema, so attachSqlite() calls this
// on the connection it prepares, and the schema becomes a prefix of the name. Registering again on
// the same connection installs a new SessionState, so the company returns to 1.
void registerSqliteRoutines(sqlite3 *db)
{
    using namespace detail;
    const int plain = SQLITE_UTF8;
    // SQLite may reuse the result of a deterministic function for equal arguments. That suits only
    // routines that depend on nothing else; GET_EMPRESA or PERMISSAO_EMPRESA, which read state
    // that changes, could return a stale answer.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The session state lives as long as the connection: SQLite frees it through the
    // destructor of the one function that owns it.
    auto *state = new SessionState;
    const int rc = sqlite3_create_function_v2(db, "VELTO__PKG_VELTO__GET_EMPRESA", 0, plain, state, getEmpresa,
                                              nullptr, nullptr, [](void *p) { delete static_cast<SessionState *>(p); });
    check(db, rc);   // on failure SQLite has already run the destructor
    // Shares the pointer but passes no destructor: a second owner would free the state twice.
    check(db, sqlite3_create_function_v2(db, "VELTO__PKG_VELTO__SET_EMPRESA", 1, plain, state, setEmpresa, nullptr,
                                         nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO__PERMISSAO_EMPRESA", 1, plain, nullptr, permissaoEmpresa,
                                         nullptr, nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO__SET_NLS_PARAMETERS", 0, plain, nullptr, setNlsParameters,
                                         nullptr, nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO__PKG_ERRO__MENSAGEM_ERRO", 1, pure, nullptr, mensagemErroFn,
                                         nullptr, nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO_PCP__PKG_PARAMETROS__FORMATA_COD_RASTREABILIDADE", 3, pure,
                                         nullptr, formataFn, nullptr, nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0,
                                         plain, nullptr, gravaInconsistencia, nullptr, nullptr, nullptr));
    check(db, sqlite3_create_function_v2(db, "VELTO_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0,
                                         plain, nullptr, zeraInconsistencia, nullptr, nullptr, nullptr));
}

} // namespace velto::hostdb

namespace velto::hostdb::detail {

// createLocked() runs this after the table definitions, because PostgreSQL checks the bodies of
// LANGUAGE sql functions against existing tables when it creates them. The order inside matters
// too: sessao_atual() precedes the table whose default calls it, and the table precedes its view.
// The script can run again on a database that already has the routines.
QString postgresRoutinesSql()
{
    // In a raw string the backslashes of the patterns reach the server as written, while rules()
    // has to double them. lpad() cuts text longer than its width, so greatest() raises the width
    // to the number's own length: 12345 stays whole, as in padded().
    return QStringLiteral(R"SQL(
-- Each session sees its own session rows: the key is the backend and its start, so that a
-- process id reused by a later session does not inherit old rows.
CREATE OR REPLACE FUNCTION velto.sessao_atual() RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT pg_backend_pid()::text || '@' ||
         coalesce((SELECT extract(epoch FROM backend_start)::text FROM pg_stat_activity
                    WHERE pid = pg_backend_pid()), '')
$f$;

CREATE TABLE IF NOT EXISTS velto.velto_session_data (
  sessao   text NOT NULL DEFAULT velto.sessao_atual(),
  name     varchar(100) NOT NULL,
  c_value  varchar(4000),
  n_value  double precision
);
CREATE INDEX IF NOT EXISTS ix_velto_session_data ON velto.velto_session_data (sessao);

CREATE OR REPLACE VIEW velto.velto_session AS
  SELECT name, c_value, n_value FROM velto.velto_session_data WHERE sessao = velto.sessao_atual();

CREATE OR REPLACE FUNCTION velto.permissao_empresa(p_codigo double precision) RETURNS integer
LANGUAGE sql STABLE AS $f$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM velto_fis.permissao_empresa
                            WHERE codigo_empresa = trunc(p_codigo) AND permite = 1) THEN 1 ELSE 0 END
$f$;

-- The current company is a setting of the session: 'N' after SET_EMPRESA(NULL); unset (or
-- reset by a rolled-back transaction) means the default company 1.
CREATE OR REPLACE FUNCTION velto.pkg_velto__get_empresa() RETURNS integer LANGUAGE sql STABLE AS $f$
  SELECT CASE coalesce(current_setting('velto.empresa', true), '')
           WHEN '' THEN 1
           WHEN 'N' THEN NULL
           ELSE current_setting('velto.empresa', true)::integer END
$f$;

CREATE OR REPLACE FUNCTION velto.pkg_velto__set_empresa(p_codigo double precision) RETURNS void
LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM set_config('velto.empresa', coalesce(trunc(p_codigo)::bigint::text, 'N'), false);
END
$f$;

CREATE OR REPLACE FUNCTION velto.set_nls_parameters() RETURNS void LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM set_config('datestyle', 'ISO, DMY', false);
END
$f$;

CREATE OR REPLACE FUNCTION velto.pkg_erro__mensagem_erro(p_mensagem text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  m text[];
BEGIN
  IF p_mensagem IS NULL THEN
    RETURN NULL;
  END IF;
  m := coalesce(regexp_match(p_mensagem, 'UNIQUE constraint failed: ([^\r\n]+)'),
                regexp_match(p_mensagem, 'duplicate key value violates unique constraint "([^"]+)"'),
                regexp_match(p_mensagem, 'ORA-00001: unique constraint \(([^)]+)\) violated'));
  IF m IS NOT NULL THEN
    RETURN 'Registro já cadastrado: já existe um registro com a mesma chave (' || m[1] || ').';
  END IF;
  m := coalesce(regexp_match(p_mensagem, 'NOT NULL constraint failed: ([^\r\n]+)'),
                regexp_match(p_mensagem, 'null value in column "([^"]+)"[^\r\n]*violates not-null constraint'),
                regexp_match(p_mensagem, 'ORA-01400: cannot insert NULL into \(([^)]+)\)'));
  IF m IS NOT NULL THEN
    RETURN 'Campo obrigatório não informado (' || m[1] || ').';
  END IF;
  IF p_mensagem ~ 'FOREIGN KEY constraint failed|violates foreign key constraint|ORA-0229[12]' THEN
    RETURN 'Operação não permitida: o registro está relacionado a outro cadastro.';
  END IF;
  IF p_mensagem ~ 'no data found|query returned no rows' THEN
    RETURN 'Nenhum registro encontrado.';
  END IF;
  RETURN p_mensagem;
END
$f$;

CREATE OR REPLACE FUNCTION velto_pcp.pkg_parametros__formata_cod_rastreabilidade(
  p_empresa double precision, p_sif double precision, p_data timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN p_empresa IS NULL OR p_sif IS NULL OR p_data IS NULL THEN NULL ELSE
           lpad(trunc(p_sif)::bigint::text, greatest(4, length(trunc(p_sif)::bigint::text)), '0')
           || to_char(p_data, 'DDMMYY')
           || lpad(trunc(p_empresa)::bigint::text, greatest(2, length(trunc(p_empresa)::bigint::text)), '0')
         END
$f$;

CREATE OR REPLACE FUNCTION velto_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $f$
BEGIN
  DELETE FROM velto_fis.inconsistencia_contabilizacao;
  INSERT INTO velto_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM velto_fis.inconsistencia_origem ORDER BY data, chave;
END
$f$;

CREATE OR REPLACE FUNCTION velto_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $f$
BEGIN
  DELETE FROM velto_fis.inconsistencia_contabilizacao;
END
$f$;
)SQL");
}

} // namespace velto::hostdb::detail

// The Oracle statements of the library, translated and run on both backends.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/dialect/OracleDialect.h"
#include "db/dialect/SqliteFunctions.h"
#include "support/TestBackends.h"

#include "reports/RelatorioEmbarqueStatements.h"

#include <QTest>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace velto::db;
using velto::test::HostConnection;

namespace {

// The host's routines on SQLite: the current company lives in the connection's user data.
int g_empresa = 7;
// Counts the calls made to setNls on SQLite, so anonymousBlock can prove that the procedure ran
// exactly once. Both globals outlive a connection, which is why createFixture sets them again for
// each new SQLite host; without that, a count or a company left by an earlier row would leak into
// the next.
int g_nlsCalls = 0;

// Reads the same global that setEmpresa writes, so a company set by one statement is seen by the
// next one. Until a test sets another value the result is 7, which is what the package function
// cases expect (7, and 8 for the call plus one).
void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, g_empresa); }
// Stands for an Oracle procedure: its effect is the stored company, and its SQL result is null
// because a procedure returns nothing. The tests bind the company as a float, and
// sqlite3_value_int turns 5.0 into 5.
void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    g_empresa = sqlite3_value_int(argv[0]);
    sqlite3_result_null(ctx);
}
// Does nothing but count, since a session's NLS settings have no counterpart here. The PostgreSQL
// twin records its call in a session setting instead.
void setNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    ++g_nlsCalls;
    sqlite3_result_null(ctx);
}
// Refuses company 2 and allows the others. That is why the "company list" case expects companies 1
// and 12 although the table also holds 2.
void permissao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, sqlite3_value_int(argv[0]) == 2 ? 0 : 1);
}

// On SQLite each name becomes an attached in-memory database, so that schema.table resolves as it
// does on PostgreSQL. SQLite allows ten attached databases by default, so the list cannot grow
// without limit. The schema velto holds no tables here, but the PostgreSQL routines are created in
// it.
const char *const kSchemas[] = {"velto", "velto_fis", "velto_ven", "velto_fin", "velto_pcp", "velto_mat"};

// Builds the same rows on both backends, so that a single expected result serves both. It expects
// a fresh connection: it creates schemas and tables without checking whether they exist. attach
// calls it before the Database adopts the handle, so this setup SQL runs as plain host SQL and is
// not translated.
void createFixture(HostConnection &host)
{
    // Everything that differs between the backends hangs on this flag: how a schema is made, how
    // dates are written, the type names and how the host's routines are defined.
    const bool lite = host.dialect() == Dialect::SQLite;
    if (!lite)   // the host database's session setting, so that 'DD/MM/YYYY' texts compare with dates
        host.exec("set datestyle = 'ISO, DMY'");
    // Each attach of ':memory:' opens a separate empty database, so the schemas share no tables
    // and vanish with the connection.
    for (const char *s : kSchemas)
        host.exec(lite ? QStringLiteral("attach database ':memory:' as %1").arg(QLatin1String(s))
                       : QStringLiteral("create schema %1").arg(QLatin1String(s)));
    // Dates: day numbers on SQLite (46371 is 15/12/2026), native types on PostgreSQL.
    const auto d = [lite](const char *dayNumber, const char *iso) {
        // Takes both spellings of one date and returns the one the backend stores: a bare number
        // for SQLite, a quoted ISO text for PostgreSQL. The two arguments must name the same
        // moment. For example 46371.5625 is 15/12/2026 13:30, because 0.5625 of 24 hours is 13.5
        // hours.
        return lite ? QString::fromLatin1(dayNumber) : QStringLiteral("'%1'").arg(QLatin1String(iso));
    };
    const QString real = lite ? QStringLiteral("real") : QStringLiteral("double precision");
    // Both "date" and "timestamp" give a SQLite column numeric affinity, so the day numbers stay
    // numbers. On PostgreSQL the (0) keeps whole seconds.
    const QString ts = lite ? QStringLiteral("timestamp") : QStringLiteral("timestamp(0)");

    // Company 2 is the one permissao refuses, and its sif is null; company 12 has a null
    // nome_fantasia. Changing these names changes the expected rows of several cases, because the
    // company list is also sorted by razao_social.
    host.exec(QStringLiteral("create table velto_fis.empresa(codigo_empresa integer, razao_social varchar(40),"
                             " nome_fantasia varchar(20), sif varchar(10))"));
    host.exec("insert into velto_fis.empresa values (1, 'Frigo Sul', 'FSUL', '123'),"
              " (2, 'Carnes Norte', 'CNOR', null), (12, 'Zeta', null, '9')");

    host.exec(QStringLiteral("create table velto_ven.ta(id integer, nome varchar(20))"));
    host.exec("insert into velto_ven.ta values (1, 'A1'), (2, 'A2'), (3, 'A3')");
    host.exec(QStringLiteral("create table velto_ven.tb(id integer, a_id integer, tipo varchar(1), nome varchar(20))"));
    // The four rows cover the join cases: ta 1 has two matches, ta 2 has one, and ta 3 matches a
    // row whose tipo and nome are both null. Row 13 also drives the cases for decode, nvl,
    // concatenation and the place of nulls in a sort.
    host.exec("insert into velto_ven.tb values (10, 1, 'X', 'B10'), (11, 1, 'Y', 'B11'), (12, 2, 'Y', 'B12'),"
              " (13, 3, null, null)");
    host.exec(QStringLiteral("create table velto_ven.tc(id integer, b_id integer, nome varchar(20))"));
    // tb rows 11 and 13 have no partner here, so an outer join must return them with an empty last
    // column, while an inner condition on c.b_id must drop them.
    host.exec("insert into velto_ven.tc values (100, 10, 'C100'), (101, 12, 'C101')");
    host.exec(QStringLiteral("create table velto_ven.te(id integer, a_id integer, nome varchar(20))"));
    host.exec("insert into velto_ven.te values (7, 1, 'E7'), (8, 2, 'E8')");
    host.exec(QStringLiteral("create table velto_ven.td(id integer, a_id integer, e_id integer, nome varchar(20))"));
    // Row 51 pairs ta 2 with te 7, but te 7 belongs to ta 1. In the case with two inner tables, td
    // must match both at once, so ta 2 with te 8 comes out as "2|8|". Joining on one of the two
    // conditions alone would wrongly show D51.
    host.exec("insert into velto_ven.td values (50, 1, 7, 'D50'), (51, 2, 7, 'D51')");

    host.exec(QStringLiteral("create table velto_fin.regiao_venda(sequencial_regiao_venda integer, nome varchar(40))"));
    host.exec(QString::fromUtf8("insert into velto_fin.regiao_venda values (1, 'Região Sul'), (2, 'Norte')"));
    host.exec(QStringLiteral("create table velto_ven.romaneio(sequencial_romaneio integer, codigo_empresa integer,"
                             " carregamento integer, data %1, data_saida date, sequencial_regiao_venda integer)").arg(ts));
    // Lists 500 and 501 belong to company 1 and leave on 15/12/2026, so the region lookup finds
    // these two. List 502 leaves a day later and 503 belongs to company 2. List 500 has a time of
    // 10:00 in data (0.41667 of a day), which makes the TRUNC in the lookup matter.
    host.exec(QStringLiteral("insert into velto_ven.romaneio values (500, 1, 123, %1, %2, 1), (501, 1, null, %3, %2, 2),"
                             " (502, 1, 7, %3, %4, 1), (503, 2, 9, %3, %2, 1)")
                  .arg(d("46371.4166666667", "2026-12-15 10:00:00"), d("46371", "2026-12-15"),
                       d("46370", "2026-12-14 00:00:00"), d("46372", "2026-12-16")));

    host.exec(QStringLiteral("create table velto_ven.item_lote(id_item integer, codigo_empresa integer,"
                             " produto varchar(20), peso %1)").arg(real));
    // Item 4 has no lot, so it tests the outer join from items to lots. Item 5 belongs to company
    // 2 and has a weight of 99, so it would stand out in the totals if the company filter were
    // lost.
    host.exec("insert into velto_ven.item_lote values (1, 1, 'Picanha', 10), (2, 1, 'Picanha', 12),"
              " (3, 1, 'Alcatra', 5), (4, 1, 'Alcatra', 6), (5, 2, 'Picanha', 99), (6, 1, 'Alcatra', 7),"
              " (7, 1, 'Picanha', 8)");
    host.exec(QStringLiteral("create table velto_pcp.lote(id_lote integer, id_item integer, id_tabela integer,"
                             " id_rastreio_origem integer, id_recepcao_origem integer, data_etiqueta %1,"
                             " data_abate date, data_producao date, dias_validade integer, tara %2)").arg(ts, real));
    // Lots 100 and 104 differ in the time of their label, 13:30 against 20:00 on the same day, and
    // must fall into one group once truncated. Lot 101 has no table entry. Lot 102 has no tracing
    // but a reception, and day 0 as its data_abate. Lot 103 points to tracing record 901, which is
    // not inserted, so it appears in neither half of the union.
    host.exec(QStringLiteral("insert into velto_pcp.lote values"
                             " (100, 1, 1000, 900, null, %1, %2, null, 30, 0.5),"
                             " (101, 2, null, 900, null, %3, %2, %4, 10, 0.5),"
                             " (102, 3, 1000, null, 70, %5, %6, %7, 5, 1),"
                             " (103, 6, null, 901, null, %1, %2, null, 1, 1),"
                             " (104, 7, 1000, 900, null, %8, %2, null, 30, 0.5)")
                  .arg(d("46371.5625", "2026-12-15 13:30:00"), d("46366", "2026-12-10"),
                       d("46371.3333333333", "2026-12-15 08:00:00"), d("46357", "2026-12-01"),
                       d("46370", "2026-12-14 00:00:00"), d("0", "1899-12-30"), d("46361", "2026-12-05"),
                       d("46371.8333333333", "2026-12-15 20:00:00")));
    host.exec(QStringLiteral("create table velto_pcp.item_tabela(id_tabela integer, data_etiqueta date, dias_validade integer)"));
    host.exec(QStringLiteral("insert into velto_pcp.item_tabela values (1000, %1, 30)").arg(d("46368", "2026-12-12")));
    host.exec(QStringLiteral("create table velto_pcp.rastreado(id_rastreado integer, data_producao date, documento varchar(10))"));
    // Record 900 is the one traced origin. Its date, 01/12/2026, takes precedence over the lot's
    // data_abate of 10/12/2026 in the report-shaped query, and adding the 30 days of table entry
    // 1000 gives 31/12/2026.
    host.exec(QStringLiteral("insert into velto_pcp.rastreado values (900, %1, 'DOC9')").arg(d("46357", "2026-12-01")));
    host.exec(QStringLiteral("create table velto_ven.recepcao(id_recepcao integer, serie varchar(5))"));
    host.exec("insert into velto_ven.recepcao values (70, 'A1')");

    if (lite) {
        // The host's own routines are registered straight on the SQLite handle. An Oracle name
        // such as VELTO.PKG_VELTO.GET_EMPRESA is looked up with its dots turned into double
        // underscores, so a routine added here has to follow that spelling and state its exact
        // number of arguments.
        sqlite3 *db = host.sqlite();
        sqlite3_create_function_v2(db, "VELTO__PKG_VELTO__GET_EMPRESA", 0, SQLITE_UTF8, nullptr, getEmpresa, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "VELTO__PKG_VELTO__SET_EMPRESA", 1, SQLITE_UTF8, nullptr, setEmpresa, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "VELTO__SET_NLS_PARAMETERS", 0, SQLITE_UTF8, nullptr, setNls, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "VELTO__PERMISSAO_EMPRESA", 1, SQLITE_UTF8, nullptr, permissao, nullptr, nullptr, nullptr);
        // The starting state must equal the PostgreSQL default below, company 7, or the same
        // expected rows could not serve both backends.
        g_empresa = 7;
        g_nlsCalls = 0;
    } else {
        // The company lives in a session setting. The second argument of current_setting makes an
        // unset name give null instead of an error, and coalesce then falls back to '7'.
        host.exec("create function velto.pkg_velto__get_empresa() returns integer language sql"
                  " as $$ select coalesce(nullif(current_setting('velto.empresa', true), ''), '7')::integer $$");
        // The cast to integer makes 5.0 be stored as '5', which get_empresa can read back as an
        // integer. With false as its last argument, set_config keeps the value for the session, so
        // it is still there for the statements that follow.
        host.exec("create function velto.pkg_velto__set_empresa(p numeric) returns void language sql"
                  " as $$ select set_config('velto.empresa', p::integer::text, false); select null::void $$");
        host.exec("create function velto.set_nls_parameters() returns void language sql"
                  " as $$ select set_config('velto.nls', 'ok', false); select null::void $$");
        // The parameter is numeric, and PostgreSQL widens an integer column such as codigo_empresa
        // to it implicitly. The result mirrors permissao on SQLite.
        host.exec("create function velto.permissao_empresa(p numeric) returns integer language sql"
                  " as $$ select case when p = 2 then 0 else 1 end $$");
    }
}

// Joins the second argument, a sif, and the first, a company, with a dash: 5 and 'SIFL' would give
// "SIFL-5". The third argument, the date, is accepted but not used, so the report's expected codes
// do not depend on it.
void formataRastreabilidade(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])))
        + u'-' + QString::number(sqlite3_value_int(argv[0]));
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns. The buffer belongs to
    // a local QByteArray, so a pointer kept by SQLite would dangle.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The tables the traceability report reads, with the columns it names; one load list (500)
// with a traced lot (first branch) and an untraced one (second branch).
void createReportFixture(HostConnection &host)
{
    // Adds to what createFixture made and must run after it: the schemas, the company table and
    // load list 500 come from there. Table names must not repeat those already created.
    const bool lite = host.dialect() == Dialect::SQLite;
    const auto d = [lite](const char *dayNumber, const char *iso) {
        return lite ? QString::fromLatin1(dayNumber) : QStringLiteral("'%1'").arg(QLatin1String(iso));
    };
    const QString real = lite ? QStringLiteral("real") : QStringLiteral("double precision");
    const QString ts = lite ? QStringLiteral("timestamp") : QStringLiteral("timestamp(0)");
    const QStringList ddl = {
        "create table velto_pcp.parametro_lote(id_parametro_lote integer)",
        QStringLiteral("create table velto_ven.item_pedido_lote(id_item_pedido_lote integer, sequencial_item_pedido integer,"
                       " sequencial_produto integer, peso %1)").arg(real),
        "create table velto_ven.produto(sequencial_produto integer, codigo_produto varchar(10), descricao_certificado varchar(40),"
        " especie_volume varchar(5), sequencial_linha integer, codigo_material integer, dias_validade integer)",
        "create table velto_mat.material(codigo_material integer)",
        "create table velto_ven.item_pedido(sequencial_item_pedido integer, sequencial_pedido integer)",
        QStringLiteral("create table velto_pcp.lote_entrada(id_lote_entrada integer, id_item_pedido_lote integer,"
                       " id_item_tabela_pcp integer, id_linha_producao integer, id_parametro_lote integer,"
                       " id_rastreio_origem integer, id_recepcao_origem integer, data_abate date, data_etiqueta %1,"
                       " data_impressa %1, data_producao date, data_validade date, tara_total %2,"
                       " certificado_sanitario varchar(10))").arg(ts, real),
        "create table velto_pcp.item_tabela_pcp(id_item_tabela_pcp integer, data_etiqueta date, dias_validade integer)",
        "create table velto_ven.pedido(sequencial_pedido integer, sequencial_romaneio integer, codigo_cliente integer)",
        "create table velto_fin.cliente(codigo_cliente integer)",
        "create table velto_pcp.linha_producao(id_linha_producao integer, sif varchar(10))",
        "create table velto_ven.recepcao_produto(id_recepcao_produto integer, id_entidade integer, tipo_certificado varchar(5),"
        " certificado_sanitario varchar(10), numero_nota_entrada varchar(10), serie varchar(5),"
        " utiliza_rastreabilidade_abate integer)",
        "create table velto_pcp.recepcao_item_rastreado(id_recepcao_item_rastreado integer, id_recepcao_produto integer,"
        " data_producao date, tipo varchar(5), documento varchar(10))",
        "create table velto_ven.linha(sequencial_linha integer, origem varchar(1))",
        "create table velto_mat.fornecedor(id_entidade integer)",
    };
    // The tables come before all the inserts below. None of them declares a key or a reference, so
    // the inserts themselves can go in any order.
    for (const QString &s : ddl)
        host.exec(s);
    host.exec("insert into velto_ven.item_pedido_lote values (1, 1, 1, 10), (2, 1, 1, 20)");
    host.exec("insert into velto_ven.produto values (1, 'P1', 'Picanha', 'CX', 1, 1, 10)");
    host.exec("insert into velto_mat.material values (1)");
    host.exec("insert into velto_ven.item_pedido values (1, 1)");
    host.exec(QStringLiteral("insert into velto_pcp.lote_entrada values"
                             " (1, 1, null, null, null, 900, null, %1, %2, null, null, null, 0.5, null),"
                             " (2, 2, 1000, 5, null, null, 70, %3, %4, %5, null, %6, 1, 'CS2')")
                  .arg(d("46366", "2026-12-10"), d("46371.5625", "2026-12-15 13:30:00"), d("0", "1899-12-30"),
                       d("46370", "2026-12-14 00:00:00"), d("46367.3333333333", "2026-12-11 08:00:00"),
                       d("46367", "2026-12-11")));
    host.exec(QStringLiteral("insert into velto_pcp.item_tabela_pcp values (1000, %1, 30)").arg(d("46368", "2026-12-12")));
    host.exec("insert into velto_ven.pedido values (1, 500, 1)");
    host.exec("insert into velto_fin.cliente values (1)");
    host.exec("insert into velto_pcp.linha_producao values (5, 'SIFL')");
    // Reception 60 is reached through tracing record 900 and reception 70 directly from the second
    // lot. Their certificates, notes and series differ on purpose of the data, so a row joined to
    // the wrong reception shows at once in the expected text.
    host.exec("insert into velto_ven.recepcao_produto values (60, 3, 'TC', 'CS', 'NF1', 'S1', 1),"
              " (70, null, 'TC7', 'CS7', 'NF7', 'S7', 0)");
    host.exec(QStringLiteral("insert into velto_pcp.recepcao_item_rastreado values (900, 60, %1, 'T', 'DOC9')")
                  .arg(d("46357", "2026-12-01")));
    host.exec("insert into velto_ven.linha values (1, 'X')");
    if (lite)
        sqlite3_create_function_v2(host.sqlite(), "VELTO_PCP__PKG_PARAMETROS__FORMATA_COD_RASTREABILIDADE", 3,
                                   SQLITE_UTF8, nullptr, formataRastreabilidade, nullptr, nullptr, nullptr);
    else
        host.exec("create function velto_pcp.pkg_parametros__formata_cod_rastreabilidade(p_empresa numeric,"
                  " p_sif text, p_data timestamp) returns text language sql as $$ select p_sif || '-' || p_empresa $$");
}

// Every row as its fields' texts joined by "|".
QStringList rowsOf(Query &q)
{
    // Starts from the first row whatever the cursor's position and leaves the query at its end. A
    // null comes out as an empty cell, as in "3||", so this text cannot tell a null from an empty
    // text.
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << q.field(c).asString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Translates on a thread with a 1 MB stack, as small as a secondary thread's can be (sanitizer
// builds use far bigger frames than release builds). The error's text, or none.
QString translateOnSmallStack(const QString &sql, Dialect dialect, QStringList *statements = nullptr)
{
    // The two locals are written by the thread and read after wait() has returned, so they need no
    // lock. The exception is caught inside the thread function because one that left it would end
    // the whole program instead of failing a test.
    QString error;
    bool failed = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            const StatementInfo info = translateOracle(sql, dialect);
            // Filled on success alone: when the translation throws, the caller's list keeps what
            // it held.
            if (statements)
                *statements = info.statements;
        } catch (const DbError &e) {
            error = e.message();
            failed = true;
        }
    }));
    // The size has to be set before start(), as it has no effect on a running thread. 1u << 20 is
    // 1,048,576 bytes.
    thread->setStackSize(1u << 20);
    thread->start();
    thread->wait();
    // An empty result means success to the callers, so a failure without a message gets a text of
    // its own and cannot pass for one.
    return failed && error.isEmpty() ? QStringLiteral("(no message)") : error;
}

// The count is of texts, not of separators: 3 copies of "1 = 1" with " or " give "1 = 1 or 1 = 1
// or 1 = 1", two ORs. With the default separator the copies touch, which is what nested
// parentheses and calls need.
QString repeated(const char *text, int count, const char *separator = "")
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QLatin1String(text);
    return parts.join(QLatin1String(separator));
}

// Two branches split the lots by whether they have a traced origin. The first joins RASTREADO
// without (+), which drops items lacking a lot or a tracing record; the second keeps lots whose
// ID_RASTREIO_ORIGEM is null, including items with no lot at all. The odd spacing, the alias glued
// to a parenthesis, the commented-out column and the CRLF line ends are part of the test, so do
// not tidy them. CODIGO_EMPRESA is bound in both branches.
const char *const kR206Shaped =
    "SELECT /*PGR#8562*/  V.EMPRESA,\r\n"
    "       V.PRODUTO,\r\n"
    "       V.DATA_FINAL_CONGELAMENTO,\r\n"
    "       count(1) QUANTIDADE_CAIXA,\r\n"
    "       SUM(V.PESO_BRUTO) PESO_BRUTO,\r\n"
    "       SUM(V.PESO_LIQUIDO)PESO,\r\n"
    "       V.CERTIFICADO,\r\n"
    "       V.DATA_PRODUCAO,\r\n"
    "       V.DATA_VALIDADE,\r\n"
    "       V.LOTE\r\n"
    "FROM (SELECT\r\n"
    "            '('||IL.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,\r\n"
    "            IL.PRODUTO,\r\n"
    "            /*NVL(VELTO_PCP.PKG_LOTE_ENTRADA.DATA_FINAL_CONGELAMENTO(L.ID_LOTE),TRUNC(L.DATA_ETIQUETA)) DATA_FINAL_CONGELAMENTO,*/\r\n"
    "            (trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,\r\n"
    "            (L.TARA + IL.PESO) PESO_BRUTO,\r\n"
    "            IL.PESO PESO_LIQUIDO,\r\n"
    "            nvl(ri.documento, 'SEM') CERTIFICADO,\r\n"
    "            NVL(it.data_etiqueta,NVL(ri.data_producao,L.DATA_ABATE)) DATA_PRODUCAO,\r\n"
    "            NVL(ri.data_producao,L.DATA_ABATE) + it.dias_validade DATA_VALIDADE,\r\n"
    "            NVL(ri.data_producao,L.DATA_ABATE) LOTE\r\n"
    "       FROM VELTO_VEN.ITEM_LOTE IL,\r\n"
    "            VELTO_PCP.LOTE L,\r\n"
    "            VELTO_PCP.ITEM_TABELA IT,\r\n"
    "            VELTO_FIS.EMPRESA EMP,\r\n"
    "            VELTO_PCP.RASTREADO RI\r\n"
    "      WHERE IL.ID_ITEM               = L.ID_ITEM (+)\r\n"
    "        AND L.ID_TABELA              = IT.ID_TABELA (+)\r\n"
    "        AND IL.CODIGO_EMPRESA        = EMP.CODIGO_EMPRESA\r\n"
    "        AND RI.ID_RASTREADO          = L.ID_RASTREIO_ORIGEM\r\n"
    "        AND IL.CODIGO_EMPRESA        = :CODIGO_EMPRESA\r\n"
    "\r\n"
    "      union all\r\n"
    "\r\n"
    "      SELECT\r\n"
    "            '('||IL.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,\r\n"
    "            IL.PRODUTO,\r\n"
    "            (trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,\r\n"
    "            (L.TARA + IL.PESO) PESO_BRUTO,\r\n"
    "            IL.PESO PESO_LIQUIDO,\r\n"
    "            DECODE(RC.SERIE, NULL, 'SEM', 'RC-' || RC.SERIE) CERTIFICADO,\r\n"
    "            NVL(IT.DATA_ETIQUETA,DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', NULL, L.DATA_ABATE)) DATA_PRODUCAO,\r\n"
    "            DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', NULL, L.DATA_ABATE) + IT.DIAS_VALIDADE DATA_VALIDADE,\r\n"
    "            L.DATA_ABATE LOTE\r\n"
    "       FROM VELTO_VEN.ITEM_LOTE IL,\r\n"
    "            VELTO_PCP.LOTE L,\r\n"
    "            VELTO_PCP.ITEM_TABELA IT,\r\n"
    "            VELTO_FIS.EMPRESA EMP,\r\n"
    "            VELTO_VEN.RECEPCAO RC\r\n"
    "      WHERE IL.ID_ITEM               = L.ID_ITEM (+)\r\n"
    "        AND L.ID_TABELA              = IT.ID_TABELA (+)\r\n"
    "        AND L.ID_RECEPCAO_ORIGEM     = RC.ID_RECEPCAO(+)\r\n"
    "        AND IL.CODIGO_EMPRESA        = EMP.CODIGO_EMPRESA\r\n"
    "        and L.ID_RASTREIO_ORIGEM is null\r\n"
    "        AND IL.CODIGO_EMPRESA        = :CODIGO_EMPRESA\r\n"
    "   )V\r\n"
    "      GROUP BY V.EMPRESA, V.PRODUTO, V.DATA_FINAL_CONGELAMENTO, V.CERTIFICADO,\r\n"
    "            V.DATA_PRODUCAO, V.DATA_VALIDADE, V.LOTE\r\n"
    "  ORDER BY  V.PRODUTO,\r\n"
    "            V.LOTE desc,\r\n"
    "            V.DATA_PRODUCAO";

} // namespace

// Two kinds of tests share this class. Some call the translator or the formatting functions
// directly and need no connection; the others call attach first and then run Oracle SQL through a
// Query. Those queries are created without being handed a database, so db must exist and have
// adopted the handle before a query opens.
class TstDialect : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;
    // Works on the connection that host owns, so it must go first. Members are destroyed in
    // reverse order of declaration, and being declared after host gives that order even when
    // cleanup has not run.
    std::unique_ptr<Database> db;

    // The order matters: open the connection, fill it, then let the Database adopt it. It also
    // relies on cleanup having run since the last call, because assigning a new host destroys the
    // old one while an old db might still be using its handle.
    void attach(Dialect dialect)
    {
        host = HostConnection::open(dialect);
        createFixture(*host);
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->adoptHandle(host->handle());
    }

private slots:
    // Qt Test calls this after each data row, also when a check failed and left the test early, so
    // every row starts with a new connection and new tables. The database is released before the
    // host closes the connection it borrowed.
    void cleanup()
    {
        db.reset();
        host.reset();
    }

    // Constructs with no faithful ANSI form fail with a message naming them, never run as inner joins.
    void untranslatable_data()
    {
        // Each row pairs a statement with the whole message expected. The check is for equality,
        // so any change of wording in the translator has to be repeated here.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("or") << "select a.id from ta a, tb b where b.a_id(+) = a.id or b.tipo = 'X'"
                            << "Outer join (+) inside an OR condition cannot be translated";
        QTest::newRow("in") << "select a.id from ta a, tb b where b.a_id(+) = a.id and b.tipo(+) in ('X', 'Y')"
                            << "Outer join (+) inside an IN condition cannot be translated";
        QTest::newRow("both sides") << "select a.id from ta a, tb b where b.a_id(+) = a.id(+)"
                                    << "Outer join (+) on both sides of a condition cannot be translated";
        // An (+) makes its table depend on the one across the equals sign. Here A depends on C, C
        // on B and B on A, so no table can come first in a chain of joins. The message lists the
        // tables in that same order, starting from A.
        QTest::newRow("cycle") << "select a.id from ta a, tb b, tc c where b.a_id(+) = a.id and c.b_id(+) = b.id and a.id(+) = c.id"
                               << "Outer join (+) cycle between the tables A, C, B cannot be translated";
        // Without a table prefix there is no telling which side is the optional one. The message
        // repeats the column as written, while the cycle message gives table names in upper case.
        QTest::newRow("unqualified") << "select a.id from ta a, tb b where a_id(+) = a.id"
                                     << "Outer join (+) on an unqualified column cannot be translated: a_id";
        QTest::newRow("ansi join") << "select a.id from ta a join tc c on c.id = a.id, tb b where b.a_id(+) = a.id"
                                   << "Outer join (+) mixed with ANSI JOIN cannot be translated";
        QTest::newRow("select list") << "select b.nome(+) from ta a, tb b where b.a_id = a.id"
                                     << "Outer join (+) outside the conditions of a WHERE clause cannot be translated";
        QTest::newRow("unparsable") << "select a.id from ta a, tb b where b.a_id(+) = a.id connect by prior a.id = b.id"
                                    << "Outer join (+) in a statement that cannot be translated (CONNECT BY)";

        // TO_CHAR formats: what the translation cannot reproduce exactly on both backends.
        QTest::newRow("to_char sign element") << "select to_char(-1234.5, 'S9999') x from dual"
                                              << "TO_CHAR format \"S9999\" cannot be translated: \"S\" is not supported";
        QTest::newRow("to_char currency element") << "select to_char(5, '$999') x from dual"
                                                   << "TO_CHAR format \"$999\" cannot be translated: \"$\" is not supported";
        QTest::newRow("to_char two decimal points") << "select to_char(5, '9.9.9') x from dual"
                                                    << "TO_CHAR format \"9.9.9\" cannot be translated: \"9\" is not supported";
        QTest::newRow("to_char day name") << "select to_char(sysdate, 'DAY DD') x from dual"
                                          << "TO_CHAR format \"DAY DD\" cannot be translated: \"DAY\" is not supported";
        // The opening quote has no partner, so the message names everything from that quote to the
        // end as the element it cannot take.
        QTest::newRow("to_char unterminated text") << "select to_char(sysdate, 'DD \"de') x from dual"
                                                   << "TO_CHAR format \"DD \"de\" cannot be translated: \"\"de\" is not supported";
        // The argument is a number literal, so the clash with a date format is known during
        // translation. outOfRangeDate covers the same idea with a bound parameter, where the
        // statement translates and the error comes when it runs.
        QTest::newRow("to_char month of a number") << "select to_char(1e18, 'MONTH') x from dual"
                                                   << "TO_CHAR of a number with the date format \"MONTH\" cannot be translated";
        QTest::newRow("to_char date format of a negative number") << "select to_char(-5, 'YYYY') x from dual"
                                                                  << "TO_CHAR of a number with the date format \"YYYY\" cannot be translated";
        QTest::newRow("to_char date format of a text") << "select to_char('15/12/2026', 'YYYY') x from dual"
                                                       << "TO_CHAR of a text with the date format \"YYYY\" cannot be translated";
        QTest::newRow("to_char number format of a date") << "select to_char(sysdate, '999') x from dual"
                                                         << "TO_CHAR of a date with the number format \"999\" cannot be translated";
        // The format decides what SQL is produced, and a parameter's value is not known while the
        // statement is being translated.
        QTest::newRow("to_char format not a literal") << "select to_char(1, :formato) x from dual"
                                                      << "TO_CHAR needs a literal format";

        // Names Oracle itself rejects.
        QTest::newRow("empty quoted alias") << "select e.nome \"\" from velto_fis.empresa e"
                                            << "Zero-length quoted identifier \"\" is not allowed";
        QTest::newRow("empty quoted column") << "select 1 x from velto_fis.empresa where \"\" like '%a%'"
                                             << "Zero-length quoted identifier \"\" is not allowed";
        // Assembled from pieces with QChar(0) because a plain C string would end at the NUL and
        // the character would not reach the translator.
        QTest::newRow("NUL character") << QStringLiteral("select 'a") + QChar(0) + QStringLiteral("b' x from dual")
                                       << "Statement contains a NUL character";

        // Nesting beyond what the translation's recursion may take, in every shape that recurses.
        const QString tooDeep = QStringLiteral("Statement too deeply nested to translate: more than 200 levels of "
                                               "expressions and subqueries");
        // Each of the following rows nests through a different construct, because a depth limit
        // that missed one of them would let the recursion run on and exhaust the stack. The counts
        // are far above 200, so a missing check ends in a crash on the 1 MB thread and not in an
        // accidental pass.
        QTest::newRow("7000 nested parentheses")
            << "select " + repeated("(", 7000) + "1" + repeated(")", 7000) + " x from dual" << tooDeep;
        QTest::newRow("20 KB chain of additions") << "select 1" + repeated("+1", 10000) + " x from dual" << tooDeep;
        QTest::newRow("20000 ORs") << "select 1 x from dual where " + repeated("1 = 1", 20000, " or ") << tooDeep;
        // Prefix operators nest without any parenthesis, so counting brackets alone would not
        // notice them.
        QTest::newRow("100000 NOTs") << "select 1 x from dual where " + repeated("not ", 100000) + "1 = 1" << tooDeep;
        QTest::newRow("100000 minus signs") << "select " + repeated("- ", 100000) + "1 x from dual" << tooDeep;
        QTest::newRow("nested function calls")
            << "select " + repeated("nvl(", 5000) + "1" + repeated(", 2)", 5000) + " x from dual" << tooDeep;
        QTest::newRow("nested subqueries")
            << "select " + repeated("(select ", 3000) + "1" + repeated(" from dual)", 3000) + " x from dual" << tooDeep;
        QTest::newRow("nested derived tables")
            << "select * from " + repeated("(select * from ", 3000) + "dual" + repeated(")", 3000) << tooDeep;
        // Neither part exceeds the limit alone: there are 100 parentheses, and each holds ten
        // additions. Together they nest about a thousand additions, so the levels must add up
        // across constructs and not start again inside each parenthesis.
        QTest::newRow("chains inside parentheses")
            << "select " + repeated("(1+1+1+1+1+1+1+1+1+1+", 100) + "1" + repeated(")", 100) + " x from dual" << tooDeep;
    }
    void untranslatable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // Both dialects must give the same message, since the refusal concerns the Oracle text and
        // not the target. No connection is needed.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
            QCOMPARE(translateOnSmallStack(sql, d), message);
    }

    // Statements nested almost as deep as the translation takes still translate, on a small stack.
    void deepButTranslated_data()
    {
        QTest::addColumn<QString>("sql");
        // The largest real statement in the test. It guards against a limit or a stack use that
        // would shut out a query the library actually runs.
        QTest::newRow("report query") << QString::fromUtf8(velto::reports::statements::kRelatorioEmbarque);
        // The counts of 195 stay just under the limit of 200, leaving a few levels for the
        // statement around the nested part. Lowering the limit in the translator would make these
        // rows fail first.
        QTest::newRow("195 nested parentheses")
            << "select " + repeated("(", 195) + "1" + repeated(")", 195) + " x from dual";
        QTest::newRow("195 additions") << "select 1" + repeated("+1", 195) + " x from dual";
        QTest::newRow("195 ORs") << "select 1 x from dual where " + repeated("1 = 1", 195, " or ");
        QTest::newRow("195 NOTs") << "select 1 x from dual where " + repeated("not ", 195) + "1 = 1";
        QTest::newRow("195 nested calls") << "select " + repeated("nvl(", 195) + "1" + repeated(", 2)", 195) + " x from dual";
        // The rewrites of Oracle's functions, each nested as deep.
        QTest::newRow("195 nested substr") << "select " + repeated("substr(", 195) + "'a'" + repeated(", :p, 2)", 195) + " x from dual";
        // Parameters inside the calls keep the rewrites from dealing with constants alone. The
        // depth also tests the size of the output: a rewrite that wrote its nested argument twice
        // would double the text at each of the 195 levels and could never finish.
        QTest::newRow("195 nested instr") << "select " + repeated("instr(", 195) + "'a'" + repeated(", 'a', -1, :o)", 195) + " x from dual";
        QTest::newRow("195 nested add_months")
            << "select " + repeated("add_months(", 195) + "sysdate" + repeated(", :n)", 195) + " x from dual";
        QTest::newRow("195 nested greatest") << "select " + repeated("greatest(:g, ", 195) + "1" + repeated(")", 195) + " x from dual";
        QTest::newRow("195 nested replace")
            << "select " + repeated("replace(", 195) + "'a'" + repeated(", :s, 'b')", 195) + " x from dual";
        QTest::newRow("97 nested subqueries")
            << "select " + repeated("(select ", 97) + "1" + repeated(" from dual)", 97) + " x from dual";
        QTest::newRow("97 nested derived tables")
            << "select * from " + repeated("(select * from ", 97) + "velto_ven.ta" + repeated(")", 97);
    }
    void deepButTranslated()
    {
        QFETCH(QString, sql);
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            QStringList statements;
            // An empty text means the translation did not throw. Comparing the message instead of
            // a flag makes a failure print its reason.
            QCOMPARE(translateOnSmallStack(sql, d, &statements), QString());
            QCOMPARE(statements.size(), 1);
            QVERIFY(statements[0].startsWith(QLatin1String("SELECT ")));
        }
    }

    // Oracle statements run through Query on the adopted host connection; rows compared as text.
    void run_data()
    {
        // The rows hold the statement as a list of lines, the way Query takes it, and the expected
        // cells as rowsOf joins them. Empty types or names mean that the case does not check them.
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("types");   // "FIELD=Date", or "FIELD=date" for Date or DateTime
        QTest::addColumn<QStringList>("names");   // expected field names, when not empty

        // Used as a derived table by the three lookup cases below, which wrap it in SELECT * and
        // add their own conditions. Its own filter leaves lists 500 (Região Sul, 15/12/2026) and
        // 501 (Norte, 14/12/2026), so an outer condition on region or date picks exactly one of
        // them.
        const QString regiaoLookup = QString::fromUtf8(
            "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome \"Região de Venda\""
            " from velto_ven.romaneio r, velto_fin.regiao_venda re where r.sequencial_regiao_venda = re.sequencial_regiao_venda"
            "   and r.data_saida = '15/12/2026'  and r.codigo_empresa = 1");

        // One entry is run on both backends, so the expected texts must not depend on the dialect.
        // An entry whose rows are empty expects the query to run and find nothing.
        struct Case {
            const char *name;
            QStringList sql;
            QStringList rows;
            QStringList types;
            QStringList names;
        };
        // In the last case lots 100 and 104 share all grouping columns once their label times are
        // cut off, which gives count 2, gross 10.5 + 8.5 = 19 and net 18. Lot 101 has no table
        // entry, hence no expiry date. Item 4 has no lot, so its gross weight is null while its
        // net weight is still 6. Its null LOTE sorts first because the order is descending and
        // Oracle treats nulls as the highest values.
        const QList<Case> cases = {
            {"outer join chain",
             {"select a.id, b.nome, c.nome from velto_ven.ta a, velto_ven.tb b, velto_ven.tc c",
              "where b.a_id(+) = a.id and c.b_id(+) = b.id order by a.id, b.nome"},
             {"1|B10|C100", "1|B11|", "2|B12|C101", "3||"}, {}, {}},
            {"outer join with a constant",
             {"select a.id, b.nome from velto_ven.ta a, velto_ven.tb b", "where b.a_id(+) = a.id and b.tipo(+) = 'Y'",
              "order by a.id"},
             {"1|B11", "2|B12", "3|"}, {}, {}},
            {"outer joined from two inner tables",
             {"select a.id, e.id, d.nome from velto_ven.ta a, velto_ven.te e, velto_ven.td d",
              "where e.a_id = a.id and d.a_id(+) = a.id and d.e_id(+) = e.id order by a.id"},
             {"1|7|D50", "2|8|"}, {}, {}},
            {"inner predicate on an outer-joined table filters",
             {"select a.id, b.nome from velto_ven.ta a, velto_ven.tb b, velto_ven.tc c",
              "where b.a_id(+) = a.id and c.b_id = b.id order by a.id"},
             {"1|B10", "2|B12"}, {}, {}},
            {"decode with null, nvl, concatenation with null",
             {"select b.id, decode(b.tipo, null, 'nulo', 'X', 'xis', 'outro') r, nvl(b.nome, '-') n,",
              "       'a' || b.nome || 'z' c, nvl(b.nome || b.tipo, 'NULO') d", "from velto_ven.tb b order by b.id"},
             {"10|xis|B10|aB10z|B10X", "11|outro|B11|aB11z|B11Y", "12|outro|B12|aB12z|B12Y", "13|nulo|-|az|NULO"},
             {}, {"ID", "R", "N", "C", "D"}},
            {"company list",
             {"select /*PRG# 351*/ codigo_empresa,",
              "       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social", "from velto_fis.empresa",
              "where VELTO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1", "order by empresa.razao_social"},
             {"1|( 01) Frigo Sul", "12|( 12) Zeta"}, {}, {"CODIGO_EMPRESA", "RAZAO_SOCIAL"}},
            {"number formats",
             {"select to_char(e.codigo_empresa, '000000') || '/' a, to_char(to_char(e.codigo_empresa)) b",
              "from velto_fis.empresa e where e.codigo_empresa = 12"},
             {" 000012/|12"}, {}, {}},
            {"date formats, trunc plus days",
             {"select l.id_lote, to_char(l.data_abate, 'DD/MM/YYYY') a, to_char(trunc(l.data_etiqueta), 'DD/MM/RRRR') b,",
              "       (trunc(l.data_etiqueta)+3) c from velto_pcp.lote l where l.id_lote in (100, 102) order by 1"},
             {"100|10/12/2026|15/12/2026|18/12/2026", "102|30/12/1899|14/12/2026|17/12/2026"}, {"C=Date"}, {}},
            {"date plus days through a derived table",
             {"select v.id_lote, v.validade, v.congela from (select l.id_lote,",
              "  nvl(l.data_producao, l.data_abate) + l.dias_validade validade, (trunc(l.data_etiqueta)+3) congela",
              "  from velto_pcp.lote l) v where v.id_lote <= 102 order by v.id_lote"},
             {"100|09/01/2027|18/12/2026", "101|11/12/2026|18/12/2026", "102|10/12/2026|17/12/2026"},
             {"VALIDADE=date", "CONGELA=Date"}, {}},
            {"days added to a timestamp and to sysdate",
             {"select l.data_etiqueta + 1 a, l.data_etiqueta - 0.5 b, trunc(sysdate - 1) - trunc(sysdate) c",
              "from velto_pcp.lote l where l.id_lote = 100"},
             {"16/12/2026 13:30:00|15/12/2026 01:30:00|-1"}, {"A=DateTime", "B=DateTime"}, {}},
            {"date in a concatenation",
             {"select 'Saída ' || trunc(r.data_saida) || '.' t from velto_ven.romaneio r where r.sequencial_romaneio = 500"},
             {"Saída 15/12/2026."}, {}, {}},
            {"package function without parentheses from dual",
             {"select VELTO.PKG_VELTO.Get_Empresa EMPRESA from dual"}, {"7"}, {}, {"EMPRESA"}},
            {"package function with parentheses",
             {"select velto.pkg_velto.get_empresa() + 1 x from dual"}, {"8"}, {}, {}},
            {"quoted upper-case name over an unquoted inner column",
             {"SELECT * FROM (", "select codigo_empresa, razao_social from velto_fis.empresa", ")",
              "/* Clausula WHERE */", "WHERE \"CODIGO_EMPRESA\" = 12", "/* Clausula ORDER BY */",
              "ORDER BY \"RAZAO_SOCIAL\" ASC /* ORDER ASC */"},
             {"12|Zeta"}, {}, {"CODIGO_EMPRESA", "RAZAO_SOCIAL"}},
            {"nulls last ascending",
             {"select b.id, b.tipo from velto_ven.tb b order by b.tipo, b.id"}, {"10|X", "11|Y", "12|Y", "13|"}, {}, {}},
            {"nulls first descending",
             {"select b.id, b.tipo from velto_ven.tb b order by b.tipo desc, b.id"}, {"13|", "11|Y", "12|Y", "10|X"}, {}, {}},
            {"date literal against a date column",
             {"select r.sequencial_romaneio from velto_ven.romaneio r", "where r.data_saida = '15/12/2026' order by 1"},
             {"500", "501", "503"}, {}, {}},
            {"date literal, greater than",
             {"select r.sequencial_romaneio from velto_ven.romaneio r where r.data_saida > '15/12/2026'"}, {"502"}, {}, {}},
            {"load-list lookup searched by region",
             {"SELECT * FROM (", regiaoLookup, ")", "/* Clausula WHERE */",
              QString::fromUtf8("WHERE UPPER(\"Região de Venda\") LIKE 'REGIÃO%'"), "/* Clausula ORDER BY */",
              "ORDER BY \"Romaneio\" ASC /* ORDER ASC */"},
             {QString::fromUtf8("500|15/12/2026|Região Sul")}, {"Data=Date"},
             {"Romaneio", "Data", QString::fromUtf8("Região de Venda")}},
            {"load-list lookup searched by number, case-sensitive like",
             {"SELECT * FROM (", regiaoLookup, ")", "/* Clausula WHERE */", "WHERE \"Romaneio\" LIKE '50%'",
              " AND \"Região de Venda\" LIKE '%sul'", "/* Clausula ORDER BY */"},
             {}, {}, {}},
            {"load-list lookup searched by date",
             {"SELECT * FROM (", regiaoLookup, ")", "/* Clausula WHERE */", "WHERE \"Data\" = '14/12/2026'",
              "/* Clausula ORDER BY */", "ORDER BY \"Romaneio\" DESC"},
             {QString::fromUtf8("501|14/12/2026|Norte")}, {}, {}},
            {"division is exact",
             {"select 7/2 a, count(*)/2 b, -7/2 c, 2*3/4 d from velto_ven.ta"}, {"3.5|1.5|-3.5|1.5"}, {}, {}},
            {"quoted aliases keep their case",
             {"select e.nome_fantasia \"nome\", e.codigo_empresa \"Codigo\", e.sif sif, e.razao_social \"RAZAO\"",
              "from velto_fis.empresa e where e.codigo_empresa = 1"},
             {"FSUL|1|123|Frigo Sul"}, {}, {"nome", "Codigo", "SIF", "RAZAO"}},
            {"quoted lower-case alias through a star",
             {"select * from (select e.nome_fantasia \"nome\", e.sif from velto_fis.empresa e where e.codigo_empresa = 1) v",
              "where v.\"nome\" = 'FSUL'"},
             {"FSUL|123"}, {}, {"nome", "SIF"}},
            {"like takes a backslash as itself",
             {"select 1 x from dual where 'a\\b' like 'a\\b' and 'ab' not like 'a\\b' and 'a\\' like 'a\\'",
              " and 'a\\%' like 'a\\%'"},
             {"1"}, {}, {}},
            {"like with an explicit escape",
             {"select 1 x from dual where 'a_b' like 'a\\_b' escape '\\' and 'axb' not like 'a\\_b' escape '\\'",
              " and 'a%' like 'a#%' escape '#'"},
             {"1"}, {}, {}},
            {"number formats, fill mode, rounding and overflow",
             {"select to_char(1234.5, 'FM9G999D99') a, to_char(5, 'FM999.99') b, to_char(0, 'FM9.99') c,",
              "  to_char(123, '09') d, to_char(12345, 'FM999') e, to_char(2.345, '9.99') f, to_char(-0.5, '9.99') g,",
              "  to_char(999.96, '999.9') h, to_char(5.5, '.99') i, to_char(0, '99') j from dual"},
             {"1,234.5|5.|0.|###|####| 2.35| -.50|######|####|  0"}, {}, {}},
            {"date formats, fill mode and names",
             {"select to_char(l.data_producao, 'FMDD/MM/YYYY') a, to_char(l.data_producao, 'Month') b,",
              "  to_char(l.data_producao, 'fmMonth') c, to_char(l.data_producao, 'mon') d,",
              "  to_char(l.data_producao, 'DD \"de\" MON YYYY') e, to_char(l.data_etiqueta, 'HH12:MI am') f,",
              "  to_char(l.data_etiqueta, 'fmdd/fmmm/yy') g from velto_pcp.lote l where l.id_lote = 102"},
             {"5/12/2026|December |December|dec|05 de DEC 2026|12:00 am|14/12/26"}, {}, {}},
            {"traceability report shape",
             QString::fromLatin1(kR206Shaped).split(QStringLiteral("\r\n")),
             {"(1) Frigo Sul|Alcatra||1||6|SEM|||",
              "(1) Frigo Sul|Alcatra|17/12/2026|1|6|5|RC-A1|12/12/2026||30/12/1899",
              "(1) Frigo Sul|Picanha|18/12/2026|1|12.5|12|DOC9|01/12/2026||01/12/2026",
              "(1) Frigo Sul|Picanha|18/12/2026|2|19|18|DOC9|12/12/2026|31/12/2026|01/12/2026"},
             {"DATA_FINAL_CONGELAMENTO=Date", "DATA_PRODUCAO=date", "DATA_VALIDADE=date", "LOTE=date"}, {}},
        };
        // The backend goes into the row's name, so a failure says which of the two went wrong.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const char *backend = velto::test::backendName(d);
            for (const Case &c : cases)
                QTest::addRow("%s: %s", backend, c.name) << d << c.sql << c.rows << c.types << c.names;
        }
    }
    void run()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QStringList, sql);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, types);
        QFETCH(QStringList, names);
        attach(dialect);
        Query q;
        q.setSql(sql);
        // Every parameter gets the same value, 1, which in these cases is the company. A case that
        // needs different values cannot go through this table. Looping by index also covers a name
        // that occurs more than once.
        for (int i = 0; i < q.paramCount(); ++i)
            q.param(i).setAsFloat(1);
        try {
            q.open();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message() + QStringLiteral("\n") + translateOracle(q.sql().join(u'\n'), dialect).statements.join(u'\n')));
        }
        QCOMPARE(rowsOf(q), rows);
        for (const QString &t : types) {
            // Splits "C=Date" into the field and its type. A lower-case "date" accepts Date and
            // DateTime alike, for expressions whose exact type may differ between the backends;
            // any other spelling must match exactly.
            const QString field = t.section(u'=', 0, 0);
            const QString type = t.section(u'=', 1);
            const FieldType actual = q.fieldByName(field).dataType();
            if (type == QLatin1String("date"))
                QVERIFY2(actual == FieldType::Date || actual == FieldType::DateTime, qPrintable(field + u' ' + fieldTypeName(actual)));
            else
                QCOMPARE(fieldTypeName(actual), type);
        }
        // Compares the whole list, so the order and the letter case count: an unquoted alias is
        // expected in upper case and a quoted one as written.
        if (!names.isEmpty())
            QCOMPARE(q.fieldNames(), names);
    }

    // The number formats that translated TO_CHAR runs on SQLite; PostgreSQL's to_char agrees.
    void numberFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // One position is kept for the sign, so two digit places give three characters: a blank
        // and "05".
        QTest::newRow("sign position") << 5.0 << "09" << " 05";
        QTest::newRow("negative") << -5.0 << "09" << "-05";
        // 123 needs three digits and the format has two, so the full width, sign included, is
        // filled with "#": three of them.
        QTest::newRow("too wide") << 123.0 << "09" << "###";
        QTest::newRow("zero keeps a digit") << 0.0 << "99" << "  0";
        // The width is 5: sign, one digit, point and two decimals. A 9 before the point stays
        // blank for a zero whole part, while a 0 there would print it, as the next row shows.
        QTest::newRow("fraction without zero") << 0.5 << "9.99" << "  .50";
        QTest::newRow("fraction with zero") << 0.5 << "0.99" << " 0.50";
        QTest::newRow("rounding") << 2.345 << "9.9" << " 2.3";
        QTest::newRow("groups") << 1234.5 << "9,999.99" << " 1,234.50";
        // The minus sign stands right before the first digit and not at the left edge, so the
        // unused place comes before it.
        QTest::newRow("negative groups") << -1234.0 << "99,999" << " -1,234";
        QTest::newRow("leading zeros") << 12.0 << "000000" << " 000012";
        QTest::newRow("fill mode") << 5.0 << "FM999" << "5";
        // Fill mode removes the blanks and the trailing zeros made by 9s but keeps the decimal
        // point, giving "5.". Zeros asked for with 0 stay, as in the next row.
        QTest::newRow("fill mode drops zeros of 9s") << 5.0 << "FM999.99" << "5.";
        QTest::newRow("fill mode keeps zeros of 0s") << 5.0 << "FM999.00" << "5.00";
        QTest::newRow("fill mode zero") << 0.0 << "FM9.99" << "0.";
        // Fill mode does not shorten the overflow mark: three digits plus the sign still make four
        // "#".
        QTest::newRow("fill mode too wide") << 12345.0 << "FM999" << "####";
        QTest::newRow("decimal rounding") << 2.345 << "9.99" << " 2.35";
        // Rounding comes before the width check. 999.96 to one decimal becomes 1000.0, which needs
        // four whole digits where the format has three. The mark then fills sign, three digits,
        // point and one decimal, six characters.
        QTest::newRow("rounding up makes it too wide") << 999.96 << "999.9" << "######";
        QTest::newRow("G and D") << 1234.5 << "9G999D99" << " 1,234.50";
    }
    void numberFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatOracleNumber(value, format), expected);
    }

    // The SQL function has a shortcut for whole numbers and digits-only formats; it must agree
    // with the general formatting everywhere.
    void numberFormatShortcutAgrees()
    {
        // Works on a bare SQLite connection with the layer's functions registered by hand, so the
        // SQL function is compared with formatOracleNumber directly and no translation or Query
        // takes part.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        registerSqliteDialectFunctions(db);
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "select ORA_TO_CHAR_NUM(?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
        // All made of 0s and 9s, the kind of format the shortcut serves. Mixed ones such as "9099"
        // check where leading blanks turn into zeros.
        const QStringList formats{"09", "000000", "99", "9990", "0", "9099", "999999"};
        // Chosen around the edges: zero, both signs, and 999999 against 1000000, where the widest
        // format still fits the first and must give "#" for the second.
        const QList<qint64> values{0, 5, -5, 42, -42, 123, 999999, 1000000, -1000000, 7, 90};
        for (const QString &format : formats) {
            for (qint64 v : values) {
                // A statement that has returned a row must be reset before its parameters can be
                // bound again; on the first pass the reset does nothing.
                sqlite3_reset(stmt);
                // Bound as an integer, not as a double, so that the SQL function sees a whole
                // number and can take its shortcut.
                sqlite3_bind_int64(stmt, 1, v);
                const QByteArray f = format.toLatin1();
                // The format's bytes live in a local of this loop pass, so SQLite is told to take
                // a copy.
                sqlite3_bind_text(stmt, 2, f.constData(), int(f.size()), SQLITE_TRANSIENT);
                QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
                const QString got = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                QVERIFY2(got == formatOracleNumber(double(v), format),
                         qPrintable(QStringLiteral("%1 with '%2': %3 against %4").arg(v).arg(format, got,
                                                                                        formatOracleNumber(double(v), format))));
            }
        }
        // The statement still refers to the registered function, so it is finalized before the
        // functions are removed, and sqlite3_close refuses to close a connection that has open
        // statements.
        sqlite3_finalize(stmt);
        unregisterSqliteDialectFunctions(db);
        sqlite3_close(db);
    }

    void dateFormat_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The day is below 10 so that leading zeros show, and the hour is past noon so that 13
        // against 01 PM tells the two clocks apart.
        const QDateTime t(QDate(2026, 12, 5), QTime(13, 30, 7));
        QTest::newRow("DD/MM/YYYY") << t << "DD/MM/YYYY" << "05/12/2026";
        QTest::newRow("RRRR") << t << "DD/MM/RRRR" << "05/12/2026";
        QTest::newRow("time") << t << "DD/MM/YY HH24:MI:SS" << "05/12/26 13:30:07";
        QTest::newRow("twelve hours") << t << "HH:MI AM" << "01:30 PM";
        QTest::newRow("month name and quoted text") << t << "DD \"de\" MON YYYY" << "05 de DEC 2026";
        const QDateTime march(QDate(2026, 3, 5), QTime(9, 5, 7));
        // FM works as a switch. The first one drops the padding, giving 5/3/2026, and the second
        // brings it back, so the time is 09:05 and not 9:5.
        QTest::newRow("fill mode until the next FM") << march << "FMDD/MM/YYYY FMHH24:MI" << "5/3/2026 09:05";
        // Month names are padded to nine letters, the length of September. "December" gets one
        // blank, and the blank of the format follows it, which makes two.
        QTest::newRow("month name padded") << t << "Month YYYY" << "December  2026";
        QTest::newRow("month name in fill mode") << t << "fmmonth yyyy" << "december 2026";
        // The expected value is a null QString, the mark of a format that is refused. It differs
        // from an empty result, and dateFormat checks that separately.
        QTest::newRow("invalid element") << t << "DD/MM/YYYY Q" << QString();
    }
    void dateFormat()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatOracleDate(value, format), expected);
        // QCOMPARE takes a null and an empty QString as equal, so null has to be compared on its
        // own.
        QCOMPARE(formatOracleDate(value, format).isNull(), expected.isNull());
        // Formats with a numeric year are also read back. Quoted text and month names are left out
        // of this round trip. The comparison is between texts and not between dates, because a
        // format such as DD/MM/YYYY loses the time and cannot return the original value.
        if (!expected.isNull() && !format.contains(u'"') && !format.contains(QLatin1String("MON"), Qt::CaseInsensitive)
            && format.contains(QLatin1String("YY"), Qt::CaseInsensitive)) {
            QDateTime back;
            QVERIFY(parseOracleDate(expected, format, &back));
            QCOMPARE(formatOracleDate(back, format), expected);
        }
    }

    // A date past what dates hold is an error on both backends, never a crash or an empty cell.
    void outOfRangeDate_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<double>("value");
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const char *backend = velto::test::backendName(d);
            // The translator cannot know the size of a bound value, so this statement translates
            // and has to fail when it runs. 9e18 lies close to the limit of a 64-bit integer,
            // where converting a day number carelessly would overflow.
            QTest::addRow("%s: month of a huge parameter", backend) << d << "select to_char(:v, 'MON') x from dual" << 9e18;
            QTest::addRow("%s: month name of a huge negative parameter", backend)
                << d << "select to_char(:v, 'MONTH') x from dual" << -9e18;
            // The amount is a literal here, so there is no parameter to bind and the value column
            // is not used.
            QTest::addRow("%s: sysdate plus 1e12 days", backend) << d << "select sysdate + 1e12 x from dual" << 0.0;
            QTest::addRow("%s: sysdate minus a parameter of days", backend) << d << "select sysdate - :v x from dual" << 1e12;
            QTest::addRow("%s: formatted", backend)
                << d << "select to_char(sysdate + :v, 'DD/MM/YYYY') x from dual" << 1e12;
            QTest::addRow("%s: truncated", backend) << d << "select trunc(sysdate + :v, 'MM') x from dual" << 1e12;
        }
    }
    void outOfRangeDate()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(QString, sql);
        QFETCH(double, value);
        attach(dialect);
        Query q;
        q.setSql({sql});
        for (int i = 0; i < q.paramCount(); ++i)
            q.param(i).setAsFloat(value);
        try {
            q.open();
            // Reached when open() did not throw. The message shows the rows that came back, which
            // tells an empty cell from a wrong date.
            QFAIL(qPrintable(QStringLiteral("no error: ") + rowsOf(q).join(u'\n')));
        } catch (const DbError &e) {
            // On SQLite the error comes from the layer's own functions and has one fixed text. On
            // PostgreSQL the server words it, differently for an overflow and for a failed cast,
            // so a part of the text is enough.
            if (dialect == Dialect::SQLite)
                QCOMPARE(e.message(), dateOutOfRangeMessage());
            else
                QVERIFY2(e.message().contains(QLatin1String("out of range")) || e.message().contains(QLatin1String("cannot cast")),
                         qPrintable(e.message()));
        }
    }

    // The host keeps its connection after the layer lets go: no function of ours stays on it.
    void functionsLeaveWithTheHandle()
    {
        // SQLite alone, because the question is whether functions registered on the connection are
        // taken off again.
        attach(Dialect::SQLite);
        Query q;
        q.setSql({"select to_char(sysdate, 'YYYY') y from dual"});
        // The year is read before and after the query, so a run that crosses midnight on New
        // Year's Eve still passes.
        const int before = QDate::currentDate().year();
        q.open();
        const int after = QDate::currentDate().year();
        const int year = q.fieldByName("Y").asString().toInt();
        QVERIFY2(year == before || year == after, qPrintable(q.fieldByName("Y").asString()));
        // The query is closed before the handle is released, so no open statement still uses the
        // functions about to be removed.
        q.close();
        db->releaseHandle();
        // ORA_SYSDATE belongs to the layer and must now be unknown to the connection, which makes
        // the host's exec throw. The plain select after it shows that the connection itself was
        // left open and usable.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, host->exec("select ORA_SYSDATE()"));
        host->exec("select 1");
    }

    // The report's own statement, as stored, on both backends, rows worked out by Oracle's rules.
    void reportDataQuery_data() { velto::test::addBackendRows(); }
    void reportDataQuery()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        createReportFixture(*host);
        Query q;
        // Gives the text CRLF line ends and then splits it at the line feed, so each line but the
        // last keeps a trailing carriage return. The translation has to treat that character as
        // white space.
        q.setSql(QString::fromUtf8(velto::reports::statements::kRelatorioEmbarque).split(u'\n').join(QStringLiteral("\r\n")).split(u'\n'));
        q.paramByName("CODIGO_EMPRESA").setAsFloat(1);
        q.paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(500);
        q.open();
        // The count and the two end names pin the column layout, since the expected rows below are
        // plain texts in which a shifted column would be hard to spot.
        QCOMPARE(q.fieldCount(), 24);
        QCOMPARE(q.fieldNames().first(), QStringLiteral("EMPRESA"));
        QCOMPARE(q.fieldNames().last(), QStringLiteral("ID_ORDEM_RECEBIMENTO"));
        // Both rows belong to load list 500. The untraced lot comes first, with 20 + 1 = 21 gross
        // and 14/12/2026 moved three days on to 17/12/2026; its last two cells are empty. The
        // traced lot has 10 + 0.5 = 10.5, 18/12/2026, and ends with tracing record 900 and
        // reception 60.
        const QStringList expected = {
            "(1) Frigo Sul|500| 000123/FSUL/SIF123|Picanha|P1|SIFL-1|14/12/2026|17/12/2026|CX|1|21|20|TC7|CS2|NA|123|NF7|S7"
            "|12/12/2026|11/12/2026 08:00:00|21/12/2026 08:00:00|11/12/2026 08:00:00||",
            "(1) Frigo Sul|500| 000123/FSUL/SIF123|Picanha|P1|123-1|15/12/2026|18/12/2026|CX|1|10.5|10|T|DOC9|NA|123|NF1|S1"
            "|01/12/2026|01/12/2026||01/12/2026|900|60",
        };
        QCOMPARE(rowsOf(q), expected);
        // Checks the types apart from the texts, because a date that came back as a plain text
        // could print the same characters.
        for (const char *f : {"DATA_FINAL_CONGELAMENTO", "DATA_PRODUCAO", "DATA_ABATE", "DATA_VALIDADE", "LOTE"}) {
            const FieldType t = q.fieldByName(QLatin1String(f)).dataType();
            QVERIFY2(t == FieldType::Date || t == FieldType::DateTime, f);
        }
        // The query is closed before the parameter changes and then opened again, so the second
        // run uses the new company. List 500 keeps its number, so the empty result shows that the
        // company condition works.
        q.close();
        q.paramByName("CODIGO_EMPRESA").setAsFloat(2);   // the load list belongs to company 1
        q.open();
        QVERIFY(q.eof());
    }

    void sysdate_data() { velto::test::addBackendRows(); }
    void sysdate()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query q;
        q.setSql({"SELECT SYSDATE \"Data\" FROM DUAL"});
        q.open();
        // A date with its time is expected, not a Date: Oracle's SYSDATE carries the time of day.
        QCOMPARE(q.fieldByName("Data").dataType(), FieldType::DateTime);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime value = q.fieldByName("Data").asDateTime();
        // Two minutes leave room for a slow run or a slightly different server clock, yet are far
        // less than a time zone offset, so a mix of UTC and local time fails wherever the two
        // differ.
        QVERIFY2(qAbs(value.secsTo(now)) < 120, qPrintable(value.toString(Qt::ISODate)));
    }

    // A block of two procedure calls and a DELETE without FROM runs as three statements.
    void anonymousBlock_data() { velto::test::addBackendRows(); }
    void anonymousBlock()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        Query block;
        // Parts of the block are irregular on purpose of the test: a call without parentheses, a
        // DELETE without FROM, and END right after a semicolon. The order shows too, as all three
        // effects are checked below one by one.
        block.setSql({"BEGIN VELTO.PKG_VELTO.SET_EMPRESA(:empresa);  VELTO.SET_NLS_PARAMETERS;  DELETE VELTO_VEN.TC;END;"});
        // Bound as a float, so both versions of set_empresa must turn it into the whole number 5
        // for the check below to read "5".
        block.paramByName("empresa").setAsFloat(5);
        block.execSQL();
        Query q;
        // Reads the company through the function and not through the global or the setting, which
        // also shows that the block ran on the same session as this query.
        q.setSql({"select VELTO.PKG_VELTO.Get_Empresa EMPRESA from dual"});
        q.open();
        QCOMPARE(q.fieldByName("EMPRESA").asString(), QStringLiteral("5"));
        q.close();
        q.setSql({"select count(1) n from velto_ven.tc"});
        q.open();
        QCOMPARE(q.fieldByName("N").asString(), QStringLiteral("0"));
        // The call leaves a different trace on each backend: a count of exactly one on SQLite, a
        // session setting on PostgreSQL, where a second call would not show.
        if (dialect == Dialect::SQLite)
            QCOMPARE(g_nlsCalls, 1);
        else
            QCOMPARE(host->column("select current_setting('velto.nls', true)"), QStringList{"ok"});
        Query del;
        del.setSql({"delete velto_ven.tb where tipo = 'Y'"});
        // execSQL returns the number of rows affected. Rows 11 and 12 of tb have tipo 'Y'; row 13
        // has a null tipo, which does not match.
        QCOMPARE(del.execSQL(), qint64(2));
    }
};

// Runs the tests with a QCoreApplication and no display. The moc file included after it is needed
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TstDialect)
#include "tst_dialect.moc"

// The traceability report's data query on a large load list: the stored Oracle statement
// run through the database layer (translated) against the same query written by hand for the
// backend and run through its C API, each walking every row and reading every column as text.
//   bench_r206_query [--lots N] [--runs N] [--pg CONNINFO]   (PostgreSQL also from VELTO_PG_CONNINFO)
// Target: at most 1.1x the hand-written query.
#include "bench/Usage.h"
#include "Ratio.h"

#include <string>
#include "db/Database.h"
#include "db/Query.h"
#include "hostdb/HostDb.h"
#include "reports/RelatorioEmbarqueStatements.h"

#include <velto_db_handle.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace velto;

namespace {

// Written by hand for SQLite: dates are day numbers since 30/12/1899 (julian day 2415018.5).
const char *const kHandSqlite = R"SQL(SELECT V.EMPRESA EMPRESA, V.SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO, V.NUMERACAO_DOCUMENTO NUMERACAO_DOCUMENTO, V.DESCRICAO_PRODUTO DESCRICAO_PRODUTO, V.CODIGO_PRODUTO CODIGO_PRODUTO, V.RASTREABILIDADE RASTREABILIDADE, V.DATA_DESOSSA DATA_DESOSSA, V.DATA_FINAL_CONGELAMENTO DATA_FINAL_CONGELAMENTO, V.ESPECIE_VOLUME ESPECIE_VOLUME, COUNT(1) QUANTIDADE_CAIXA, SUM(V.PESO_BRUTO) PESO_BRUTO, SUM(V.PESO_LIQUIDO) PESO, V.TIPO_CERTIFICADO TIPO_CERTIFICADO, V.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO, 'NA' NUMERO_PECAS, V.ESTABELECIMENTO_PRODUTOR ESTABELECIMENTO_PRODUTOR, V.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA, V.SERIE SERIE, V.DATA_PRODUCAO DATA_PRODUCAO, V.DATA_ABATE DATA_ABATE, V.DATA_VALIDADE DATA_VALIDADE, V.LOTE LOTE, V.ID_RASTREIO_ORIGEM ID_RASTREIO_ORIGEM, V.ID_ORDEM_RECEBIMENTO ID_ORDEM_RECEBIMENTO
  FROM (SELECT '(' || R.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA, R.SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO, CASE WHEN R.CARREGAMENTO IS NULL THEN '' ELSE printf(' %06d/', R.CARREGAMENTO) END || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO, PR.CODIGO_PRODUTO CODIGO_PRODUTO, PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO, VELTO_PCP__PKG_PARAMETROS__FORMATA_COD_RASTREABILIDADE(EMP.CODIGO_EMPRESA, COALESCE(LI.SIF, EMP.SIF), COALESCE(RI.DATA_PRODUCAO, L.DATA_ABATE)) RASTREABILIDADE, CASE WHEN LINHA.ORIGEM = 'M' THEN 'XXX' ELSE strftime('%d/%m/%Y', L.DATA_ETIQUETA + 2415018.5) END DATA_DESOSSA, (CAST(L.DATA_ETIQUETA AS INTEGER) + 3) DATA_FINAL_CONGELAMENTO, PR.ESPECIE_VOLUME ESPECIE_VOLUME, (L.TARA_TOTAL + IL.PESO) PESO_BRUTO, IL.PESO PESO_LIQUIDO, COALESCE(RI.TIPO, RP.TIPO_CERTIFICADO) TIPO_CERTIFICADO, COALESCE(RI.DOCUMENTO, RP.CERTIFICADO_SANITARIO) CERTIFICADO_SANITARIO, EMP.SIF ESTABELECIMENTO_PRODUTOR, RP.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA, RP.SERIE SERIE, COALESCE(IT.DATA_ETIQUETA, COALESCE(RI.DATA_PRODUCAO, L.DATA_ABATE)) DATA_PRODUCAO, COALESCE(RI.DATA_PRODUCAO, L.DATA_ABATE) DATA_ABATE, COALESCE(RI.DATA_PRODUCAO, L.DATA_ABATE) + IT.DIAS_VALIDADE DATA_VALIDADE, COALESCE(RI.DATA_PRODUCAO, L.DATA_ABATE) LOTE, RI.ID_RECEPCAO_ITEM_RASTREADO ID_RASTREIO_ORIGEM, RI.ID_RECEPCAO_PRODUTO ID_ORDEM_RECEBIMENTO
  FROM VELTO_VEN.ITEM_PEDIDO_LOTE IL
  LEFT JOIN VELTO_PCP.LOTE_ENTRADA L ON IL.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE
  LEFT JOIN VELTO_PCP.PARAMETRO_LOTE PL ON L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
  LEFT JOIN VELTO_PCP.ITEM_TABELA_PCP IT ON L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP
  LEFT JOIN VELTO_PCP.LINHA_PRODUCAO LI ON L.ID_LINHA_PRODUCAO = LI.ID_LINHA_PRODUCAO, VELTO_VEN.PRODUTO PR
  LEFT JOIN VELTO_VEN.LINHA LINHA ON LINHA.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA, VELTO_MAT.MATERIAL MA, VELTO_VEN.ITEM_PEDIDO IP, VELTO_VEN.PEDIDO P, VELTO_FIN.CLIENTE CL, VELTO_VEN.ROMANEIO R, VELTO_FIS.EMPRESA EMP, VELTO_VEN.RECEPCAO_PRODUTO RP
  LEFT JOIN VELTO_MAT.FORNECEDOR F ON F.ID_ENTIDADE = RP.ID_ENTIDADE, VELTO_PCP.RECEPCAO_ITEM_RASTREADO RI
  WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  AND R.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
  AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  AND P.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
  AND IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
  AND PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO
  AND MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  AND RI.ID_RECEPCAO_ITEM_RASTREADO = L.ID_RASTREIO_ORIGEM
  AND RI.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO
  AND R.CODIGO_EMPRESA = ?1
  AND RP.UTILIZA_RASTREABILIDADE_ABATE = 1
  AND R.SEQUENCIAL_ROMANEIO = ?2
  UNION ALL SELECT '(' || R.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA, R.SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO, CASE WHEN R.CARREGAMENTO IS NULL THEN '' ELSE printf(' %06d/', R.CARREGAMENTO) END || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO, PR.CODIGO_PRODUTO CODIGO_PRODUTO, PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO, VELTO_PCP__PKG_PARAMETROS__FORMATA_COD_RASTREABILIDADE(EMP.CODIGO_EMPRESA, COALESCE(LI.SIF, EMP.SIF), CASE WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) = '30/12/1899' THEN L.DATA_IMPRESSA WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END) RASTREABILIDADE, CASE WHEN LINHA.ORIGEM = 'M' THEN 'XXX' ELSE strftime('%d/%m/%Y', L.DATA_ETIQUETA + 2415018.5) END DATA_DESOSSA, (CAST(L.DATA_ETIQUETA AS INTEGER) + 3) DATA_FINAL_CONGELAMENTO, PR.ESPECIE_VOLUME ESPECIE_VOLUME, (L.TARA_TOTAL + IL.PESO) PESO_BRUTO, IL.PESO PESO_LIQUIDO, RC.TIPO_CERTIFICADO TIPO_CERTIFICADO, L.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO, EMP.SIF ESTABELECIMENTO_PRODUTOR, RC.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA, RC.SERIE SERIE, COALESCE(IT.DATA_ETIQUETA, COALESCE(L.DATA_PRODUCAO, (CASE WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) = '30/12/1899' THEN L.DATA_IMPRESSA WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_PRODUCAO END))) DATA_PRODUCAO, CASE WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) = '30/12/1899' THEN L.DATA_IMPRESSA WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END DATA_ABATE, CASE WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) = '30/12/1899' THEN L.DATA_IMPRESSA WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_VALIDADE END + PR.DIAS_VALIDADE DATA_VALIDADE, CASE WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) = '30/12/1899' THEN L.DATA_IMPRESSA WHEN strftime('%d/%m/%Y', L.DATA_ABATE + 2415018.5) IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END LOTE, NULL ID_RASTREIO_ORIGEM, NULL ID_ORDEM_RECEBIMENTO
  FROM VELTO_VEN.ITEM_PEDIDO_LOTE IL
  LEFT JOIN VELTO_PCP.LOTE_ENTRADA L ON IL.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE
  LEFT JOIN VELTO_PCP.PARAMETRO_LOTE PL ON L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
  LEFT JOIN VELTO_PCP.ITEM_TABELA_PCP IT ON L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP
  LEFT JOIN VELTO_PCP.LINHA_PRODUCAO LI ON L.ID_LINHA_PRODUCAO = LI.ID_LINHA_PRODUCAO
  LEFT JOIN VELTO_VEN.RECEPCAO_PRODUTO RC ON L.ID_RECEPCAO_ORIGEM = RC.ID_RECEPCAO_PRODUTO, VELTO_VEN.PRODUTO PR
  LEFT JOIN VELTO_VEN.LINHA LINHA ON LINHA.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA, VELTO_MAT.MATERIAL MA, VELTO_VEN.ITEM_PEDIDO IP, VELTO_VEN.PEDIDO P, VELTO_FIN.CLIENTE CL, VELTO_VEN.ROMANEIO R, VELTO_FIS.EMPRESA EMP
  WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  AND R.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
  AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  AND P.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
  AND IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
  AND PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO
  AND MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  AND L.ID_RASTREIO_ORIGEM IS NULL
  AND R.CODIGO_EMPRESA = ?1
  AND R.SEQUENCIAL_ROMANEIO = ?2) V
  GROUP BY V.EMPRESA, V.SEQUENCIAL_ROMANEIO, V.NUMERACAO_DOCUMENTO, V.CODIGO_PRODUTO, V.DESCRICAO_PRODUTO, V.RASTREABILIDADE, V.DATA_DESOSSA, V.DATA_FINAL_CONGELAMENTO, V.ESPECIE_VOLUME, V.TIPO_CERTIFICADO, V.CERTIFICADO_SANITARIO, V.ESTABELECIMENTO_PRODUTOR, V.NUMERO_NOTA_ENTRADA, V.SERIE, V.DATA_PRODUCAO, V.DATA_ABATE, V.DATA_VALIDADE, V.LOTE, V.ID_RASTREIO_ORIGEM, V.ID_ORDEM_RECEBIMENTO
  ORDER BY V.SEQUENCIAL_ROMANEIO, V.CODIGO_PRODUTO, V.LOTE DESC)SQL";

// Written by hand for PostgreSQL.
const char *const kHandPostgres = R"SQL(SELECT V.EMPRESA, V.SEQUENCIAL_ROMANEIO, V.NUMERACAO_DOCUMENTO, V.DESCRICAO_PRODUTO, V.CODIGO_PRODUTO, V.RASTREABILIDADE, V.DATA_DESOSSA, V.DATA_FINAL_CONGELAMENTO, V.ESPECIE_VOLUME, count(1) QUANTIDADE_CAIXA, SUM(V.PESO_BRUTO) PESO_BRUTO, SUM(V.PESO_LIQUIDO) PESO, V.TIPO_CERTIFICADO, V.CERTIFICADO_SANITARIO, 'NA' NUMERO_PECAS, V.ESTABELECIMENTO_PRODUTOR, V.NUMERO_NOTA_ENTRADA, V.SERIE, V.DATA_PRODUCAO, V.DATA_ABATE, V.DATA_VALIDADE, V.LOTE, v.id_rastreio_origem, v.id_ordem_recebimento
  FROM (SELECT '(' || R.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA, R.SEQUENCIAL_ROMANEIO, COALESCE(to_char(R.CARREGAMENTO, '000000') || '/', '') || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO, PR.CODIGO_PRODUTO, PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO, velto_pcp.pkg_parametros__formata_cod_rastreabilidade(Emp.codigo_empresa, COALESCE(LI.SIF, EMP.SIF), COALESCE(ri.data_producao, L.DATA_ABATE)) rastreabilidade, CASE WHEN LINHA.ORIGEM = 'M' THEN 'XXX' ELSE to_char(CAST(L.DATA_ETIQUETA AS date), 'DD/MM/YYYY') END DATA_DESOSSA, (CAST(l.data_etiqueta AS date) + 3) DATA_FINAL_CONGELAMENTO, PR.ESPECIE_VOLUME, (L.TARA_TOTAL + IL.PESO) PESO_BRUTO, IL.PESO PESO_LIQUIDO, COALESCE(ri.tipo, rp.tipo_certificado) tipo_certificado, COALESCE(ri.documento, rp.certificado_sanitario) certificado_sanitario, EMP.SIF ESTABELECIMENTO_PRODUTOR, RP.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA, RP.SERIE SERIE, COALESCE(it.data_etiqueta, COALESCE(ri.data_producao, L.DATA_ABATE)) DATA_PRODUCAO, COALESCE(ri.data_producao, L.DATA_ABATE) DATA_ABATE, (COALESCE(ri.data_producao, L.DATA_ABATE) + it.dias_validade * interval '1 day') DATA_VALIDADE, COALESCE(ri.data_producao, L.DATA_ABATE) LOTE, ri.id_recepcao_item_rastreado id_rastreio_origem, ri.id_recepcao_produto id_ordem_recebimento
  FROM VELTO_VEN.ITEM_PEDIDO_LOTE IL
  LEFT JOIN VELTO_PCP.LOTE_ENTRADA L ON IL.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE
  LEFT JOIN VELTO_PCP.PARAMETRO_LOTE PL ON L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
  LEFT JOIN VELTO_PCP.ITEM_TABELA_PCP IT ON L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP
  LEFT JOIN VELTO_PCP.LINHA_PRODUCAO LI ON L.ID_LINHA_PRODUCAO = LI.ID_LINHA_PRODUCAO, VELTO_VEN.PRODUTO PR
  LEFT JOIN VELTO_VEN.LINHA LINHA ON LINHA.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA, VELTO_MAT.MATERIAL MA, VELTO_VEN.ITEM_PEDIDO IP, VELTO_VEN.PEDIDO P, VELTO_FIN.CLIENTE CL, VELTO_VEN.ROMANEIO R, VELTO_FIS.EMPRESA EMP, VELTO_VEN.RECEPCAO_PRODUTO RP
  LEFT JOIN VELTO_MAT.FORNECEDOR F ON F.ID_ENTIDADE = RP.ID_ENTIDADE, VELTO_PCP.RECEPCAO_ITEM_RASTREADO RI
  WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  AND R.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
  AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  AND P.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
  AND IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
  AND PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO
  AND MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  AND RI.ID_RECEPCAO_ITEM_RASTREADO = L.ID_RASTREIO_ORIGEM
  AND ri.id_recepcao_produto = RP.ID_RECEPCAO_PRODUTO
  AND R.CODIGO_EMPRESA = $1
  AND RP.UTILIZA_RASTREABILIDADE_ABATE = 1
  AND R.SEQUENCIAL_ROMANEIO = $2
  UNION ALL SELECT '(' || R.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA, R.SEQUENCIAL_ROMANEIO, COALESCE(to_char(R.CARREGAMENTO, '000000') || '/', '') || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO, PR.CODIGO_PRODUTO, PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO, velto_pcp.pkg_parametros__formata_cod_rastreabilidade(Emp.codigo_empresa, COALESCE(LI.SIF, EMP.SIF), CASE WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') = '30/12/1899' THEN L.DATA_IMPRESSA WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END) rastreabilidade, CASE WHEN LINHA.ORIGEM = 'M' THEN 'XXX' ELSE to_char(CAST(L.DATA_ETIQUETA AS date), 'DD/MM/YYYY') END DATA_DESOSSA, (CAST(l.data_etiqueta AS date) + 3) DATA_FINAL_CONGELAMENTO, PR.ESPECIE_VOLUME, (L.TARA_TOTAL + IL.PESO) PESO_BRUTO, IL.PESO PESO_LIQUIDO, RC.TIPO_CERTIFICADO TIPO_CERTIFICADO, L.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO, EMP.SIF ESTABELECIMENTO_PRODUTOR, RC.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA, RC.SERIE SERIE, COALESCE(IT.DATA_ETIQUETA, COALESCE(L.DATA_PRODUCAO, (CASE WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') = '30/12/1899' THEN L.DATA_IMPRESSA WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_PRODUCAO END))) DATA_PRODUCAO, CASE WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') = '30/12/1899' THEN L.DATA_IMPRESSA WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END DATA_ABATE, (CASE WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') = '30/12/1899' THEN L.DATA_IMPRESSA WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_VALIDADE END + pr.dias_validade * interval '1 day') DATA_VALIDADE, CASE WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') = '30/12/1899' THEN L.DATA_IMPRESSA WHEN to_char(L.DATA_ABATE, 'DD/MM/YYYY') IS NULL THEN L.DATA_IMPRESSA ELSE L.DATA_ABATE END LOTE, NULL id_rastreio_origem, NULL id_ordem_recebimento
  FROM VELTO_VEN.ITEM_PEDIDO_LOTE IL
  LEFT JOIN VELTO_PCP.LOTE_ENTRADA L ON IL.ID_ITEM_PEDIDO_LOTE = L.ID_ITEM_PEDIDO_LOTE
  LEFT JOIN VELTO_PCP.PARAMETRO_LOTE PL ON L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
  LEFT JOIN VELTO_PCP.ITEM_TABELA_PCP IT ON L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP
  LEFT JOIN VELTO_PCP.LINHA_PRODUCAO LI ON L.ID_LINHA_PRODUCAO = LI.ID_LINHA_PRODUCAO
  LEFT JOIN VELTO_VEN.RECEPCAO_PRODUTO RC ON L.ID_RECEPCAO_ORIGEM = RC.ID_RECEPCAO_PRODUTO, VELTO_VEN.PRODUTO PR
  LEFT JOIN VELTO_VEN.LINHA LINHA ON LINHA.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA, VELTO_MAT.MATERIAL MA, VELTO_VEN.ITEM_PEDIDO IP, VELTO_VEN.PEDIDO P, VELTO_FIN.CLIENTE CL, VELTO_VEN.ROMANEIO R, VELTO_FIS.EMPRESA EMP
  WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  AND R.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
  AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  AND P.CODIGO_CLIENTE = CL.CODIGO_CLIENTE
  AND IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
  AND PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO
  AND MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
  AND L.ID_RASTREIO_ORIGEM IS NULL
  AND R.CODIGO_EMPRESA = $1
  AND R.SEQUENCIAL_ROMANEIO = $2) V
  GROUP BY V.EMPRESA, V.SEQUENCIAL_ROMANEIO, V.NUMERACAO_DOCUMENTO, V.CODIGO_PRODUTO, V.DESCRICAO_PRODUTO, V.RASTREABILIDADE, V.DATA_DESOSSA, V.DATA_FINAL_CONGELAMENTO, V.ESPECIE_VOLUME, V.TIPO_CERTIFICADO, V.CERTIFICADO_SANITARIO, V.ESTABELECIMENTO_PRODUTOR, V.NUMERO_NOTA_ENTRADA, V.SERIE, V.DATA_PRODUCAO, V.DATA_ABATE, V.DATA_VALIDADE, V.LOTE, v.id_rastreio_origem, v.id_ordem_recebimento
  ORDER BY V.SEQUENCIAL_ROMANEIO, V.CODIGO_PRODUTO, V.LOTE DESC)SQL";

// Tallies of one complete walk. Both sides of the comparison fill the same struct, so compare can
// tell whether they read equivalent results.
struct Walk {
    qint64 rows = 0;
    // Counts values whose text is not empty, not their characters. The query has 24 columns, and
    // rows from its second union branch have null in the last two, so such a row adds at most 22.
    qint64 chars = 0;
};

// Runs the walk once and returns its wall time in milliseconds: 2,500,000 ns gives 2.5. Whatever
// the walk does, including preparing and releasing its statement, falls inside the measurement.
double timed(const std::function<Walk()> &walk, Walk *out)
{
    QElapsedTimer t;
    t.start();
    *out = walk();
    return t.nsecsElapsed() / 1e6;
}

// The measured side: runs the stored Oracle text through Query. No connection is passed in; both
// callers invoke it while a Database that has adopted the backend handle is in scope. The keys
// arrive as doubles, which hold whole numbers exactly up to 2^53.
Walk walkLayer(double empresa, double romaneio)
{
    Walk w;
    // A new Query for each run keeps setup, opening and teardown inside the time, matching the
    // hand-written side, which also starts from the SQL text on each run.
    db::Query q;
    q.setSqlText(QString::fromUtf8(velto::reports::statements::kRelatorioEmbarque));
    // Parameters are bound by name and must have their values before open() runs the statement.
    q.paramByName("CODIGO_EMPRESA").setAsFloat(empresa);
    q.paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(romaneio);
    q.open();
    for (; !q.eof(); q.next()) {
        ++w.rows;
        // Reads each column as a QString, the same end type the hand-written walks produce, so the
        // ratio compares equal work on the caller's side.
        for (int c = 0; c < q.fieldCount(); ++c)
            w.chars += q.field(c).asString().size() > 0 ? 1 : 0;
    }
    return w;
}

// Times both ways for `runs` rounds, keeps the fastest time of each, and prints a readable line
// and a RATIO row. It needs runs to be at least 1, which main ensures; with no round the two
// starting values would divide to a ratio of 1.
void compare(const char *backend, int runs, const std::function<Walk()> &layer, const std::function<Walk()> &hand)
{
    // Each run overwrites these, so the check below looks at the tallies of the last round.
    Walk a, b;
    // Starts far above any real time, so the first measurement replaces it.
    double bestLayer = 1e300, bestHand = 1e300;
    // The two ways alternate within each round, so a slow spell on the machine tends to affect
    // both instead of one. Taking the minimum then drops the disturbed rounds, as well as a first
    // round slowed by cold caches.
    for (int i = 0; i < runs; ++i) {
        bestHand = std::min(bestHand, timed(hand, &b));
        bestLayer = std::min(bestLayer, timed(layer, &a));
    }
    // The ratio is layer time over hand-written time, so lower is better: 105 ms against 100 ms
    // prints 1.050x and meets the target, 112 ms prints 1.120x and does not. The check compares
    // row and non-empty value counts, not the values themselves.
    std::printf("%-10s translated %9.1f ms   hand-written %9.1f ms   ratio %.3fx (target <= 1.10x)   %lld rows%s\n",
                backend, bestLayer, bestHand, bestLayer / bestHand, static_cast<long long>(a.rows),
                a.rows == b.rows && a.chars == b.chars ? "" : "   RESULTS DIFFER");
    // A std::string that has to stay alive through the ratioRow call, which receives a bare
    // pointer into it.
    const std::string figure = std::string("R206 query translated (") + backend + ")";
    // When the tallies differ the row carries 1e9 in place of the ratio, so a fast but different
    // result cannot appear to meet the 1.10 limit.
    velto::bench::ratioRow(figure.c_str(), "hand-written statement", a.rows == b.rows && a.chars == b.chars ? bestLayer / bestHand : 1e9,
                           "<=", 1.10);
}

} // namespace

// Builds a load list in a temporary SQLite file and compares the two ways on it, then does the
// same in a PostgreSQL database made for the run if a connection string was given. Returns 0 on
// completion or when PostgreSQL is skipped, 1 when an exception is caught.
int main(int argc, char **argv)
{
    // Checked before anything else is set up, so asking for help creates no file and opens no
    // connection.
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_r206_query [--lots N] [--runs N] [--pg CONNINFO]\nRuns R206's stored statement through the database layer against the hand-written query.\nPostgreSQL also from VELTO_PG_CONNINFO.\n"))
        return 0;
    QCoreApplication app(argc, argv);
    qint64 lots = 100000;
    int runs = 3;
    // The environment supplies the default; a --pg option parsed below replaces it.
    QByteArray pg = qgetenv("VELTO_PG_CONNINFO");
    // Options are read as name and value pairs, hence the step of two and the i + 1 bound. With
    // "--lots 5000 --runs 5", argc is 5 and i takes 1 and 3. A last option without a value is
    // ignored, and an unknown pair is skipped. A --runs value below 1 is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        // Held as a QByteArray so that == compares the text; comparing the raw char pointers would
        // compare addresses.
        const QByteArray opt = argv[i];
        if (opt == "--lots")
            lots = std::atoll(argv[i + 1]);
        else if (opt == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--pg")
            pg = argv[i + 1];
    }
    std::printf("R206 data query on a load list of %lld lots, best of %d runs\n", static_cast<long long>(lots), runs);
    // Covers both backends, so an exception from the setup or from a walk ends as one line on
    // stderr and exit code 1.
    try {
        // Removes the directory and the database file in it when it goes out of scope. It is
        // declared ahead of the connection and outlives it, since the connection is closed
        // explicitly further down.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        // The file has to be created before the next line opens it for loading and querying.
        hostdb::createSqlite(path);
        sqlite3 *lite = hostdb::openSqlite(path);
        // Returns the company and load list keys of the generated rows. Both sides filter on these
        // same two values; different keys would make them read different rows.
        const hostdb::GeneratedLoadList list = hostdb::generateLoadListSqlite(lite, lots);
        // Wraps the very connection the hand-written side uses, so both see the same data and
        // connection settings. It is declared outside the block below and so outlives the Database
        // that adopts it.
        VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, lite};
        {
            // The block ends the Database before sqlite3_close_v2 closes the connection it
            // adopted.
            db::Database database;
            database.adoptHandle(&handle);
            // The lambdas capture by reference, which is sound because compare finishes calling
            // them before it returns, while list and lite are still alive.
            compare("SQLite", runs, [&] { return walkLayer(list.codigoEmpresa, double(list.sequencialRomaneio)); },
                    [&] {
                        Walk w;
                        sqlite3_stmt *stmt = nullptr;
                        // Prepared anew on each run, so SQLite's compile time counts here just as
                        // setting up the Query counts on the other side. The text names schemas
                        // such as VELTO_VEN and a function that is not built in; SQLite resolves
                        // both per connection, so the statement cannot be run on a plain new one.
                        if (sqlite3_prepare_v2(lite, kHandSqlite, -1, &stmt, nullptr) != SQLITE_OK) {
                            std::fprintf(stderr, "%s\n", sqlite3_errmsg(lite));
                            // The tally returned here is still zero, so it shows up as a
                            // difference as soon as the layer reads a row.
                            return w;
                        }
                        // ?1 and ?2 each appear in both branches of the union, and a numbered
                        // parameter is one slot, so two binds cover the four places.
                        sqlite3_bind_int64(stmt, 1, list.codigoEmpresa);
                        sqlite3_bind_int64(stmt, 2, list.sequencialRomaneio);
                        // The column count is fixed once the statement is prepared, so it is read
                        // once, outside the row loop.
                        const int columns = sqlite3_column_count(stmt);
                        // Each step computes or fetches one row; the loop ends at the first code
                        // other than SQLITE_ROW.
                        while (sqlite3_step(stmt) == SQLITE_ROW) {
                            ++w.rows;
                            for (int c = 0; c < columns; ++c) {
                                // SQLite converts numbers to text here and returns null for an SQL
                                // NULL. This call must come before sqlite3_column_bytes, so that
                                // the length is that of the converted UTF-8 text. The pointer is
                                // valid only until the next step.
                                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                                // The null test guards the conversion. Building a QString is
                                // deliberate work: the layer pays for one per value too. The
                                // conditional applies to the whole && expression, so null and
                                // empty text both add 0.
                                w.chars += t && QString::fromUtf8(t, sqlite3_column_bytes(stmt, c)).size() > 0 ? 1 : 0;
                            }
                        }
                        // Releases the statement within the timed walk, so that none is left open
                        // on the connection when it is closed later.
                        sqlite3_finalize(stmt);
                        return w;
                    });
        }
        // Comes after the Database is gone and before the temporary directory is removed, so the
        // file is no longer held open at that point.
        sqlite3_close_v2(lite);

        // PostgreSQL is optional: without a connection string the SQLite result stands and the
        // exit code is still 0.
        if (pg.isEmpty()) {
            std::printf("PostgreSQL skipped: give --pg CONNINFO or VELTO_PG_CONNINFO\n");
            return 0;
        }
        // A second connection is needed because PostgreSQL cannot drop or create the database a
        // session is connected to. This one stays on the database named by the given connection
        // string.
        PGconn *admin = PQconnectdb(pg.constData());
        // Clears what an interrupted earlier run may have left, so the create below starts from
        // nothing. Any existing database of this name is lost.
        PQclear(PQexec(admin, "drop database if exists velto_bench_r206"));
        // Sent as its own command because CREATE DATABASE cannot run inside a transaction block.
        // PQclear frees the result object that PQexec returns.
        PQclear(PQexec(admin, "create database velto_bench_r206"));
        // Appends to the keyword=value form of the connection string, where the last dbname wins:
        // "host=localhost" becomes "host=localhost dbname=velto_bench_r206". Host, user and other
        // settings carry over.
        PGconn *conn = hostdb::openPostgres(QString::fromUtf8(pg + " dbname=velto_bench_r206"));
        hostdb::createPostgres(conn);
        // The list is generated separately for this backend, so its keys are taken from here and
        // not from the SQLite list.
        const hostdb::GeneratedLoadList pgList = hostdb::generateLoadListPostgres(conn, lots);
        // Collects planner statistics after the bulk load. Without them the planner would work
        // from default estimates, and plans could change midway if autovacuum analyzed the tables
        // between runs.
        PQclear(PQexec(conn, "analyze"));
        VeltoDbHandle pgHandle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_POSTGRES, conn};
        {
            // Same scoping as for SQLite: the Database ends with this block, before PQfinish
            // closes the connection.
            db::Database database;
            database.adoptHandle(&pgHandle);
            // Runs the same layer walk as before; what changes is the adopted handle and the
            // hand-written side it is measured against.
            compare("PostgreSQL", runs, [&] { return walkLayer(pgList.codigoEmpresa, double(pgList.sequencialRomaneio)); },
                    [&] {
                        Walk w;
                        // The parameters travel as text. These two arrays own the bytes that
                        // values points into, so they must live until PQexecParams returns.
                        const QByteArray e = QByteArray::number(pgList.codigoEmpresa);
                        const QByteArray r = QByteArray::number(pgList.sequencialRomaneio);
                        const char *values[2] = {e.constData(), r.constData()};
                        // The null type array lets the server infer parameter types, null lengths
                        // and formats go with text parameters, and the final 0 asks for text
                        // results. The whole result is in client memory when this returns, so the
                        // loop below fetches nothing more from the server.
                        PGresult *res = PQexecParams(conn, kHandPostgres, 2, nullptr, values, nullptr, nullptr, 0);
                        // A failed statement is reported but needs no early return: its result has
                        // no rows, so the loop is skipped and the tally stays at zero.
                        if (PQresultStatus(res) != PGRES_TUPLES_OK)
                            std::fprintf(stderr, "%s\n", PQresultErrorMessage(res));
                        const int n = PQntuples(res), columns = PQnfields(res);
                        for (int i = 0; i < n; ++i) {
                            ++w.rows;
                            // PQgetvalue gives an empty string for an SQL NULL, so the null test
                            // does not change the count; it avoids building a QString for nothing.
                            // As on SQLite, null and empty both add 0.
                            for (int c = 0; c < columns; ++c)
                                w.chars += !PQgetisnull(res, i, c)
                                    && QString::fromUtf8(PQgetvalue(res, i, c), PQgetlength(res, i, c)).size() > 0 ? 1 : 0;
                        }
                        // Must follow the loop, because the pointers from PQgetvalue point into
                        // this result's memory.
                        PQclear(res);
                        return w;
                    });
        }
        // The benchmark session has to end first: PostgreSQL refuses to drop a database while
        // another session is connected to it.
        PQfinish(conn);
        // Removes the generated data so the server is left without the benchmark database; the
        // admin connection is closed once this is done.
        PQclear(PQexec(admin, "drop database if exists velto_bench_r206"));
        PQfinish(admin);
    } catch (const std::exception &e) {
        // Goes to stderr, which keeps the RATIO rows on standard output free of error text.
        std::fprintf(stderr, "bench_r206_query: %s\n", e.what());
        return 1;
    }
    return 0;
}

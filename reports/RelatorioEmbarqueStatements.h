/*
 * Holds the SQL for the permitted companies, the report's rows and the load-list lookup. In the
 * report query a lot with an ID_RASTREIO_ORIGEM can match only the first branch and one without it
 * only the second, so union all counts no lot twice. The outer select then counts boxes and sums
 * weights per distinct set of the grouped columns, so another column there can split a printed
 * row. The layout opens groups on SEQUENCIAL_ROMANEIO and CODIGO_PRODUTO, which is why the order
 * starts with them. In the second branch a slaughter date of 30/12/1899 counts as missing, like
 * null, and DATA_IMPRESSA replaces it.
 */
#pragma once

// The statements of the traceability report (R206), exactly as its window stores them
// (Oracle SQL, line by line), named so that the host database's tests run this very text.
namespace velto::reports::statements {

// Q_Empresa: the companies the permission function grants, by name.
inline constexpr const char *kEmpresa = R"SQL(select /*PRG# 351*/ codigo_empresa,
       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social
from velto_fis.empresa
where VELTO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1
order by empresa.razao_social)SQL";

// Q_RelatorioEmbarque: the report's rows; :CODIGO_EMPRESA and :SEQUENCIAL_ROMANEIO are floats,
// each used in both branches of the union.
inline constexpr const char *kRelatorioEmbarque = R"SQL(SELECT /*PGR#8562*/  V.EMPRESA,
       V.SEQUENCIAL_ROMANEIO,
       V.NUMERACAO_DOCUMENTO,
       V.DESCRICAO_PRODUTO,
       V.CODIGO_PRODUTO,
       V.RASTREABILIDADE,
       V.DATA_DESOSSA,
       V.DATA_FINAL_CONGELAMENTO,
       V.ESPECIE_VOLUME,
       count(1) QUANTIDADE_CAIXA,
       SUM(V.PESO_BRUTO) PESO_BRUTO,
       SUM(V.PESO_LIQUIDO)PESO,
       V.TIPO_CERTIFICADO,
       V.CERTIFICADO_SANITARIO,
       'NA' NUMERO_PECAS ,
       V.ESTABELECIMENTO_PRODUTOR,
       V.NUMERO_NOTA_ENTRADA,
       V.SERIE,
       V.DATA_PRODUCAO,
       V.DATA_ABATE,
       V.DATA_VALIDADE,
       V.LOTE,
       v.id_rastreio_origem,
       v.id_ordem_recebimento
FROM (SELECT
            '('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,
            R.SEQUENCIAL_ROMANEIO,
            DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO,
            PR.CODIGO_PRODUTO,
            PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,
            velto_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, nvl(LI.SIF, EMP.SIF),NVL(ri.data_producao,L.DATA_ABATE)) rastreabilidade,
            DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,
            /*NVL(VELTO_PCP.PKG_LOTE_ENTRADA.DATA_FINAL_CONGELAMENTO(L.ID_LOTE_ENTRADA),TRUNC(IL.DATA_MOVIMENTACAO)) DATA_FINAL_CONGELAMENTO,*/
            (trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,
            PR.ESPECIE_VOLUME,
            (L.TARA_TOTAL + IL.PESO) PESO_BRUTO,
            IL.PESO PESO_LIQUIDO,
            nvl(ri.tipo , rp.tipo_certificado ) tipo_certificado  ,
            nvl(ri.documento, rp.certificado_sanitario ) certificado_sanitario,
            EMP.SIF ESTABELECIMENTO_PRODUTOR,
            RP.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,
            RP.SERIE SERIE,
            NVL(it.data_etiqueta,NVL(ri.data_producao,L.DATA_ABATE)) DATA_PRODUCAO,
            NVL(ri.data_producao,L.DATA_ABATE) DATA_ABATE,
            NVL(ri.data_producao,L.DATA_ABATE) + it.dias_validade DATA_VALIDADE,
            NVL(ri.data_producao,L.DATA_ABATE) LOTE,
            ri.id_recepcao_item_rastreado id_rastreio_origem,
            ri.id_recepcao_produto id_ordem_recebimento

       FROM VELTO_PCP.PARAMETRO_LOTE PL,
            VELTO_VEN.ITEM_PEDIDO_LOTE IL,
            VELTO_VEN.PRODUTO PR,
            VELTO_MAT.MATERIAL MA,
            VELTO_VEN.ITEM_PEDIDO IP,
            VELTO_PCP.LOTE_ENTRADA L,
            VELTO_PCP.ITEM_TABELA_PCP IT,
            VELTO_VEN.PEDIDO  P,
            VELTO_FIN.CLIENTE CL,
            VELTO_VEN.ROMANEIO R,
            VELTO_PCP.LINHA_PRODUCAO LI,
            VELTO_FIS.EMPRESA EMP,
            VELTO_VEN.RECEPCAO_PRODUTO RP ,
            VELTO_PCP.RECEPCAO_ITEM_RASTREADO RI,
            VELTO_VEN.LINHA                   LINHA,
            VELTO_MAT.FORNECEDOR              F
      WHERE F.ID_ENTIDADE(+)           = RP.ID_ENTIDADE
        AND LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA
        AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO
        AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA
        AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO
        AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE
        AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO
        AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO
        AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL
        AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)
        AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)
        AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)
        AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)
        AND RI.ID_RECEPCAO_ITEM_RASTREADO  = L.ID_RASTREIO_ORIGEM
        AND ri.id_recepcao_produto         = RP.ID_RECEPCAO_PRODUTO

        AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA
        AND RP.UTILIZA_RASTREABILIDADE_ABATE = 1
        AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO

      union all

      SELECT
            '('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,
            R.SEQUENCIAL_ROMANEIO,
            DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' || EMP.SIF NUMERACAO_DOCUMENTO,
            PR.CODIGO_PRODUTO,
            PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,
            velto_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, nvl(LI.SIF, EMP.SIF),DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE)) rastreabilidade,
            DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,
            /*NVL(VELTO_PCP.PKG_LOTE_ENTRADA.DATA_FINAL_CONGELAMENTO(L.ID_LOTE_ENTRADA),TRUNC(IL.DATA_MOVIMENTACAO)) DATA_FINAL_CONGELAMENTO,*/
            (trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,
            PR.ESPECIE_VOLUME,
            (L.TARA_TOTAL + IL.PESO) PESO_BRUTO,
            IL.PESO PESO_LIQUIDO,
            RC.TIPO_CERTIFICADO TIPO_CERTIFICADO  ,
            L.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO,
            EMP.SIF ESTABELECIMENTO_PRODUTOR,
            RC.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,
            RC.SERIE SERIE,
            NVL(IT.DATA_ETIQUETA,NVL(L.DATA_PRODUCAO,(DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_PRODUCAO)))) DATA_PRODUCAO,
            DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) DATA_ABATE,
            DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_VALIDADE) + pr.dias_validade DATA_VALIDADE,
            DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) LOTE,
            null id_rastreio_origem,
            null id_ordem_recebimento
       FROM VELTO_PCP.PARAMETRO_LOTE PL,
            VELTO_VEN.ITEM_PEDIDO_LOTE IL,
            VELTO_VEN.PRODUTO PR,
            VELTO_MAT.MATERIAL MA,
            VELTO_VEN.ITEM_PEDIDO IP,
            VELTO_PCP.LOTE_ENTRADA L,
            VELTO_PCP.ITEM_TABELA_PCP IT,
            VELTO_VEN.PEDIDO  P,
            VELTO_FIN.CLIENTE CL,
            VELTO_VEN.ROMANEIO R,
            VELTO_PCP.LINHA_PRODUCAO LI,
            VELTO_FIS.EMPRESA EMP,
            VELTO_VEN.LINHA                   LINHA,
            VELTO_VEN.RECEPCAO_PRODUTO RC
      WHERE LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA
        AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO
        AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA
        AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO
        AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE
        AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO
        AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO
        AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL
        AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)
        AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)
        AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)
        AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)
        AND L.ID_RECEPCAO_ORIGEM       = RC.ID_RECEPCAO_PRODUTO(+)
        and L.ID_RASTREIO_ORIGEM is null

        AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA
        AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO
   )V

      GROUP BY V.EMPRESA,
            V.SEQUENCIAL_ROMANEIO,
            V.NUMERACAO_DOCUMENTO,
            V.CODIGO_PRODUTO,
            V.DESCRICAO_PRODUTO,
            V.RASTREABILIDADE,
            V.DATA_DESOSSA,
            V.DATA_FINAL_CONGELAMENTO,
            V.ESPECIE_VOLUME,
            V.TIPO_CERTIFICADO,
            V.CERTIFICADO_SANITARIO,
            V.ESTABELECIMENTO_PRODUTOR,
            V.NUMERO_NOTA_ENTRADA,
            V.SERIE,
            V.DATA_PRODUCAO,
            V.DATA_ABATE,
            V.DATA_VALIDADE,
            V.LOTE,
            v.id_rastreio_origem,
            v.id_ordem_recebimento
  ORDER BY  V.SEQUENCIAL_ROMANEIO,
            V.CODIGO_PRODUTO,
            V.LOTE desc)SQL";

// The load-list lookup's statement up to the departure date literal; the lookup appends the
// quoted date, kRomaneioLookupEmpresa and the company code.
inline constexpr const char *kRomaneioLookup =
    "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome \"Região de Venda\" "
    "from velto_ven.romaneio r, velto_fin.regiao_venda re where r.sequencial_regiao_venda = re.sequencial_regiao_venda   "
    "and r.data_saida = ";
// The leading spaces separate this clause from the closing quote of the date before it, and the
// trailing one keeps the equals sign apart from the code. With company 7 the assembled text ends
// in: r.data_saida = 'date'  and r.codigo_empresa = 7. The code must come last, since nothing
// closes the statement after it. Both conditions extend the where clause that the first piece
// opens, so the pieces work only in this order. Unlike the report query, this text has no bind
// parameters: a new date or company means building the statement again. The first piece joins the
// sales region without an outer join, so a load list with no matching region is not listed.
inline constexpr const char *kRomaneioLookupEmpresa = "  and r.codigo_empresa = ";

} // namespace velto::reports::statements

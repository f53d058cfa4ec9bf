// The statements of the report R206 and of the accounting listing, with the lookups they
// open, as those windows store them. The windows are not in the library yet: when they are,
// these texts move to their modules and the test takes them from there.

#pragma once

#include "support/R206DataQuery.h"

#include <QString>
#include <QStringList>

namespace velto::test::statements {

// R206's data query, line by line as stored.
inline QStringList relatorioEmbarque()
{
    return QString::fromUtf8(kR206DataQuery).split(QLatin1Char('\n'));
}

// The load-list lookup of R206.
inline QString loadListLookup()
{
    return QStringLiteral(
        "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome \"Região de Venda\" "
        "from velto_ven.romaneio r, velto_fin.regiao_venda re where r.sequencial_regiao_venda = re.sequencial_regiao_venda   "
        "and r.data_saida = '15/12/2026'  and r.codigo_empresa = 1");
}

// The company lookup of R206.
inline QStringList companyList()
{
    return {QStringLiteral("select /*PRG# 351*/ codigo_empresa,"),
            QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social"),
            QStringLiteral("from velto_fis.empresa"), QStringLiteral("where VELTO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1"),
            QStringLiteral("order by empresa.razao_social")};
}

// The accounting listing: fill, list, clear.
inline QString accountingFill()
{
    return QStringLiteral("BEGIN  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
}
inline QStringList accountingList()
{
    return {QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  from velto_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
            QStringLiteral("         i.especie"), QStringLiteral(" ")};
}
inline QString accountingClear()
{
    return QStringLiteral(
        "BEGIN  VELTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VELTO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
}

} // namespace velto::test::statements

// The statements of the report R206 (from its module) and of the accounting listing, with
// the lookups they open, as those windows store them. The accounting window is not in the
// library yet: when it is, its texts move to its module and the test takes them from there.

#pragma once

#include "reports/RelatorioEmbarqueStatements.h"

#include <QString>
#include <QStringList>

namespace velto::test::statements {

// R206's data query, line by line as stored.
inline QStringList relatorioEmbarque()
{
    return QString::fromUtf8(velto::reports::statements::kRelatorioEmbarque).split(QLatin1Char('\n'));
}

// The load-list lookup of R206, as the window builds it for 15/12/2026 and company 1.
inline QString loadListLookup()
{
    return QString::fromUtf8(velto::reports::statements::kRomaneioLookup) + QStringLiteral("'15/12/2026'")
        + QString::fromUtf8(velto::reports::statements::kRomaneioLookupEmpresa) + QStringLiteral("1");
}

// The company list of R206.
inline QStringList companyList()
{
    return QString::fromUtf8(velto::reports::statements::kEmpresa).split(QLatin1Char('\n'));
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

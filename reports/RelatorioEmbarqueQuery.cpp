/*
 * Gives a query its report SQL and field format, then runs it for one company and load list.
 * Preparation comes first, because the run only fills parameters that the SQL text must already
 * declare.
 */
#include "RelatorioEmbarqueQuery.h"
#include "RelatorioEmbarqueStatements.h"

#include "db/Field.h"
#include "db/Query.h"

namespace velto::reports {

void prepareRelatorioEmbarque(db::Query &query)
{
    query.setSqlText(QString::fromUtf8(statements::kRelatorioEmbarque));
    query.afterOpen = [](db::Query &q) { Q_RelatorioEmbarqueAfterOpen(q); };
}

void Q_RelatorioEmbarqueAfterOpen(db::Query &dataSet)
{
    // Two decimals here; the layouts' PESO cells carry their own three-decimal format.
    dataSet.fieldByName(QStringLiteral("PESO")).setDisplayFormat(QStringLiteral("##,###,##0.00"));
}

void abreRelatorioEmbarque(db::Query &query, double codigoEmpresa, double sequencialRomaneio)
{
    query.close();
    query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    query.paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    query.open();
}

} // namespace velto::reports

#pragma once

// The data query of the traceability report (R206), shared by its window and the batch export.

namespace velto::db {
class Query;
}

namespace velto::reports {

// Gives a query the data query's statement and its after-open handler.
void prepareRelatorioEmbarque(db::Query &query);
// The after-open handler: the display format of PESO.
void Q_RelatorioEmbarqueAfterOpen(db::Query &dataSet);
// Runs the data query: closes it, sets both parameters as floats, opens it.
void abreRelatorioEmbarque(db::Query &query, double codigoEmpresa, double sequencialRomaneio);

} // namespace velto::reports

#pragma once

// The two print layouts of the traceability report (R206): the certificate annex ("SIF")
// and the origin check ("Conferência"). One function builds either, for the window and for
// the batch export alike.

#include "printing/report/Report.h"

#include <QString>

#include <memory>

namespace velto::db {
class Query;
}

namespace velto::reports {

enum class ModeloImpressao { SIF, Conferencia };

// A built layout and the elements a run changes.
struct RelatorioEmbarqueLayout {
    ModeloImpressao modelo = ModeloImpressao::SIF;
    std::unique_ptr<report::Report> report;
    report::Label *linhaRastreabilidade = nullptr;   // page header, certificate layout shows it
    report::Label *linhaCertificacao = nullptr;      // page header, certificate layout shows it
    report::Label *textoProduto = nullptr;           // product group header

    // The two header lines of a run, set on the layout whether it shows them or not.
    void setHeaderLines(const QString &rastreabilidade, const QString &emitidoEm, const QString &certificado);
};

// Builds a layout over `data` (not owned; the caller opens it before printing). While the
// report generates, `vContadorProduto` numbers the product groups: the report's before-print
// sets it to 0 and each new product adds 1. A product header repeated at the top of a page
// keeps the number the product got first. The counter must outlive the layout.
RelatorioEmbarqueLayout buildRelatorioEmbarqueLayout(ModeloImpressao modelo, db::Query *data, int &vContadorProduto);

// "RELATÓRIO DE RASTREABILIDADE nº" + number + ", emitido em " + date (as shown, or empty).
QString linhaRastreabilidade(const QString &rastreabilidade, const QString &emitidoEm);
// "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: " + number.
QString linhaCertificacao(const QString &certificado);

} // namespace velto::reports

#pragma once

// Batch printing of the traceability report (R206): one company, one load list, the three
// header texts and a layout straight to a PDF file, without a window. It runs the window's
// data query and builds the window's layouts.

#include "RelatorioEmbarqueLayout.h"

#include <QString>

namespace velto::reports {

struct RelatorioEmbarquePdf {
    int codigoEmpresa = 0;
    qint64 sequencialRomaneio = 0;
    // The header texts are single lines, as the window's fields: no line break, tab or other
    // control character. The two numbers hold at most 25 characters (code points: an emoji
    // counts one).
    QString rastreabilidade;
    QString emitidoEm;         // "DD/MM/YYYY" or empty
    QString certificado;
    ModeloImpressao modelo = ModeloImpressao::SIF;
    QString pdfPath;
};

// Writes the report to request.pdfPath as PDF/A-1b with title, author and creation date.
// Refuses (std::runtime_error, nothing written) a company that the permission function does
// not grant, a load list without rows and malformed texts (a control character, more than 25
// characters, a date that is not one); database failures pass unchanged.
void imprimirRelatorioEmbarquePdf(const RelatorioEmbarquePdf &request);

// The PDF's author: "VELTO - " and the session's user name ("VELTO" without one).
QString autorPdf();
// The PDF's title: "R206 - Relatório de Embarque Rastreabilidade - romaneio N".
QString tituloPdf(qint64 sequencialRomaneio);

} // namespace velto::reports

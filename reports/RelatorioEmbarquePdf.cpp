#include "RelatorioEmbarquePdf.h"
#include "RelatorioEmbarqueQuery.h"
#include "RelatorioEmbarqueStatements.h"

#include "db/Database.h"
#include "db/Field.h"
#include "db/Query.h"
#include "widgets/DateEdit.h"

#include <optional>
#include <stdexcept>

namespace velto::reports {

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The same grant as the window's company list: the company must be one of Q_Empresa's rows.
void checkPermission(int codigoEmpresa)
{
    db::Query empresas;
    empresas.setSqlText(QString::fromUtf8(statements::kEmpresa));
    empresas.open();
    for (empresas.first(); !empresas.eof(); empresas.next()) {
        if (empresas.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() == codigoEmpresa)
            return;
    }
    refuse(QStringLiteral("R206: a empresa %1 não está entre as empresas permitidas ao usuário").arg(codigoEmpresa));
}

// The first control character of `text` (C0 with NUL, DEL, C1, or the line and paragraph
// separators), if it has one.
std::optional<char32_t> controlCharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return c;
    }
    return std::nullopt;
}

} // namespace

QString autorPdf()
{
    // The user the host signed in with, as the session rows named it.
    const db::Database *database = db::Database::find(QStringLiteral("Data_Base"));
    const QString user = database ? database->paramValue(QStringLiteral("USER NAME")).trimmed() : QString();
    return user.isEmpty() ? QStringLiteral("VELTO") : QStringLiteral("VELTO - ") + user;
}

QString tituloPdf(qint64 sequencialRomaneio)
{
    return QStringLiteral("R206 - Relatório de Embarque Rastreabilidade - romaneio %1").arg(sequencialRomaneio);
}

void imprimirRelatorioEmbarquePdf(const RelatorioEmbarquePdf &request)
{
    if (request.pdfPath.trimmed().isEmpty())
        refuse(QStringLiteral("R206: no PDF file given"));
    // The window's fields are single-line edits: a line break or another control character
    // never gets into them, and on the page it would cut the header line or print as noise.
    const std::pair<const char *, const QString *> texts[] = {{"Rastreabilidade nº", &request.rastreabilidade},
                                                              {"Emitido em", &request.emitidoEm},
                                                              {"Certificado nº", &request.certificado}};
    for (const auto &[label, text] : texts) {
        if (const std::optional<char32_t> control = controlCharacter(*text))
            refuse(QStringLiteral("R206: \"%1\" holds a control character (U+%2): line breaks, tabs and other control "
                                  "characters are not allowed")
                       .arg(QString::fromUtf8(label), QString::number(uint(*control), 16).toUpper().rightJustified(4, u'0')));
    }
    // Characters as a person counts them: one emoji is one character, not two UTF-16 units.
    for (const QString *text : {&request.rastreabilidade, &request.certificado}) {
        if (text->toUcs4().size() > 25)
            refuse(QStringLiteral("R206: \"%1\" has more than 25 characters").arg(*text));
    }
    bool dateOk = false;
    const QDate emitido = widgets::TDateEdit::parse(request.emitidoEm, &dateOk);
    if (!dateOk || (emitido.isNull() && !request.emitidoEm.trimmed().isEmpty()))
        refuse(QStringLiteral("R206: \"%1\" is not a date DD/MM/YYYY").arg(request.emitidoEm));
    const QString emitidoEm = emitido.isNull() ? QString() : emitido.toString(QStringLiteral("dd/MM/yyyy"));

    checkPermission(request.codigoEmpresa);

    db::Query data;
    prepareRelatorioEmbarque(data);
    abreRelatorioEmbarque(data, request.codigoEmpresa, double(request.sequencialRomaneio));
    if (data.isEmpty())
        refuse(QStringLiteral("Não há dados para a Impressão do Relatório! (empresa %1, romaneio %2)")
                   .arg(request.codigoEmpresa)
                   .arg(request.sequencialRomaneio));

    int vContadorProduto = 0;
    RelatorioEmbarqueLayout layout = buildRelatorioEmbarqueLayout(request.modelo, &data, vContadorProduto);
    layout.setHeaderLines(request.rastreabilidade, emitidoEm, request.certificado);
    report::Report &r = *layout.report;
    r.DeviceType = QStringLiteral("PDFFile");
    r.TextFileName = request.pdfPath;
    r.ShowPrintDialog = false;
    // Annexes of sanitary certificates are archived for years.
    r.pdfA = true;
    r.title = tituloPdf(request.sequencialRomaneio);
    r.author = autorPdf();
    r.Print();
}

} // namespace velto::reports

#include "RelatorioEmbarqueLayout.h"

#include "db/Field.h"
#include "db/Query.h"

namespace velto::reports {

using namespace velto::report;

namespace {

// Millimetres across the printable width: the column table's outer edges.
constexpr qreal kLargura = 197.4;
// The page's one column.
constexpr qreal kLarguraImpressao = 197.3;

constexpr qreal kAlturaTitulos = 7.938;     // load-list group header
constexpr qreal kAlturaCelulaTitulo = 8.021;
constexpr qreal kAlturaDetalhe = 5.821;
constexpr qreal kTopoValor = 0.795;
constexpr qreal kAlturaProduto = 7.144;     // product group header
constexpr qreal kAlturaTotais = 10.583;     // load-list group footer
constexpr qreal kTopoTotais = 2.915;
constexpr qreal kAlturaCaixaTotais = 5.014;
constexpr qreal kAlturaRodape = 6.615;

struct Coluna {
    qreal esquerda;
    qreal direita;
    const char *tituloSif;
    int nota;   // note marker of the certificate layout, 0 for none
    const char *campoSif;
    const char *formatoSif;
    const char *tituloConferencia;
    const char *campoConferencia;
    const char *formatoConferencia;
    bool negritoConferencia;
};

// The column table; each cell overlaps its left neighbour so that the outlines coincide.
const Coluna kColunas[] = {
    {0.0, 20.9, "Estabelecimento Produtor", 1, "ESTABELECIMENTO_PRODUTOR", "", "Estabelecimento Produtor",
     "ESTABELECIMENTO_PRODUTOR", "", false},
    {20.6, 35.2, "Lote", 2, "LOTE", "", "Lote", "LOTE", "", false},
    {34.9, 51.6, "Data de Abate", 3, "DATA_ABATE", "DD/MM/YYYY", "Data de Abate", "DATA_ABATE", "DD/MM/YYYY", false},
    {51.3, 75.9, "Código Rastreabilidade", 4, "RASTREABILIDADE", "", "Código Rastreabilidade", "RASTREABILIDADE", "",
     false},
    {75.7, 91.8, "Data de Desossa", 5, "DATA_DESOSSA", "", "Data de Produção", "DATA_PRODUCAO", "", false},
    {91.5, 107.1, "Data Produção", 0, "DATA_PRODUCAO", "DD/MM/YYYY", "Data de Validade", "DATA_VALIDADE", "DD/MM/YYYY",
     false},
    {106.9, 126.2, "Data Congelamento", 6, "DATA_FINAL_CONGELAMENTO", "DD/MM/YYYY", "ID. Ordem Recebimento",
     "ID_ORDEM_RECEBIMENTO", "", true},
    {125.9, 139.4, "Data Validade", 0, "DATA_VALIDADE", "DD/MM/YYYY", "ID. Rastreio", "ID_RASTREIO_ORIGEM", "", true},
    {139.2, 151.6, "Nº Peças", 7, "NUMERO_PECAS", "", "Nº Peças", "NUMERO_PECAS", "", false},
    {151.3, 164.3, "Nº Volumes", 8, "QUANTIDADE_CAIXA", "", "Nº Volumes", "QUANTIDADE_CAIXA", "", false},
    {164.0, 178.6, "Peso Bruto (Kg)", 0, "PESO_BRUTO", "#,##0.000", "Peso Bruto (Kg)", "PESO_BRUTO", "#,##0.000", false},
    {178.6, 197.4, "Peso Líquido (Kg)", 0, "PESO", "#,##0.000", "Peso Líquido (Kg)", "PESO", "#,##0.000", false},
};
constexpr int kVolumes = 9;
constexpr int kPesoBruto = 10;
constexpr int kPesoLiquido = 11;

// The notes of the certificate's summary, one paragraph each, exactly as the annex words them.
const char *const kNotas[] = {
    "(1) Informar o número de registro do estabelecimento produtor.",
    "(2) O lote definido pela empresa deve estar claramente descrito em seus PAC, como forma a garantir a perfeita "
    "identificação nas cargas embarcadas. Quando o lote definido pela empresa for a data de produção, essa informação "
    "deve ser repetida.",
    "(3) A data de abate é obrigatória para os abatedouros frigoríficos e Unidade de Beneficiamento de carnes para "
    "identificação de produtos em natureza.Para os demais produtos anular com “xxx”.",
    "(4) Informar o código de rastreabilidade obrigatoriamente para bovinos. Se aplicável, informar o código para as "
    "demais espécies.",
    "(5) Data Desossa: informar a data de desossa, se aplicável",
    "(6) Data de Congelamento/ Tratamento: informar data final do congelamento ou do tratamento realizado.",
    "(7) N°  Peças: informar  o número  de  peças referente  a unidade  total  produzida (A  quantidade  de  peças  "
    "deve  ser  informada quando  da  solicitação  de  certificado  de partes  animais (quartos/grandes cortes).  "
    "Nos casos de caixas ou sacos inserir NÃO SE APLICA (NA)).",
    "(8) N° Volume: informar o número de caixas, sacos ou outro, relativo ao carregamento",
};

Font arial(qreal points, bool bold = false)
{
    Font f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

Label *label(Band &band, const QRectF &rect, const QString &text, const Font &font, Align align = Align::Left)
{
    auto *l = band.add<Label>(rect);
    l->text = text;
    l->font = font;
    l->align = align;
    return l;
}

Shape *cell(Band &band, const QRectF &rect, const QColor &fill = Qt::white)
{
    auto *s = band.add<Shape>(rect);
    s->fill = fill;
    return s;
}

void addHeadings(Band &band, ModeloImpressao modelo)
{
    cell(band, QRectF(0, 0, kLargura, kAlturaCelulaTitulo));
    const Font font = arial(6, true);
    for (const Coluna &c : kColunas) {
        const qreal width = c.direita - c.esquerda;
        cell(band, QRectF(c.esquerda, 0, width, kAlturaCelulaTitulo));
        const bool sif = modelo == ModeloImpressao::SIF;
        const QString titulo = QString::fromUtf8(sif ? c.tituloSif : c.tituloConferencia);
        // Leave room for the note marker at the right edge.
        const qreal room = sif && c.nota ? 2.6 : 0.4;
        // The engine breaks the heading and centres its lines in the cell's height: one rule
        // for every heading, so one-line headings share one top.
        auto *heading = label(band, QRectF(c.esquerda + 0.4, 0, width - 0.4 - room, kAlturaCelulaTitulo), titulo,
                              font, Align::Center);
        heading->wordWrap = true;
        heading->verticalAlign = VAlign::Center;
        if (sif && c.nota)
            label(band, QRectF(c.direita - 3.3, 0.35, 2.8, 2.2), QStringLiteral("(%1)").arg(c.nota), arial(5),
                  Align::Right);
    }
}

// Returns the dash of the slaughter-date cell, the mark of a row without a slaughter date:
// the caller shows it on those rows only, since over a date it reads as part of it
// ("01/12/202-6").
Label *addDetail(Band &band, ModeloImpressao modelo)
{
    // The row's cells grow with it when a value needs more than one line.
    cell(band, QRectF(0, 0, kLargura, kAlturaDetalhe))->stretchWithParent = true;
    const bool sif = modelo == ModeloImpressao::SIF;
    for (const Coluna &c : kColunas) {
        const qreal width = c.direita - c.esquerda;
        cell(band, QRectF(c.esquerda, 0, width, kAlturaDetalhe))->stretchWithParent = true;
        auto *value = band.add<DBText>(QRectF(c.esquerda + 0.3, kTopoValor, width - 0.6, 3.2));
        value->field = QString::fromLatin1(sif ? c.campoSif : c.campoConferencia);
        value->displayFormat = QString::fromLatin1(sif ? c.formatoSif : c.formatoConferencia);
        value->font = arial(6, sif || c.negritoConferencia);
        value->align = Align::Center;
        // A certificate's values are read whole: a long one wraps and its row grows.
        value->wordWrap = true;
    }
    return label(band, QRectF(47.0, kTopoValor, 1.5, 3.2), QStringLiteral("-"), arial(6));
}

void addTotals(Band &band, const Group *romaneio)
{
    cell(band, QRectF(0, kTopoTotais, kLargura, kAlturaCaixaTotais));
    for (int i : {kVolumes, kPesoBruto})
        cell(band, QRectF(kColunas[i].esquerda, kTopoTotais, kColunas[i].direita - kColunas[i].esquerda, kAlturaCaixaTotais));
    label(band, QRectF(2.0, kTopoTotais + kTopoValor, 13.9, 3.2), QStringLiteral("Total"), arial(6, true), Align::Right);
    for (int i : {kVolumes, kPesoBruto, kPesoLiquido}) {
        const Coluna &c = kColunas[i];
        auto *sum = band.add<DBCalc>(QRectF(c.esquerda + 0.3, kTopoTotais + kTopoValor, c.direita - c.esquerda - 0.6, 3.2));
        sum->field = QString::fromLatin1(c.campoSif);
        sum->displayFormat = QString::fromLatin1(c.formatoSif);
        sum->font = arial(6);
        sum->align = Align::Center;
        sum->resetGroup = romaneio;
    }
}

void addPageFooter(Band &band, ModeloImpressao modelo)
{
    label(band, QRectF(1.6, 2.2, 140.0, 2.6),
          modelo == ModeloImpressao::SIF
              ? QStringLiteral("Responsável pelas informações prestadas: RT/CQ responsável pela emissão da DCPOA")
              : QStringLiteral("Quillera SOFTWARE"),
          arial(5));
    label(band, QRectF(186.8, 2.0, 8.0, 3.2), QStringLiteral("Página"), arial(6));
    auto *page = band.add<SystemVariable>(QRectF(195.0, 2.0, 5.0, 3.2));
    page->kind = SystemVariable::Kind::PageNumber;
    page->font = arial(6, true);
}

void addPageHeaderSif(RelatorioEmbarqueLayout &layout)
{
    Band &band = layout.report->pageHeader;
    band.height = 41.54;
    band.dynamicHeight = true;
    label(band, QRectF(32.8, 0.794, 162.7 - 32.8, 5.2), QStringLiteral("ANEXO V"), arial(12, true), Align::Center);
    // The two lines of a run wrap at words within the page and push what is below them
    // down; the header grows with them.
    layout.linhaRastreabilidade =
        label(band, QRectF(2.4, 7.675, 193.1 - 2.4, 5.2), linhaRastreabilidade({}, {}), arial(12, true), Align::Center);
    layout.linhaRastreabilidade->name = QStringLiteral("ppLabelRastreabilidade");
    layout.linhaRastreabilidade->wordWrap = true;
    auto *carneos =
        label(band, QRectF(2.4, 15.886, 193.1 - 2.4, 5.2), QStringLiteral("CÁRNEOS"), arial(12, true), Align::Center);
    carneos->shiftRelativeTo = layout.linhaRastreabilidade;
    // As wide as its text, up to the printable width.
    layout.linhaCertificacao = label(band, QRectF(0.5, 29.369, kLarguraImpressao - 0.5, 4.0), linhaCertificacao({}), arial(9));
    layout.linhaCertificacao->autoSize = true;
    layout.linhaCertificacao->wordWrap = true;
    layout.linhaCertificacao->name = QStringLiteral("ppLabelCertificacao");
    layout.linhaCertificacao->shiftRelativeTo = carneos;
    // Centred on the middle of 5.6 to 45.8 mm, in a box 1 mm wider on each side: the text is
    // 40.9 mm wide and would lose its first and last letters in the 40.2 mm between them.
    label(band, QRectF(4.6, 37.836, 46.8 - 4.6, 3.0), QStringLiteral("IDENTIFICAÇÃO DOS  PRODUTOS"), arial(7, true),
          Align::Center)
        ->shiftRelativeTo = layout.linhaCertificacao;
}

void addPageHeaderConferencia(RelatorioEmbarqueLayout &layout)
{
    Band &band = layout.report->pageHeader;
    band.height = 20.108;
    band.dynamicHeight = true;
    label(band, QRectF(4.8, 3.44, 195.5 - 4.8, 5.2), QStringLiteral("Conferência Rastreabilidade Origem"),
          arial(12, true), Align::Center);
    // The lines are set for every run, though this layout does not show them.
    layout.linhaRastreabilidade = label(band, QRectF(2.4, 9.0, 190.7, 5.2), linhaRastreabilidade({}, {}), arial(12, true));
    layout.linhaCertificacao = label(band, QRectF(0.5, 14.5, 100.0, 4.0), linhaCertificacao({}), arial(9));
    layout.linhaRastreabilidade->visible = false;
    layout.linhaCertificacao->visible = false;
}

} // namespace

QString linhaRastreabilidade(const QString &rastreabilidade, const QString &emitidoEm)
{
    return QStringLiteral("RELATÓRIO DE RASTREABILIDADE nº") + rastreabilidade + QStringLiteral(", emitido em ") + emitidoEm;
}

QString linhaCertificacao(const QString &certificado)
{
    return QStringLiteral("1. Relacionado ao Relatório de Carga para Embasamento de Certificação: ") + certificado;
}

void RelatorioEmbarqueLayout::setHeaderLines(const QString &rastreabilidade, const QString &emitidoEm,
                                             const QString &certificado)
{
    linhaRastreabilidade->text = reports::linhaRastreabilidade(rastreabilidade, emitidoEm);
    linhaCertificacao->text = reports::linhaCertificacao(certificado);
}

RelatorioEmbarqueLayout buildRelatorioEmbarqueLayout(ModeloImpressao modelo, db::Query *data, int &vContadorProduto)
{
    const bool sif = modelo == ModeloImpressao::SIF;
    RelatorioEmbarqueLayout layout;
    layout.modelo = modelo;
    layout.report = std::make_unique<Report>();
    Report &r = *layout.report;
    r.name = sif ? QStringLiteral("RB_Relatorio") : QStringLiteral("rb_conferencia");
    r.setObjectName(r.name);
    r.page.paperName = QStringLiteral("A4");
    r.page.paperWidth = 210.079;
    r.page.paperHeight = 297.127;
    r.page.orientation = QPageLayout::Portrait;
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 6.35;
    r.page.columns = 1;
    r.page.columnWidth = 197.3;
    r.page.documentName = QStringLiteral("Report");
    r.AllowPrintToFile = true;
    r.DefaultFileDeviceType = QStringLiteral("PDF");
    r.setDataPipeline(data);

    if (sif)
        addPageHeaderSif(layout);
    else
        addPageHeaderConferencia(layout);

    Group &romaneio = r.addGroup(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    romaneio.reprintHeaderOnSubsequentPage = true;
    romaneio.header.height = kAlturaTitulos;
    addHeadings(romaneio.header, modelo);
    romaneio.footer.height = kAlturaTotais;
    addTotals(romaneio.footer, &romaneio);

    Group &produto = r.addGroup(QStringLiteral("CODIGO_PRODUTO"));
    produto.reprintHeaderOnSubsequentPage = true;
    produto.header.height = kAlturaProduto;
    produto.header.name = sif ? QStringLiteral("ppGroupHeaderBand2") : QStringLiteral("ppGroupHeaderBand4");
    produto.footer.height = 0;
    cell(produto.header, QRectF(0, 0, kLargura, kAlturaProduto), QColor(212, 212, 212));
    // A long description takes a second line, which the row has room for.
    layout.textoProduto = label(produto.header, QRectF(2.1, 2.2, 191.0, kAlturaProduto - 2.2), {}, arial(6));
    layout.textoProduto->wordWrap = true;

    r.detail.height = kAlturaDetalhe;
    r.detail.dynamicHeight = true;
    Label *traco = addDetail(r.detail, modelo);
    r.detail.beforePrint = [traco, data] {
        traco->visible = data->fieldByName(QStringLiteral("DATA_ABATE")).isNull();
    };

    r.pageFooter.height = kAlturaRodape;
    addPageFooter(r.pageFooter, modelo);

    if (sif) {
        r.summary.height = 30.427;
        r.summary.dynamicHeight = true;
        auto *notas = r.summary.add<Memo>(QRectF(0.5, 0.8, 195.8, 29.0));
        QStringList paragraphs;
        for (const char *nota : kNotas)
            paragraphs << QString::fromUtf8(nota);
        notas->text = paragraphs.join(QLatin1Char('\n'));
        notas->font = arial(6);
        notas->wordWrap = true;
        notas->stretch = true;
    } else {
        r.summary.height = 0;
    }

    // Product numbering. The product of the last number given is kept, so that a header
    // repeated on a new page shows the same number; a new load list is a new product.
    struct Numbering {
        QString produto;
    };
    auto numbering = std::make_shared<Numbering>();
    r.beforePrint = [&vContadorProduto, numbering] {
        vContadorProduto = 0;
        numbering->produto.clear();
    };
    Label *texto = layout.textoProduto;
    produto.header.beforePrint = [&vContadorProduto, numbering, data, texto] {
        const QString key = data->fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asString() + QLatin1Char('/')
            + data->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString();
        if (key != numbering->produto) {
            ++vContadorProduto;
            numbering->produto = key;
        }
        texto->text = QStringLiteral("Produto ") + QString::number(vContadorProduto) + QStringLiteral(": ")
            + data->fieldByName(QStringLiteral("DESCRICAO_PRODUTO")).asString();
    };
    return layout;
}

} // namespace velto::reports

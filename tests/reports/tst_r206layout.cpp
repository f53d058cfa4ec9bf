// R206 on paper: the word boxes of both layouts (pdftotext -bbox), on the seed's one-page
// load list and on its multi-page one (with rows whose slaughter date is empty), with plain
// header texts and with the longest ones of wide characters. Every word inside the page,
// none over another, every value inside its column, the headings centred in their cells,
// the header lines whole and above the table, and the dash only where no slaughter date is.

#include "hostdb/KitFixture.h"
#include "reports/RelatorioEmbarqueLayout.h"
#include "reports/RelatorioEmbarquePdf.h"
#include "reports/RelatorioEmbarqueQuery.h"
#include "support/PdfWords.h"

#include "db/Database.h"
#include "db/Field.h"
#include "db/Query.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using velto::db::Dialect;
using velto::reports::ModeloImpressao;
using velto::reports::RelatorioEmbarquePdf;
using velto::test::kPointsPerMm;
using velto::test::PdfPage;
using velto::test::PdfWord;

Q_DECLARE_METATYPE(ModeloImpressao)

namespace {

// The page as the layouts set it up: margins, the column table, the rows' heights.
constexpr double kMargin = 6.35;
constexpr double kHeadingRow = 7.938;
constexpr double kHeadingCell = 8.021;
constexpr double kProductTextTop = 2.2;
constexpr double kFooter = 6.615;
constexpr double kPrintableWidth = 197.3;
constexpr int kAbate = 2;   // the slaughter-date column

struct Column {
    double left, right;
    const char *sif;
    const char *conferencia;
};
const Column kColumns[] = {
    {0.0, 20.9, "Estabelecimento Produtor", "Estabelecimento Produtor"},
    {20.6, 35.2, "Lote", "Lote"},
    {34.9, 51.6, "Data de Abate", "Data de Abate"},
    {51.3, 75.9, "Código Rastreabilidade", "Código Rastreabilidade"},
    {75.7, 91.8, "Data de Desossa", "Data de Produção"},
    {91.5, 107.1, "Data Produção", "Data de Validade"},
    {106.9, 126.2, "Data Congelamento", "ID. Ordem Recebimento"},
    {125.9, 139.4, "Data Validade", "ID. Rastreio"},
    {139.2, 151.6, "Nº Peças", "Nº Peças"},
    {151.3, 164.3, "Nº Volumes", "Nº Volumes"},
    {164.0, 178.6, "Peso Bruto (Kg)", "Peso Bruto (Kg)"},
    {178.6, 197.4, "Peso Líquido (Kg)", "Peso Líquido (Kg)"},
};
constexpr int kColumnCount = int(std::size(kColumns));

double pt(double mm)
{
    return mm * kPointsPerMm;
}
double columnLeft(int c)
{
    return pt(kMargin + kColumns[c].left);
}
double columnRight(int c)
{
    return pt(kMargin + kColumns[c].right);
}
// The column a word stands in, by its middle; -1 when it is outside the table.
int columnOf(const PdfWord &w)
{
    for (int c = 0; c < kColumnCount; ++c)
        if (w.centreX() > columnLeft(c) && w.centreX() < columnRight(c))
            return c;
    return -1;
}

// Words grouped into lines (one top), top to bottom, each line left to right.
QList<QList<PdfWord>> linesOf(QList<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.yMin < b.yMin - 0.05 || (std::abs(a.yMin - b.yMin) <= 0.05 && a.xMin < b.xMin);
    });
    QList<QList<PdfWord>> out;
    for (const PdfWord &w : words) {
        if (out.isEmpty() || std::abs(out.last().first().yMin - w.yMin) > 0.05)
            out.append(QList<PdfWord>{});
        out.last().append(w);
    }
    return out;
}

QString joined(const QList<PdfWord> &words)
{
    QStringList texts;
    for (const PdfWord &w : words)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

QString describe(const PdfWord &w)
{
    return QStringLiteral("\"%1\" (%2, %3)-(%4, %5)").arg(w.text).arg(w.xMin).arg(w.yMin).arg(w.xMax).arg(w.yMax);
}

// What the data query gives, row by row: the slaughter date as the layouts print it.
struct Expected {
    QStringList abate;   // "DD/MM/YYYY", or empty
    int semAbate = 0;
};

} // namespace

class TestR206Layout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void wordBoxes_data();
    void wordBoxes();

private:
    QTemporaryDir dir;
};

void TestR206Layout::wordBoxes_data()
{
    QTest::addColumn<qint64>("romaneio");
    QTest::addColumn<ModeloImpressao>("modelo");
    QTest::addColumn<QString>("rastreabilidade");
    QTest::addColumn<QString>("certificado");
    const QString plain = QStringLiteral("RR-2026/0042");
    const QString wide = QString(25, QLatin1Char('W'));
    const qint64 umaPagina = velto::hostdb::seed::kRomaneioDemo;
    const qint64 variasPaginas = velto::hostdb::seed::kRomaneioGrande;
    for (ModeloImpressao modelo : {ModeloImpressao::SIF, ModeloImpressao::Conferencia}) {
        const char *name = modelo == ModeloImpressao::SIF ? "SIF" : "Conferência";
        QTest::addRow("%s, one page, plain texts", name) << umaPagina << modelo << plain << QStringLiteral("CC-77/2026");
        QTest::addRow("%s, one page, 25 W", name) << umaPagina << modelo << wide << wide;
        QTest::addRow("%s, pages, plain texts", name) << variasPaginas << modelo << plain << QStringLiteral("CC-77/2026");
        QTest::addRow("%s, pages, 25 W", name) << variasPaginas << modelo << wide << wide;
    }
}

void TestR206Layout::wordBoxes()
{
    QFETCH(qint64, romaneio);
    QFETCH(ModeloImpressao, modelo);
    QFETCH(QString, rastreabilidade);
    QFETCH(QString, certificado);
    const bool sif = modelo == ModeloImpressao::SIF;
    auto kit = velto::test::Kit::create(Dialect::SQLite);
    if (romaneio == velto::hostdb::seed::kRomaneioGrande) {
        // Some lots without origin lose their slaughter date (and the printing date that
        // stands in for it): their rows print the dash, spread over the pages.
        kit->exec(QStringLiteral(
            "update velto_pcp.lote_entrada set data_abate = null, data_impressa = null "
            "where id_rastreio_origem is null and id_lote_entrada % 3 = 0 and id_item_pedido_lote in ("
            "select il.id_item_pedido_lote from velto_ven.item_pedido_lote il, velto_ven.item_pedido ip, "
            "velto_ven.pedido p where ip.sequencial_item_pedido = il.sequencial_item_pedido "
            "and p.sequencial_pedido = ip.sequencial_pedido and p.sequencial_romaneio = %1)")
                      .arg(romaneio));
    }
    velto::db::Database database(QStringLiteral("Data_Base"));
    database.adoptHandle(kit->handle());
    const auto release = qScopeGuard([&database] { database.releaseHandle(); });

    Expected e;
    {
        velto::db::Query q;
        velto::reports::prepareRelatorioEmbarque(q);
        velto::reports::abreRelatorioEmbarque(q, 1, double(romaneio));
        for (q.first(); !q.eof(); q.next()) {
            const velto::db::Field &abate = q.fieldByName(QStringLiteral("DATA_ABATE"));
            e.abate << (abate.isNull() ? QString() : abate.asDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
            e.semAbate += abate.isNull() ? 1 : 0;
        }
    }
    QVERIFY(e.semAbate > 0);

    RelatorioEmbarquePdf request;
    request.codigoEmpresa = 1;
    request.sequencialRomaneio = romaneio;
    request.rastreabilidade = rastreabilidade;
    request.emitidoEm = QStringLiteral("14/12/2026");
    request.certificado = certificado;
    request.modelo = modelo;
    request.pdfPath = dir.filePath(QStringLiteral("r206.pdf"));
    velto::reports::imprimirRelatorioEmbarquePdf(request);
    QString error;
    const QList<PdfPage> pages = velto::test::pdfWords(request.pdfPath, &error);
    QVERIFY2(!pages.isEmpty(), qPrintable(error));
    QCOMPARE(pages.size() > 1, romaneio == velto::hostdb::seed::kRomaneioGrande);

    const QRegularExpression noteMarker(QStringLiteral("^\\(\\d\\)$"));
    int row = 0;   // detail rows read so far, in the query's order
    int dashes = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const PdfPage &page = pages[p];
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        // Every word inside the paper, and none over another.
        // (Messages are built only on failure: QVERIFY2 would build one for every pair.)
        for (int i = 0; i < page.words.size(); ++i) {
            const PdfWord &w = page.words[i];
            if (!(w.xMin >= -0.01 && w.yMin >= -0.01 && w.xMax <= page.width + 0.01 && w.yMax <= page.height + 0.01))
                QFAIL(qPrintable(where + describe(w)));
            for (int j = i + 1; j < page.words.size(); ++j)
                if (w.overlaps(page.words[j], 0.05))
                    QFAIL(qPrintable(where + describe(w) + QStringLiteral(" over ") + describe(page.words[j])));
        }

        // The heading row: the cell's top is where the product row below it begins.
        const auto produto = std::find_if(page.words.begin(), page.words.end(),
                                          [](const PdfWord &w) { return w.text == QLatin1String("Produto"); });
        QVERIFY2(produto != page.words.end(), qPrintable(where + QStringLiteral("no product row")));
        const double cellTop = produto->yMin - pt(kProductTextTop + kHeadingRow);
        const double headingsEnd = cellTop + pt(kHeadingRow);
        QList<PdfWord> headingWords[kColumnCount];
        for (const PdfWord &w : page.words) {
            if (w.centreY() < cellTop || w.centreY() > cellTop + pt(kHeadingCell) || noteMarker.match(w.text).hasMatch())
                continue;
            const int c = columnOf(w);
            QVERIFY2(c >= 0, qPrintable(where + describe(w)));
            headingWords[c] << w;
        }
        double oneLineTop = -1;
        for (int c = 0; c < kColumnCount; ++c) {
            const QString title = QString::fromUtf8(sif ? kColumns[c].sif : kColumns[c].conferencia);
            const auto lines = linesOf(headingWords[c]);
            QStringList texts;
            for (const auto &line : lines) {
                texts << joined(line);
                QVERIFY2(line.first().xMin >= columnLeft(c) && line.last().xMax <= columnRight(c),
                         qPrintable(where + joined(line)));
            }
            QCOMPARE(texts.join(QLatin1Char(' ')), title);
            // One rule for all: the lines' middle is the cell's; one-line headings share a top.
            const double middle = (lines.first().first().yMin + lines.last().first().yMax) / 2;
            QVERIFY2(std::abs(middle - (cellTop + pt(kHeadingCell) / 2)) < 0.3,
                     qPrintable(where + title + QStringLiteral(": middle %1, cell %2").arg(middle).arg(cellTop + pt(kHeadingCell) / 2)));
            QVERIFY(lines.size() <= 2);
            if (lines.size() == 1) {
                if (oneLineTop < 0)
                    oneLineTop = lines.first().first().yMin;
                QVERIFY2(std::abs(lines.first().first().yMin - oneLineTop) < 0.05, qPrintable(where + title));
            }
        }
        QVERIFY(oneLineTop > 0);

        // Above the table: the header, whole and inside the printable width.
        QList<PdfWord> header;
        for (const PdfWord &w : page.words) {
            if (w.yMax <= cellTop + 0.05)
                header << w;
            else if (w.yMin < cellTop - 0.05)
                QFAIL(qPrintable(where + describe(w)));
        }
        QStringList headerLines;
        for (const auto &line : linesOf(header)) {
            headerLines << joined(line);
            QVERIFY2(line.first().xMin >= pt(kMargin) - 0.05 && line.last().xMax <= pt(kMargin + kPrintableWidth) + 0.05,
                     qPrintable(where + joined(line)));
        }
        const QString headerText = headerLines.join(QLatin1Char(' '));
        if (sif) {
            const QString expected = QStringLiteral("ANEXO V ")
                + velto::reports::linhaRastreabilidade(rastreabilidade, QStringLiteral("14/12/2026"))
                + QStringLiteral(" CÁRNEOS ") + velto::reports::linhaCertificacao(certificado)
                + QStringLiteral(" IDENTIFICAÇÃO DOS PRODUTOS");
            QCOMPARE(headerText, expected.simplified());
        } else {
            QCOMPARE(headerText, QStringLiteral("Conferência Rastreabilidade Origem"));
        }

        // Detail rows: below the headings, down to the totals or the page footer; product
        // rows set apart. A value inside its column, no two values over each other, the dash
        // alone in the slaughter-date cell and only where the row has no slaughter date.
        const double footerTop = page.height - pt(kMargin + kFooter);
        bool ended = false;
        for (const auto &line : linesOf(page.words)) {
            if (line.first().yMin < headingsEnd || line.first().yMin >= footerTop || ended)
                continue;
            if (line.first().text == QLatin1String("Produto"))
                continue;
            if (line.first().text == QLatin1String("Total")) {
                ended = true;
                for (const PdfWord &w : line.mid(1)) {
                    const int c = columnOf(w);
                    QVERIFY2(c >= 9 && w.xMin >= columnLeft(c) && w.xMax <= columnRight(c), qPrintable(where + describe(w)));
                }
                continue;
            }
            QVERIFY2(row < e.abate.size(), qPrintable(where + joined(line)));
            QString abate;
            bool dash = false;
            for (int i = 0; i < line.size(); ++i) {
                const PdfWord &w = line[i];
                const int c = columnOf(w);
                QVERIFY2(c >= 0 && w.xMin >= columnLeft(c) && w.xMax <= columnRight(c), qPrintable(where + describe(w)));
                if (i > 0)
                    QVERIFY2(w.xMin >= line[i - 1].xMax, qPrintable(where + describe(w)));
                if (c != kAbate)
                    continue;
                if (w.text == QLatin1String("-"))
                    dash = true;
                else
                    abate += w.text;
            }
            QCOMPARE(abate, e.abate[row]);
            QCOMPARE(dash, e.abate[row].isEmpty());
            dashes += dash ? 1 : 0;
            ++row;
        }
    }
    QCOMPARE(row, e.abate.size());
    QCOMPARE(dashes, e.semAbate);
}

QTEST_MAIN(TestR206Layout)
#include "tst_r206layout.moc"

// Where the banded engine puts text, read back as a reader sees it: the painted pixels and the
// word boxes of the PDF (pdftotext -bbox). Text cut at its element's sides, lines centred in
// their element, wrapped text that grows its row and its cells, and elements that move down
// below a growing text.
#include "printing/report/Report.h"
#include "support/PdfWords.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace velto;
using namespace velto::report;
using velto::test::kPointsPerMm;
using velto::test::PdfPage;
using velto::test::PdfWord;

namespace {

constexpr qreal kMargin = 6.35;

Font font(qreal points, bool bold = false)
{
    Font f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

// Millimetres from the paper's edge to points.
double pt(qreal mm)
{
    return mm * kPointsPerMm;
}

// The words of a page from top to bottom, grouped into lines (words sharing one top).
QList<QList<PdfWord>> lines(const QList<PdfWord> &words)
{
    QList<PdfWord> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.yMin < b.yMin - 0.05 || (std::abs(a.yMin - b.yMin) <= 0.05 && a.xMin < b.xMin);
    });
    QList<QList<PdfWord>> out;
    for (const PdfWord &w : sorted) {
        if (out.isEmpty() || std::abs(out.last().first().yMin - w.yMin) > 0.05)
            out.append(QList<PdfWord>{});
        out.last().append(w);
    }
    return out;
}

QString joined(const QList<PdfWord> &line)
{
    QStringList texts;
    for (const PdfWord &w : line)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

} // namespace

class TestReportText : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QList<PdfPage> printed(Report &r)
    {
        r.DeviceType = QStringLiteral("PDFFile");
        r.TextFileName = dir.filePath(QStringLiteral("texto.pdf"));
        r.ShowPrintDialog = false;
        r.Print();
        QString error;
        const QList<PdfPage> pages = test::pdfWords(r.TextFileName, &error);
        if (!error.isEmpty())
            qWarning().noquote() << error;
        return pages;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A text that may neither wrap nor widen its element is cut at the element's sides,
    // whatever its alignment, and stays whole in the document; auto size lets it through.
    void cutAtTheElementsSides_data()
    {
        QTest::addColumn<Align>("align");
        QTest::addColumn<bool>("autoSize");
        QTest::newRow("left") << Align::Left << false;
        QTest::newRow("centred") << Align::Center << false;
        QTest::newRow("right") << Align::Right << false;
        QTest::newRow("auto size: whole") << Align::Left << true;
    }
    void cutAtTheElementsSides()
    {
        QFETCH(Align, align);
        QFETCH(bool, autoSize);
        Report r;
        r.detail.height = 12;
        const QString text = QStringLiteral("WWWWWWWWWW");
        auto *label = r.detail.add<Label>({20, 1, 10, 6});
        label->text = text;
        label->font = font(10, true);
        label->align = align;
        label->autoSize = autoSize;
        auto *next = r.detail.add<Label>({40, 1, 20, 6});
        next->text = QStringLiteral("Vizinho");
        r.layout();
        QCOMPARE(r.pageTexts(0), (QStringList{text, QStringLiteral("Vizinho")}));

        constexpr qreal ppm = 4;
        QImage image(int(210 * ppm), int(297 * ppm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            r.paintPage(0, painter, ppm);
        }
        // Ink of the first label's line: rows of the band, columns left of the neighbour.
        int first = INT_MAX, last = -1;
        for (int y = int((kMargin + 1) * ppm); y < int((kMargin + 7) * ppm); ++y)
            for (int x = 0; x < int((kMargin + 40) * ppm); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 200) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        const int boxLeft = int((kMargin + 20) * ppm);
        const int boxRight = int((kMargin + 30) * ppm);
        QVERIFY(last >= 0);
        if (autoSize) {
            QVERIFY2(last > boxRight + 20, qPrintable(QString::number(last)));
            return;
        }
        // The wide letters fill the box from side to side and nothing of them is outside.
        QVERIFY2(first >= boxLeft - 1 && first <= boxLeft + 4, qPrintable(QStringLiteral("%1 %2").arg(first).arg(boxLeft)));
        QVERIFY2(last <= boxRight + 1 && last >= boxRight - 4, qPrintable(QStringLiteral("%1 %2").arg(last).arg(boxRight)));
    }

    // Lines centred in their element by the engine's own line breaking: one line and two
    // lines share one middle, the element's.
    void centredInTheElement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("one line") << "Lote" << 14.0 << 1;
        QTest::newRow("two lines") << "Data de Abate" << 10.0 << 2;
        QTest::newRow("a word wider than the element") << "Estabelecimento" << 8.0 << 3;
    }
    void centredInTheElement()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, lineCount);
        Report r;
        r.pageHeader.height = 12;
        auto *heading = r.pageHeader.add<Label>({30, 2, width, 8.021});
        heading->text = text;
        heading->font = font(6, true);
        heading->align = Align::Center;
        heading->verticalAlign = VAlign::Center;
        heading->wordWrap = true;
        const QList<PdfPage> pages = printed(r);
        QCOMPARE(pages.size(), 1);
        const auto rows = lines(pages[0].words);
        QCOMPARE(rows.size(), lineCount);
        QString all;
        for (const auto &row : rows) {
            all += joined(row);
            // Each line centred across the element and inside it.
            QVERIFY(row.first().xMin >= pt(kMargin + 30) - 0.1 && row.last().xMax <= pt(kMargin + 30 + width) + 0.1);
            QVERIFY(std::abs((row.first().xMin + row.last().xMax) / 2 - pt(kMargin + 30 + width / 2)) < 0.3);
        }
        QCOMPARE(all.remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
        const double middle = (rows.first().first().yMin + rows.last().first().yMax) / 2;
        QVERIFY2(std::abs(middle - pt(kMargin + 2 + 8.021 / 2)) < 0.3,
                 qPrintable(QStringLiteral("%1 %2").arg(middle).arg(pt(kMargin + 2 + 8.021 / 2))));
    }

    // Wrapped text in a band of dynamic height takes every line it needs; the row grows, the
    // cells that stretch with it grow too, and the next row starts below.
    void wrappedTextGrowsItsRow()
    {
        Report r;
        r.detail.height = 6;
        r.detail.dynamicHeight = true;
        auto *cell = r.detail.add<Shape>({0, 0, 40, 6});
        cell->fill = QColor(212, 212, 212);
        cell->stretchWithParent = true;
        auto *fixed = r.detail.add<Shape>({50, 0, 40, 6});
        fixed->fill = QColor(212, 212, 212);
        auto *value = r.detail.add<Label>({1, 0.5, 38, 5});
        value->text = QStringLiteral("alfa beta gama delta epsilon zeta eta teta iota kapa lambda mi ni");
        value->font = font(10);
        value->wordWrap = true;
        r.summary.height = 6;
        r.summary.add<Label>({0, 0, 30, 5})->text = QStringLiteral("fim");
        r.layout();
        const QStringList texts = r.pageTexts(0);
        QVERIFY2(texts.size() >= 4, qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(texts.last(), QStringLiteral("fim"));
        QCOMPARE(texts.mid(0, texts.size() - 1).join(QLatin1Char(' ')), value->text);

        const QList<PdfPage> pages = printed(r);
        QCOMPARE(pages.size(), 1);
        const auto rows = lines(pages[0].words);
        QCOMPARE(rows.size(), texts.size());
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i].first().yMin >= rows[i - 1].first().yMax - 0.1);
        for (const auto &row : rows)
            QVERIFY(row.last().xMax <= pt(kMargin + 39) + 0.1);
        const double grownBottom = rows[rows.size() - 2].first().yMax / kPointsPerMm;   // mm from the paper's top

        // Painted: the stretching cell reaches the grown bottom, the fixed one stays 6 mm high.
        constexpr qreal ppm = 4;
        QImage image(int(210 * ppm), int(297 * ppm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            r.paintPage(0, painter, ppm);
        }
        const int y = int((grownBottom - 0.2) * ppm);
        QVERIFY(grownBottom > kMargin + 6 + 2);
        QCOMPARE(QColor(image.pixel(int((kMargin + 39.5) * ppm), y)), QColor(212, 212, 212));
        QCOMPARE(QColor(image.pixel(int((kMargin + 70) * ppm), y)), QColor(Qt::white));
    }

    // What stands below a growing text moves down with it, each by the growth above it; the
    // band grows by as much, and the next band starts below. A text that fits moves nothing.
    void movesDownBelowAGrowingText_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("grows");
        QTest::newRow("fits one line") << "RR-1" << false;
        QTest::newRow("wraps") << QString(25, QLatin1Char('W')) << true;
    }
    void movesDownBelowAGrowingText()
    {
        QFETCH(QString, number);
        QFETCH(bool, grows);
        Report r;
        r.pageHeader.height = 24;
        r.pageHeader.dynamicHeight = true;
        auto *line = r.pageHeader.add<Label>({2, 2, 190, 5.2});
        line->text = QStringLiteral("RELATÓRIO DE RASTREABILIDADE nº") + number + QStringLiteral(", emitido em 14/12/2026");
        line->font = font(12, true);
        line->align = Align::Center;
        line->wordWrap = true;
        auto *below = r.pageHeader.add<Label>({2, 10, 190, 5.2});
        below->text = QStringLiteral("CÁRNEOS");
        below->font = font(12, true);
        below->align = Align::Center;
        below->shiftRelativeTo = line;
        // As wide as its text up to 60 mm, where it wraps.
        auto *certificate = r.pageHeader.add<Label>({0.5, 16, 60, 4});
        certificate->text = QStringLiteral("Certificação: ") + number;
        certificate->font = font(9);
        certificate->autoSize = true;
        certificate->wordWrap = true;
        certificate->shiftRelativeTo = below;
        auto *last = r.pageHeader.add<Label>({5, 21, 40, 3});
        last->text = QStringLiteral("IDENTIFICAÇÃO");
        last->font = font(7, true);
        last->shiftRelativeTo = certificate;
        r.detail.height = 5;
        r.detail.add<Label>({0, 0, 40, 4})->text = QStringLiteral("Detalhe");

        const QList<PdfPage> pages = printed(r);
        QCOMPARE(pages.size(), 1);
        const auto rows = lines(pages[0].words);
        auto rowOf = [&rows](const QString &word) {
            for (int i = 0; i < rows.size(); ++i)
                for (const PdfWord &w : rows[i])
                    if (w.text == word)
                        return i;
            return -1;
        };
        const int carneos = rowOf(QStringLiteral("CÁRNEOS"));
        const int identificacao = rowOf(QStringLiteral("IDENTIFICAÇÃO"));
        const int detalhe = rowOf(QStringLiteral("Detalhe"));
        QVERIFY(carneos > 0 && identificacao > carneos && detalhe > identificacao);
        // Lines of the growing texts: above CÁRNEOS and between it and IDENTIFICAÇÃO.
        QCOMPARE(carneos > 1, grows);
        QCOMPARE(identificacao - carneos - 1 > 1, grows);
        // Nothing overlaps, and every line of the certificate text is inside its 60 mm.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(rows[i].first().yMin >= rows[i - 1].first().yMax - 0.1, qPrintable(joined(rows[i])));
        for (int i = carneos + 1; i < identificacao; ++i)
            QVERIFY(rows[i].last().xMax <= pt(kMargin + 0.5 + 60) + 0.1);
        // Each moves down by the growth above it: the lines' bottom past their element's.
        const double carneosShift = std::max(0.0, rows[carneos - 1].first().yMax - pt(kMargin + 2 + 5.2));
        QVERIFY(std::abs(rows[carneos].first().yMin - pt(kMargin + 10) - carneosShift) < 0.3);
        const double shift = carneosShift
            + std::max(0.0, rows[identificacao - 1].first().yMax - pt(kMargin + 16 + 4) - carneosShift);
        QVERIFY(std::abs(rows[identificacao].first().yMin - pt(kMargin + 21) - shift) < 0.3);
        QCOMPARE(shift > pt(5), grows);
        QVERIFY(grows || shift < 0.01);
        // The header grows by as much: the detail starts that much lower.
        QVERIFY(std::abs(rows[detalhe].first().yMin - pt(kMargin + 24) - shift) < 0.3);
    }
};

QTEST_MAIN(TestReportText)
#include "tst_report_text.moc"

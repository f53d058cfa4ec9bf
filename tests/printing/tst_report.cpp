// The banded report engine: page breaks, groups, memos, sums, display formats and the PDF.
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "printing/report/Report.h"
#include "support/TestBackends.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::report;

namespace {

// Runs a command-line tool and returns what it printed. A tool that cannot start, takes over 30
// seconds or exits with an error gives a text like "<pdfinfo failed: ...>" instead, so the
// caller's search for the expected words fails and QVERIFY2 shows the reason.
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Index of the first page (0-based) whose texts contain `text`, or -1.
int pageOf(const Report &report, const QString &text, int from = 0)
{
    // The list's contains compares whole texts, so "Romaneio 1" does not match "Romaneio 10".
    // Starting at a later page finds a repeat of a text that is already on the first.
    for (int p = from; p < report.pageCount(); ++p)
        if (report.pageTexts(p).contains(text))
            return p;
    return -1;
}

} // namespace

// Most tests fill a table, open a query, build a report on it and then either lay it out and read
// the texts of each page, or print it and examine the PDF with the pdftotext, pdffonts and pdfinfo
// tools. Database and connection are new for each test, while the output folder is shared by all
// of them.
class TestReport : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::HostConnection> host;
    std::unique_ptr<db::Database> database;
    // Lives as long as the test object. Tests that reuse a file name remove the old file first, so
    // that they cannot pass on the output of an earlier run.
    QTemporaryDir dir;

    // Rows: `groups` load lists of `perGroup` lines, weights 1..n within each list.
    void fill(int groups, int perGroup)
    {
        host->exec("create table linha(romaneio integer, produto varchar(20), peso real, abate date, obs varchar(4000))");
        for (int g = 1; g <= groups; ++g)
            for (int i = 1; i <= perGroup; ++i)
                host->exec(QStringLiteral("insert into linha values (%1, 'P%1-%2', %2, 46371, null)").arg(g).arg(i));
    }

    // A report with a load-list group (heading in its header, total in its footer).
    struct Layout
    {
        // The report owns the group and the sum. The two pointers only give tests a way to them
        // and end with the report.
        Report report;
        Group *group = nullptr;
        DBCalc *total = nullptr;
    };
    void build(Layout &l, db::Query &query)
    {
        Report &r = l.report;
        // The report reads from the caller's query. The tests declare the query before the Layout,
        // so the report is destroyed first.
        r.setDataPipeline(&query);
        r.pageHeader.height = 10;
        r.pageHeader.add<Label>({0, 0, 100, 6})->text = QStringLiteral("Cabecalho");
        l.group = &r.addGroup(QStringLiteral("ROMANEIO"));
        auto *heading = l.group->header.add<DBText>({0, 0, 60, 6});
        // Fields are named in capitals here although the table has them in lower case, and
        // displayFormats uses lower case. Both spellings have to find the column.
        heading->field = QStringLiteral("ROMANEIO");
        heading->displayFormat = QStringLiteral("Romaneio 0");
        l.group->header.height = 8;
        r.detail.height = 6;
        r.detail.add<DBText>({0, 0, 40, 5})->field = QStringLiteral("PRODUTO");
        l.group->footer.height = 7;
        l.total = l.group->footer.add<DBCalc>({0, 0, 40, 5});
        l.total->field = QStringLiteral("PESO");
        // Text before the digits is printed as it is, and ",0" groups thousands without decimals:
        // 1830 gives "Total:1.830".
        l.total->displayFormat = QStringLiteral("Total:,0");
        // Starts the sum again for each load list. Without it the totals would run on, and the
        // second list of 60 lines would show 3.660 instead of 1.830.
        l.total->resetGroup = l.group;
        // Added right after the sum, so it is the next text on the page.
        // groupsSumsAndReprintedHeaders uses this to pair each total with the row its footer was
        // printed from.
        l.group->footer.add<DBText>({50, 0, 40, 5})->field = QStringLiteral("PRODUTO");
        r.pageFooter.height = 6;
        auto *number = r.pageFooter.add<SystemVariable>({150, 0, 20, 5});
        // The page footer holds just this element, which makes the number the last text of each
        // page. Several tests read it with last() or step back one text from it.
        number->kind = SystemVariable::Kind::PageNumber;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The expected numbers use a point for thousands and a comma for decimals, whatever the
        // locale of the machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void init()
    {
        host = test::HostConnection::open(db::Dialect::SQLite);
        database = std::make_unique<db::Database>();
        database->adoptHandle(host->handle());
    }

    void cleanup()
    {
        // The database uses the handle of the host's connection, so it has to go first.
        database.reset();
        host.reset();
    }

    void groupsSumsAndReprintedHeaders()
    {
        fill(3, 60);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        int headers = 0;
        int reprints = 0;
        // Runs each time the group heading is printed. The reprinting() flag separates a heading
        // repeated on a following page from the first one of a list, so three lists give exactly
        // three in headers.
        l.group->header.beforePrint = [&] { (l.report.reprinting() ? reprints : headers)++; };
        l.report.layout();

        // 180 lines of 6 mm with headers and footers do not fit on fewer than 5 pages.
        QVERIFY2(l.report.pageCount() >= 5, qPrintable(QString::number(l.report.pageCount())));
        QCOMPARE(headers, 3);
        // Each sum covers its own load list: 1 + ... + 60 = 1830.
        QStringList totals;
        // Looks for each total and joins it with the text after it, the footer's product. The
        // bound i + 1 keeps that second access inside the list.
        for (int p = 0; p < l.report.pageCount(); ++p) {
            const QStringList texts = l.report.pageTexts(p);
            for (qsizetype i = 0; i + 1 < texts.size(); ++i)
                if (texts.at(i).startsWith(QLatin1String("Total:")))
                    totals << texts.at(i) + QLatin1Char(' ') + texts.at(i + 1);
        }
        // A footer's data texts show the last row of its group, not the next group's first.
        QCOMPARE(totals, (QStringList{"Total:1.830 P1-60", "Total:1.830 P2-60", "Total:1.830 P3-60"}));

        // The page on which load list 1 continues starts with its heading again, right after
        // the page header, and the next line follows it.
        const int second = pageOf(l.report, QStringLiteral("Romaneio 1"), 1);
        // Sixty lines of 6 mm take 360 mm, more than a page, so list 1 has to run over to the
        // second page, index 1.
        QCOMPARE(second, 1);
        const QStringList page2 = l.report.pageTexts(1);
        QCOMPARE(page2.at(0), QStringLiteral("Cabecalho"));
        QCOMPARE(page2.at(1), QStringLiteral("Romaneio 1"));
        QVERIFY(page2.at(2).startsWith(QStringLiteral("P1-")));
        QVERIFY(reprints >= 2);
        // On every page, the first line of a load list comes under that list's heading.
        for (int p = 0; p < l.report.pageCount(); ++p) {
            // Of the detail and heading texts only products start with "P". The footer's product
            // does too, so the check needs a detail line ahead of any footer on the page.
            const QStringList texts = l.report.pageTexts(p);
            const auto firstLine = std::find_if(texts.begin(), texts.end(),
                                                [](const QString &t) { return t.startsWith(QLatin1String("P")); });
            // The next lines read the found text and the one before it, so both ends of the list
            // are ruled out first.
            QVERIFY(firstLine != texts.begin() && firstLine != texts.end());
            // Takes the digits between "P" and the dash: for "P12-3" the dash is at 3, so two
            // characters from position 1 give "12".
            const QString list = firstLine->mid(1, firstLine->indexOf(QLatin1Char('-')) - 1);
            QCOMPARE(*(firstLine - 1), QStringLiteral("Romaneio ") + list);
        }
        // Page numbers at the bottom of every page.
        QCOMPARE(l.report.pageTexts(l.report.pageCount() - 1).last(), QString::number(l.report.pageCount()));
    }

    void noHeadingAloneAtThePageBottom_data()
    {
        QTest::addColumn<int>("perGroup");
        // A list takes 8 mm of heading, 6 mm a line and 7 mm of footer, so 21 mm with one line and
        // 57 mm with seven. The different heights make the page breaks fall at different places
        // within the lists.
        for (int n : {1, 2, 3, 4, 5, 7})
            QTest::addRow("%d lines per load list", n) << n;
    }
    void noHeadingAloneAtThePageBottom()
    {
        QFETCH(int, perGroup);
        fill(40, perGroup);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        l.report.layout();
        // With a single page there would be no break to check, and the loop below would pass
        // without proving anything.
        QVERIFY(l.report.pageCount() > 1);
        for (int p = 0; p < l.report.pageCount(); ++p) {
            const QStringList texts = l.report.pageTexts(p);
            // The last text is the page number; the one before must not be a heading.
            QVERIFY2(!texts.at(texts.size() - 2).startsWith(QLatin1String("Romaneio")),
                     qPrintable(QStringLiteral("page %1 ends with %2").arg(p + 1).arg(texts.at(texts.size() - 2))));
        }
    }

    void memoGrowsAcrossPages()
    {
        fill(1, 2);
        QString text;
        // The words are numbered, so one that is lost or printed twice shows in the count. With
        // the ending the text has 4295 characters, more than the column declares, but SQLite does
        // not enforce the length of a varchar.
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("palavra%1 ").arg(i);
        text += QStringLiteral("\n\nfim");
        host->exec(QStringLiteral("update linha set obs = '%1' where peso = 1").arg(text));
        db::Query query;
        query.setSql({"select * from linha order by peso"});
        query.open();
        Report r;
        r.setDataPipeline(&query);
        r.detail.height = 6;
        // Lets the band grow past its 6 mm with the memo and continue on the next page. The narrow
        // box and the larger font make the text long enough for that.
        r.detail.dynamicHeight = true;
        auto *memo = r.detail.add<Memo>({0, 0, 60, 5});
        memo->field = QStringLiteral("OBS");
        memo->font.pointSize = 12;
        r.detail.add<DBText>({100, 0, 40, 5})->field = QStringLiteral("PRODUTO");
        r.summary.add<Label>({0, 0, 40, 5})->text = QStringLiteral("Resumo");
        r.summary.height = 5;
        r.layout();

        QVERIFY2(r.pageCount() >= 2, qPrintable(QString::number(r.pageCount())));
        QCOMPARE(pageOf(r, QStringLiteral("P1-1")), 0);
        // This matches only if "fim" is a line of its own, so the line breaks in the text have to
        // survive as well.
        const int end = pageOf(r, QStringLiteral("fim"));
        QVERIFY(end >= 1);
        // Words are never split, every word is printed once, in order, and the empty line
        // before "fim" is kept as space.
        QStringList words;
        // Each printed line is one text. An end-of-line space kept in it would add an empty piece
        // to the split, so the count of 400 also shows that lines are cut cleanly between words.
        for (int p = 0; p <= end; ++p)
            for (const QString &t : r.pageTexts(p))
                if (t.startsWith(QStringLiteral("palavra")))
                    words += t.split(QLatin1Char(' '));
        QCOMPARE(words.size(), 400);
        QCOMPARE(words.last(), QStringLiteral("palavra399"));
        // The second row follows the memo on the page where it ends, after it.
        QCOMPARE(pageOf(r, QStringLiteral("P1-2")), end);
        QCOMPARE(pageOf(r, QStringLiteral("Resumo")), end);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("fieldFormat");
        QTest::addColumn<QString>("elementFormat");
        QTest::addColumn<QString>("expected");
        // Formats are written with a comma for thousands and a point for decimals, and the output
        // follows the locale set in initTestCase: 1234.5 becomes "1.234,500".
        QTest::newRow("weight three decimals") << "peso" << "" << "#,##0.000" << "1.234,500";
        QTest::newRow("money grouped") << "peso" << "" << "##,###,##0.00" << "1.234,50";
        // 1234.5 lies exactly between two whole numbers and is rounded up to 1.235. Rounding
        // halves to the even neighbour would give 1.234.
        QTest::newRow("prefix text") << "peso" << "" << "Total:,0" << "Total:1.235";
        QTest::newRow("number plain") << "peso" << "" << "" << "1234,5";
        QTest::newRow("date picture") << "abate" << "" << "DD/MM/YYYY" << "15/12/2026";
        QTest::newRow("date short format") << "abate" << "" << "" << "15/12/2026";
        QTest::newRow("field format used") << "peso" << "0.0" << "" << "1234,5";
        QTest::newRow("element format wins") << "peso" << "0.0" << "#,##0.00" << "1.234,50";
        QTest::newRow("date element wins") << "abate" << "dd/mm/yy" << "YYYY-MM-DD" << "2026-12-15";
        QTest::newRow("null prints nothing") << "obs" << "" << "" << "";
    }
    void displayFormats()
    {
        QFETCH(QString, column);
        QFETCH(QString, fieldFormat);
        QFETCH(QString, elementFormat);
        QFETCH(QString, expected);
        host->exec("create table linha(peso real, abate date, obs varchar(20))");
        host->exec("insert into linha values (1234.5, 46371, null)");
        db::Query query;
        query.setSql({"select * from linha"});
        // Each column gets the field format only in the rows meant for it, so a date picture never
        // ends up on the number column or the other way round. The fields are declared before the
        // query opens.
        query.declareField(QStringLiteral("peso"), db::FieldType::Float, fieldFormat == "0.0" ? fieldFormat : "");
        query.declareField(QStringLiteral("abate"), db::FieldType::Date, column == "abate" ? fieldFormat : "");
        query.open();
        Report r;
        r.setDataPipeline(&query);
        r.detail.height = 5;
        auto *text = r.detail.add<DBText>({0, 0, 50, 5});
        text->field = column;
        text->displayFormat = elementFormat;
        // A fixed mark after the field. It shows that a null leaves no text at all: the page then
        // holds just "|", whereas an empty text would give "#|".
        r.detail.add<Label>({60, 0, 20, 5})->text = QStringLiteral("|");
        r.layout();
        const QStringList texts = r.pageTexts(0);
        QCOMPARE(texts.join(QLatin1Char('#')), expected.isEmpty() ? QStringLiteral("|") : expected + "#|");
    }

    void systemVariables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        // On page 2 of 3; for the print date, the date's pattern ("<dd/MM/yyyy>").
        QTest::addColumn<QString>("expected");
        // The checks read the second of three pages, so the number and the count differ and cannot
        // be taken for each other. The count also has to be right on a page laid out before the
        // last one exists.
        QTest::newRow("page number") << int(SystemVariable::Kind::PageNumber) << "" << "2";
        QTest::newRow("page count") << int(SystemVariable::Kind::PageCount) << "" << "3";
        QTest::newRow("print date, short format") << int(SystemVariable::Kind::PrintDate) << "" << "<dd/MM/yyyy>";
        QTest::newRow("print date, picture") << int(SystemVariable::Kind::PrintDate) << "YYYY-MM-DD" << "<yyyy-MM-dd>";
    }
    void systemVariables()
    {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        Report r;
        r.detail.dynamicHeight = true;
        // There is no query, so the detail band prints once. The 150 line breaks stretch its memo
        // over three pages, which pageCount confirms below.
        r.detail.add<Memo>({0, 0, 100, 5})->text = QString(150, QLatin1Char('\n')) + QStringLiteral("fim");
        r.pageFooter.height = 5;
        auto *variable = r.pageFooter.add<SystemVariable>({150, 0, 30, 5});
        variable->kind = SystemVariable::Kind(kind);
        variable->displayFormat = format;
        variable->align = Align::Right;
        // The date is read before and after the layout, so a run that crosses midnight accepts
        // either day.
        const QDate before = QDate::currentDate();
        r.layout();
        const QDate after = QDate::currentDate();
        QCOMPARE(r.pageCount(), 3);
        if (expected.startsWith(u'<')) {
            // The day the layout ran, on either side of midnight.
            const QString pattern = expected.mid(1, expected.size() - 2);
            const QString shown = r.pageTexts(1).last();
            QVERIFY2(shown == before.toString(pattern) || shown == after.toString(pattern), qPrintable(shown));
        } else {
            QCOMPARE(r.pageTexts(1).last(), expected);
        }
        // Right-aligned in its box (150 to 180 mm, 2 pixels a millimetre): the ink ends at
        // the box's right edge.
        QImage image(420, 594, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            r.paintPage(1, painter, 2.0);
        }
        // Finds the rightmost dark pixel in the strip at the foot of the page, from 150 mm to the
        // right edge and from about 282 to 295 mm down.
        int right = 0;
        for (int y = 565; y < 590; ++y)
            for (int x = 300; x < 420; ++x)
                if (QColor(image.pixel(x, y)).lightness() < 160)
                    right = std::max(right, x);
        // The box starts after the 6.35 mm margin, so its right edge is at 186.35 mm, or pixel
        // 372. The ink may end from pixel 369 to 373. A short left-aligned text such as "2" would
        // end not far from pixel 312 and fail.
        QVERIFY2(right > int((6.35 + 178) * 2) && right <= int((6.35 + 180) * 2) + 1, qPrintable(QString::number(right)));
    }

    void labelsAutoSizeAndShapes()
    {
        Report r;
        r.page.paperWidth = 210.079;
        r.page.paperHeight = 296.863;
        r.detail.height = 10;
        // The shape is 30 mm high in a band of 10 mm. It must be painted in full, neither cut at
        // the band's edge nor making the page count grow.
        auto *shape = r.detail.add<Shape>({0, 0, 100, 30});   // taller than its band
        shape->fill = QColor(212, 212, 212);
        auto *label = r.detail.add<Label>({0.5, 0, 1, 5});
        label->text = QStringLiteral("1. Relacionado ao Relatório de Carga");
        label->autoSize = true;
        label->align = Align::Right;   // auto size keeps the left edge, whatever the alignment
        r.layout();
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(r.pageSizeMm(), QSizeF(210.079, 296.863));
        QCOMPARE(r.pageTexts(0), QStringList{label->text});

        // Painted twice at two scales: the second paint is not affected by the first.
        QImage small(210, 297, QImage::Format_RGB32);
        QImage large(420, 594, QImage::Format_RGB32);
        // The large image is painted again after the small one, and the checks below read that
        // last result. A font or size left over from the small scale would show in it.
        for (QImage *image : {&large, &small, &large}) {
            image->fill(Qt::white);
            QPainter painter(image);
            r.paintPage(0, painter, image->width() / 210.079);
        }
        // The grey fill reaches 30 mm below the band's top (28 mm is inside, 40 mm outside).
        QCOMPARE(QColor(large.pixel(int(50 * 2), int((6.35 + 28) * 2))), QColor(212, 212, 212));
        QCOMPARE(QColor(large.pixel(int(50 * 2), int((6.35 + 40) * 2))), QColor(Qt::white));
        // The label's text is wider than the 1 mm it was given: auto size left it readable.
        bool inkRight = false;
        // Searches from 35 to 45 mm across, while the label's own box ends at 7.85 mm. The limit
        // of 150 is below the grey fill's 212, so the shape behind does not count as ink.
        for (int y = 12; y < 22 && !inkRight; ++y)
            for (int x = 70; x < 90 && !inkRight; ++x)
                inkRight = QColor(large.pixel(x, y)).lightness() < 150;
        // The picture is saved before the check because a failing QVERIFY leaves the function at
        // once.
        if (!inkRight)
            large.save(QDir::temp().filePath(QStringLiteral("autosize.png")));
        QVERIFY(inkRight);
    }

    void pdfTextAndFonts_data()
    {
        QTest::addColumn<bool>("pdfA");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain PDF") << false << "";
        QTest::newRow("PDF/A-1b with a title") << true << "Romaneio 1001";
    }
    void pdfTextAndFonts()
    {
        QFETCH(bool, pdfA);
        QFETCH(QString, title);
        fill(2, 3);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        l.report.DeviceType = QStringLiteral("PDFFile");
        l.report.TextFileName = dir.filePath(QStringLiteral("relatorio.pdf"));
        l.report.ShowPrintDialog = false;
        l.report.pdfA = pdfA;
        l.report.title = title;
        // Both data rows write the same file, so the old one has to go for the checks to see this
        // run's output.
        QFile::remove(l.report.TextFileName);
        l.report.Print();
        // Printing must leave the caller's settings as they were, so the same report can be
        // printed again.
        QCOMPARE(l.report.DeviceType, QStringLiteral("PDFFile"));
        QCOMPARE(l.report.TextFileName, dir.filePath(QStringLiteral("relatorio.pdf")));
        QVERIFY(!l.report.ShowPrintDialog);

        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), l.report.TextFileName, "-"});
        QVERIFY2(text.contains(QStringLiteral("Romaneio 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("P2-3")));
        // Weights 1, 2 and 3 of one list add up to 6.
        QVERIFY(text.contains(QStringLiteral("Total:6")));
        const QString fonts = run(QStringLiteral("pdffonts"), {l.report.TextFileName});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
        // Skips the two heading lines that pdffonts prints above its table.
        for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));   // embedded
        const QString info = run(QStringLiteral("pdfinfo"), {l.report.TextFileName});
        // pdfinfo pads its labels to a fixed width, hence the run of spaces. A report without a
        // title is named "Report" in the file.
        QVERIFY2(info.contains(QStringLiteral("Title:           ") + (title.isEmpty() ? QStringLiteral("Report") : title)),
                 qPrintable(info));
        // Every PDF names the library and its version as the program that made it.
        const QString creator = QStringLiteral("VELTO R206 ") + qEnvironmentVariable("VELTO_VERSION");
        // The line break at the end makes the match exact, so a longer version that only starts
        // with the expected one fails.
        QVERIFY2(info.contains(QStringLiteral("Creator:         ") + creator + u'\n'), qPrintable(info));
        const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), l.report.TextFileName});
        QCOMPARE(meta.contains(QStringLiteral("pdfaid:part")), pdfA);
        if (pdfA)   // Qt writes the XMP metadata for PDF/A only
            QVERIFY2(meta.contains(QStringLiteral("xmp:CreatorTool=\"") + creator + u'"'), qPrintable(meta));
        // No temporary file may stay beside the PDF. The folder is shared and Qt runs the tests in
        // the order they are declared, so a test placed before this one must not leave other files
        // there.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).size() == 1);
    }

    void pageSizeAndOrientation_data()
    {
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QString>("pageSize");   // as pdfinfo prints it (Qt writes whole points)
        // 210.079 mm are 595.5 points and 297.127 mm are 842.2, which are written as 595 and 842.
        QTest::newRow("portrait") << QPageLayout::Portrait << "595 x 842 pts";
        QTest::newRow("landscape") << QPageLayout::Landscape << "842 x 595 pts";
    }
    void pageSizeAndOrientation()
    {
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QString, pageSize);
        Report r;
        r.page.paperWidth = 210.079;
        r.page.paperHeight = 297.127;
        // The paper size stays as given for upright paper, and the orientation swaps the sides.
        // Setting both to landscape would turn the page twice.
        r.page.orientation = orientation;
        r.detail.height = 5;
        r.detail.add<Label>({0, 0, 50, 5})->text = QStringLiteral("x");
        r.DeviceType = QStringLiteral("PDFFile");
        r.TextFileName = dir.filePath(QStringLiteral("pagina.pdf"));
        r.Print();
        const QSizeF expected = orientation == QPageLayout::Portrait ? QSizeF(210.079, 297.127) : QSizeF(297.127, 210.079);
        QCOMPARE(r.pageSizeMm(), expected);
        const QString info = run(QStringLiteral("pdfinfo"), {r.TextFileName});
        QVERIFY2(info.contains(pageSize), qPrintable(info));
    }

    void printerRangeAndCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<QStringList>("pages");   // first line of each printed page
        // A start of 0 means that no range is set. With 50 lines a list, list 1 runs on to page 2
        // and list 2 is on page 3, so the headings tell which pages were printed.
        QTest::newRow("all pages") << 0 << 0 << 1 << true << QStringList{"Romaneio 1", "Romaneio 1", "Romaneio 2"};
        QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << false << QStringList{"Romaneio 1", "Romaneio 2"};
        QTest::newRow("two copies of page 3") << 3 << 3 << 2 << true << QStringList{"Romaneio 2", "Romaneio 2"};
    }
    void printerRangeAndCopies()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, toFile);
        QFETCH(QStringList, pages);
        fill(2, 50);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        l.report.DeviceType = QStringLiteral("Printer");
        l.report.AllowPrintToFile = toFile;
        const QString target = dir.filePath(QStringLiteral("impresso.pdf"));
        QFile::remove(target);
        // Starts as the opposite of the expected value, so the comparison fails if the print
        // dialog never came up.
        bool fileOption = !toFile;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            auto *dialog = qobject_cast<QPrintDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            fileOption = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            QPrinter *printer = dialog->printer();
            // With a file name set, QPrinter writes a PDF, so no real printer is needed and the
            // pages can be read back.
            printer->setOutputFileName(target);
            if (from > 0) {
                printer->setPrintRange(QPrinter::PageRange);
                printer->setFromTo(from, to);
            }
            printer->setCopyCount(copies);
            return int(QDialog::Accepted);
        });
        l.report.Print();
        // The script refers to local variables of this test, and cleanup does not clear it, so it
        // is removed as soon as Print returns.
        frame::Application::instance().setModalScript({});
        // The report is laid out in full even when only some pages are printed. The range picks
        // from the finished pages.
        QCOMPARE(l.report.pageCount(), 3);
        QCOMPARE(fileOption, toFile);
        QCOMPARE(l.report.DeviceType, QStringLiteral("Printer"));
        QStringList printed;
        for (const QString &page : run(QStringLiteral("pdftotext"), {target, "-"}).split(QLatin1Char('\f')))
            if (!page.trimmed().isEmpty())
                printed << page.section(QLatin1Char('\n'), 1, 1);
        QCOMPARE(printed, pages);
    }

    // An unattended call (a batch print) shows no progress window, however long it runs.
    void noProgressWhenUnattended()
    {
        fill(20, 40);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        QTemporaryDir out;
        l.report.DeviceType = QStringLiteral("PDFFile");
        l.report.TextFileName = out.filePath(QStringLiteral("lote.pdf"));
        // Without a delay the progress window would come up at once, so a count of zero is due to
        // the unattended call and not to a quick run.
        l.report.progressDelayMs = 0;
        int updates = 0;
        l.report.progressUpdated = [&](QProgressDialog *) { ++updates; };
        {
            // Unattended mode lasts as long as this object, so the closing brace switches it off
            // again before the second Print.
            const frame::Application::Unattended unattended;
            l.report.Print();
        }
        QCOMPARE(updates, 0);
        QVERIFY(QFileInfo(l.report.TextFileName).size() > 1000);
        // Attended again: the same run shows its progress.
        l.report.Print();
        // Shows that the callback does fire for this report, without which the zero above would
        // prove nothing.
        QVERIFY(updates > 0);
    }

    void cancelLeavesNoFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("whileWriting");   // else while laying out ("Página N")
        QTest::newRow("new file, cancelled while laying out") << false << false;
        QTest::newRow("new file, cancelled while writing") << false << true;
        QTest::newRow("file already there") << true << true;
    }
    void cancelLeavesNoFile()
    {
        QFETCH(bool, existing);
        QFETCH(bool, whileWriting);
        fill(20, 40);
        db::Query query;
        query.setSql({"select * from linha order by romaneio, peso"});
        query.open();
        Layout l;
        build(l, query);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("cancelado.pdf"));
        // A file with known content stands in the way, to check that a cancelled print does not
        // damage what was there.
        if (existing) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        l.report.DeviceType = QStringLiteral("PDFFile");
        l.report.TextFileName = target;
        l.report.progressDelayMs = 0;
        int updates = 0;
        // The label tells the two phases apart, and the count goes up only in the phase under
        // test. The second such update cancels, when at least one page has already been handled.
        l.report.progressUpdated = [&](QProgressDialog *dialog) {
            // Writing shows "Página 2 de N", laying out "Página 2".
            if (dialog->labelText().contains(QStringLiteral(" de ")) == whileWriting && ++updates == 2)
                dialog->cancel();
        };
        bool aborted = false;
        // Print reports the cancel by throwing frame::Abort. Any other exception is not caught and
        // fails the test.
        try {
            l.report.Print();
        } catch (const frame::Abort &) {
            aborted = true;
        }
        QVERIFY(aborted);
        // The count stays at 2, so no further page of that phase was reported after the cancel.
        QCOMPARE(updates, 2);
        // A cancel while writing comes after a complete layout, which is kept. A cancel while
        // laying out must not leave the report marked as laid out.
        QCOMPARE(l.report.isLaidOut(), whileWriting);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 existing ? QStringList{QStringLiteral("cancelado.pdf")} : QStringList{});
        if (existing) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The old content has to be whole, so the target may not be emptied or overwritten
            // before the new file is complete.
            QCOMPARE(f.readAll(), QByteArray("old"));
        }
    }
};

// A report with dialogs, fonts and painting needs a full application object, which this macro
// creates before it runs the tests.
QTEST_MAIN(TestReport)
#include "tst_report.moc"

// Lays out and writes to PDF a report of the traceability report's shape (load lists, product
// groups, twelve outlined cells per row), side by side with (a) a plain QPainter loop that
// draws the same cells straight to QPdfWriter and (b) headless Chromium printing the rows as
// an HTML table. Then the layout's memory for a much larger report.
//
//   bench_report [rows] [products] [bigRows] [keepDir]     defaults: 10000 500 100000
//   (keepDir: the PDFs are written there and kept, to look at)

#include "bench/Usage.h"
#include "Ratio.h"
#include "db/Database.h"
#include "db/Query.h"
#include "printing/report/Report.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

using namespace velto;
using namespace velto::report;

namespace {

// One printed column, shared by the report, the plain loop and the HTML table so that all three
// show the same cells. Neighbours overlap by up to 0.3 mm (20.9 against 20.6), which lays their
// borders over each other. The order of the entries matters: buildReport picks the summed columns
// by index.
struct Column
{
    qreal left, right;
    const char *heading;
    const char *field;
    const char *format;
};

// The certificate layout's columns (millimetres from the left margin).
const Column kColumns[] = {
    {0.0, 20.9, "Estabelecimento Produtor", "ESTABELECIMENTO_PRODUTOR", ""},
    {20.6, 35.2, "Lote", "LOTE", "DD/MM/YYYY"},
    {34.9, 51.6, "Data de Abate", "DATA_ABATE", "DD/MM/YYYY"},
    {51.3, 75.9, "Código Rastreabilidade", "RASTREABILIDADE", ""},
    {75.7, 91.8, "Data de Desossa", "DATA_DESOSSA", ""},
    {91.5, 107.1, "Data Produção", "DATA_PRODUCAO", "DD/MM/YYYY"},
    {106.9, 126.2, "Data Congelamento", "DATA_FINAL_CONGELAMENTO", "DD/MM/YYYY"},
    {125.9, 139.4, "Data Validade", "DATA_VALIDADE", "DD/MM/YYYY"},
    {139.2, 151.6, "Nº Peças", "NUMERO_PECAS", ""},
    {151.3, 164.3, "Nº Volumes", "QUANTIDADE_CAIXA", ""},
    {164.0, 178.6, "Peso Bruto (Kg)", "PESO_BRUTO", "#,##0.000"},
    {178.6, 197.4, "Peso Líquido (Kg)", "PESO", "#,##0.000"},
};

// Fills a new table linha, so an older one has to be dropped first. Values depend only on the row
// number, which makes repeated runs comparable.
void createRows(test::HostConnection &host, int rows, int products)
{
    host.exec("create table linha(SEQUENCIAL_ROMANEIO integer, CODIGO_PRODUTO integer, DESCRICAO_PRODUTO varchar(60),"
              " ESTABELECIMENTO_PRODUTOR varchar(10), LOTE date, DATA_ABATE date, RASTREABILIDADE varchar(30),"
              " DATA_DESOSSA varchar(10), DATA_PRODUCAO date, DATA_FINAL_CONGELAMENTO date, DATA_VALIDADE date,"
              " NUMERO_PECAS varchar(4), QUANTIDADE_CAIXA integer, PESO_BRUTO real, PESO real)");
    // One transaction around all inserts; otherwise SQLite would commit each row on its own and
    // loading would take far longer.
    host.exec("begin");
    sqlite3_stmt *stmt = nullptr;
    // Twelve of the fifteen columns are bound, the other three are constants in the text. The bind
    // numbers below count the question marks, not the columns: number 4 is LOTE, the fifth column.
    sqlite3_prepare_v2(host.sqlite(), "insert into linha values (?,?,?,'4507',?,?,?,'15/12/2026',?,?,?,'NA',?,?,?)", -1,
                       &stmt, nullptr);
    // Rounds down, so there can be more groups than asked for: 1,050 rows with 100 products give
    // 10 rows each and 105 groups. The minimum of 1 keeps the division by perProduct below valid
    // when there are fewer rows than products.
    const int perProduct = std::max(1, rows / products);
    const int productsPerList = 50;
    for (int i = 0; i < rows; ++i) {
        // With the defaults each product has 20 rows and each list 50 products. Row 1,000 is the
        // first of product 50 and so opens list 1001.
        const int product = i / perProduct;
        // Dates are stored as day numbers that repeat every 60 rows. The later dates of a row are
        // offsets from the same day, so they keep their order.
        const int day = 46300 + i % 60;
        sqlite3_bind_int(stmt, 1, 1000 + product / productsPerList);
        sqlite3_bind_int(stmt, 2, product);
        const QByteArray description = QStringLiteral("CORTE BOVINO CONGELADO %1 - CAIXA 20 KG").arg(product).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since the byte array lives only for
        // this pass of the loop.
        sqlite3_bind_text(stmt, 3, description.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, day);
        sqlite3_bind_int(stmt, 5, day);
        // Adding 100000 keeps the number at six digits for the first 900,000 rows, so the texts
        // are equally wide, and it is different in each row.
        const QByteArray trace = QStringLiteral("BR4507%1").arg(100000 + i).toUtf8();
        sqlite3_bind_text(stmt, 6, trace.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 7, day + 1);
        sqlite3_bind_int(stmt, 8, day + 3);
        sqlite3_bind_int(stmt, 9, day + 365);
        sqlite3_bind_int(stmt, 10, 1 + i % 7);
        // Steps of 0.125 are exact in binary, so the totals gather no rounding error. Gross stays
        // 0.5 above net in each row, and the highest gross weight is 20.5 + 12 * 0.125 = 22.0.
        sqlite3_bind_double(stmt, 11, 20.5 + (i % 13) * 0.125);
        sqlite3_bind_double(stmt, 12, 20.0 + (i % 13) * 0.125);
        sqlite3_step(stmt);
        // Makes the statement ready for the next row. Old bindings survive a reset, but all twelve
        // are set again on each pass.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    host.exec("commit");
}

Font font(qreal size, bool bold)
{
    Font f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// Describes the report without running it: bands, their elements and the data source. The query is
// held by address, so it must outlive the report.
void buildReport(Report &r, db::Query &query)
{
    r.setDataPipeline(&query);
    r.page.paperWidth = 210.079;
    r.page.paperHeight = 297.127;
    r.pageHeader.height = 20.108;
    auto *title = r.pageHeader.add<Label>({4.8, 3.44, 190.7, 6});
    title->text = QStringLiteral("Conferência Rastreabilidade Origem");
    title->font = font(12, true);
    title->align = Align::Center;

    // The list group is added before the product group, which makes it the outer one. This matches
    // the query's order by; unsorted rows would open a new group at each change of value.
    Group &list = r.addGroup(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    list.header.height = 7.938;
    // The frame is 8.021 mm high in a band of 7.938 mm, so its lower line reaches 0.083 mm into
    // the next band and no gap shows between them.
    list.header.add<Shape>({0, 0, 197.4, 8.021});
    for (const Column &c : kColumns) {
        list.header.add<Shape>({c.left, 0, c.right - c.left, 8.021});
        // The text sits 0.3 mm inside the cell on both sides, hence the width less 0.6. Long
        // headings wrap, as most columns are narrower than their heading.
        auto *heading = list.header.add<Label>({c.left + 0.3, 0.8, c.right - c.left - 0.6, 7});
        heading->text = QString::fromUtf8(c.heading);
        heading->font = font(6, true);
        heading->align = Align::Center;
        heading->wordWrap = true;
    }
    Group &product = r.addGroup(QStringLiteral("CODIGO_PRODUTO"));
    product.header.height = 7.144;
    auto *bar = product.header.add<Shape>({0, 0, 197.4, 7.144});
    bar->fill = QColor(212, 212, 212);
    auto *productText = product.header.add<Label>({2.1, 2.2, 191.0, 3});
    productText->font = font(6, false);
    int counter = 0;
    product.header.beforePrint = [&query, productText, &counter] {
        productText->text = QStringLiteral("Produto %1: %2").arg(++counter).arg(
            query.fieldByName(QStringLiteral("DESCRICAO_PRODUTO")).asString());
    };

    r.detail.height = 5.821;
    r.detail.dynamicHeight = true;
    r.detail.add<Shape>({0, 0, 197.4, 5.821});
    for (const Column &c : kColumns) {
        // Each cell has its own outline on top of the row's outer frame. That gives thirteen
        // shapes and twelve texts per row, the bulk of what is being timed.
        r.detail.add<Shape>({c.left, 0, c.right - c.left, 5.821});
        auto *text = r.detail.add<DBText>({c.left + 0.3, 0.795, c.right - c.left - 0.6, 3});
        text->field = QString::fromLatin1(c.field);
        text->displayFormat = QString::fromLatin1(c.format);
        text->font = font(6, true);
        text->align = Align::Center;
    }
    r.detail.add<Label>({47.0, 0.795, 2, 3})->text = QStringLiteral("-");

    list.footer.height = 10.583;
    list.footer.add<Shape>({0, 2.915, 197.4, 5.014});
    auto *total = list.footer.add<Label>({2, 3.9, 13.9, 3});
    total->text = QStringLiteral("Total");
    total->font = font(6, true);
    total->align = Align::Right;
    const char *sums[][2] = {{"QUANTIDADE_CAIXA", ""}, {"PESO_BRUTO", "#,##0.000"}, {"PESO", "#,##0.000"}};
    // Positions in kColumns of the three summed fields, in the same order as sums. A column
    // inserted in front of them would put the totals under the wrong heading.
    const int sumColumns[] = {9, 10, 11};
    for (int i = 0; i < 3; ++i) {
        const Column &c = kColumns[sumColumns[i]];
        list.footer.add<Shape>({c.left, 2.915, c.right - c.left, 5.014});
        auto *calc = list.footer.add<DBCalc>({c.left + 0.3, 3.9, c.right - c.left - 0.6, 3});
        calc->field = QString::fromLatin1(sums[i][0]);
        calc->displayFormat = QString::fromLatin1(sums[i][1]);
        // Ties the sum to the load list, so each list's footer shows its own total and not a
        // running one.
        calc->resetGroup = &list;
        calc->font = font(6, false);
        calc->align = Align::Center;
    }

    r.pageFooter.height = 6.615;
    auto *page = r.pageFooter.add<Label>({186.8, 1.6, 8, 3});
    page->text = QStringLiteral("Página");
    page->font = font(6, false);
    auto *number = r.pageFooter.add<SystemVariable>({195.0, 1.6, 5, 3});
    number->font = font(6, true);
    auto *credit = r.pageFooter.add<Label>({0, 1.6, 80, 3});
    credit->text = QStringLiteral("Quillera SOFTWARE");
    credit->font = font(5, false);
    r.beforePrint = [&counter] { counter = 0; };
}

// The limit: the same cells, rectangles and texts drawn straight to QPdfWriter.
void plainLoop(const QString &file, db::Query &query)
{
    // Setup repeats the report's paper size and resolution is fixed at 1200 dpi; with zero margins
    // all positions count from the paper's edge. The caller must have put the query on its first
    // row, as the loop starts from the current one.
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QSizeF(210.079, 297.127), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const qreal ppm = 1200 / 25.4;
    // All positions in this function are in millimetres and become device units only here.
    auto mm = [ppm](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * ppm, y * ppm, w * ppm, h * ppm); };
    QFont f6(QStringLiteral("Liberation Sans"));
    f6.setPointSizeF(6);
    f6.setBold(true);
    QFont f6r = f6;
    f6r.setBold(false);
    QFont f12 = f6;
    f12.setPointSizeF(12);
    // The lowest position for rows is 297.127 - 6.35 - 6.615 = 284.162 mm: paper height less the
    // margin and the page footer.
    const qreal left = 6.35, bottom = 297.127 - 6.35 - 6.615;
    qreal y = 0;
    int pageNo = 0;
    int fields[12];
    // Field positions are looked up once, so the loop below does no search by name for each cell.
    for (int i = 0; i < 12; ++i)
        fields[i] = query.fieldByName(QString::fromLatin1(kColumns[i].field)).index();
    auto newPage = [&] {
        if (pageNo > 0) {
            // Still on the page being left: its footer is drawn before the writer moves on, while
            // pageNo holds that page's number.
            p.setFont(f6r);
            p.drawText(mm(left + 186.8, bottom + 1.6, 20, 3), Qt::AlignLeft, QStringLiteral("Página %1").arg(pageNo));
            writer.newPage();
        }
        ++pageNo;
        p.setFont(f12);
        p.drawText(mm(left + 4.8, 6.35 + 3.44, 190.7, 6), Qt::AlignHCenter, QStringLiteral("Conferência Rastreabilidade Origem"));
        // Rows start below the top margin and the title band, at 26.458 mm.
        y = 6.35 + 20.108;
    };
    auto headings = [&] {
        p.setFont(f6);
        p.drawRect(mm(left, y, 197.4, 8.021));
        for (const Column &c : kColumns) {
            p.drawRect(mm(left + c.left, y, c.right - c.left, 8.021));
            p.drawText(mm(left + c.left + 0.3, y + 0.8, c.right - c.left - 0.6, 7), Qt::AlignHCenter | Qt::TextWordWrap,
                       QString::fromUtf8(c.heading));
        }
        // Advances by the band height, 0.083 mm less than the frame, as in the report's header
        // band.
        y += 7.938;
    };
    newPage();
    QVariant list, product;
    int counter = 0;
    while (!query.eof()) {
        // Keeps room for a product bar and one row, 7.144 + 5.821 = 12.965 mm, whether or not a
        // new product follows, so a bar is not parted from its first row. A new page begins once y
        // passes 271.197.
        if (y + 7.144 + 5.821 > bottom) {
            newPage();
            headings();
        }
        // Fields 0, 1 and 2 are list, product and description, in the table's column order. The
        // remembered values start out invalid and so differ from the first row's, which brings out
        // the first headings and the first bar.
        const QVariant l = query.field(0).value();
        if (l != list) {
            list = l;
            headings();
        }
        const QVariant pr = query.field(1).value();
        if (pr != product) {
            product = pr;
            p.setBrush(QColor(212, 212, 212));
            p.drawRect(mm(left, y, 197.4, 7.144));
            // Without this the cells drawn next would be filled grey as well.
            p.setBrush(Qt::NoBrush);
            p.setFont(f6r);
            p.drawText(mm(left + 2.1, y + 2.2, 191, 3), Qt::AlignLeft,
                       QStringLiteral("Produto %1: %2").arg(++counter).arg(query.field(2).asString()));
            y += 7.144;
        }
        // The bar has switched to the regular font, so the bold one is set again for each row.
        p.setFont(f6);
        p.drawRect(mm(left, y, 197.4, 5.821));
        for (int i = 0; i < 12; ++i) {
            const Column &c = kColumns[i];
            p.drawRect(mm(left + c.left, y, c.right - c.left, 5.821));
            p.drawText(mm(left + c.left + 0.3, y + 0.795, c.right - c.left - 0.6, 3), Qt::AlignHCenter,
                       query.field(fields[i]).displayText());
        }
        y += 5.821;
        query.next();
    }
    // Finishes the document inside the call, so that writing the file's end is part of the
    // measured time.
    p.end();
}

// Builds the whole page in memory. It rewinds the query itself, so the caller's position does not
// matter.
QString html(db::Query &query)
{
    QString out;
    QTextStream s(&out);
    s << "<html><head><meta charset='utf-8'><style>@page{size:A4;margin:6.35mm}"
         "body{font-family:Arial;font-size:6pt}table{border-collapse:collapse;width:197.4mm}"
         "td,th{border:0.2mm solid black;text-align:center;height:5.8mm}"
         "tr.p td{background:#d4d4d4;text-align:left}</style></head><body>"
         "<h3 style='text-align:center'>Conferência Rastreabilidade Origem</h3><table><thead><tr>";
    // The headings are in thead, which the browser repeats on each printed page. Widths come from
    // the same columns as the report.
    for (const Column &c : kColumns)
        s << "<th style='width:" << (c.right - c.left) << "mm'>" << c.heading << "</th>";
    s << "</tr></thead><tbody>";
    QVariant product;
    int counter = 0;
    for (query.first(); !query.eof(); query.next()) {
        // A product bar is written when the value changes from the row before, so this too relies
        // on sorted rows. The list number is not looked at here.
        if (query.field(1).value() != product) {
            product = query.field(1).value();
            s << "<tr class='p'><td colspan='12'>Produto " << ++counter << ": " << query.field(2).asString() << "</td></tr>";
        }
        s << "<tr>";
        for (const Column &c : kColumns)
            s << "<td><b>" << query.fieldByName(QString::fromLatin1(c.field)).displayText() << "</b></td>";
        s << "</tr>";
    }
    s << "</tbody></table></body></html>";
    return out;
}

// The highest resident size since the process began, in kilobytes on Linux. It includes the timing
// runs, not just the big layout.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident size at this moment, read from the Linux proc file system. Gives 0 when the file cannot
// be opened or has no such entry.
long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_report [rows] [products] [bigRows] [keepDir]\nLays out and writes a report of R206's shape to PDF against a QPainter loop and Chromium.\nDefaults: 10000 500 100000; keepDir keeps the PDFs there.\n"))
        return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int products = args.size() > 2 ? args.at(2).toInt() : 500;
    const int bigRows = args.size() > 3 ? args.at(3).toInt() : 100000;
    QTemporaryDir temporary;
    // A directory given by the caller is used as it is and survives the run. The temporary one is
    // removed with its contents when main ends.
    const QDir dir(args.size() > 4 ? args.at(4) : temporary.path());

    auto host = test::HostConnection::open(db::Dialect::SQLite);
    createRows(*host, rows, products);
    db::Database database;
    // host is declared before database and therefore destroyed after it, so the connection
    // outlives its user.
    database.adoptHandle(host->handle());
    db::Query query;
    // The sort puts the rows of a list, and within it of a product, next to each other. The
    // report, the plain loop and the HTML all start a group when the value changes.
    query.setSql({"select * from linha order by SEQUENCIAL_ROMANEIO, CODIGO_PRODUTO"});
    query.open();

    std::printf("report of %d rows in %d product groups\n", rows, products);
    // Best of three for both, after one warm-up each (fonts, caches).
    double engineMs = 1e9, layoutMs = 1e9, loopMs = 1e9;
    int pages = 0;
    // Four passes, of which pass 0 is the warm-up and is left out of the minimum below. Each
    // builds a new report, so no finished layout is carried over.
    for (int run = 0; run < 4; ++run) {
        Report report;
        buildReport(report, query);
        report.DeviceType = QStringLiteral("PDFFile");
        report.TextFileName = dir.filePath(QStringLiteral("engine.pdf"));
        // About 12 days in milliseconds, far longer than a run.
        report.progressDelayMs = 1 << 30;
        QElapsedTimer t;
        t.start();
        report.layout();
        const double lay = t.nsecsElapsed() / 1e6;
        t.restart();
        report.Print();   // lays out again, then writes
        // This time holds a complete layout as well as the writing, so layoutMs is a part of
        // engineMs and must not be added to it.
        const double all = t.nsecsElapsed() / 1e6;
        pages = report.pageCount();
        if (run > 0) {
            engineMs = std::min(engineMs, all);
            layoutMs = std::min(layoutMs, lay);
        }
        // The report has moved through the query, and plainLoop reads from the current row on.
        // Rewinding before the restart keeps it out of the measured time.
        query.first();
        t.restart();
        plainLoop(dir.filePath(QStringLiteral("plain.pdf")), query);
        if (run > 0)
            loopMs = std::min(loopMs, t.nsecsElapsed() / 1e6);
        // Rewinds again after the loop has run to the end of the data.
        query.first();
    }
    std::printf("  engine, layout + PDF: %8.1f ms  (%d pages; layout alone %.1f ms)\n", engineMs, pages, layoutMs);
    std::printf("  plain QPainter loop:  %8.1f ms\n", loopMs);
    std::printf("  engine / plain loop:  %8.2fx   (target <= 1.5x)\n", engineMs / loopMs);
    const char *const figure = "report layout + PDF, R206 shape";
    const char *const chromiumPeer = "headless Chromium, HTML table";
    bench::ratioRow(figure, "plain QPainter loop (limit)", engineMs / loopMs, "<=", 1.5);

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        std::printf("  chromium: not installed\n");
        // Records the comparison as not run, so that it still has a row in the results.
        bench::notRunRow(figure, chromiumPeer, ">=", 20);
    } else {
        const QString page = dir.filePath(QStringLiteral("rows.html"));
        QFile file(page);
        file.open(QIODevice::WriteOnly);
        // Written and closed before the clock starts: Chromium's time covers its own start,
        // loading the page and printing, but not the making of the HTML.
        file.write(html(query).toUtf8());
        file.close();
        QProcess process;
        QElapsedTimer t;
        t.start();
        process.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"),
                                 // A profile of its own: another Chromium on the machine holds the default one.
                                 QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium-profile")),
                                 QStringLiteral("--print-to-pdf=") + dir.filePath(QStringLiteral("chromium.pdf")),
                                 QStringLiteral("file://") + page});
        // Chromium has been seen to stop working (idle, no PDF) on the full-size table: after
        // 15 minutes it is killed and the time counts as a lower bound.
        constexpr int kChromiumLimitMs = 15 * 60 * 1000;
        const bool finished = process.waitForFinished(kChromiumLimitMs);
        // Taken before any kill, so on a timeout it is the time waited, about 900,000 ms.
        const double chromiumMs = t.nsecsElapsed() / 1e6;
        if (!finished) {
            process.kill();
            // Gives the killed process up to 10 seconds to end, so that it is gone before the
            // QProcess object is destroyed.
            process.waitForFinished(10000);
            std::printf("  headless chromium:    no PDF after %.0f s, killed\n", chromiumMs / 1000);
            std::printf("  chromium / engine:  > %8.1fx   (target >= 20x)\n", chromiumMs / engineMs);
            // The true time would have been longer still, so the ratio can only be too low:
            // 900,000 ms against an engine time of 1,500 ms counts as 600.
            bench::ratioRow(figure, "headless Chromium (killed, lower bound)",
                            chromiumMs / engineMs, ">=", 20);
        } else if (process.exitCode() != 0 || !QFile::exists(dir.filePath(QStringLiteral("chromium.pdf")))) {
            // An exit code of 0 is not enough, the PDF must exist too. Only the first 200 bytes of
            // the error output are shown.
            std::printf("  chromium: failed (%s)\n", process.readAllStandardError().left(200).constData());
            bench::notRunRow(figure, chromiumPeer, ">=", 20);
        } else {
            std::printf("  headless chromium:    %8.1f ms\n", chromiumMs);
            std::printf("  chromium / engine:    %8.1fx   (target >= 20x)\n", chromiumMs / engineMs);
            bench::ratioRow(figure, chromiumPeer, chromiumMs / engineMs,
                            ">=", 20);
        }
    }

    // Layout memory for a large report.
    query.close();
    // The query is closed first because SQLite refuses to drop a table that a running statement
    // still reads.
    host->exec("drop table linha");
    // A twentieth as many products keeps 20 rows per group, as in the default timing run: 100,000
    // rows make 5,000 products in 100 lists.
    createRows(*host, bigRows, bigRows / 20);
    query.open();
    {
        // Taken before the report is built, so the difference covers its elements as well as its
        // pages.
        const long before = currentRssKb();
        Report report;
        buildReport(report, query);
        report.progressDelayMs = 1 << 30;
        QElapsedTimer t;
        t.start();
        report.layout();
        // Read while the report is still alive; after the block ends its pages would be freed and
        // the figure would mean little.
        const long after = currentRssKb();
        std::printf("layout of %d rows: %d pages in %.1f ms, memory %.1f MB (resident %.1f MB, peak %.1f MB; target < 200 MB)\n",
                    bigRows, report.pageCount(), t.nsecsElapsed() / 1e6, (after - before) / 1024.0, after / 1024.0,
                    peakRssKb() / 1024.0);
        // Expressed as a share of the 200 MB limit so that it fits the ratio table: growth of 150
        // MB gives 0.75, and anything up to 1.0 meets the target.
        bench::ratioRow("report layout memory (MB / 200 MB)", "200 MB", (after - before) / 1024.0 / 200.0, "<=", 1.0);
    }
    return 0;
}

// R206 to PDF through the batch export on a large load list, data query included, against the
// sum of the data query alone and a plain QPainter loop that draws the same pages (the same
// cells and texts per row, no report engine), all measured in this run.
//   bench_r206 [--lots N] [--runs N] [--pg CONNINFO]   (PostgreSQL also from VELTO_PG_CONNINFO)
// Prints the time per 1,000 lots and the ratio. Target: at most 1.5x.
#include "bench/Usage.h"
#include "Ratio.h"
#include "db/Database.h"
#include "db/Field.h"
#include "db/Query.h"
#include "hostdb/HostDb.h"
#include "reports/RelatorioEmbarqueLayout.h"
#include "reports/RelatorioEmbarquePdf.h"
#include "reports/RelatorioEmbarqueQuery.h"

#include <velto_db_handle.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace velto;

namespace {

// Wall-clock time of one call, so waiting on disk or server counts too: 2,500,000 ns come back as
// 2.5 ms. An exception from f passes through and no time is returned.
double timedMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The data query alone: every row, every column read as text.
QList<QStringList> runQuery(const hostdb::GeneratedLoadList &list)
{
    // No connection is passed in; main has a db::Database with an adopted handle alive around each
    // call.
    db::Query q;
    reports::prepareRelatorioEmbarque(q);
    reports::abreRelatorioEmbarque(q, list.codigoEmpresa, double(list.sequencialRomaneio));
    QList<QStringList> rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList row;
        // Building the display text of each column counts as query time. drawByHand then works
        // from finished strings, so no data access leaks into the painting time.
        for (int c = 0; c < q.fieldCount(); ++c)
            row << q.field(c).displayText();
        rows << row;
    }
    return rows;
}

// The same pages drawn by hand: per row the twelve cells and their texts, per page its
// header lines and footer.
void drawByHand(const QList<QStringList> &rows, int pages, const QString &file)
{
    QPdfWriter writer(file);
    // Has to agree with the 1200 in the mm factor below, which turns millimetres into device
    // units: 1200 / 25.4 is about 47.24 units per mm.
    writer.setResolution(1200);
    // With zero margins the coordinates start at the paper's edge, so the left margin is added by
    // hand as 6.35 mm in each cell.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const qreal mm = 1200 / 25.4;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(6);
    p.setFont(font);
    // Rounds up so that all rows fit on the given number of pages: 10,000 rows on 300 pages give
    // (10000 + 299) / 300 = 34 per page. pages must be at least 1.
    const int perPage = std::max<int>(1, int((rows.size() + pages - 1) / pages));
    // Thirteen edges bound twelve cells. Cell c runs from edges[c] to edges[c + 1], so cell 1 is
    // 34.9 - 20.6 = 14.3 mm wide.
    static const qreal edges[] = {0.0, 20.6, 34.9, 51.3, 75.7, 91.5, 106.9, 125.9, 139.2, 151.3, 164.0, 178.6, 197.4};
    for (int page = 0; page < pages; ++page) {
        // The writer starts with a page already open, so a new one is asked for only from the
        // second page on.
        if (page)
            writer.newPage();
        p.drawText(QRectF(40 * mm, 8 * mm, 130 * mm, 6 * mm), Qt::AlignCenter, QStringLiteral("ANEXO V"));
        p.drawText(QRectF(8 * mm, 14 * mm, 190 * mm, 6 * mm), Qt::AlignCenter, QStringLiteral("RELATÓRIO"));
        qreal y = 55 * mm;
        // The upper bound is cut to the row count because the last page may be only partly filled.
        for (int r = page * perPage; r < std::min<int>(int(rows.size()), (page + 1) * perPage); ++r) {
            const QStringList &row = rows[r];
            for (int c = 0; c < 12; ++c) {
                const QRectF cell((6.35 + edges[c]) * mm, y, (edges[c + 1] - edges[c]) * mm, 5.821 * mm);
                p.drawRect(cell);
                // The printed cells are the query's columns 9 to 20. value() gives an empty string
                // when a row has fewer columns, where operator[] would be out of range.
                p.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, row.value(c + 9));
            }
            y += 5.821 * mm;
        }
        p.drawText(QRectF(186.8 * mm, 285 * mm, 20 * mm, 4 * mm), QStringLiteral("Página %1").arg(page + 1));
    }
}

void measure(const char *backend, const hostdb::GeneratedLoadList &list, int runs, const QString &dir)
{
    // The start values are larger than any real time, so the first run replaces them. Each figure
    // keeps its own best, and the three may come from different runs.
    double full = 1e300, query = 1e300, paint = 1e300;
    int pages = 0;
    QList<QStringList> rows;
    for (int i = 0; i < runs; ++i) {
        reports::RelatorioEmbarquePdf request;
        request.codigoEmpresa = list.codigoEmpresa;
        request.sequencialRomaneio = list.sequencialRomaneio;
        request.rastreabilidade = QStringLiteral("RR-2027/0001");
        request.emitidoEm = QStringLiteral("20/01/2027");
        request.certificado = QStringLiteral("CC-0001/2027");
        request.pdfPath = dir + QStringLiteral("/r206.pdf");
        // One call covers the whole export, data query included. That is why the ratio below
        // divides by query plus painting and not by painting alone.
        full = std::min(full, timedMs([&] { reports::imprimirRelatorioEmbarquePdf(request); }));
        query = std::min(query, timedMs([&] { rows = runQuery(list); }));
        // Done once, outside the timed calls, because the page count is the same for each run over
        // the same list. It must come before the first drawByHand, which divides by it.
        if (!pages) {
            // The page count of the report just printed, for the hand-drawn loop.
            db::Query data;
            reports::prepareRelatorioEmbarque(data);
            reports::abreRelatorioEmbarque(data, list.codigoEmpresa, double(list.sequencialRomaneio));
            // Handed to the layout builder, so it is kept in scope until the layout has run.
            int counter = 0;
            auto layout = reports::buildRelatorioEmbarqueLayout(reports::ModeloImpressao::SIF, &data, counter);
            // 1 << 30 ms is about 12 days, a delay no run reaches.
            layout.report->progressDelayMs = 1 << 30;
            // The pages are counted only after the report has been laid out.
            layout.report->layout();
            pages = layout.report->pageCount();
        }
        paint = std::min(paint, timedMs([&] { drawByHand(rows, pages, dir + QStringLiteral("/hand.pdf")); }));
    }
    // Scales to 1,000 lots so that runs of different size can be compared: 2,500 ms for 10,000
    // lots become 250 ms.
    const double perThousand = full / (double(list.lots) / 1000.0);
    std::printf("%-10s %lld lots, %lld rows, %d pages: batch export %8.1f ms (%6.1f ms per 1,000 lots)   "
                "query %8.1f ms + plain painting %8.1f ms   ratio %.2fx (target <= 1.5x)\n",
                backend, static_cast<long long>(list.lots), static_cast<long long>(rows.size()), pages, full,
                perThousand, query, paint, full / (query + paint));
    // With 900 ms for the export, 200 ms for the query and 400 ms for painting, the ratio is 900 /
    // 600 = 1.5, just within the target.
    bench::ratioRow(qPrintable(QStringLiteral("R206 to PDF, %1 (%2 lots)").arg(QLatin1String(backend)).arg(list.lots)),
                    "data query + plain painting", full / (query + paint), "<=", 1.5);
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before QApplication exists, so the help text needs no display and no database.
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_r206 [--lots N] [--runs N] [--pg CONNINFO]\nPrints R206 to PDF on a large load list against the query alone plus a plain QPainter loop.\nPostgreSQL also from VELTO_PG_CONNINFO.\n"))
        return 0;
    // Must happen before QApplication is constructed, which is when Qt picks its platform. A value
    // set by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 lots = 10000;
    int runs = 3;
    QByteArray pg = qgetenv("VELTO_PG_CONNINFO");
    // Options are read in pairs of name and value. An unknown name is skipped together with its
    // value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray opt = argv[i];
        if (opt == "--lots")
            lots = std::atoll(argv[i + 1]);
        else if (opt == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--pg")
            pg = argv[i + 1];
    }
    std::printf("R206 to PDF (certificate layout) on a load list of %lld lots, best of %d runs\n",
                static_cast<long long>(lots), runs);
    try {
        // Declared first in the block, so the directory with the database and both PDFs is removed
        // last.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        hostdb::createSqlite(path);
        sqlite3 *lite = hostdb::openSqlite(path);
        const hostdb::GeneratedLoadList list = hostdb::generateLoadListSqlite(lite, lots);
        VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, lite};
        {
            // The inner scope ends the Database before the connection is closed below. The handle
            // is released first because main opened the connection and closes it itself.
            db::Database database;
            database.adoptHandle(&handle);
            measure("SQLite", list, runs, dir.path());
            database.releaseHandle();
        }
        sqlite3_close_v2(lite);
        if (!pg.isEmpty()) {
            // Repeats the same steps on PostgreSQL with a list of its own, so each backend's
            // export is compared with its own query time.
            PGconn *conn = hostdb::openPostgres(QString::fromUtf8(pg));
            hostdb::ensurePostgres(conn);
            const hostdb::GeneratedLoadList pgList = hostdb::generateLoadListPostgres(conn, lots);
            VeltoDbHandle pgHandle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_POSTGRES, conn};
            {
                db::Database database;
                database.adoptHandle(&pgHandle);
                measure("PostgreSQL", pgList, runs, dir.path());
                database.releaseHandle();
            }
            PQfinish(conn);
        } else {
            std::printf("PostgreSQL: skipped (no --pg or VELTO_PG_CONNINFO)\n");
        }
    } catch (const std::exception &e) {
        // The message goes to stderr and the exit code is 1, so a script can tell a failed run
        // from a finished one.
        std::fprintf(stderr, "bench_r206: %s\n", e.what());
        return 1;
    }
    return 0;
}

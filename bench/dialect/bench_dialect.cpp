// Translation of the traceability report's data query: the first time (parse and rewrite)
// and from the cache, in microseconds, for both backends. Then a date formatted with a
// 100 KB format, as TO_CHAR does for every row on SQLite: its cost grows with the format's
// length, never with its square.
//   bench_dialect [--runs N]
#include "bench/Usage.h"
#include "db/dialect/OracleDialect.h"
#include "db/dialect/SqliteFunctions.h"
#include "reports/RelatorioEmbarqueStatements.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace velto::db;

namespace {

const char *const kR206 = velto::reports::statements::kRelatorioEmbarque;

} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_dialect [--runs N]\nTimes the translation of R206's data query (first time and cached) and a long date format.\n"))
        return 0;
    int runs = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    const QString base = QString::fromUtf8(kR206).split(u'\n').join(QStringLiteral("\r\n"));
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        double first = 1e300;
        double cached = 1e300;
        qsizetype chars = 0;
        for (int i = 0; i < runs; ++i) {
            // A different comment makes a new cache entry with the same work behind it.
            const QString sql = base + QStringLiteral("\r\n/* run %1 */").arg(i);
            QElapsedTimer t;
            t.start();
            const StatementInfo info = translateOracle(sql, d);
            first = std::min(first, t.nsecsElapsed() / 1e3);
            chars += info.statements.value(0).size();
            t.restart();
            const StatementInfo again = translateOracle(sql, d);
            cached = std::min(cached, t.nsecsElapsed() / 1e3);
            chars += again.statements.value(0).size();
        }
        std::printf("%-10s first %8.1f us   cached %6.2f us   (best of %d; %lld chars)\n",
                    d == Dialect::SQLite ? "sqlite" : "postgres", first, cached, runs, (long long)chars);
    }

    const QDateTime value(QDate(2026, 12, 15), QTime(13, 30, 7));
    for (int kb : {10, 100}) {
        QString format;
        while (format.size() < kb * 1024)
            format += QStringLiteral("DD/MM/YYYY HH24:MI:SS \"de\" Month ");
        double best = 1e300;
        qsizetype length = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            length += formatOracleDate(value, format).size();
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        std::printf("date format of %3d KB   %8.2f ms a row   (best of 5; %lld chars)\n", kb, best, (long long)length);
    }
    return 0;
}

// A "Contendo" search of the lookup with predicate over 1,000,000 rows, from the click to the
// first row in the grid, side by side with the same wrapped statement run through the raw
// backend API up to its first row. SQLite always; PostgreSQL when VELTO_PG_CONNINFO is set.
#include "bench/Usage.h"
#include "Ratio.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/dialect/OracleDialect.h"
#include "frame/Application.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "widgets/DBGrid.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>
#include <QToolButton>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace velto;

namespace {
// Takes its samples by value, so sorting leaves the caller's list in the order measured. At least
// one sample is needed. With the seven taken here, index 7 / 2 = 3 picks the fourth smallest; an
// even count would give the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times conversion to UTF-8, execution and fetching the second column (index 1, the name) of the
// first row. Statement and result are freed after the time is taken, so cleanup is not counted.
double rawFirstRow(test::HostConnection &host, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    if (host.dialect() == db::Dialect::SQLite) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(host.sqlite(), sql.toUtf8().constData(), -1, &stmt, nullptr);
        // A single step makes SQLite work only as far as the first row.
        sqlite3_step(stmt);
        const unsigned char *first = sqlite3_column_text(stmt, 1);
        Q_UNUSED(first);
        const double ms = t.nsecsElapsed() / 1e6;
        sqlite3_finalize(stmt);
        return ms;
    }
    // PQexec returns once the whole result has arrived, so on PostgreSQL this figure covers every
    // matching row and not just the first.
    PGresult *r = PQexec(host.pg(), sql.toUtf8().constData());
    const char *first = PQntuples(r) > 0 ? PQgetvalue(r, 0, 1) : nullptr;
    Q_UNUSED(first);
    const double ms = t.nsecsElapsed() / 1e6;
    PQclear(r);
    return ms;
}

void run(db::Dialect dialect, QTextStream &out)
{
    auto host = test::HostConnection::open(dialect);
    if (dialect == db::Dialect::SQLite) {
        host->exec("create table carga(codigo integer, nome varchar(60))");
        // Row i is named from its own number: 999990 % 97 is 17, so that row reads "Carga 999990
        // regiao 17".
        host->exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000)"
                   " insert into carga select i, 'Carga ' || i || ' regiao ' || (i % 97) from n");
    } else {
        host->exec("create table carga(codigo integer, nome varchar(60))");
        host->exec("insert into carga select i, 'Carga ' || i || ' regiao ' || (i % 97) from generate_series(1, 1000000) i");
        // Gives the planner statistics for the freshly filled table before anything is timed.
        host->exec("analyze carga");
    }
    db::Database database(QStringLiteral("Data_Base"));
    database.adoptHandle(host->handle());

    lookup::TF_PesquisaGlobal5 form;
    std::vector<double> dialog;
    std::vector<double> raw;
    QString sent;
    // The script must be set before form.Open, which runs it. It captures the locals above by
    // reference, and they outlive that call.
    frame::Application::instance().setModalScript([&](QDialog *d) {
        d->show();
        QCoreApplication::processEvents();
        form.ComboBox2->setCurrentIndex(2);   // "Contendo"
        // The number occurs in one row only, ten before the last inserted, so a scan in insertion
        // order passes nearly the whole table before it finds a match.
        form.Word_Search->setText(QStringLiteral("carga 999990 "));
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            form.B_Localiza->click();
            // The first row is shown once the grid's model holds it.
            while (form.DBGrid1->model()->rowCount() == 0)
                QCoreApplication::processEvents();
            dialog.push_back(t.nsecsElapsed() / 1e6);
            // Keeps the statement the form built, so that the raw run below times the same search.
            sent = form.Query->text();
        }
        return int(QDialog::Rejected);
    });
    form.Open(QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from carga"), 1, 2, 3, lookup::pgWordSearch);

    // The form's text is in Oracle style; the raw API needs it in the backend's dialect. Of the
    // translated statements the last one is timed.
    const QString translated = db::translateOracle(sent, dialect).statements.constLast();
    for (int i = 0; i < 7; ++i)
        raw.push_back(rawFirstRow(*host, translated));
    const double a = median(dialog);
    const double b = median(raw);
    out << (dialect == db::Dialect::SQLite ? "sqlite" : "postgres") << ": dialog click-to-first-row " << a
        << " ms, raw API to first row " << b << " ms, ratio " << a / b << " (target <= 1.2)\n";
    // The text stream has its own buffer, so it is emptied before ratioRow runs.
    out.flush();
    velto::bench::ratioRow(dialect == db::Dialect::SQLite ? "lookup click to first row (sqlite)" : "lookup click to first row (postgres)",
                           "raw API to first row", a / b, "<=", 1.2);
}
} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_lookup_search\nTimes a \"Contendo\" search of the lookup over 1,000,000 rows against the raw backend API.\nSQLite always; PostgreSQL when VELTO_PG_CONNINFO is set.\n"))
        return 0;
    // Qt reads the platform when QApplication is constructed, so this has to come first. A
    // platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    run(db::Dialect::SQLite, out);
    if (!qEnvironmentVariableIsEmpty("VELTO_PG_CONNINFO"))
        run(db::Dialect::PostgreSQL, out);
    return 0;
}

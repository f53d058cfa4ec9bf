// The query grid: lazy paging, display formats, read-only cells, titles, row indicator and
// the current row kept in step with the query.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"
#include "support/TestBackends.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using velto::test::HostConnection;

// Each case runs its own query against a fresh in-memory table of 5,000 items. Where a
// QAbstractItemModelTester is attached, it checks the model's signals and indexes throughout and
// reports violations as test failures.
class TestDBGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;
    // Works on the connection that host owns, so it must go first; declared after host, it is also
    // destroyed before it.
    std::unique_ptr<db::Database> database;

private slots:
    void init()
    {
        // The formatted numbers below rely on this locale: a dot groups the thousands and a comma
        // marks the decimals.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        host = HostConnection::open(db::Dialect::SQLite);
        host->exec("create table item(codigo integer, nome varchar(40), preco real)");
        // The recursive query yields 1 to 5000, so every value follows from the code: item 2 costs
        // 2 * 1000.5 = 2001.
        host->exec("insert into item with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                   " select i, 'item ' || i, i * 1000.5 from n");
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(host->handle());
    }
    void cleanup()
    {
        // The database lets go of the adopted handle before the host closes the connection behind
        // it.
        database.reset();
        host.reset();
        QLocale::setDefault(QLocale::c());
    }

    void readsPagesNotTheWholeResult()
    {
        db::Query query;
        query.setSql({"select codigo, nome, preco from item order by codigo"});
        query.declareField(QStringLiteral("preco"), db::FieldType::Float, QStringLiteral("##,##0.00"));
        widgets::TDBGrid grid;
        grid.resize(400, 300);
        // The tester watches the model before the grid does, so it sees every change in order.
        auto *queryModel = new widgets::QueryModel(&query);
        queryModel->setPageSize(100);
        QAbstractItemModelTester tester(queryModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setQueryModel(queryModel);
        query.open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *model = grid.queryModel();
        QCOMPARE(model->columnCount(), 3);
        // At least one page; the view may ask for more while it fills its area.
        QVERIFY(model->rowCount() >= 100);
        QVERIFY2(query.fetchedCount() < 5000, "the grid read the whole result");
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
        // Model rows count from 0, so row 1 is item 2, and its price 2001 appears in the declared
        // format with Brazilian separators.
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("2.001,00"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("item 2"));
        QCOMPARE(model->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(grid.horizontalHeader()->font().bold());

        // Scrolling the query to a row the grid has not read yet makes the grid follow.
        query.moveTo(2500);
        // moveTo counts from 0 like the model, so the same number names the row in both.
        QCOMPARE(grid.currentIndex().row(), 2500);
        QVERIFY(query.fetchedCount() < 5000);
        // The decoration of the vertical header is the row indicator; it has to leave row 0 when
        // the query moves away.
        QVERIFY(!model->headerData(2500, Qt::Vertical, Qt::DecorationRole).isNull());
        QVERIFY(model->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());

        // Reopening resets the grid onto the first row.
        query.close();
        QCOMPARE(model->rowCount(), 0);
        query.open();
        QCOMPARE(grid.currentIndex().row(), 0);
        // recNo counts from 1, so it is 1 while the grid is on row 0.
        QCOMPARE(query.recNo(), 1);
    }

    void clicksMoveTheQueryAndTitlesSignal()
    {
        db::Query query;
        query.setSql({"select codigo, nome, preco from item where codigo <= 20 order by codigo"});
        widgets::TDBGrid grid;
        grid.resize(400, 300);
        auto *queryModel = new widgets::QueryModel(&query);
        QAbstractItemModelTester tester(queryModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setQueryModel(queryModel);
        query.open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // visualRect answers in viewport coordinates, which is why the click is sent to the
        // viewport and not to the grid.
        const QRect cell = grid.visualRect(grid.queryModel()->index(3, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        // Model row 3 is the fourth record. The click sets the column as well, which selectedIndex
        // reports.
        QCOMPARE(query.recNo(), 4);
        QCOMPARE(query.fieldByName(QStringLiteral("codigo")).asInteger(), 4);
        QCOMPARE(grid.selectedIndex(), 1);
        QVERIFY(!grid.queryModel()->headerData(3, Qt::Vertical, Qt::DecorationRole).isNull());

        // Typing on a cell edits nothing.
        QTest::keyClicks(grid.viewport(), "zz");
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        QCOMPARE(grid.queryModel()->index(3, 1).data().toString(), QStringLiteral("item 4"));
        // An open cell editor would be returned here as the index widget.
        QVERIFY(!grid.indexWidget(grid.currentIndex()));

        QSignalSpy titles(&grid, &widgets::TDBGrid::titleClick);
        QHeaderView *header = grid.horizontalHeader();
        // The middle of the third heading, in the coordinates of the header's viewport, clear of
        // the edges where a press would start a resize.
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.at(0).at(0).toInt(), 2);
        QCOMPARE(grid.columnFieldName(2), QStringLiteral("PRECO"));

        grid.setSelectedIndex(2);
        // Only the column changes; the row stays where the click left it.
        QCOMPARE(grid.currentIndex(), grid.queryModel()->index(3, 2));
    }

    // Giving the grid the model it already shows changes nothing.
    void sameModelAgainKeepsIt()
    {
        db::Query query;
        query.setSql({"select codigo, nome from item where codigo <= 20 order by codigo"});
        widgets::TDBGrid grid;
        grid.setDataSet(&query);
        query.open();
        // A QPointer turns null when its object is deleted, so a model or selection model that was
        // deleted and built anew cannot pass for the old one.
        QPointer<widgets::QueryModel> model = grid.queryModel();
        QPointer<QItemSelectionModel> selection = grid.selectionModel();
        grid.setQueryModel(grid.queryModel());
        QVERIFY(model);
        QVERIFY(selection);
        QCOMPARE(grid.queryModel(), model.data());
        QCOMPARE(grid.model(), model.data());
        QCOMPARE(grid.selectionModel(), selection.data());
        // Moving the query shows that the grid still follows it after the repeated call.
        query.moveTo(4);
        QCOMPARE(grid.currentIndex().row(), 4);
    }

    // A page that fails to arrive reaches the error handler once the view's fetch has
    // returned: the handler may run a dialog with its own modal loop.
    void fetchFailureReportedAfterTheFetch()
    {
        QStringList errors;
        bool dbErrorType = false;
        frame::Application::instance().setExceptionHandler([&](QObject *, const std::exception &e) {
            // The cast succeeds only if the error arrives with its own type, not reduced to
            // std::exception.
            const auto *dbError = dynamic_cast<const db::DbError *>(&e);
            dbErrorType = dbError != nullptr;
            errors << (dbError ? dbError->message() : QString::fromUtf8(e.what()));
        });
        const auto restore = qScopeGuard([] { frame::Application::instance().setExceptionHandler({}); });
        db::Query query;
        // Code 150 overflows when its row is stepped to, after the first page has arrived.
        query.setSql({"select codigo, abs(case when codigo < 150 then codigo else -9223372036854775807 - 1 end)"
                      " from item"});
        widgets::QueryModel model(&query);
        model.setPageSize(100);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        query.open();
        // No view is attached, so the pages are asked for by hand. The first brings codes 1 to
        // 100; the second runs into code 150.
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 100);
        model.fetchMore({});
        // Checked before the event loop runs again: an error already present would mean the
        // handler was called from within the fetch.
        QVERIFY2(errors.isEmpty(), "the error handler ran inside fetchMore");
        QTRY_COMPARE(errors, QStringList{"integer overflow"});
        QVERIFY(dbErrorType);
        // The rows read before the failure still come; the failure is not reported again.
        model.fetchMore({});
        // The 100 rows of the first page and codes 101 to 149 of the second.
        QCOMPARE(model.rowCount(), 149);
        QVERIFY(!model.canFetchMore({}));
        // Lets a second report that might have been posted arrive before the errors are counted.
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1);
    }

    // Chosen columns in their own order and headings, widths, centred titles, and a footer
    // that counts the non-empty values of the whole result, not only the rows read so far.
    void columnsAndFooterCount()
    {
        // Empties the names of 1000, 2000, 3000, 4000 and 5000, which leaves 4,995 to count.
        host->exec("update item set nome = null where codigo % 1000 = 0");
        db::Query query;
        query.setSql({"select codigo, nome, preco from item order by codigo"});
        widgets::TDBGrid grid;
        grid.setTitlesCentered(true);
        // NOME finds the column selected as nome, so field names match whatever their case.
        grid.setColumns({{QStringLiteral("NOME"), QStringLiteral("Nome"), 90},
                         {QStringLiteral("codigo"), QStringLiteral("Código"), -1}});
        // The number pattern follows the colon, and its comma asks for grouping: 4995 becomes
        // "Total:4.995" in this locale.
        grid.setFooterCount(0, QStringLiteral("Total:,0"));
        grid.setDataSet(&query);
        QAbstractItemModelTester tester(grid.queryModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.resize(400, 300);
        query.open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *model = grid.queryModel();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("item 1"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
        QCOMPARE(grid.columnFieldName(1).toLower(), QStringLiteral("codigo"));
        QCOMPARE(grid.horizontalHeader()->sectionSize(0), 90);
        QVERIFY(grid.horizontalHeader()->defaultAlignment() & Qt::AlignHCenter);
        // 5,000 rows, five of them without a name; the grid itself has read one page.
        QVERIFY(model->rowCount() < 5000);
        QCOMPARE(grid.footerText(), QStringLiteral("Total:4.995"));
        auto *footer = grid.findChild<QWidget *>(QStringLiteral("footer"));
        QVERIFY(footer && footer->isVisible());
        // The footer is as wide as the column it counts, the 90 pixels set above.
        QCOMPARE(footer->width(), 90);
        QVERIFY(footer->geometry().top() >= grid.viewport()->geometry().bottom());
        query.close();
        QCOMPARE(grid.footerText(), QString());
        // Emptying the table between close and open shows that the count is taken anew, and that
        // no rows give 0 and not an empty text.
        host->exec("delete from item");
        query.open();
        QCOMPARE(grid.footerText(), QStringLiteral("Total:0"));
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"

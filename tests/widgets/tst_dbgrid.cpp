// The query grid: lazy paging, display formats, read-only cells, titles, row indicator and
// the current row kept in step with the query.
#include "db/Database.h"
#include "db/Query.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"
#include "support/TestBackends.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using velto::test::HostConnection;

class TestDBGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;
    std::unique_ptr<db::Database> database;

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        host = HostConnection::open(db::Dialect::SQLite);
        host->exec("create table item(codigo integer, nome varchar(40), preco real)");
        host->exec("insert into item with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                   " select i, 'item ' || i, i * 1000.5 from n");
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(host->handle());
    }
    void cleanup()
    {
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
        QVERIFY(model->rowCount() >= 100);
        QVERIFY2(query.fetchedCount() < 5000, "the grid read the whole result");
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("2.001,00"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("item 2"));
        QCOMPARE(model->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(grid.horizontalHeader()->font().bold());

        // Scrolling the query to a row the grid has not read yet makes the grid follow.
        query.moveTo(2500);
        QCOMPARE(grid.currentIndex().row(), 2500);
        QVERIFY(query.fetchedCount() < 5000);
        QVERIFY(!model->headerData(2500, Qt::Vertical, Qt::DecorationRole).isNull());
        QVERIFY(model->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());

        // Reopening resets the grid onto the first row.
        query.close();
        QCOMPARE(model->rowCount(), 0);
        query.open();
        QCOMPARE(grid.currentIndex().row(), 0);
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

        const QRect cell = grid.visualRect(grid.queryModel()->index(3, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(query.recNo(), 4);
        QCOMPARE(query.fieldByName(QStringLiteral("codigo")).asInteger(), 4);
        QCOMPARE(grid.selectedIndex(), 1);
        QVERIFY(!grid.queryModel()->headerData(3, Qt::Vertical, Qt::DecorationRole).isNull());

        // Typing on a cell edits nothing.
        QTest::keyClicks(grid.viewport(), "zz");
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        QCOMPARE(grid.queryModel()->index(3, 1).data().toString(), QStringLiteral("item 4"));
        QVERIFY(!grid.indexWidget(grid.currentIndex()));

        QSignalSpy titles(&grid, &widgets::TDBGrid::titleClick);
        QHeaderView *header = grid.horizontalHeader();
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.at(0).at(0).toInt(), 2);
        QCOMPARE(grid.columnFieldName(2), QStringLiteral("PRECO"));

        grid.setSelectedIndex(2);
        QCOMPARE(grid.currentIndex(), grid.queryModel()->index(3, 2));
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"

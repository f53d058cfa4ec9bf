// The multi-select report lookup on both backends: marks, flag filter, results, failures.
#include "LookupFixture.h"

#include "db/Query.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "lookup/ReportGridModel.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>

using namespace velto;
using namespace lookuptest;
using lookup::TF_PesquisaGlobal5Report;

// Drives the report lookup form through its modal Open() and checks what it shows, which SQL it
// sends and what it returns. A test builds the fixture for one backend, fills parametrosPesquisa,
// hands a script to scriptModal() and calls Open(); the script works the form while the dialog is
// up, and what it copies into locals is compared after Open() returns. The fixture is a member and
// the form a local, so the form is destroyed before cleanup() releases the fixture.
class TstLookupReport : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> fixture;
    // Filled by the message script that init() installs. An empty list after Open() shows that no
    // message came up; neitherStateChecked() expects exactly one.
    QList<frame::MessageRequest> messages;

private slots:
    void init()
    {
        // init() runs before each data row, not once per test method, so a message from the SQLite
        // row cannot be counted in the PostgreSQL row.
        messages.clear();
        // Answers each message with Ok at once, since nobody is there to click, and keeps the
        // request for the test to compare.
        frame::Application::instance().setMessageScript([this](const frame::MessageRequest &m) {
            messages << m;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // Runs also after a test that returned early on a failed check. The lambdas given to
        // scriptModal() capture the test's locals by reference, and those are gone by now, so no
        // script may stay installed for the next run.
        frame::Application::instance().setModalScript({});
        frame::Application::instance().setMessageScript({});
        fixture.reset();
    }

    void multipleSelection_data() { test::addBackendRows(); }
    void multipleSelection()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        // Watches the source model for the whole test and turns a broken model rule, such as a
        // wrong row signal during a new search, into a test failure.
        QAbstractItemModelTester tester(form.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        form.parametrosPesquisa.Sql =
            QStringLiteral("select sel \"SEL\", codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio order by codigo");
        form.parametrosPesquisa.utilizaMultiplasSelecao = true;
        // The result is the code of each marked row. doubleClickMarksThenConfirms() leaves this
        // field alone and still gets codes.
        form.parametrosPesquisa.ResultField = 1;
        // Copied before Open(), which puts the parameters back to their defaults; afterwards the
        // statement could no longer be read from the form.
        const QString callersStatement = form.parametrosPesquisa.Sql;
        ModalRun run;
        QStringList sent;
        int rows = -1;
        QStringList search;
        bool layout = false;
        // A QCOMPARE or QVERIFY that fails in the lambda records the failure but returns from the
        // lambda only. Open() and the checks after it still run, so one failed step here can bring
        // further failures below.
        scriptModal(run, [&](QDialog *) {
            // Taken before the first click, so these values describe the form as it opens, with
            // the active rows only.
            sent = form.Query->sql();
            rows = form.cxGrid1->model()->rowCount();
            for (int i = 0; i < form.ComboBox1->count(); ++i)
                search << form.ComboBox1->itemText(i);
            // Column 0 holds the check boxes and the two data fields take positions 1 and 2.
            // Position 3 is hidden because there is no third field, and position 10 because it
            // holds the flag, which is not for display.
            layout = form.pnlAtivo->isVisible() && form.pnlMultiplasSelecao->isVisible()
                && !form.cxGrid1->isColumnHidden(0) && !form.cxGrid1->isColumnHidden(1)
                && !form.cxGrid1->isColumnHidden(2) && form.cxGrid1->isColumnHidden(3)
                && form.cxGrid1->isColumnHidden(10);
            // Colours: the focused row, an active row, an inactive one (O'Brien, third row).
            QCOMPARE(form.cellColours(0).background, QColor(10, 36, 106));
            QCOMPARE(form.cellColours(0).text, QColor(Qt::white));
            QCOMPARE(form.cellColours(1).text, QColor(Qt::black));
            form.chkInativos->click();   // both states: every row
            // With both states wanted there is no flag condition, and the statement's last line is
            // empty.
            QCOMPARE(form.Query->sql().last(), QString());
            // Only valid after the click above: among the active rows, row 2 is code 104; with the
            // inactive ones added it is 103.
            QCOMPARE(form.cellColours(2).text, QColor(Qt::red));
            // Marking all eleven rows and then inverting leaves none marked, so the marks set next
            // are the whole expected result.
            form.b_SelecionarTodos->click();
            form.b_InverterSelecao->click();   // none marked
            // Mark the rows of 102 and 104 by their check boxes.
            for (int row : {1, 3}) {
                // These are rows of the view's model with both states shown: 101, 102, 103, 104,
                // so rows 1 and 3 are 102 and 104. With the active rows alone, row 3 would be 105.
                const QModelIndex cell = form.cxGrid1->model()->index(row, 0);
                QVERIFY(form.cxGrid1->model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
            }
            form.cxGrid1->setFocus();
            QTest::keyClick(form.cxGrid1, Qt::Key_Return);   // confirms with the marks as they are
        });
        const std::optional<QStringList> result = form.Open();
        // An empty optional means cancelled or failed. Confirming without marks is different: it
        // gives a list with nothing in it, as the clear-all rows of marksWhileSortedByCheckBoxes()
        // expect.
        QVERIFY(result.has_value());
        QCOMPARE(*result, (QStringList{"102", "104"}));
        QCOMPARE(rows, 9);   // only active rows at show
        QCOMPARE(search, (QStringList{"Codigo", "Nome"}));
        QVERIFY(layout);
        // The flag condition comes after the ORDER BY marker, but that marker is only an SQL
        // comment, so the AND continues the WHERE line. That works because the WHERE line is there
        // even with an empty search text, as LIKE '%%'.
        QCOMPARE(sent, (QStringList{"SELECT T.*  FROM (", callersStatement, ") T ", "/* Clausula WHERE */", "WHERE Upper(\"Nome\") LIKE '%%' ",
                                    "/* Clausula ORDER BY */", " AND ATIVO = 1 "}));
        QVERIFY(form.parametrosPesquisa.Sql.isEmpty());   // back to the defaults
        QCOMPARE(form.parametrosPesquisa.DefaultOperator, 3);
        // The marks never reached the database.
        QCOMPARE(fixture->host->column("select count(*) from romaneio where sel <> 0"), QStringList{"0"});
        QVERIFY(messages.isEmpty());
    }

    // A double click marks its row before it confirms, on top of the marks already made.
    void doubleClickMarksThenConfirms_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QList<int>>("markedFirst");   // codes marked by their check boxes
        QTest::addColumn<int>("clicked");              // code of the row double-clicked
        QTest::addColumn<QStringList>("expected");
        // Each case needs more columns than the dialect, so the rows are built here for both
        // backends and the test method itself skips PostgreSQL when no server is there.
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray p = QByteArray(velto::test::backendName(d)) + '-';
            QTest::newRow(p + "none marked before") << d << QList<int>{} << 105 << QStringList{"105"};
            QTest::newRow(p + "one marked before") << d << QList<int>{102} << 109 << QStringList{"102", "109"};
            // Tells marking from toggling: a double click that toggled would unmark 104 and return
            // an empty list.
            QTest::newRow(p + "the row marked already") << d << QList<int>{104} << 104 << QStringList{"104"};
        }
    }
    void doubleClickMarksThenConfirms()
    {
        QFETCH(Dialect, dialect);
        QFETCH(QList<int>, markedFirst);
        QFETCH(int, clicked);
        QFETCH(QStringList, expected);
        if (dialect == Dialect::PostgreSQL && !test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql =
            QStringLiteral("select sel \"SEL\", codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio order by codigo");
        form.parametrosPesquisa.utilizaMultiplasSelecao = true;
        ModalRun run;
        scriptModal(run, [&](QDialog *) {
            QAbstractItemModel *grid = form.cxGrid1->model();
            int clickedRow = -1;
            for (int row = 0; row < grid->rowCount(); ++row) {
                // SEL takes column 0, so the code is in column 1. The edit role gives the value
                // itself, not its display text.
                const int codigo = grid->index(row, 1).data(Qt::EditRole).toInt();
                if (markedFirst.contains(codigo))
                    QVERIFY(grid->setData(grid->index(row, 0), Qt::Checked, Qt::CheckStateRole));
                if (codigo == clicked)
                    clickedRow = row;
            }
            // Stops the script when the code is not among the rows shown, before the click is made
            // with row -1.
            QVERIFY(clickedRow >= 0);
            doubleClickCell(form.cxGrid1, clickedRow, 2);   // on the name, away from the check box
        });
        const std::optional<QStringList> result = form.Open();
        // Checks made inside a script prove nothing if it never ran, so the number of runs is
        // checked too.
        QCOMPARE(run.runs, 1);
        QVERIFY(!run.leftOpen);   // the double click confirmed
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
        QCOMPARE(fixture->host->column("select count(*) from romaneio where sel <> 0"), QStringList{"0"});
        QVERIFY(messages.isEmpty());
    }

    // Tab walks every control once, the grid being one stop, and each stop shows its focus;
    // Shift+Tab walks the same ring backwards.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("ring");   // from the search text on
        QTest::newRow("without a flag column")
            << "select codigo \"Codigo\", nome \"Nome\" from romaneio order by codigo"
            << QStringList{"Word_Search", "RadioMaiuscula", "cxGrid1", "B_OK", "B_Cancela", "B_Localiza",
                           "ComboBox1", "ComboBox2"};
        // The flag column brings two more stops, right after the search text: ten in place of
        // eight.
        QTest::newRow("with the state check boxes")
            << "select codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio order by codigo"
            << QStringList{"Word_Search", "chkAtivos", "chkInativos", "RadioMaiuscula", "cxGrid1", "B_OK",
                           "B_Cancela", "B_Localiza", "ComboBox1", "ComboBox2"};
    }
    void tabReachesEveryControl()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, ring);
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = sql;
        ModalRun run;
        QList<TabStop> forward;
        QList<TabStop> backward;
        // Starts at a value no selected row can have, so a script that stops early cannot pass the
        // check for row 1.
        int rowAfterArrows = -1;
        scriptModal(run, [&](QDialog *) {
            // A disabled button is no Tab stop, so without a text the ring would come out one name
            // short.
            QTest::keyClicks(form.Word_Search, QStringLiteral("o"));   // B_Localiza is enabled with a text
            forward = walkTabChain(false);
            backward = walkTabChain(true);
            form.cxGrid1->setFocus(Qt::TabFocusReason);
            // The arrow keys move inside the grid, here from row 0 to row 1, while Tab must leave
            // it. A QTableView by default uses Tab to go from cell to cell, which would trap the
            // focus in the grid.
            QTest::keyClick(form.cxGrid1, Qt::Key_Down);
            rowAfterArrows = form.cxGrid1->currentIndex().row();
            QTest::keyClick(form.cxGrid1, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form.B_OK);
            QTest::keyClick(form.B_OK, Qt::Key_Tab);
            QTest::keyClick(form.B_Cancela, Qt::Key_Return);
        });
        QVERIFY(!form.Open().has_value());
        QVERIFY(!run.leftOpen);
        QCOMPARE(rowAfterArrows, 1);
        QCOMPARE(stopNames(forward), ring);
        // Both walks begin at the search text, so only the rest is turned round: a ring A, B, C is
        // expected backwards as A, C, B.
        QStringList reversed{ring.first()};
        for (qsizetype i = ring.size() - 1; i > 0; --i)
            reversed << ring.at(i);
        QCOMPARE(stopNames(backward), reversed);
        for (const TabStop &stop : forward + backward)
            QVERIFY2(stop.showsFocus, qPrintable(stop.control->objectName() + " shows no focus"));
    }

    // A flag column named in lower case is not among the field names (they are compared in
    // upper case): it stays in the search columns and in the grid, and the filter still
    // names it as given.
    void lowerCaseFlagName_data() { test::addBackendRows(); }
    void lowerCaseFlagName()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = QStringLiteral("select codigo \"Codigo\", nome \"Nome\", ativo from romaneio order by codigo");
        form.parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ativo");
        ModalRun run;
        QStringList search, shown, sent;
        int rows = -1;
        bool filterShown = false;
        scriptModal(run, [&](QDialog *) {
            for (int i = 0; i < form.ComboBox1->count(); ++i)
                search << form.ComboBox1->itemText(i);
            // Goes over the data positions only: column 0 is for the marks, and the flag's own
            // position grdAtivo is left out.
            for (int position = 1; position < TF_PesquisaGlobal5Report::grdAtivo; ++position) {
                if (!form.cxGrid1->isColumnHidden(position))
                    shown << form.cxGrid1->model()->headerData(position, Qt::Horizontal).toString();
            }
            filterShown = form.pnlAtivo->isVisible() && form.chkAtivos->isChecked() && !form.chkInativos->isChecked();
            sent = form.Query->sql();
            rows = form.cxGrid1->model()->rowCount();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(!form.Open().has_value());
        QVERIFY(!run.leftOpen);
        // The unquoted ativo is listed as ATIVO. The lower-case nomeCampoAtivo does not match
        // that, so the column is treated as an ordinary one.
        QCOMPARE(search, (QStringList{"Codigo", "Nome", "ATIVO"}));
        QCOMPARE(shown, (QStringList{"Codigo", "Nome", "ATIVO"}));
        QVERIFY(filterShown);
        // The name is sent unquoted, and SQL ignores the case of unquoted names, so the condition
        // still finds the column and leaves the nine active rows.
        QCOMPARE(sent.last(), QStringLiteral(" AND ativo = 1 "));
        QCOMPARE(rows, 9);   // the active rows
        QVERIFY(messages.isEmpty());
    }

    // Each use lays the grid out for its own statement: a second use shows all of its columns,
    // more or fewer than the first's.
    void secondUseShowsItsColumns_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("firstMulti");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondMulti");
        QTest::addColumn<QStringList>("shown");   // the second use's titles, positions 1 to 9
        const QString two = QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio");
        const QString six = QStringLiteral("select codigo \"Codigo\", nome \"Nome\", codigo * 2 \"Dobro\", "
                                           "nome \"Outro\", 7 \"Sete\", 8 \"Oito\" from romaneio");
        const QString sixWithSel = QStringLiteral("select sel \"SEL\", codigo \"Codigo\", nome \"Nome\", codigo * 2 \"Dobro\", "
                                                  "nome \"Outro\", 7 \"Sete\", 8 \"Oito\" from romaneio");
        const QStringList sixTitles{"Codigo", "Nome", "Dobro", "Outro", "Sete", "Oito"};
        QTest::newRow("more columns") << two << false << six << false << sixTitles;
        QTest::newRow("fewer columns") << six << false << two << false << QStringList{"Codigo", "Nome"};
        QTest::newRow("more columns, multiple selection after none") << two << false << sixWithSel << true << sixTitles;
        QTest::newRow("more columns, none after multiple selection")
            << QStringLiteral("select sel \"SEL\", codigo \"Codigo\", nome \"Nome\" from romaneio") << true << six << false
            << sixTitles;
    }
    void secondUseShowsItsColumns()
    {
        QFETCH(QString, first);
        QFETCH(bool, firstMulti);
        QFETCH(QString, second);
        QFETCH(bool, secondMulti);
        QFETCH(QStringList, shown);
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5Report form;
        QStringList titles, search, firstRow;
        int use = 0;
        ModalRun run;
        scriptModal(run, [&](QDialog *) {
            // The same script serves both uses. Only the second one is recorded; the first is
            // there to leave its layout behind.
            if (++use == 2) {
                QAbstractItemModel *grid = form.cxGrid1->model();
                for (int position = 1; position < TF_PesquisaGlobal5Report::grdAtivo; ++position) {
                    if (!form.cxGrid1->isColumnHidden(position)) {
                        titles << grid->headerData(position, Qt::Horizontal).toString();
                        firstRow << grid->index(0, position).data().toString();
                    }
                }
                for (int i = 0; i < form.ComboBox1->count(); ++i)
                    search << form.ComboBox1->itemText(i);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        form.parametrosPesquisa.Sql = first;
        form.parametrosPesquisa.utilizaMultiplasSelecao = firstMulti;
        QVERIFY(!form.Open().has_value());
        // Set again in full, since the first Open() put the parameters back to their defaults even
        // though it was cancelled.
        form.parametrosPesquisa.Sql = second;
        form.parametrosPesquisa.utilizaMultiplasSelecao = secondMulti;
        QVERIFY(!form.Open().has_value());
        QCOMPARE(run.runs, 2);
        QVERIFY(!run.leftOpen);
        QCOMPARE(titles, shown);
        QCOMPARE(search, shown);
        // The values of the first row are there too, column by column.
        QCOMPARE(firstRow.first(), QStringLiteral("101"));
        // Skips code and name. For code 101, Dobro is 101 * 2 = 202 and Outro repeats the name, so
        // a value under the wrong title would be noticed.
        if (shown.size() == 6)
            QCOMPARE(firstRow.mid(2), (QStringList{"202", "Sul", "7", "8"}));
        QCOMPARE(form.cxGrid1->isColumnHidden(TF_PesquisaGlobal5Report::grdColunSelecionado), !secondMulti);
    }

    // The buttons mark the query's rows also while the grid is sorted by its check boxes,
    // where every mark moves the row it changed.
    void marksWhileSortedByCheckBoxes_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<bool>("bothStates");
        QTest::addColumn<QList<int>>("markedFirst");   // codes marked by their check boxes
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("expected");
        // Codes 103 and 108 are the inactive ones: nine rows with the default filter, eleven with
        // both states.
        const QStringList active{"101", "102", "104", "105", "106", "107", "109", "110", "111"};
        const QStringList all{"101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "111"};
        const QList<int> allCodes{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray p = QByteArray(velto::test::backendName(d)) + '-';
            QTest::newRow(p + "select-all-of-eleven") << d << true << QList<int>{} << "b_SelecionarTodos" << all;
            QTest::newRow(p + "invert-none-of-nine") << d << false << QList<int>{} << "b_InverterSelecao" << active;
            // Nine active rows less the two marked before leaves the seven expected here.
            QTest::newRow(p + "invert-two-of-nine")
                << d << false << QList<int>{102, 109} << "b_InverterSelecao"
                << QStringList{"101", "104", "105", "106", "107", "110", "111"};
            QTest::newRow(p + "clear-all-of-eleven") << d << true << allCodes << "b_DesmarcarTodos" << QStringList{};
        }
    }
    void marksWhileSortedByCheckBoxes()
    {
        QFETCH(Dialect, dialect);
        QFETCH(bool, bothStates);
        QFETCH(QList<int>, markedFirst);
        QFETCH(QString, button);
        QFETCH(QStringList, expected);
        if (dialect == Dialect::PostgreSQL && !test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql =
            QStringLiteral("select sel \"SEL\", codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio order by codigo");
        form.parametrosPesquisa.utilizaMultiplasSelecao = true;
        ModalRun run;
        scriptModal(run, [&](QDialog *) {
            // Must come before the marking: the clear-all case marks all eleven codes, and two of
            // them are not in the grid until the inactive rows are shown.
            if (bothStates)
                form.chkInativos->click();
            // Marks through the source model, whose rows stay in the query's order whatever the
            // view sorts by.
            auto *model = form.gridModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                if (markedFirst.contains(model->index(row, 1).data(Qt::EditRole).toInt()))
                    QVERIFY(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
            }
            clickTitle(form.cxGrid1, form.cxGrid1->horizontalHeader(), 0);
            // The case is worth something only if the sort by check boxes is really on when the
            // button is pressed.
            QCOMPARE(form.gridSort()->sortColumn(), 0);
            // A button that walked the sorted rows would go wrong: with unmarked rows first,
            // marking row 0 sends it towards the end, the next row slips into its place, and the
            // step to row 1 passes over it.
            form.findChild<QToolButton *>(button)->click();
            form.B_OK->click();
        });
        const std::optional<QStringList> result = form.Open();
        QVERIFY(!run.leftOpen);
        QVERIFY(result.has_value());
        // The order counts too: the codes are expected as the query lists them, not as the grid is
        // sorted.
        QCOMPARE(*result, expected);
        QVERIFY(messages.isEmpty());
    }

    // A search shows the rows in the query's order, and the titles say so.
    void searchClearsTheSortArrow()
    {
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio");
        ModalRun run;
        bool sortedByTitle = false;
        scriptModal(run, [&](QDialog *) {
            QHeaderView *header = form.cxGrid1->horizontalHeader();
            clickTitle(form.cxGrid1, header, 2);
            // Kept for a check after Open(): finding no sort later means something only if the
            // title click had set one.
            sortedByTitle = form.gridSort()->sortColumn() == 2 && header->isSortIndicatorShown()
                && header->sortIndicatorSection() == 2;
            form.Word_Search->setFocus();
            QTest::keyClick(form.Word_Search, Qt::Key_Return);
            // QSortFilterProxyModel gives -1 when it sorts by no column, which leaves the rows in
            // the query's order.
            QCOMPARE(form.gridSort()->sortColumn(), -1);
            QVERIFY(!header->isSortIndicatorShown());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(!form.Open().has_value());
        QVERIFY(sortedByTitle);
        QVERIFY(!run.leftOpen);
    }

    void neitherStateChecked_data() { test::addBackendRows(); }
    void neitherStateChecked()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = QStringLiteral("select codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio");
        ModalRun run;
        QStringList before;
        scriptModal(run, [&](QDialog *) {
            before = form.Query->sql();
            // Active is the only state checked at the start, so one click leaves none. The message
            // is answered inside this call, and the comparison that follows shows that no other
            // statement was put in place.
            form.chkAtivos->click();   // neither checked now
            QCOMPARE(form.Query->sql(), before);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(!form.Open().has_value());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        QCOMPARE(messages[0].icon, QMessageBox::Information);
        QVERIFY(form.parametrosPesquisa.Sql.isEmpty());
    }

    void singleRowConfirmsAtShow_data() { test::addBackendRows(); }
    void singleRowConfirmsAtShow()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio where codigo = 109");
        ModalRun run;
        // An empty script does nothing to the dialog, so it can only close by the form's own
        // doing.
        scriptModal(run, {});
        const auto result = form.Open();
        QVERIFY(run.closedByItself);
        QVERIFY(result.has_value());
        // Without multiple selection the result holds the fields of the one row, not a list of
        // codes.
        QCOMPARE(*result, (QStringList{"109", "Região Sudeste"}));
    }

    void failuresReturnNothing_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        // Without SEL this leaves eleven data columns, the same number as in the next statement,
        // while the grid has nine data positions.
        const QString twelve = QStringLiteral(
            "select 0 \"SEL\", 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 10 c10, 11 c11 from romaneio");
        const QString eleven = QStringLiteral(
            "select 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 10 c10, 11 c11 from romaneio");
        // ATIVO appears only inside a longer name here. There is no column called exactly that, so
        // the flag filter has nothing to work on.
        const QString noFlag = QStringLiteral("select codigo \"Codigo\", nome \"INATIVO_NOME\" from romaneio");
        const QString broken = QStringLiteral("select nada from tabela_que_nao_existe");
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QByteArray p = QByteArray(velto::test::backendName(d)) + '-';
            QTest::newRow(p + "twelve-with-sel") << d << twelve << true;
            QTest::newRow(p + "eleven-without-sel") << d << eleven << false;
            QTest::newRow(p + "ativo-rule-without-column") << d << noFlag << false;
            QTest::newRow(p + "statement-fails") << d << broken << false;
        }
    }
    void failuresReturnNothing()
    {
        QFETCH(Dialect, dialect);
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        if (dialect == Dialect::PostgreSQL && !test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5Report form;
        form.parametrosPesquisa.Sql = sql;
        form.parametrosPesquisa.utilizaMultiplasSelecao = multi;
        ModalRun run;
        scriptModal(run, {});
        QVERIFY(!form.Open().has_value());
        // The user is told nothing: the caller learns of the failure only from the empty optional.
        QVERIFY(messages.isEmpty());
        QVERIFY(!form.isVisible());
        // A failure cleans up like a normal end, with default parameters and a closed query, so no
        // state of the failed use is left in the form.
        QVERIFY(form.parametrosPesquisa.Sql.isEmpty());
        QVERIFY(!form.Query->active());
    }
};

// Creates the application object that widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLookupReport)
#include "tst_lookup_report.moc"

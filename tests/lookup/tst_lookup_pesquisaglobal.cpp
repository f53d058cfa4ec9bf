// The plain lookup driven with real keys and mouse on both backends.
#include "LookupFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "lookup/C_PesquisaGlobal.h"
#include "widgets/DBGrid.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace velto;
using namespace lookuptest;
using lookup::TF_PesquisaGlobal;

namespace {
// Upper(nome) makes the search blind to case as long as the bound value is in upper case too,
// which the form sees to. The quoted aliases keep their capitals on both backends.
const QString kSearchStatement = QStringLiteral(
    "select codigo \"Codigo\", nome \"Nome\" from romaneio where Upper(nome) like :WordSearch order by codigo");
}

// Each test calls attach(), sets up the form, hands its steps to scriptModal() and calls Open(),
// during which the steps run if the dialog stays open. A QVERIFY or QCOMPARE inside the steps
// leaves just the lambda, so many values are noted in locals there and compared after Open() has
// returned.
class TstLookupPesquisaGlobal : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> fixture;
    std::unique_ptr<TF_PesquisaGlobal> form;
    QList<frame::MessageRequest> messages;

    void attach(Dialect dialect)
    {
        // The fixture comes first: it sets up the "Data_Base" connection that the form's query
        // works on.
        fixture = std::make_unique<Fixture>(dialect);
        form = std::make_unique<TF_PesquisaGlobal>();
    }

private slots:
    void init()
    {
        messages.clear();
        // Message boxes are recorded and answered with Ok, so none waits for a user.
        frame::Application::instance().setMessageScript([this](const frame::MessageRequest &m) {
            messages << m;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The scripts go first: Application outlives the test, and they refer to this object and
        // to locals of a test that has returned. The form goes before the fixture, whose
        // connection its query works on.
        frame::Application::instance().setModalScript({});
        frame::Application::instance().setMessageScript({});
        form.reset();
        fixture.reset();
    }

    void searchAndConfirm_data() { test::addBackendRows(); }
    void searchAndConfirm()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        form->Query->setSqlText(kSearchStatement);
        // Columns are counted from 1, so 2 is nome and Open() returns a name rather than a code.
        form->ResultField = 2;
        form->WordSearch = true;

        ModalRun run;
        int rowsAtShow = -1;
        QString bound;
        int rowsFound = -1;
        bool gridFocused = false;
        scriptModal(run, [&](QDialog *) {
            rowsAtShow = form->DBGrid1->model()->rowCount();
            QVERIFY(form->Panel1->isVisible());
            QCOMPARE(QApplication::focusWidget(), form->Word_Search);
            form->RadioButton2->click();   // "Iniciado por"
            // The blanks are dropped, the word is raised to upper case, and the prefix choice puts
            // a % at the end alone: "  sul " is bound as "SUL%".
            QTest::keyClicks(form->Word_Search, QStringLiteral("  sul "));
            QTest::keyClick(form->Word_Search, Qt::Key_Return);   // searches, then the grid
            bound = form->Query->paramByName("WordSearch").value().toString();
            rowsFound = form->DBGrid1->model()->rowCount();
            gridFocused = QApplication::focusWidget() == form->DBGrid1;
            QTest::keyClick(form->DBGrid1, Qt::Key_Return);   // confirms
        });
        const QVariant result = form->Open();
        QCOMPARE(run.runs, 1);
        QVERIFY(!run.leftOpen);
        QCOMPARE(rowsAtShow, int(std::size(kRows)));   // "%%": every row whose name is not null
        QCOMPARE(bound, QStringLiteral("SUL%"));
        QCOMPARE(rowsFound, 1);
        QVERIFY(gridFocused);
        QCOMPARE(result.toString(), QStringLiteral("Sul"));
        QCOMPARE(form->GetResults(1).toInt(), 101);
        QCOMPARE(form->GetResults(2).toString(), QStringLiteral("Sul"));
        // The statement has two columns; asking for a third gives an invalid value, not an error.
        QVERIFY(!form->GetResults(3).isValid());
        QVERIFY(!form->Query->active());

        // A cancelled second use returns null and keeps the confirmed row; F3 searches too.
        int rowsAfterF3 = -1;
        scriptModal(run, [&](QDialog *) {
            QVERIFY(form->Word_Search->text().isEmpty());   // cleared at every show
            // The prefix choice is still in force from the first use, so "ÃO%" is bound, and
            // "Região Sudeste", which has these letters inside, is not found.
            form->Word_Search->insert(QStringLiteral("ão"));   // typed through an input method
            QTest::keyClick(form->Word_Search, Qt::Key_Return);
            rowsAfterF3 = form->DBGrid1->model()->rowCount();
            QTest::keyClick(form->DBGrid1, Qt::Key_F3);
            QCOMPARE(form->Query->paramByName("WordSearch").value().toString(), QStringLiteral("ÃO%"));
            QTest::keyClick(form->DBGrid1, Qt::Key_Escape);
        });
        QVERIFY(form->Open().isNull());
        QCOMPARE(rowsAfterF3, 0);
        QCOMPARE(form->GetResults(1).toInt(), 101);
        QVERIFY(!form->Query->active());
    }

    void withoutWordSearch_data() { test::addBackendRows(); }
    void withoutWordSearch()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        form->Query->setSqlText(QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio order by codigo"));
        form->ResultField = 1;
        form->WordSearch = false;
        ModalRun run;
        QString sentText;
        scriptModal(run, [&](QDialog *) {
            QVERIFY(!form->Panel1->isVisible());
            QVERIFY(!form->Pesquisar1->isEnabled());
            sentText = form->Query->text();
            QTest::keyClick(form->DBGrid1, Qt::Key_F3);   // does nothing
            QVERIFY(form->isVisible());
            // Row and column count from 0 here: row 2 is the third, 103, and column 1 is nome. The
            // result is still the code, as ResultField decides the column and not the cell that
            // was clicked.
            doubleClickCell(form->DBGrid1, 2, 1);
        });
        QCOMPARE(form->Open().toInt(), 103);
        // The statement is kept as written; just a closing CR LF is added.
        QCOMPARE(sentText, QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio order by codigo\r\n"));
        QCOMPARE(form->GetResults(2).toString(), QStringLiteral("O'Brien"));
    }

    void missingParameterLeavesOpen_data() { test::addBackendRows(); }
    void missingParameterLeavesOpen()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        // WordSearch is on but the statement has no :WordSearch to bind, so the search at show
        // fails. The dialog closes before any steps could run, and the error comes out of Open().
        form->Query->setSqlText(QStringLiteral("select codigo from romaneio"));
        form->WordSearch = true;
        ModalRun run;
        scriptModal(run, {});
        QVERIFY_THROWS_EXCEPTION(db::DbError, form->Open());
        QVERIFY(run.closedByItself);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Query->active());
    }

    void resultFieldOutOfRange_data() { test::addBackendRows(); }
    void resultFieldOutOfRange()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        form->Query->setSqlText(kSearchStatement);
        form->WordSearch = true;
        form->ResultField = 1;
        ModalRun run;
        scriptModal(run, [&](QDialog *) {
            form->DBGrid1->setFocus();
            QTest::keyClick(form->DBGrid1, Qt::Key_Return);
        });
        QCOMPARE(form->Open().toInt(), 101);
        // Field 3 of a two-column statement, with the same script still installed. Open() must
        // throw, and the row confirmed before must not be lost.
        form->ResultField = 3;
        try {
            form->Open();
            QFAIL("a column outside the statement must fail");
        } catch (const db::DbError &e) {
            QVERIFY(e.message().contains(QLatin1String("out of bounds")));
        }
        QCOMPARE(form->GetResults(1).toInt(), 101);   // the last confirmed row stays
        QVERIFY(!form->Query->active());
    }

    // Tab walks every control once, the grid being one stop, and each stop shows its focus;
    // Shift+Tab walks the same ring backwards.
    void tabReachesEveryControl()
    {
        // One backend is enough here, as the order of focus does not depend on the database.
        attach(Dialect::SQLite);
        form->Query->setSqlText(kSearchStatement);
        form->WordSearch = true;
        form->ResultField = 1;
        ModalRun run;
        QList<TabStop> forward;
        QList<TabStop> backward;
        scriptModal(run, [&](QDialog *) {
            // walkTabChain() stops when the focus is back where it began, so the second walk
            // starts from the same control as the first.
            forward = walkTabChain(false);
            backward = walkTabChain(true);
            // From the grid, two Tabs lead over B_OK to B_Cancela, and Return there has to cancel,
            // not confirm: Open() gives null.
            form->DBGrid1->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form->DBGrid1, Qt::Key_Tab);
            QTest::keyClick(form->B_OK, Qt::Key_Tab);
            QTest::keyClick(form->B_Cancela, Qt::Key_Return);
        });
        QVERIFY(form->Open().isNull());
        QVERIFY(!run.leftOpen);
        // The radio buttons are one stop together, so RadioButton2 is not in the ring.
        const QStringList ring{"Word_Search", "B_Pesquisa", "DBGrid1", "B_OK", "B_Cancela", "RadioButton1"};
        QCOMPARE(stopNames(forward), ring);
        // Backwards from the same start: Word_Search, RadioButton1, B_Cancela, B_OK, DBGrid1,
        // B_Pesquisa.
        QStringList reversed{ring.first()};
        for (qsizetype i = ring.size() - 1; i > 0; --i)
            reversed << ring.at(i);
        QCOMPARE(stopNames(backward), reversed);
        for (const TabStop &stop : forward + backward)
            QVERIFY2(stop.showsFocus, qPrintable(stop.control->objectName() + " shows no focus"));
    }

    void titleSort_data() { test::addBackendRows(); }
    void titleSort()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        form->Query->setSqlText(kSearchStatement);
        form->WordSearch = true;
        form->ResultField = 1;
        ModalRun run;
        QStringList texts;
        QList<int> firstCodes;
        QList<int> currentCodes;
        QList<int> currentRows;
        QList<int> gridRows;
        QList<int> indicators;   // section, or -1 when the header shows none
        QList<Qt::SortOrder> orders;
        scriptModal(run, [&](QDialog *) {
            // With the radio buttons left alone the word matches anywhere: six names have an O,
            // those of 102, 103, 104, 108, 109 and 111. The Cyrillic letter in 110 looks alike but
            // is another one.
            QTest::keyClicks(form->Word_Search, QStringLiteral("o"));
            QTest::keyClick(form->Word_Search, Qt::Key_Return);
            // The second row in code order: "O'Brien", in the middle of both name orders.
            QTest::keyClick(form->DBGrid1, Qt::Key_Down);
            currentCodes << form->Query->field(0).asInteger();
            QHeaderView *header = form->DBGrid1->horizontalHeader();
            indicators << (header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1);
            for (int i = 0; i < 2; ++i) {
                clickTitle(form->DBGrid1, header, 1);
                texts << form->Query->text();
                firstCodes << form->Query->valueAt(0, 0).toInt();
                currentCodes << form->Query->field(0).asInteger();
                // recNo() counts from 1, the grid's rows from 0.
                currentRows << int(form->Query->recNo() - 1);
                gridRows << form->DBGrid1->currentIndex().row();
                indicators << (header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1);
                orders << header->sortIndicatorOrder();
            }
            QTest::keyClick(form->DBGrid1, Qt::Key_Return);
        });
        // The row the user was on stays current through both sorts, and is the one confirmed.
        QCOMPARE(form->Open().toInt(), 103);
        QCOMPARE(currentCodes, (QList<int>{103, 103, 103}));
        // Of the six names in ascending order O'Brien is the third, row 2; turned round it is the
        // fourth, row 5 - 2 = 3.
        QCOMPARE(currentRows, (QList<int>{2, 3}));   // its place among the names, up and down
        QCOMPARE(gridRows, currentRows);
        QCOMPARE(indicators, (QList<int>{-1, 1, 1}));
        QCOMPARE(orders, (QList<Qt::SortOrder>{Qt::AscendingOrder, Qt::DescendingOrder}));
        const QString head = QStringLiteral("select codigo \"Codigo\", nome \"Nome\" from romaneio ");
        // The old order by is replaced by one on the column's title, with a trailing comment that
        // carries the direction. The blanks before where grow by one with each sort: two, then
        // three.
        QCOMPARE(texts.value(0), head + " where Upper(nome) like :WordSearch order by \"Nome\" ASC /* ORDER ASC */\r\n");
        QCOMPARE(texts.value(1), head + "  where Upper(nome) like :WordSearch order by \"Nome\" DESC /* ORDER DESC */\r\n");
        // The search value stays bound through the rewrite: rows with an O, first by name.
        QCOMPARE(firstCodes, (QList<int>{104, 108}));   // "100% Boi" ascending, "x; drop..." descending
        QVERIFY(messages.isEmpty());
    }

    void failingSortIsRestored_data() { test::addBackendRows(); }
    void failingSortIsRestored()
    {
        VELTO_FETCH_DIALECT(dialect);
        attach(dialect);
        // The alias contains the letters of where although the statement has no WHERE clause, and
        // sorting by this title fails. The query must then get its old text back and be open again
        // with all eleven rows.
        const QString statement = QStringLiteral("select r.codigo somewhere, r.nome \"Nome\" from romaneio r");
        form->Query->setSqlText(statement);
        form->WordSearch = false;
        form->ResultField = 2;
        ModalRun run;
        QString after;
        bool active = false;
        scriptModal(run, [&](QDialog *) {
            clickTitle(form->DBGrid1, form->DBGrid1->horizontalHeader(), 0);
            after = form->Query->text();
            active = form->Query->active() && form->DBGrid1->model()->rowCount() == int(std::size(kRows));
            QTest::keyClick(form->DBGrid1, Qt::Key_Escape);
        });
        QVERIFY(form->Open().isNull());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Erro no filtro!"));
        QCOMPARE(messages[0].icon, QMessageBox::Critical);
        QCOMPARE(after, statement + "\r\n");
        QVERIFY(active);
        QVERIFY(QApplication::overrideCursor() == nullptr);   // the wait cursor is gone
    }
};

QTEST_MAIN(TstLookupPesquisaGlobal)
#include "tst_lookup_pesquisaglobal.moc"

// The lookups with predicate (variants 2 and 5) driven with real keys on both backends.
#include "LookupFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/PredicateLookup.h"
#include "widgets/DBGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace velto;
using namespace lookuptest;
using lookup::TF_PesquisaGlobal2;
using lookup::TF_PesquisaGlobal5;

namespace {
// The aliases become the column names the tests look for: "Romaneio" holds the code and "Nome" the
// name. Open() counts these columns from 1, while Query->valueAt() and the grid count them from 0.
const QString kStatement = QStringLiteral("select codigo \"Romaneio\", nome \"Nome\" from romaneio");

// The WHERE line with its literal replaced by a mark, or "" when the line does not hold
// exactly one well-formed literal.
QString withoutLiteral(const QString &line)
{
    // The first quote opens the literal. For WHERE "Nome" = 'O''B' the result is WHERE "Nome" =
    // <literal>, with the text on both sides of the literal kept as it is, trailing blank
    // included.
    const qsizetype open = line.indexOf(u'\'');
    if (open < 0)
        return {};
    qsizetype i = open + 1;
    while (i < line.size()) {
        if (line[i] == u'\'') {
            // A doubled quote stands for one quote inside the literal, so both characters are
            // skipped. A quote with another character after it, or at the end of the line, closes
            // the literal.
            if (i + 1 < line.size() && line[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    // The loop ran off the end, so no closing quote was found. This test also keeps mid(i + 1)
    // below from working on a position that is not a closing quote.
    if (i >= line.size())
        return {};
    // A further quote means that text has left the literal. With LIKE '' or '1'='1' the literal
    // closes at once, the rest still holds quotes, and the result is "".
    const QString rest = line.mid(i + 1);
    if (rest.contains(u'\''))
        return {};
    return line.left(open) + QStringLiteral("<literal>") + rest;
}
} // namespace

// Each test builds a fixture, hands scriptModal() a lambda that plays the user, and then calls
// Open(), which returns once the dialog has closed. What the lambda sees is stored in locals and
// compared after Open(). A failed QCOMPARE or QVERIFY inside a lambda returns from the lambda
// only, not from the test.
class TstLookupPredicate : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> fixture;

private slots:
    void cleanup()
    {
        // Qt Test calls this after each data row, also when a check failed halfway. The scripts go
        // first, since the lambdas refer to locals of a test that has ended, and the fixture goes
        // last.
        frame::Application::instance().setModalScript({});
        frame::Application::instance().setMessageScript({});
        fixture.reset();
    }

    // Typed text never changes the statement: only the literal differs, and it runs.
    void searchTextIsALiteral_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        // The codes are the rows each text must find by "contains" on the name. The closing-quote
        // text finds nothing, whereas it would match all rows if it were read as SQL. An
        // underscore still works as a wildcard, so a_b finds two rows, and blanks alone find all
        // eleven. The accented and Cyrillic texts are compared through Upper(), so the case
        // conversion has to cover more than ASCII.
        const struct {
            const char *name;
            const char *text;
            QList<int> codes;
        } cases[] = {
            {"quote", "o'b", {103}},
            {"closing-quote", "' or '1'='1", {}},
            {"percent", "100%", {104}},
            {"underscore-wildcard", "a_b", {105, 106}},
            {"comment-open", "/*", {107}},
            {"comment-close-and-line", "*/ --", {107}},
            {"semicolon", "; drop", {108}},
            {"colon-parameter", ":nome", {111}},
            {"accents", "gião", {109}},
            {"cyrillic", "моск", {110}},
            {"blank-only", "   ", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}},
        };
        // The names in the table are UTF-8 bytes, hence fromUtf8(). The backend is part of the row
        // name, so a failure tells which of the two it belongs to.
        for (const auto &c : cases) {
            QTest::newRow(QByteArray("sqlite-") + c.name) << Dialect::SQLite << QString::fromUtf8(c.text) << c.codes;
            QTest::newRow(QByteArray("postgres-") + c.name) << Dialect::PostgreSQL << QString::fromUtf8(c.text) << c.codes;
        }
    }
    void searchTextIsALiteral()
    {
        QFETCH(Dialect, dialect);
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        // The skip has to come before the fixture is built for a server that is not there.
        if (dialect == Dialect::PostgreSQL && !test::postgresAvailable())
            QSKIP("no PostgreSQL server (VELTO_PG_CONNINFO)");
        // The fixture is kept in the member rather than in a local, so it outlives the form
        // declared after it and is released in cleanup().
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal2 form;
        ModalRun run;
        QStringList benign;
        QStringList sent;
        QList<int> found;
        bool active = false;
        scriptModal(run, [&](QDialog *) {
            QCOMPARE(QApplication::focusWidget(), form.Word_Search);
            // A plain search runs first, and its statement is the pattern that the statement for
            // the text under test is compared with.
            QTest::keyClicks(form.Word_Search, QStringLiteral("zz"));
            QTest::keyClick(form.Word_Search, Qt::Key_Return);
            benign = form.Query->sql();
            form.Word_Search->setFocus();
            // setText() replaces the "zz" in one step and also takes the Cyrillic text without
            // turning it into key events.
            form.Word_Search->setText(text);
            QTest::keyClick(form.Word_Search, Qt::Key_Return);
            sent = form.Query->sql();
            active = form.Query->active();
            // The loop ends when fetchTo() finds no further row, so found holds the whole result.
            // Column 0 is the code.
            for (qsizetype row = 0; form.Query->fetchTo(row); ++row)
                found << form.Query->valueAt(row, 0).toInt();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // Column 2 ("Nome"), operator 1 ("Contendo" in this variant).
        QVERIFY(form.Open(kStatement, 1, 2, 1, lookup::pgWordSearch).isNull());
        // The state was noted while the dialog was still open. It shows that the backend accepted
        // and ran the statement.
        QVERIFY(active);
        // Equal sizes come first because the loop uses one index for both lists. A text that added
        // a line to the statement would already fail here.
        QCOMPARE(sent.size(), benign.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (i == 4)
                QCOMPARE(withoutLiteral(sent[i]), withoutLiteral(benign[i]));
            else
                QCOMPARE(sent[i], benign[i]);
        }
        // The comparison in the loop would also pass if both lines gave "". Checking against the
        // full expected text rules that out.
        QCOMPARE(withoutLiteral(sent[4]), QStringLiteral("WHERE Upper(\"Nome\") LIKE <literal> "));
        // No ordering was asked for, so the backend may return the rows in any order. The expected
        // codes are listed ascending.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, codes);
    }

    // R206's call: result 1, search column 1, operator 1 ("Iniciado"), word search.
    void loadListLookup_data() { test::addBackendRows(); }
    void loadListLookup()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        QStringList sentAtOpen;
        scriptModal(run, [&](QDialog *) {
            // Copied before any search, when the list has five lines and the ORDER BY marker is at
            // index 4. A search puts its condition at index 4 and moves that marker to 5.
            sentAtOpen = form.Query->sql();
            QCOMPARE(QApplication::focusWidget(), form.Word_Search);
            QVERIFY(!form.B_Localiza->isEnabled());
            QTest::keyClicks(form.Word_Search, QStringLiteral("10"));
            QVERIFY(form.B_Localiza->isEnabled());
            QTest::keyClick(form.Word_Search, Qt::Key_Return);   // 11 rows start with 10 or 11: stays open
            // The codes 101 to 109 start with 10, while 110 and 111 do not, so 9 of the 11 rows
            // remain. With more than one row left the focus moves to the grid.
            QCOMPARE(form.DBGrid1->model()->rowCount(), 9);
            QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
            // The focus comes back without a Tab reason, so the line edit does not select its
            // text. The 7 is therefore appended to "10" and the search is for 107.
            form.Word_Search->setFocus();
            QTest::keyClicks(form.Word_Search, QStringLiteral("7"));
            QTest::keyClick(form.Word_Search, Qt::Key_Return);   // one row: confirmed at once
        });
        const QVariant result = form.Open(kStatement, 1, 1, 1, lookup::pgWordSearch, {});
        QCOMPARE(result.toInt(), 107);
        // The script sends no key to close the dialog, so the search that found a single row has
        // to close it.
        QVERIFY(!run.leftOpen);
        QCOMPARE(sentAtOpen, (QStringList{"SELECT * FROM (", kStatement, ")", "/* Clausula WHERE */",
                                          "/* Clausula ORDER BY */"}));
        // "Iniciado" puts the % after the text only, unlike a "contains" search. The statement can
        // still be read after Open() has closed the query.
        QCOMPARE(form.Query->sql().at(4), QStringLiteral("WHERE Upper(\"Romaneio\") LIKE '107%' "));
        QVERIFY(!form.Query->active());
        QCOMPARE(form.Word_Search->text(), QStringLiteral("107"));   // offered again next time
    }

    // The columns as wide as their values and headings; the last one takes the rest of the
    // grid, also when the window grows.
    void columnsFollowTheFields()
    {
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        scriptModal(run, [&](QDialog *dialog) {
            widgets::TDBGrid *grid = form.DBGrid1;
            QHeaderView *titles = grid->horizontalHeader();
            QCOMPARE(titles->count(), 3);
            // The grid and its header may use different fonts, so values and headings are measured
            // separately. The strict comparisons below leave room for at least some margin.
            const QFontMetrics values(grid->font());
            const QFontMetrics headings(titles->font());
            for (int c = 0; c < 3; ++c) {
                const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(headings.horizontalAdvance(heading) < titles->sectionSize(c), qPrintable(heading));
                for (int r = 0; r < grid->model()->rowCount(); ++r) {
                    const QString text = grid->model()->index(r, c).data().toString();
                    QVERIFY2(values.horizontalAdvance(text) < titles->sectionSize(c), qPrintable(text));
                }
            }
            // Sized to the field, not Qt's default width for every column.
            QVERIFY(titles->sectionSize(0) < titles->sectionSize(1));
            QVERIFY(titles->sectionSize(0) != titles->defaultSectionSize());
            // The three widths must add up to the viewport exactly, with neither a gap on the
            // right nor a horizontal scroll.
            const int fill = titles->sectionSize(0) + titles->sectionSize(1) + titles->sectionSize(2);
            QCOMPARE(fill, grid->viewport()->width());
            const int first = titles->sectionSize(0);
            dialog->resize(dialog->width() + 120, dialog->height());
            // The new widths may arrive only after pending layout events, so this check retries
            // for a while instead of comparing once.
            QTRY_COMPARE(titles->sectionSize(0) + titles->sectionSize(1) + titles->sectionSize(2), grid->viewport()->width());
            // The extra 120 pixels must not go to the first column, which stays as wide as its
            // contents ask for.
            QCOMPARE(titles->sectionSize(0), first);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // There are three columns so that the last one, which takes the remaining width, is not
        // one of the two whose sizes are compared with each other.
        const QString sql = QStringLiteral("select codigo \"Romaneio\", nome \"Região de Venda\", ativo \"A\" from romaneio");
        QVERIFY(form.Open(sql, 1, 1, 1, lookup::pgWordSearch, {}).isNull());
        // A check that failed inside the script ended only the script. This stops the test as
        // well.
        QVERIFY(!QTest::currentTestFailed());
        // Without this the test could pass with the script never run, as most of its checks are in
        // there.
        QCOMPARE(run.runs, 1);
    }

    // Localizar is disabled while the search text is empty, and looks it: no navy caption.
    void disabledSearchButtonLooksDisabled()
    {
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        // -1 means not measured. If the script stops early, the comparison with 0 further down
        // fails instead of passing by chance.
        int navyWhenDisabled = -1;
        int navyWhenEnabled = -1;
        // Counts pixels of the button as it is really painted. Navy (0, 0, 128) counts, and so
        // does a smoothed glyph edge such as (64, 64, 160), while black and grey do not because
        // their blue is no stronger than their red and green.
        const auto navyPixels = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() < 70 && c.green() < 70 && c.blue() > 90)
                        ++count;
                }
            return count;
        };
        scriptModal(run, [&](QDialog *) {
            form.Word_Search->clear();
            QVERIFY(!form.B_Localiza->isEnabled());
            navyWhenDisabled = navyPixels(form.B_Localiza);
            QTest::keyClicks(form.Word_Search, QStringLiteral("Sul"));
            QVERIFY(form.B_Localiza->isEnabled());
            navyWhenEnabled = navyPixels(form.B_Localiza);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(form.Open(kStatement, 1, 1, 1, lookup::pgWordSearch, {}).isNull());
        QCOMPARE(navyWhenDisabled, 0);
        // The exact number depends on the font and its smoothing, so a low threshold is used. The
        // count goes into the failure message.
        QVERIFY2(navyWhenEnabled > 20, qPrintable(QString::number(navyWhenEnabled)));
        // The palette is checked besides the pixels: navy belongs to the active state, and the
        // disabled state must have a caption colour of its own.
        const QPalette palette = form.B_Localiza->palette();
        QCOMPARE(palette.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 128));
        QVERIFY(palette.color(QPalette::Disabled, QPalette::ButtonText) != QColor(0, 0, 128));
    }

    void rowIdAndOrdering_data() { test::addBackendRows(); }
    void rowIdAndOrdering()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5 form;
        // The ROWID column is hidden and not offered for searching, yet it still counts in the
        // column numbers. That makes "Nome" column 3 for Open() and index 2 for valueAt().
        const QString sql = QStringLiteral("select codigo \"ROWID\", codigo \"Romaneio\", nome \"Nome\" from romaneio");
        ModalRun run;
        QStringList items;
        QString selected;
        bool rowIdHidden = false;
        QStringList afterSort;
        int firstAfterSort = 0;
        scriptModal(run, [&](QDialog *) {
            for (int i = 0; i < form.ComboBox1->count(); ++i)
                items << form.ComboBox1->itemText(i);
            selected = form.ComboBox1->currentText();
            // Column 1 must stay visible, or hiding all the columns would pass too.
            rowIdHidden = form.DBGrid1->isColumnHidden(0) && !form.DBGrid1->isColumnHidden(1);
            QCOMPARE(form.Query->valueAt(0, 2).toString(), QStringLiteral("/* x */ -- y"));   // ordered by "Nome"
            // Section 1 is "Romaneio", because header sections count the hidden column 0 as well.
            clickTitle(form.DBGrid1, form.DBGrid1->horizontalHeader(), 1);
            afterSort = form.Query->sql();
            firstAfterSort = form.Query->valueAt(0, 1).toInt();
            rowIdHidden = rowIdHidden && form.DBGrid1->isColumnHidden(0);
            form.DBGrid1->setFocus();
            QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        });
        // The row current before the sort (the first by name) is still the one confirmed.
        QCOMPARE(form.Open(sql, 3, 3, 3, lookup::pgWordSearch, QStringLiteral(" Nome ")).toString(),
                 QStringLiteral("/* x */ -- y"));
        QCOMPARE(items, (QStringList{"Romaneio", "Nome"}));
        QCOMPARE(selected, QStringLiteral("Nome"));
        QVERIFY(rowIdHidden);
        // The first three lines wrap the statement and are left out. No search ran, so the ORDER
        // BY text directly follows the two markers.
        QCOMPARE(afterSort.mid(3), (QStringList{"/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"Romaneio\""}));
        // Code 101 is now the first row of the query, while Open() returned the name of another
        // row. The selection followed its record and not its position.
        QCOMPARE(firstAfterSort, 101);

        // The ROWID column as default search column: none is selected after its removal.
        scriptModal(run, [&](QDialog *) {
            selected = form.ComboBox1->currentText();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // The same form is opened again, so the column chosen in the previous run must not linger
        // in ComboBox1.
        QVERIFY(form.Open(sql, 1, 1, 1, lookup::pgWordSearch).isNull());
        QVERIFY(selected.isEmpty());
    }

    // Tab walks every control once, the grid being one stop, and each stop shows its focus;
    // Shift+Tab walks the same ring backwards. Enter on a button that Tab reached presses it.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<bool>("five");
        // The two rings differ in the search button: B_Pesquisa comes before the grid, B_Localiza
        // after B_Cancela. RadioIdentico is not listed, since Tab stops only at the checked button
        // of an exclusive group.
        QTest::addColumn<QStringList>("ring");   // from the search text on
        QTest::newRow("variant 2") << false
                                   << QStringList{"Word_Search", "RadioMaiuscula", "B_Pesquisa", "DBGrid1",
                                                  "B_OK", "B_Cancela", "ComboBox1", "ComboBox2"};
        QTest::newRow("variant 5") << true
                                   << QStringList{"Word_Search", "RadioMaiuscula", "DBGrid1", "B_OK", "B_Cancela",
                                                  "B_Localiza", "ComboBox1", "ComboBox2"};
    }
    void tabReachesEveryControl()
    {
        QFETCH(bool, five);
        QFETCH(QStringList, ring);
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal2 form2;
        TF_PesquisaGlobal5 form5;
        // Both forms are built but only one is opened. The casts to the common base give both
        // branches of the conditional one type, so the script below serves both variants.
        lookup::Internal::PredicateLookup &form = five ? static_cast<lookup::Internal::PredicateLookup &>(form5)
                                                       : static_cast<lookup::Internal::PredicateLookup &>(form2);
        ModalRun run;
        QList<TabStop> forward;
        QList<TabStop> backward;
        int rowAfterArrows = -1;
        scriptModal(run, [&](QDialog *) {
            form.Word_Search->setFocus();
            QTest::keyClicks(form.Word_Search, QStringLiteral("o"));   // B_Localiza is enabled with a text
            forward = walkTabChain(false);
            backward = walkTabChain(true);
            // The arrows move inside the grid; Tab leaves it for OK, and Enter there confirms.
            form.DBGrid1->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form.DBGrid1, Qt::Key_Down);
            // Right must move within the row. Down goes from row 0 to row 1, and the row noted
            // next has to be 1 still.
            QTest::keyClick(form.DBGrid1, Qt::Key_Right);
            rowAfterArrows = form.DBGrid1->currentIndex().row();
            // A Qt table view by default uses Tab to go to the next cell, so leaving the grid with
            // it has to be arranged and is checked here.
            QTest::keyClick(form.DBGrid1, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form.B_OK);
            QTest::keyClick(form.B_OK, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form.B_Cancela);
            QTest::keyClick(form.B_Cancela, Qt::Key_Return);   // Cancela, not the menu's OK
        });
        // The operator number counts through a different list in each variant: 1 is "Contendo" in
        // variant 2 but "Iniciado" in variant 5. No search runs here, so it does not affect the
        // result.
        const QVariant result = five ? form5.Open(kStatement, 1, 2, 3, lookup::pgWordSearch)
                                     : form2.Open(kStatement, 1, 2, 1, lookup::pgWordSearch);
        QVERIFY(result.isNull());
        QVERIFY(!run.leftOpen);
        QCOMPARE(rowAfterArrows, 1);
        QCOMPARE(stopNames(forward), ring);
        // Both walks start at the search text. A ring A, B, C, D becomes A, D, C, B: the first
        // stays in front and the loop stops before index 0.
        QStringList reversed{ring.first()};
        for (qsizetype i = ring.size() - 1; i > 0; --i)
            reversed << ring.at(i);
        QCOMPARE(stopNames(backward), reversed);
        for (const TabStop &stop : forward + backward)
            QVERIFY2(stop.showsFocus, qPrintable(stop.control->objectName() + " shows no focus"));
    }

    // A title click sorts ascending, every time; the header shows it, and the row the user
    // was on stays current wherever the sort puts it.
    void titleSortShowsAndKeepsTheRow_data()
    {
        QTest::addColumn<bool>("five");
        QTest::newRow("variant 2") << false;
        QTest::newRow("variant 5") << true;
    }
    void titleSortShowsAndKeepsTheRow()
    {
        QFETCH(bool, five);
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal2 form2;
        TF_PesquisaGlobal5 form5;
        lookup::Internal::PredicateLookup &form = five ? static_cast<lookup::Internal::PredicateLookup &>(form5)
                                                       : static_cast<lookup::Internal::PredicateLookup &>(form2);
        // The inner ORDER BY fixes the rows by code at the start, so that three steps down from
        // 101 lead to 104.
        const QString sql = QStringLiteral("select codigo \"Romaneio\", nome \"Nome\" from romaneio order by codigo");
        ModalRun run;
        // These lists run in parallel, with one entry per call of look(): before sorting, after
        // the first click, after the second click on the same title, and after sorting by code.
        QList<int> currentCodes;
        QList<int> currentRows;
        QList<int> gridRows;
        QList<int> indicators;
        QList<Qt::SortOrder> orders;
        QHeaderView *header = nullptr;
        const auto look = [&] {
            currentCodes << form.Query->field(0).asInteger();
            // recNo() counts from 1 and grid rows from 0. With 1 taken off, the two positions can
            // be compared directly.
            currentRows << int(form.Query->recNo() - 1);
            gridRows << form.DBGrid1->currentIndex().row();
            // The section number has a meaning only while the indicator is shown, so -1 stands for
            // no indicator.
            indicators << (header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1);
            orders << header->sortIndicatorOrder();
        };
        scriptModal(run, [&](QDialog *) {
            header = form.DBGrid1->horizontalHeader();
            form.DBGrid1->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(form.DBGrid1, Qt::Key_Down);   // 104 "100% Boi"
            look();
            clickTitle(form.DBGrid1, header, 1);
            look();
            // A Qt header on its own flips the indicator to descending at a second click, so the
            // ascending order has to be set again.
            clickTitle(form.DBGrid1, header, 1);   // a second click: ascending again
            look();
            // In name order this goes from "100% Boi" at row 1 to "Norte" at row 2. The sort by
            // code then brings "Norte", code 102, back to row 1.
            QTest::keyClick(form.DBGrid1, Qt::Key_Down);
            clickTitle(form.DBGrid1, header, 0);
            look();
            QTest::keyClick(form.DBGrid1, Qt::Key_Escape);
        });
        if (five)
            form5.Open(sql, 1, 2, 3, lookup::pgWordSearch);
        else
            form2.Open(sql, 1, 2, 1, lookup::pgWordSearch);
        QCOMPARE(run.runs, 1);
        QVERIFY(!run.leftOpen);
        // By name "100% Boi" is second, after "/* x */ -- y", and "Norte" third; by code "Norte"
        // (102) is second.
        QCOMPARE(currentCodes, (QList<int>{104, 104, 104, 102}));
        QCOMPARE(currentRows, (QList<int>{3, 1, 1, 1}));
        // The query's record and the grid's current cell are kept separately and must agree after
        // every sort.
        QCOMPARE(gridRows, currentRows);
        QCOMPARE(indicators, (QList<int>{-1, 1, 1, 0}));
        // Starts at 1 because the first entry was taken before any sort, when no indicator was
        // shown.
        for (int i = 1; i < orders.size(); ++i)
            QCOMPARE(orders.at(i), Qt::AscendingOrder);
    }

    // The first ordering of variant 5 is shown on its column.
    void orderFieldIsShown()
    {
        fixture = std::make_unique<Fixture>(Dialect::SQLite);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        // The starting values all differ from the expected ones, so the checks pass only if the
        // script has run and set them.
        int section = -2;
        bool shown = false;
        Qt::SortOrder order = Qt::DescendingOrder;
        scriptModal(run, [&](QDialog *) {
            QHeaderView *header = form.DBGrid1->horizontalHeader();
            shown = header->isSortIndicatorShown();
            section = header->sortIndicatorSection();
            order = header->sortIndicatorOrder();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        form.Open(kStatement, 1, 2, 3, lookup::pgWordSearch, QStringLiteral("Nome"));
        QVERIFY(shown);
        QCOMPARE(section, 1);
        QCOMPARE(order, Qt::AscendingOrder);
        // The second call names no order field, so the indicator of the first must go. shown is
        // still true from before and turns false only if the script runs.
        scriptModal(run, [&](QDialog *) {
            shown = form.DBGrid1->horizontalHeader()->isSortIndicatorShown();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        form.Open(kStatement, 1, 2, 3, lookup::pgWordSearch);
        QVERIFY(!shown);
    }

    void singleStyle_data() { test::addBackendRows(); }
    void singleStyle()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        scriptModal(run, [&](QDialog *) {
            QVERIFY(!form.Panel1->isVisible());
            QVERIFY(!form.Pesquisar1->isEnabled());
            QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
            QTest::keyClick(form.DBGrid1, Qt::Key_F3);
            // A search would have added a condition as a sixth line. The five lines show that F3
            // did nothing in this style.
            QCOMPARE(form.Query->sql().size(), 5);   // no search ran
            QTest::keyClick(form.DBGrid1, Qt::Key_Down);
            QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        });
        // Result column 2 makes Open() return the name rather than the code. One step down from
        // the first row is "Norte".
        QCOMPARE(form.Open(kStatement, 2, 1, 1, lookup::pgSingle).toString(), QStringLiteral("Norte"));

        scriptModal(run, [&](QDialog *) { QTest::keyClick(form.DBGrid1, Qt::Key_Escape); });
        QVERIFY(form.Open(kStatement, 2, 1, 1, lookup::pgSingle).isNull());
    }

    void variantTwoShowsRows_data() { test::addBackendRows(); }
    void variantTwoShowsRows()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal2 form;
        ModalRun run;
        int rows = -1;
        scriptModal(run, [&](QDialog *) {
            // "Identico" compares the column as it is, without Upper(), as the WHERE line checked
            // at the end shows.
            form.RadioIdentico->click();
            // Set inside the script because Open() presets the operator from its argument, here 1,
            // and the user's choice has to win over that.
            form.ComboBox2->setCurrentIndex(3);   // "="
            form.Word_Search->setFocus();
            QTest::keyClicks(form.Word_Search, QStringLiteral("Sul"));
            QTest::keyClick(form.Word_Search, Qt::Key_Return);   // one row, still shown
            rows = form.DBGrid1->model()->rowCount();
            QVERIFY(form.isVisible());
            // Unlike variant 5, a single hit does not close this form, so the row has to be
            // confirmed by hand, here with a double click.
            doubleClickCell(form.DBGrid1, 0, 0);
        });
        QCOMPARE(form.Open(kStatement, 1, 2, 1, lookup::pgWordSearch).toInt(), 101);
        QCOMPARE(rows, 1);
        // "=" takes the text without any %, and its upper and lower case stay as typed.
        QCOMPARE(form.Query->sql().at(4), QStringLiteral("WHERE \"Nome\" = 'Sul' "));
    }

    void statementThatFailsLeavesOpen_data() { test::addBackendRows(); }
    void statementThatFailsLeavesOpen()
    {
        VELTO_FETCH_DIALECT(dialect);
        fixture = std::make_unique<Fixture>(dialect);
        TF_PesquisaGlobal5 form;
        ModalRun run;
        // The script does nothing and is set just so that run would count a dialog that did
        // appear.
        scriptModal(run, {});
        // The table does not exist. The error must come out of Open() to the caller as a DbError
        // instead of being swallowed there.
        QVERIFY_THROWS_EXCEPTION(db::DbError, form.Open(QStringLiteral("select nada from tabela_que_nao_existe"), 1, 1, 1,
                                                        lookup::pgWordSearch));
        QCOMPARE(run.runs, 0);   // never shown
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc include below is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TstLookupPredicate)
#include "tst_lookup_predicate.moc"

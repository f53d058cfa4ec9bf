// The plain and consultation bases: Esc through the menu, Enter, Localizar, title-click sort.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "printing/C_Consult_Form5.h"
#include "widgets/DBGrid.h"
#include "widgets/NumEdit.h"
#include "widgets/QueryModel.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace velto;

namespace {

// A consultation form filled with the widgets the key and sort tests need. They are children of
// the form, so Qt deletes them with it. Qt's default tab order follows creation order, which puts
// edNome right after edCodigo.
class TestConsult : public printing::TF_Consult_Form5
{
public:
    TestConsult()
    {
        edCodigo = new widgets::TNumEdit(this);
        edCodigo->setGeometry(10, 45, 80, 22);
        edNome = new QLineEdit(this);
        edNome->setGeometry(100, 45, 120, 22);
        DBGrid1 = new widgets::TDBGrid(this);
        DBGrid1->setGeometry(10, 75, 380, 120);
        list = new QListWidget(this);
        list->setGeometry(10, 200, 380, 20);
        // The click goes through guard, so an exception from CliqueTitulo ends in the handler set
        // by init() and shows up in errors instead of unwinding through Qt's signal delivery.
        connect(DBGrid1, &widgets::TDBGrid::titleClick, this, [this](int column) {
            frame::Application::instance().guard(this, [&] { CliqueTitulo(DBGrid1, column); });
        });
    }
    widgets::TNumEdit *edCodigo;
    QLineEdit *edNome;
    widgets::TDBGrid *DBGrid1;
    QListWidget *list;
};

// Sends a real mouse click to the middle of a column title: a section at x 100 that is 80 wide is
// hit at 140. The viewport is the target because it is the part of a header that receives mouse
// events. Show the form first, so that the header is laid out.
void clickTitle(widgets::TDBGrid *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Reads field 0 of every record in the query's current order. It moves the query itself and leaves
// it at the end.
QStringList firstColumn(db::Query &query)
{
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.field(0).asString();
    return values;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// case starts with a new table and an empty error list.
class TestConsultForm5 : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::HostConnection> host;
    // Works on the handle that host opened, so it is declared after host and released before it,
    // both by member order and in cleanup().
    std::unique_ptr<db::Database> database;
    QStringList errors;

private slots:
    void init()
    {
        host = test::HostConnection::open(db::Dialect::SQLite);
        host->exec("create table carga(\"NUMERO\" integer, \"CLIENTE\" varchar(20), \"PESO \"\"KG\"\"\" real)");
        // Each column sorts the rows differently, so NUMERO read after a sort tells which column
        // was used: by NUMERO 1, 2, 3; by CLIENTE 2, 3, 1; by weight 3, 2, 1.
        host->exec("insert into carga values (3, 'Bravo', 10), (1, 'Charlie', 30), (2, 'Alfa', 20)");
        database = std::make_unique<db::Database>();
        database->adoptHandle(host->handle());
        errors.clear();
        frame::Application::instance().setExceptionHandler([this](QObject *, const std::exception &e) {
            const auto *dbError = dynamic_cast<const db::DbError *>(&e);
            errors << (dbError ? dbError->message() : QString::fromUtf8(e.what()));
        });
    }
    void cleanup()
    {
        // The handler captures this fixture, so it is removed before the next case sets its own.
        frame::Application::instance().setExceptionHandler({});
        database.reset();
        host.reset();
    }

    void toolbar()
    {
        printing::TF_Consult_Form5 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("F_Consult_Form5"));
        QCOMPARE(form.Panel_Separator_1->width(), 1);
        QCOMPARE(form.B_Sair->x(), 1);
        QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
        const QList<QToolButton *> buttons{form.B_Sair, form.B_Localiza, form.b_detalhe, form.b_imprime};
        const QStringList captions{"&Sair", "&Localizar", "&Detalhes", "&Imprime"};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->text(), captions[i]);
            QVERIFY(buttons[i]->isVisible());
            QCOMPARE(buttons[i]->size(), QSize(65, 26));
        }
        // The separator takes 1 pixel, B_Sair 65 and the gap 8, so the second button starts at 74.
        QCOMPARE(form.B_Localiza->x(), 1 + 65 + 8);
        QVERIFY(!form.b_grafico->isVisible());
        QCOMPARE(form.b_grafico->text(), QStringLiteral("&Gráfico"));
        QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);

        printing::TF_Single_Form5 single;
        QCOMPARE(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
        QCOMPARE(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(single.windowTitle(), QStringLiteral("<Inserir um Título>"));
    }

    void escapeClosesThroughTheMenu()
    {
        TestConsult form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.edNome->setFocus();
        // The key goes to whichever widget has the focus, as a typed key would. That is why the
        // test first waits for the window to be active: without an active window focusWidget() is
        // null.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // With the menu item disabled, Esc does nothing.
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // QDialog closes on Escape by itself. Disabling the menu item shows that the key reaches
        // the form's closing through Sair1 and that the dialog's own handling does not step in.
        form.Sair1->setEnabled(false);
        form.edNome->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(form.isVisible());
    }

    void enterAndLocalizar()
    {
        db::Query query;
        query.setSql({"select * from carga"});
        TestConsult form;
        form.DBGrid1->setDataSet(&query);
        query.open();
        int exits = 0;
        connect(form.edCodigo, &widgets::TNumEdit::exited, &form, [&] { ++exits; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        form.edCodigo->setFocus();
        QTest::keyClicks(form.edCodigo, "5");
        // Enter acts like Tab here: the focus moves to edNome, the typed 5 stays, and leaving
        // edCodigo emits exited once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.edNome);
        QCOMPARE(form.edCodigo->text(), QStringLiteral("5"));
        QCOMPARE(exits, 1);

        form.DBGrid1->setFocus();
        // Starts away from column 0, so the return to 0 is visible. In this grid Enter moves the
        // selected column and keeps the focus.
        form.DBGrid1->setSelectedIndex(2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.DBGrid1->selectedIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // Any other list or grid keeps Enter.
        form.list->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.list);

        form.edCodigo->setFocus();
        // Clicking B_Localiza takes the focus away from all widgets, so edCodigo emits exited a
        // second time before any search would read its value.
        QTest::mouseClick(form.B_Localiza, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QCOMPARE(exits, 2);
    }

    void titleClickSorts()
    {
        db::Query query;
        query.setSql({"SELECT * FROM (", "select * from carga", ")", "/* Clausula WHERE */",
                      "WHERE \"NUMERO\" <> :excluido", "/* Clausula ORDER BY */"});
        // No row has the number 99, so the filter drops nothing. The parameter is there to show
        // that its value survives the rewriting of the statement.
        query.paramByName(QStringLiteral("excluido")).setAsFloat(99);
        TestConsult form;
        form.DBGrid1->setDataSet(&query);
        query.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        clickTitle(form.DBGrid1, 1);
        QVERIFY(errors.isEmpty());
        QCOMPARE(query.sql(), (QStringList{"SELECT * FROM (", "select * from carga", ")", "/* Clausula WHERE */",
                                          "WHERE \"NUMERO\" <> :excluido", "/* Clausula ORDER BY */",
                                          "ORDER BY \"CLIENTE\""}));
        QVERIFY(query.active());
        QCOMPARE(firstColumn(query), (QStringList{"2", "3", "1"}));
        QCOMPARE(query.paramByName(QStringLiteral("excluido")).value().toDouble(), 99.0);

        // A quote inside the field name is doubled.
        clickTitle(form.DBGrid1, 2);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(query.sql().mid(5), (QStringList{"/* Clausula ORDER BY */", "ORDER BY \"PESO \"\"KG\"\"\""}));
        QCOMPARE(firstColumn(query), (QStringList{"3", "2", "1"}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void statementWithoutMarkers()
    {
        db::Query query;
        query.setSql({"select * from carga"});
        TestConsult form;
        form.DBGrid1->setDataSet(&query);
        query.open();
        // Called directly, without guard or a shown window, so an exception would fail the test
        // itself. The first call adds both markers and the second finds them, which keeps the
        // statement at four lines.
        form.CliqueTitulo(form.DBGrid1, 0);
        QCOMPARE(query.sql(), (QStringList{"select * from carga", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                          "ORDER BY \"NUMERO\""}));
        QCOMPARE(firstColumn(query), (QStringList{"1", "2", "3"}));
        form.CliqueTitulo(form.DBGrid1, 1);
        QCOMPARE(query.sql(), (QStringList{"select * from carga", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                          "ORDER BY \"CLIENTE\""}));
    }

    // Where the last ORDER BY marker stands decides what a title click cuts: from that line to
    // the end, unless it is the first line, which counts as no marker (the statement stays
    // whole and gets both marker lines after it).
    void markerPosition_data()
    {
        QTest::addColumn<QStringList>("statement");
        QTest::addColumn<QStringList>("expected");
        const QString where = QStringLiteral("/* Clausula WHERE */");
        const QString order = QStringLiteral("/* Clausula ORDER BY */");
        const QString byCliente = QStringLiteral("ORDER BY \"CLIENTE\"");
        QTest::newRow("no marker") << QStringList{"select * from carga"}
                                   << QStringList{"select * from carga", where, order, byCliente};
        // The marker shares its line with the select, so cutting from there would remove the whole
        // statement.
        QTest::newRow("marker on the first line")
            << QStringList{order + " select * from carga"}
            << QStringList{order + " select * from carga", where, order, byCliente};
        QTest::newRow("marker alone on the first line")
            << QStringList{order, "select * from carga"}
            << QStringList{order, "select * from carga", where, order, byCliente};
        QTest::newRow("marker on the second line")
            << QStringList{"select * from carga", order, "ORDER BY \"NUMERO\""}
            << QStringList{"select * from carga", order, byCliente};
        QTest::newRow("two markers, the last one counts")
            << QStringList{"select * from carga", order, "/* x */", order, "ORDER BY \"NUMERO\""}
            << QStringList{"select * from carga", order, "/* x */", order, byCliente};
    }

    void markerPosition()
    {
        QFETCH(QStringList, statement);
        QFETCH(QStringList, expected);
        db::Query query;
        query.setSql(statement);
        TestConsult form;
        form.DBGrid1->setDataSet(&query);
        query.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickTitle(form.DBGrid1, 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(query.sql(), expected);
        // The statement still runs, ordered by the clicked column.
        QVERIFY(query.active());
        QStringList clientes;
        for (query.first(); !query.eof(); query.next())
            clientes << query.field(1).asString();
        // The names differ in their first capital letter, so QString's ordering and the database's
        // agree and the sorted copy can serve as the expected order.
        QStringList sorted = clientes;
        sorted.sort();
        QCOMPARE(clientes, sorted);
        QCOMPARE(clientes.size(), 3);
    }

    void rejectedSortReachesTheHandler()
    {
        // A statement with its own ORDER BY and no markers gets a second one, which fails.
        db::Query query;
        query.setSql({"select * from carga order by 1"});
        TestConsult form;
        form.DBGrid1->setDataSet(&query);
        query.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickTitle(form.DBGrid1, 0);
        // The failure of the reopened query travels from CliqueTitulo through guard to the
        // handler, once.
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.first().isEmpty());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // A failed sort is not rolled back: the query keeps the rewritten text, stays closed, and
        // the grid shows no rows. The wait cursor is restored all the same.
        QCOMPARE(query.sql(), (QStringList{"select * from carga order by 1", "/* Clausula WHERE */",
                                          "/* Clausula ORDER BY */", "ORDER BY \"NUMERO\""}));
        QVERIFY(!query.active());
        QCOMPARE(form.DBGrid1->queryModel()->rowCount(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestConsultForm5)
#include "tst_consult_form5.moc"

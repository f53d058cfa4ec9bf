// The R206 window on the seeded host database: its controls as laid out, the company list
// and its permission, the load-list lookup (F3 with any modifier) and the sales region on
// exit, and the runs of both buttons: no data, preview, print, product numbering again from 1,
// and a connection lost during a run.

#include "hostdb/KitFixture.h"
#include "reports/RelatorioEmbarquePdf.h"
#include "reports/U_RRelatorioEmbarqueRastreabilidade_v2.h"

#include "db/Database.h"
#include "db/Field.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"
#include "frame/LibraryStatements.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "printing/U_Preview.h"
#include "printing/report/Viewer.h"
#include "lookup/Singletons.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DateEdit.h"
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <libpq-fe.h>

using velto::db::Dialect;
using velto::reports::TF_RRelatorioEmbarqueRastreabilidade_v2;
using velto::test::Kit;
namespace frame = velto::frame;

namespace {

// A snapshot taken while the preview window is up, since the window is released after the run. The
// two object pointers are kept for comparing addresses once the click has returned.
struct Preview {
    // Null when the viewer holds no report; device and products then stay empty.
    QObject *report = nullptr;
    QString device;
    QStringList products;   // "Produto n: ..." texts of every page
    QObject *owner = nullptr;
    bool stored = false;    // the window is F_Preview while it shows
};

// Whether the style draws the control's focus frame: it has the focus, and its window shows
// focus as after a keyboard move.
bool focusShows(QWidget *control)
{
    // initFrom reads the focus from the control itself but the keyboard mark from its window, so
    // both must hold at once. A focused control in a window without the mark gives false.
    QStyleOption option;
    option.initFrom(control);
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

} // namespace

// initTestCase installs the application's message, dialog and exception hooks once, and they write
// into the members below. A test calls open() for a fresh database and window, acts on the
// controls, then reads what the hooks recorded; cleanup() empties the records so that nothing
// carries over to the next data row.
class TestR206Window : public QObject
{
    Q_OBJECT
    std::unique_ptr<Kit> kit;
    // Works on the kit's connection instead of opening its own. The handle must be released before
    // the kit goes.
    std::unique_ptr<velto::db::Database> database;
    // Turns null by itself if the window is destroyed, so the delete in cleanup() is harmless
    // then, and also when no window was opened.
    QPointer<TF_RRelatorioEmbarqueRastreabilidade_v2> w;
    // Message boxes asked for during the test, in order. They are recorded and answered with Ok,
    // so none of them waits for a user.
    QList<frame::MessageRequest> messages;
    // Texts of the exceptions that reached the application's handler. A test that expects none
    // checks that this is empty.
    QStringList errors;
    QList<Preview> previews;
    // Answers the dialogs other than the preview, for the test that sets it. Left unset, such a
    // dialog is rejected, as if cancelled.
    std::function<int(QDialog *)> modal;

    // Builds the whole scene: seeded database, current company, window. The company has to be set
    // before the window is created, because the window picks its first company from it as it
    // opens.
    void open(Dialect dialect, int empresaAtual = 1)
    {
        kit = Kit::create(dialect);
        database = std::make_unique<velto::db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(kit->handle());
        velto::db::Query set;
        set.setSqlText(QString::fromLatin1(frame::statements::kSetCompany));
        set.paramByName(QStringLiteral("empresa")).setAsFloat(empresaAtual);
        set.execSQL();
        w = new TF_RRelatorioEmbarqueRastreabilidade_v2;
        w->ensureCreated();
        w->show();
        // The tests ask the application which widget has the focus, and that answer needs an
        // active window. Hence the activation and the wait for it.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    // Types a load list into the field and leaves it, as the user does.
    void enterRomaneio(double value)
    {
        // The field must have the focus first: the sales region is looked up when the focus leaves
        // it, so setting the value from elsewhere would leave lbRomaneio as it was.
        w->edRomaneio->setFocus();
        w->edRomaneio->setValue(value);
        w->EdtRastreabilidade->setFocus();
    }

    // The expected label text, read straight from the tables by the load list's number, so that
    // the window's own lookup is checked against a separate query.
    QString region(qint64 romaneio)
    {
        return kit->value(QStringLiteral("select rv.nome from velto_ven.romaneio ro, velto_fin.regiao_venda rv where "
                                         "rv.sequencial_regiao_venda = ro.sequencial_regiao_venda and "
                                         "ro.sequencial_romaneio = %1")
                              .arg(romaneio));
    }

private slots:
    void initTestCase();
    void cleanup();

    void layout_data();
    void layout();
    void labels_data();
    void labels();
    void initialState();
    void companyList_data();
    void companyList();
    void lookupStatement_data();
    void lookupStatement();
    void lookupKeys_data();
    void lookupKeys();
    void lookupCancel();
    void salesRegionOnExit_data();
    void salesRegionOnExit();
    void run_data();
    void run();
    void previewTwice_numbersFromOne();
    void print_data();
    void print();
    void connectionLost_data() { velto::test::addBackendRows(); }
    void connectionLost();
    void firstFocus_shows();
    void focusComesBackAfterARun_data();
    void focusComesBackAfterARun();
    void impossibleIssueDate_keptToldAndHeld();
};

void TestR206Window::initTestCase()
{
    velto::lookup::createSingletons();
    auto &app = frame::Application::instance();
    app.setMessageScript([this](const frame::MessageRequest &r) {
        messages << r;
        return QMessageBox::Ok;
    });
    // The preview window: what it was given to show, laid out as its viewer lays it out.
    app.setModalScript([this](QDialog *d) {
        // Previews are handled here and do not reach the test's own handler. A counter kept in
        // modal therefore counts the print or lookup dialogs alone.
        if (auto *preview = qobject_cast<velto::printing::TF_Preview *>(d)) {
            velto::report::Report *r = preview->ppViewer1->report();
            Preview p{r, r ? r->DeviceType : QString(), {}};
            if (r) {
                // The pages have to be laid out before they can be counted and read. Of their
                // texts, those beginning with "Produto " are kept in page order, so a test can
                // check both the numbering and the sequence.
                r->layout();
                for (int i = 0; i < r->pageCount(); ++i)
                    for (const QString &t : r->pageTexts(i))
                        if (t.startsWith(QLatin1String("Produto ")))
                            p.products << t;
            }
            p.owner = preview->parent();
            // Has to be compared now: F_Preview is null again once the run is over.
            p.stored = velto::printing::F_Preview == preview;
            previews << p;
            return int(QDialog::Accepted);
        }
        // The fallback keeps a dialog the test did not prepare for from blocking the run.
        return modal ? modal(d) : int(QDialog::Rejected);
    });
    app.setExceptionHandler([this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
}

// The order matters. The window goes first, as its queries use the database; then the handle is
// taken back from the database, which must not keep what belongs to the kit; the kit goes last.
void TestR206Window::cleanup()
{
    delete w;
    // Null if the test ended before open() created it.
    if (database)
        database->releaseHandle();
    database.reset();
    kit.reset();
    messages.clear();
    errors.clear();
    previews.clear();
    // The handler captures local variables of the finished test by reference, so it must not
    // outlive that test.
    modal = {};
    // initialState switches the language to 3. Without this the tests after it would see the
    // base's buttons in that language.
    frame::mainLanguageDispatcher().setActiveLanguage(1);
}

// Rectangles are left, top, width and height in the window's coordinates.
void TestR206Window::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Controls at their left, top and width; heights as the controls draw them.
    QTest::newRow("DBLookupComboBox1") << "DBLookupComboBox1" << QRect(107, 70, 309, 21);
    QTest::newRow("AdrockDateTimeEdit1") << "AdrockDateTimeEdit1" << QRect(107, 95, 140, 21);
    QTest::newRow("edRomaneio") << "edRomaneio" << QRect(107, 120, 70, 21);
    // The load-list row runs left to right without overlap: the field ends at 107 + 70 = 177, the
    // button covers 179 to 200, and the region label starts at 203.
    QTest::newRow("b_romaneio") << "b_romaneio" << QRect(179, 120, 21, 21);
    QTest::newRow("lbRomaneio") << "lbRomaneio" << QRect(203, 124, 295, 13);
    QTest::newRow("EdtRastreabilidade") << "EdtRastreabilidade" << QRect(107, 143, 166, 21);
    QTest::newRow("EdtDataEmissao") << "EdtDataEmissao" << QRect(335, 143, 85, 21);
    QTest::newRow("EdtCertificado") << "EdtCertificado" << QRect(107, 168, 166, 21);
    QTest::newRow("rbOpcaoSIF") << "rbOpcaoSIF" << QRect(107, 200, 47, 17);
    QTest::newRow("rbOpcaoConferencia") << "rbOpcaoConferencia" << QRect(180, 200, 110, 17);
}

// A label is checked at one edge, and -1 marks the edge that does not apply. The right-aligned
// ones end four pixels before their control: 103 before the fields at 107, and 331 before the
// issue date at 335.
void TestR206Window::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");    // the left edge of a left-aligned label
    QTest::addColumn<int>("right");   // the right edge of a right-aligned one, before its control
    QTest::addColumn<int>("top");
    QTest::newRow("Empresa") << "Label1" << "Empresa" << 62 << -1 << 73;
    QTest::newRow("Data Saída") << "Label2" << "Data Saída" << -1 << 103 << 98;
    QTest::newRow("Romaneio") << "Label3" << "Romaneio" << -1 << 103 << 123;
    QTest::newRow("Rastreabilidade nº:") << "Label4" << "Rastreabilidade nº:" << -1 << 103 << 146;
    QTest::newRow("Emitido em") << "Label5" << "Emitido em" << -1 << 331 << 146;
    QTest::newRow("Certificado nº:") << "Label6" << "Certificado nº:" << -1 << 103 << 171;
    QTest::newRow("Modelo Impressão") << "Label7" << "Modelo Impressão" << 13 << -1 << 203;
}

void TestR206Window::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, top);
    open(Dialect::SQLite);
    auto *label = w->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->y(), top);
    // A left of 0 or more selects the left-edge check; -1 falls through to the right edge.
    if (left >= 0)
        QCOMPARE(label->x(), left);
    else
        QCOMPARE(label->geometry().right() + 1, right);
    // The whole text shows.
    QVERIFY(label->width() >= label->sizeHint().width());
}

void TestR206Window::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    open(Dialect::SQLite);
    auto *control = w->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // isVisible() is true only if the window itself is shown too, which open() has seen to.
    QVERIFY(control->isVisible());
}

void TestR206Window::initialState()
{
    const QDate before = QDate::currentDate();
    open(Dialect::SQLite);
    const QDate after = QDate::currentDate();
    QCOMPARE(w->windowTitle(), QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"));
    QCOMPARE(w->size(), QSize(490, 236));
    QCOMPARE(w->lbRomaneio->text(), QStringLiteral("< Todos >"));
    QVERIFY(w->lbRomaneio->font().bold());
    QCOMPARE(w->lbRomaneio->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(w->edRomaneio->Value(), 0.0L);
    QCOMPARE(w->edRomaneio->Decimals(), 0);
    QVERIFY(w->EdtDataEmissao->isEmpty());
    // Today's date when the window was shown, on either side of midnight.
    const QDate departure = w->AdrockDateTimeEdit1->date();
    QVERIFY2(departure == before || departure == after, qPrintable(departure.toString(Qt::ISODate)));
    QVERIFY(w->rbOpcaoSIF->isChecked());
    QVERIFY(!w->rbOpcaoConferencia->isChecked());
    QCOMPARE(w->EdtRastreabilidade->maxLength(), 25);
    QCOMPARE(w->EdtCertificado->maxLength(), 25);
    // Opening the window must not run the report's query; that waits for a click on one of the two
    // buttons.
    QVERIFY(!w->Q_RelatorioEmbarque->active());
    // Tab order.
    const QList<QWidget *> order{w->DBLookupComboBox1, w->AdrockDateTimeEdit1, w->edRomaneio, w->EdtRastreabilidade,
                                 w->EdtDataEmissao, w->EdtCertificado, w->rbOpcaoSIF};
    // The walk starts on the first control and sends Tab to whatever has the focus at that moment,
    // so a control that steps in between fails the comparison. The lookup button b_romaneio is
    // passed over: from edRomaneio, Tab goes straight to EdtRastreabilidade.
    w->DBLookupComboBox1->setFocus();
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // The window's own texts stay Portuguese in every language; the base's buttons follow it.
    frame::mainLanguageDispatcher().setActiveLanguage(3);
    QCOMPARE(w->windowTitle(), QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"));
    QCOMPARE(w->Label7->text(), QStringLiteral("Modelo Impressão"));
    QCOMPARE(w->rbOpcaoConferencia->text(), QStringLiteral("Conferência"));
    QCOMPARE(w->B_Sair->text(), QStringLiteral("E&xit"));
}

void TestR206Window::companyList_data()
{
    QTest::addColumn<int>("empresaAtual");
    QTest::addColumn<QString>("shown");
    // The company in the query's current row, which is what the window works with. It can differ
    // from what is shown: for the refused company 3 the box is empty while the row is company 4.
    QTest::addColumn<double>("empresaDaExecucao");
    QTest::newRow("current company 1") << 1 << "( 01) Frigorífico Vale do Sepotuba Ltda" << 1.0;
    QTest::newRow("current company 2") << 2 << "( 02) Frigorífico Santa Cruz Alimentos S.A." << 2.0;
    // Not permitted: nothing shown, the list stays on its first row (by name).
    QTest::newRow("refused company 3") << 3 << "" << 4.0;
}

void TestR206Window::companyList()
{
    QFETCH(int, empresaAtual);
    QFETCH(QString, shown);
    QFETCH(double, empresaDaExecucao);
    open(Dialect::SQLite, empresaAtual);
    // The count is the same whichever company is current, because the permission decides what is
    // listed.
    QCOMPARE(w->DBLookupComboBox1->count(), 3);   // company 3 is not granted
    QCOMPARE(w->DBLookupComboBox1->currentText(), shown);
    QCOMPARE(w->Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), empresaDaExecucao);
    // The lookup takes its company from the query's row and not from the text shown, so with an
    // empty box the statement still ends in "= 4".
    QVERIFY(w->romaneioLookupStatement().endsWith(QStringLiteral("  and r.codigo_empresa = %1").arg(empresaDaExecucao)));

    // Choosing a company moves the list's current row with it.
    w->DBLookupComboBox1->setFocus();
    const int before = w->DBLookupComboBox1->currentIndex();
    // With three rows, index 2 is the last and Down would not move from it, so the key is Up there
    // and Down elsewhere.
    QTest::keyClick(w->DBLookupComboBox1, before == 2 ? Qt::Key_Up : Qt::Key_Down);
    QVERIFY(w->DBLookupComboBox1->currentIndex() != before);
    QCOMPARE(w->Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
             w->DBLookupComboBox1->keyValue().toDouble());
}

void TestR206Window::lookupStatement_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("empresa");
    // The end of the statement, where the two inputs go: the departure date as a quoted dd/MM/yyyy
    // text, then the company. An empty date gives an empty pair of quotes, and the condition stays
    // in the statement.
    QTest::addColumn<QString>("tail");
    QTest::newRow("date and company") << QDate(2026, 12, 15) << 1 << "'15/12/2026'  and r.codigo_empresa = 1";
    QTest::newRow("empty date") << QDate() << 2 << "''  and r.codigo_empresa = 2";
}

void TestR206Window::lookupStatement()
{
    QFETCH(QDate, date);
    QFETCH(int, empresa);
    QFETCH(QString, tail);
    open(Dialect::SQLite, empresa);
    w->AdrockDateTimeEdit1->setDate(date);
    // Compared character by character, so the runs of two and three blanks in the expected text
    // count as well.
    QCOMPARE(w->romaneioLookupStatement(),
             QStringLiteral("select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome "
                            "\"Região de Venda\" from velto_ven.romaneio r, velto_fin.regiao_venda re where "
                            "r.sequencial_regiao_venda = re.sequencial_regiao_venda   and r.data_saida = ")
                 + tail);
}

void TestR206Window::lookupKeys_data()
{
    // Key 0 stands for no key at all: the test clicks the button instead.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << true;
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Alt+F3") << int(Qt::Key_F3) << int(Qt::AltModifier) << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << false;
    QTest::newRow("button") << 0 << 0 << true;
}

void TestR206Window::lookupKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    open(Dialect::SQLite);
    w->AdrockDateTimeEdit1->setDate(QDate(2026, 12, 15));
    int runs = 0;
    QVariant chosen;
    QStringList statement;
    QWidget *focusAtLookup = nullptr;
    modal = [&](QDialog *d) {
        ++runs;
        // Noted while the dialog is up, to show that the focus was already in the load-list field
        // when the lookup opened.
        focusAtLookup = QApplication::focusWidget();
        auto *lookup = qobject_cast<velto::lookup::TF_PesquisaGlobal5 *>(d);
        // For another kind of dialog the statement stays empty, and the check on it further down
        // fails.
        if (!lookup)
            return int(QDialog::Rejected);
        statement = lookup->Query->sql();
        // The last row is taken because picking the first could not be told from simply keeping
        // the row the query opened on.
        lookup->Query->last();   // the user picks the last row
        chosen = lookup->Query->field(0).value();
        return int(QDialog::Accepted);
    };
    if (key) {
        w->edRomaneio->setFocus();
        QTest::keyClick(w->edRomaneio, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
        // The focus starts in another field, so the click itself has to bring it to edRomaneio.
        w->EdtCertificado->setFocus();
        w->b_romaneio->click();
    }
    // The same count proves both cases: F4 must open nothing, and the other rows must open the
    // lookup once, not twice.
    QCOMPARE(runs, opens ? 1 : 0);
    QVERIFY(errors.isEmpty());
    if (!opens) {
        QCOMPARE(w->edRomaneio->Value(), 0.0L);
        return;
    }
    QCOMPARE(focusAtLookup, static_cast<QWidget *>(w->edRomaneio));
    // The query's lines are joined with blanks before the search. A contains check is enough, so
    // the lookup may hold further text around the window's statement.
    QVERIFY(statement.join(u' ').contains(w->romaneioLookupStatement()));
    // A load list of company 1 departing on 15/12/2026.
    QCOMPARE(kit->value(QStringLiteral("select count(*) from velto_ven.romaneio where sequencial_romaneio = %1 and "
                                       "codigo_empresa = 1 and data_saida = %2")
                            .arg(chosen.toLongLong())
                            .arg(kit->dateLiteral(QDate(2026, 12, 15)))),
             QStringLiteral("1"));
    QCOMPARE(double(w->edRomaneio->Value()), chosen.toDouble());
    // The test does not leave the field after the choice, so accepting the lookup has to refresh
    // the label by itself.
    QCOMPARE(w->lbRomaneio->text(), region(qint64(chosen.toDouble())));
}

void TestR206Window::lookupCancel()
{
    open(Dialect::SQLite);
    // Starts from a load list other than 0, so that a cancel which cleared the field or the label
    // would be noticed.
    enterRomaneio(1003);
    const QString shown = w->lbRomaneio->text();
    QVERIFY(!shown.isEmpty());
    int runs = 0;
    modal = [&](QDialog *) {
        ++runs;
        return int(QDialog::Rejected);
    };
    w->b_romaneio->click();
    // Without this the checks below would also pass if the lookup had not opened.
    QCOMPARE(runs, 1);
    QCOMPARE(double(w->edRomaneio->Value()), 1003.0);
    QCOMPARE(w->lbRomaneio->text(), shown);
}

void TestR206Window::salesRegionOnExit_data()
{
    // Values entered one after another, leaving the field after each; the label is read after the
    // last.
    QTest::addColumn<QList<double>>("typed");
    QTest::addColumn<QString>("label");
    QTest::newRow("0 keeps the label") << QList<double>{0} << "< Todos >";
    QTest::newRow("a load list") << QList<double>{1003} << "Centro-Oeste - Cuiabá e Várzea Grande";
    QTest::newRow("no such load list") << QList<double>{424242} << "";
    // A 0 does not look anything up, so the label of the list before it remains. A number that is
    // not found does clear it, as the row above shows.
    QTest::newRow("0 after a load list") << QList<double>{1001, 0} << "Sul - Grande Porto Alegre";
    // The region is found by the load list's number alone. The same list 1004 gives no data in
    // run(), where the company does count.
    QTest::newRow("another company's list") << QList<double>{1004} << "Nordeste - Recife e Região Metropolitana";
}

void TestR206Window::salesRegionOnExit()
{
    QFETCH(QList<double>, typed);
    QFETCH(QString, label);
    open(Dialect::SQLite);
    for (double v : typed)
        enterRomaneio(v);
    QCOMPARE(w->lbRomaneio->text(), label);
    QVERIFY(errors.isEmpty());
}

void TestR206Window::run_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("sif");
    QTest::addColumn<double>("romaneio");
    // Used twice: parsed into the issue date, and expected as the end of the traceability line. An
    // empty text parses to an invalid date, which leaves the field empty, and the line then ends
    // after "emitido em ".
    QTest::addColumn<QString>("emitido");
    QTest::addColumn<int>("products");   // 0: no data
    QTest::newRow("preview SIF") << true << true << 1001.0 << "16/12/2026" << 10;
    QTest::newRow("preview Conferência, no issue date") << true << false << 1001.0 << "" << 10;
    QTest::newRow("list without orders") << true << true << 1007.0 << "" << 0;
    QTest::newRow("another company's list") << true << true << 1004.0 << "" << 0;
    QTest::newRow("no such list") << false << true << 424242.0 << "" << 0;
    QTest::newRow("list 0") << false << false << 0.0 << "" << 0;
}

void TestR206Window::run()
{
    QFETCH(bool, preview);
    QFETCH(bool, sif);
    QFETCH(double, romaneio);
    QFETCH(QString, emitido);
    QFETCH(int, products);
    open(Dialect::SQLite);
    (sif ? w->rbOpcaoSIF : w->rbOpcaoConferencia)->setChecked(true);
    enterRomaneio(romaneio);
    w->EdtRastreabilidade->setText(QStringLiteral("RR-9"));
    w->EdtCertificado->setText(QStringLiteral("CC-9"));
    w->EdtDataEmissao->setDate(QDate::fromString(emitido, QStringLiteral("dd/MM/yyyy")));
    int printDialogs = 0;
    // Counts the dialogs that are not previews. With no data the count must stay 0, even for the
    // print button, so the data is checked before the print dialog opens.
    modal = [&](QDialog *) {
        ++printDialogs;
        return int(QDialog::Rejected);
    };
    (preview ? w->B_Visualiza : w->B_Imprime)->click();

    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // The running mark must be down again after the click, or the next click would not start a
    // run.
    QVERIFY(!w->BotaoClicado());
    QVERIFY(w->Q_RelatorioEmbarque->active());   // stays open between runs
    // Relatorio points at the layout chosen by the option, and the preview is compared with it
    // further down.
    QCOMPARE(w->Relatorio, (sif ? w->RB_Relatorio : w->rb_conferencia).report.get());
    // Both layouts get both lines, whichever runs.
    const QString line = QStringLiteral("RELATÓRIO DE RASTREABILIDADE nºRR-9, emitido em ") + emitido;
    for (auto *layout : {&w->RB_Relatorio, &w->rb_conferencia}) {
        QCOMPARE(layout->linhaRastreabilidade->text, line);
        QCOMPARE(layout->linhaCertificacao->text,
                 QStringLiteral("1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CC-9"));
    }
    if (!products) {
        QCOMPARE(messages.size(), 1);
        // The text is compared exactly, with its closing blank.
        QCOMPARE(messages[0].text, QStringLiteral("Não há dados para a Impressão do Relatório! "));
        QCOMPARE(messages[0].icon, QMessageBox::Information);
        QCOMPARE(messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(previews.isEmpty());
        QCOMPARE(printDialogs, 0);
        return;
    }
    QVERIFY(messages.isEmpty());
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews[0].report, static_cast<QObject *>(w->Relatorio));
    QCOMPARE(previews[0].device, QStringLiteral("Screen"));
    QCOMPARE(previews[0].owner, static_cast<QObject *>(w.data()));
    QVERIFY(previews[0].stored);
    // Polled, because the release may come only after click() has returned and events are handled.
    QTRY_VERIFY(!velto::printing::F_Preview);   // released after the run
    QCOMPARE(previews[0].products.size(), products);
    QVERIFY(previews[0].products.first().startsWith(QLatin1String("Produto 1: ")));
    // The counter ends on the number of the last product, so it must equal the number of product
    // lines found on the pages: 10 for load list 1001.
    QCOMPARE(w->vContadorProduto, products);
}

// Guards the restart of the product counter. Load list 1002 has three products, so a counter
// carried over would make the second preview begin with "Produto 4".
void TestR206Window::previewTwice_numbersFromOne()
{
    open(Dialect::SQLite);
    enterRomaneio(1002);
    w->B_Visualiza->click();
    w->B_Visualiza->click();
    QCOMPARE(previews.size(), 2);
    const QStringList expected{QStringLiteral("Produto 1: CARNE BOVINA SEM OSSO CONGELADA - PATINHO"),
                               QStringLiteral("Produto 2: CARNE BOVINA SEM OSSO CONGELADA - COXAO MOLE"),
                               QStringLiteral("Produto 3: MIUDO BOVINO CONGELADO - CORACAO")};
    QCOMPARE(previews[0].products, expected);
    QCOMPARE(previews[1].products, expected);
}

void TestR206Window::print_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("printed to a file") << true;
    QTest::newRow("print dialog cancelled") << false;
}

void TestR206Window::print()
{
    QFETCH(bool, accept);
    open(Dialect::SQLite);
    enterRomaneio(1001);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    QStringList seen;
    QString documentName;
    modal = [&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        seen << QStringLiteral("print dialog");
        // Read while the dialog is up, so the name must have been given to the printer before the
        // user is asked.
        documentName = dialog->printer()->docName();
        if (dialog->testOption(QAbstractPrintDialog::PrintToFile))
            seen << QStringLiteral("to file allowed");
        // Directing the job to a PDF file lets the test print without a real printer. It is set
        // for the cancelled case too, so a missing file there means that nothing was printed.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(file);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    w->B_Imprime->click();
    // Comparing the whole list also proves that the dialog came up once.
    QCOMPARE(seen, (QStringList{"print dialog", "to file allowed"}));
    // The print job, and a print to a file, are named as the batch print names its PDF.
    QCOMPARE(documentName, velto::reports::tituloPdf(1001));
    // Holds for a cancel too, so the device is chosen before the dialog is answered.
    QCOMPARE(w->Relatorio->DeviceType, QStringLiteral("Printer"));
    QVERIFY(previews.isEmpty());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));   // a cancel is silent
    QVERIFY(messages.isEmpty());
    QCOMPARE(QFile::exists(file), accept);
    if (accept) {
        QProcess text;
        // Needs the pdftotext program on the machine; if it cannot be started, waitForFinished()
        // returns false and the test fails. The "-" sends the text to standard output. Product 10
        // is the last of load list 1001, so finding it shows the print reached the end.
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Produto 10: CARNE BOVINA MOIDA")));
    }
}

// Runs on each backend that addBackendRows() lists, with its own way of losing the connection.
void TestR206Window::connectionLost()
{
    VELTO_FETCH_DIALECT(dialect);
    open(dialect);
    // Entered while the connection still works: leaving the field looks up the region, and a
    // failure there would add to the errors counted below.
    enterRomaneio(1001);
    if (dialect == Dialect::PostgreSQL) {
        // The server ends the session, as when the network drops.
        PGconn *admin = velto::test::postgresAdmin();
        // A session cannot be relied on to report its own end, so a second, administrative
        // connection ends it, found by the process number of the kit's connection.
        PGresult *r = PQexec(admin, QStringLiteral("select pg_terminate_backend(%1)").arg(PQbackendPID(kit->pg())).toUtf8());
        PQclear(r);
    } else {
        // SQLite has no server session to end, so the handle is taken away from the database while
        // the kit keeps it open.
        database->releaseHandle();
    }
    w->B_Visualiza->click();
    // One failed run gives one error, not one for each statement it would have run.
    QCOMPARE(errors.size(), 1);
    QVERIFY(previews.isEmpty());
    // The window stays usable: the next click runs again (and fails again, as the connection is gone).
    QVERIFY(!w->BotaoClicado());
    QVERIFY(w->isVisible());
    w->B_Imprime->click();
    QCOMPARE(errors.size(), 2);
    // Only here is there a connection to give back: the kit's SQLite handle is still good, while
    // the PostgreSQL session is gone for good.
    if (dialect == Dialect::SQLite) {
        // Given its connection back, the window runs as before.
        database->adoptHandle(kit->handle());
        // The company list needs an open query and a chosen row again before the run. The error
        // count must then stay at 2.
        w->Q_Empresa->open();
        w->DBLookupComboBox1->setKeyValue(1);
        w->B_Visualiza->click();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(previews.size(), 1);
    }
}

// The test functions defined below this line still run, since the generated code included next
// needs only their declarations in the class.
QTEST_MAIN(TestR206Window)
#include "tst_r206window.moc"

void TestR206Window::firstFocus_shows()
{
    open(Dialect::SQLite);
    // The first control must have the focus straight after opening, with no key pressed.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->DBLookupComboBox1));
    QVERIFY(focusShows(w->DBLookupComboBox1));
    // And the frame is really drawn: the same control without the keyboard mark looks different.
    const QImage shown = w->DBLookupComboBox1->grab().toImage();
    // Cleared on the window and not on the control, because that is where the style looks for the
    // mark. The control keeps its focus, so the frame is what can change between the two pictures.
    w->setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage hidden = w->DBLookupComboBox1->grab().toImage();
    QVERIFY(shown != hidden);
}

void TestR206Window::focusComesBackAfterARun_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");   // the toolbar's Alt key
    QTest::newRow("certificate, Alt+V (preview)") << "EdtCertificado" << int(Qt::Key_V);
    QTest::newRow("issue date, Alt+V (preview)") << "EdtDataEmissao" << int(Qt::Key_V);
    QTest::newRow("layout option, Alt+V (preview)") << "rbOpcaoConferencia" << int(Qt::Key_V);
    QTest::newRow("certificate, Alt+I (print dialog)") << "EdtCertificado" << int(Qt::Key_I);
}

void TestR206Window::focusComesBackAfterARun()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    open(Dialect::SQLite);
    enterRomaneio(1001);
    // A valid date is needed, because a bad one would hold the focus and stop the run.
    w->EdtDataEmissao->setDate(QDate(2026, 12, 16));
    auto *edited = w->findChild<QWidget *>(control);
    QVERIFY(edited);
    // Given as by a mouse click, so the run starts from a field the user clicked into rather than
    // tabbed to.
    edited->setFocus(Qt::MouseFocusReason);
    int printDialogs = 0;
    // Starts as the edited control, so a null found later must have been written by the handler
    // during the run.
    QWidget *focusDuringRun = edited;
    modal = [&](QDialog *) {
        ++printDialogs;
        // Asks the window for its own focus child. The application's focus widget would not do, as
        // it may belong to the dialog.
        focusDuringRun = w->focusWidget();
        return int(QDialog::Rejected);
    };
    QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
    // One run makes one preview or one print dialog, so the sum is 1 either way. The next check
    // tells which of the two it was.
    QTRY_COMPARE(previews.size() + printDialogs, 1);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(previews.size(), key == Qt::Key_V ? 1 : 0);
    if (key == Qt::Key_I)
        QCOMPARE(focusDuringRun, static_cast<QWidget *>(nullptr));   // taken out for the run
    // Back where the user was, not on Empresa, and showing.
    QTRY_COMPARE(QApplication::focusWidget(), edited);
    QVERIFY(focusShows(edited));
}

void TestR206Window::impossibleIssueDate_keptToldAndHeld()
{
    open(Dialect::SQLite);
    enterRomaneio(1001);
    w->EdtDataEmissao->setFocus(Qt::TabFocusReason);
    // The eight digits have to start at the first position for the field to read 31/02/2026.
    w->EdtDataEmissao->setCursorPosition(0);
    QTest::keyClicks(w->EdtDataEmissao, QStringLiteral("31022026"));
    QTest::keyClick(w->EdtDataEmissao, Qt::Key_Tab);
    // February has no day 31, so Tab must bring up the message and not move on. Polled, as the
    // message may come after the key has been handled.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("\"31/02/2026\" não é uma data válida. Corrija a data ou apague-a."));
    QCOMPARE(messages[0].icon, QMessageBox::Warning);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->EdtDataEmissao));
    QVERIFY(focusShows(w->EdtDataEmissao));
    // The impossible date stays as typed, so the user can correct it instead of typing it again.
    QCOMPARE(w->EdtDataEmissao->displayText(), QStringLiteral("31/02/2026"));

    // Enter (the window's next-field key) and Visualiza do not get past it either.
    QTest::keyClick(w->EdtDataEmissao, Qt::Key_Return);
    QTRY_COMPARE(messages.size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->EdtDataEmissao));
    QTest::keyClick(w, Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(messages.size(), 3);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->EdtDataEmissao));
    QCOMPARE(previews.size(), 0);
    // The refused run must not leave the running mark set, or the corrected one at the end could
    // not start.
    QVERIFY(!w->BotaoClicado());
    QCOMPARE(w->EdtDataEmissao->displayText(), QStringLiteral("31/02/2026"));

    // Corrected, the run goes on with the date typed.
    w->EdtDataEmissao->selectAll();
    QTest::keyClicks(w->EdtDataEmissao, QStringLiteral("28022026"));
    QTest::keyClick(w, Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(previews.size(), 1);
    // Still the three messages from before: the corrected date brings no further one.
    QCOMPARE(messages.size(), 3);
    // No traceability number was entered, so the comma follows "nº" directly. The date shows that
    // the new value reached the layout and not the refused one.
    QCOMPARE(w->RB_Relatorio.linhaRastreabilidade->text,
             QStringLiteral("RELATÓRIO DE RASTREABILIDADE nº, emitido em 28/02/2026"));
}

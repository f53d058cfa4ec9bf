// The report parameter form base: toolbar, translations, click guard, Enter key, hooks.
#include "db/Database.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"
#include "printing/C_Print_Form5.h"
#include "printing/U_Preview.h"
#include "printing/report/Report.h"
#include "printing/report/Viewer.h"
#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"
#include "widgets/NumEdit.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace velto;
using printing::TF_Print_Form5;

namespace {

// A report window as a derived layout makes one: fields below the toolbar, its own print
// handler, and (like R206) that handler bound to both buttons.
class TestReport : public TF_Print_Form5
{
public:
    // The order of creation is also the tab order, which enterKey() relies on: number field,
    // certificate field, memo, grid, list. The fields are children of the form and are deleted
    // with it.
    explicit TestReport(bool oneHandlerForBoth = false)
    {
        setWindowTitle(QStringLiteral("R999 - Teste"));
        edRomaneio = new widgets::TNumEdit(this);
        edRomaneio->setObjectName(QStringLiteral("edRomaneio"));
        edRomaneio->setDecimals(0);
        edRomaneio->setGeometry(107, 50, 90, 22);
        EdtCertificado = new QLineEdit(this);
        EdtCertificado->setGeometry(107, 80, 166, 22);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(107, 110, 166, 40);
        grid = new widgets::TDBGrid(this);
        grid->setGeometry(290, 50, 180, 100);
        list = new QListWidget(this);
        list->setGeometry(290, 155, 180, 20);
        // Rebinds only the preview button. The handler still receives the button that was clicked,
        // so the call is recorded as "imprime:B_Visualiza".
        if (oneHandlerForBoth)
            setOnClick(B_Visualiza, [this](QObject *sender) { B_ImprimeClick(sender); });
    }

    // Runs the base handler first, as a derived report would, and then records the call.
    // B_ImprimeClick() follows the same pattern under the other name.
    void B_VisualizaClick(QObject *sender) override
    {
        TF_Print_Form5::B_VisualizaClick(sender);
        run(QStringLiteral("visualiza"), sender);
    }
    void B_ImprimeClick(QObject *sender) override
    {
        TF_Print_Form5::B_ImprimeClick(sender);
        run(QStringLiteral("imprime"), sender);
    }

    // Takes its snapshots of focus, exits and guard before calling the hook, because the hook may
    // run a nested event loop or throw. The call is therefore on record even when the hook fails.
    void run(const QString &which, QObject *sender)
    {
        calls << which + QLatin1Char(':') + sender->objectName();
        focusAtRun = QApplication::focusWidget();
        exitsAtRun = exits;
        guardAtRun = BotaoClicado();
        if (during)
            during();
    }

    widgets::TNumEdit *edRomaneio;
    QLineEdit *EdtCertificado;
    QPlainTextEdit *memo;
    widgets::TDBGrid *grid;
    QListWidget *list;
    QStringList calls;
    // Optional work done inside the handler, standing in for a report's own code. Empty means that
    // the handler only records.
    std::function<void()> during;
    QWidget *focusAtRun = nullptr;
    // Counted by the test that connects the number field's exited signal; the other tests leave it
    // at 0.
    int exits = 0;
    // Starts at -1 so that a handler that never ran cannot be taken for one that ran before any
    // exit.
    int exitsAtRun = -1;
    bool guardAtRun = false;
};

} // namespace

// Tests the form base both on its own and through TestReport, which adds fields and recording
// handlers. The exception handler, the modal script and the active language belong to the whole
// application, so init() and cleanup() put them back around each test.
class TestPrintForm5 : public QObject
{
    Q_OBJECT
    QStringList errors;

private slots:
    void init()
    {
        errors.clear();
        // Exceptions that leave a button handler end up here as text. That lets a test tell a
        // reported failure from a click that was dropped or cancelled without a word.
        frame::Application::instance().setExceptionHandler(
            [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
        // The language outlives a form, so without this a translation row could change the texts
        // that a later test expects.
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Portuguese);
    }
    void cleanup()
    {
        // Both callbacks can refer to this object or to locals of a finished test, so neither may
        // stay installed.
        frame::Application::instance().setExceptionHandler({});
        frame::Application::instance().setModalScript({});
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Portuguese);
    }

    // Checks the form without any derived fields: fixed size, toolbar geometry, button look,
    // hints, and which key or button closes it.
    void layout()
    {
        TF_Print_Form5 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Relatorio"));
        QCOMPARE(form.size(), QSize(481, 199));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Panel_ToolBar->geometry(), QRect(0, 0, 481, 37));
        QCOMPARE(form.ToolBar1->palette().color(QPalette::Window), QColor(Qt::white));
        // The line sits at the bottom of the panel: it starts at 34 and is 3 high, which ends
        // exactly at the panel's height of 37.
        QCOMPARE(form.Bevel_Panel->geometry(), QRect(0, 34, 481, 3));
        const QList<QToolButton *> visible{form.B_Visualiza, form.B_Imprime, form.B_Sair};
        // Running left edge for the buttons, which stand side by side without gaps at 0, 65 and
        // 130. The separator must then start at 195, which shows that the hidden buttons leave no
        // hole.
        int x = 0;
        for (QToolButton *b : visible) {
            QVERIFY(b->isVisible());
            QCOMPARE(b->size(), QSize(65, 26));
            QCOMPARE(b->x(), x);   // hidden buttons take no place
            QVERIFY(b->autoRaise());
            QVERIFY(b->font().bold());
            QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
            // A click therefore does not move the focus to the button by itself, so the form has
            // to take it out of the current field, as clickGuardTakesFocusOutFirst() checks.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            x += 65;
        }
        QCOMPARE(form.ToolButton1->x(), x);
        QCOMPARE(form.ToolButton1->width(), 8);
        QVERIFY(!form.B_Exportar->isVisible());
        QVERIFY(!form.B_Envia->isVisible());
        QCOMPARE(form.B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
        // The hidden buttons carry hints too, ready for a derived form that shows them.
        QCOMPARE(form.B_Exportar->toolTip(), QStringLiteral("Exportar"));
        QCOMPARE(form.B_Envia->toolTip(), QStringLiteral("Enviar E-mail"));
        // Esc does not close a report window; Sair does.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QTest::mouseClick(form.B_Sair, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    // The order inside each list matters, because translations() reads the form's texts in the
    // same order and compares whole lists. The export text is the same in all three rows, and its
    // hint is not part of the hints.
    void translations_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts");   // caption, Visualiza, Imprime, Envia, Sair, Exportar
        QTest::addColumn<QStringList>("hints");   // Visualiza, Imprime, Envia, Sair
        QTest::newRow("Spanish") << 2
                                 << QStringList{"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "E&xportar"}
                                 << QStringList{"Vea el informe en video", "Imprimir el informe", "Enviar correo",
                                                "Cierre la ventana"};
        QTest::newRow("English") << 3 << QStringList{"Report", "&View", "&Print", "&Send", "E&xit", "E&xportar"}
                                 << QStringList{"View the report on video", "Print the report", "Send E-mail",
                                                "Close the window"};
        QTest::newRow("Portuguese") << 1
                                    << QStringList{"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "E&xportar"}
                                    << QStringList{"Exibir o relatório em vídeo", "Imprimir o relatório", "Enviar E-mail",
                                                   "Fechar a janela"};
    }
    void translations()
    {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, hints);
        TF_Print_Form5 form;
        // Switch away and back through the dispatcher, so the switch itself is what retranslates.
        frame::mainLanguageDispatcher().setActiveLanguage(language == 2 ? 3 : 2);
        // Spanish goes by way of English, the other two by way of Spanish. Without the detour the
        // Portuguese row would switch to the language that is already active, and the texts set at
        // construction could pass the test.
        frame::mainLanguageDispatcher().setActiveLanguage(language);
        const QStringList actual{form.windowTitle(), form.B_Visualiza->text(), form.B_Imprime->text(),
                                 form.B_Envia->text(), form.B_Sair->text(), form.B_Exportar->text()};
        QCOMPARE(actual, texts);
        const QStringList actualHints{form.B_Visualiza->toolTip(), form.B_Imprime->toolTip(),
                                      form.B_Envia->toolTip(), form.B_Sair->toolTip()};
        QCOMPARE(actualHints, hints);
    }

    // A click on a report button must finish the edit in progress before the report reads its
    // fields. The exit has to happen once, before the handler runs, or the handler could work with
    // the old value.
    void clickGuardTakesFocusOutFirst()
    {
        TestReport form;
        QObject::connect(form.edRomaneio, &widgets::TNumEdit::exited, &form, [&form] { ++form.exits; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.edRomaneio->setFocus();
        QTest::keyClicks(form.edRomaneio, "42");
        QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(form.calls, QStringList{"visualiza:B_Visualiza"});
        QCOMPARE(form.exitsAtRun, 1);
        // The focus is cleared and not passed to another control, so no other field is entered
        // while the handler runs.
        QCOMPARE(form.focusAtRun, nullptr);
        // The guard is up while the handler runs and down again after it. The two checks together
        // pin both edges.
        QVERIFY(form.guardAtRun);
        QVERIFY(!form.BotaoClicado());
        // Enter and Tab were never pressed, so leaving the field because of the click is what had
        // to turn the typed "42" into a value.
        QCOMPARE(form.edRomaneio->Value(), 42);
    }

    // Clicks that arrive while a report is open must be neither run nor queued for later, on the
    // same button or on the other one. Otherwise a second report could start inside the first.
    void secondClickWhileRunningIsDropped()
    {
        TestReport form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The first preview runs a nested loop (as a modal preview does); a click arrives meanwhile.
        form.during = [&form] {
            form.during = nullptr;
            QEventLoop loop;
            // The timer fires once the nested loop is running, so both clicks arrive while the
            // first handler is still on the stack.
            QTimer::singleShot(0, &loop, [&] {
                QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
                QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
                loop.quit();
            });
            loop.exec();
        };
        QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(form.calls, QStringList{"visualiza:B_Visualiza"});
        QVERIFY(errors.isEmpty());   // dropped silently
        // The guard is down again after the first handler returns, so a new click runs normally.
        // The list also shows that the dropped clicks were not made up for later.
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(form.calls, (QStringList{"visualiza:B_Visualiza", "imprime:B_Imprime"}));
    }

    // An exception in a handler must reach the application's handler and still lower the guard. If
    // the guard stayed up, the buttons would do nothing until the window was opened again.
    void raisingHandlerLeavesGuardIdle()
    {
        TestReport form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.during = [&form] {
            form.during = nullptr;
            throw std::runtime_error("relatório falhou");
        };
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(errors, QStringList{"relatório falhou"});
        QVERIFY(!form.BotaoClicado());
        // The second click is the real proof, since it is accepted and recorded like the first.
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(form.calls.size(), 2);
    }

    // The user cancels from the progress dialog. That must end the print without an error message,
    // lower the guard and leave no half-written file behind.
    void cancelledPrintIsSilent()
    {
        TestReport form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTemporaryDir dir;
        report::Report report;
        report.detail.height = 5;
        report.detail.add<report::Label>({0, 0, 50, 5})->text = QStringLiteral("linha");
        // Writes to a PDF in a temporary folder, so the test needs no printer and the folder
        // disappears with the test.
        report.DeviceType = QStringLiteral("PDFFile");
        report.TextFileName = dir.filePath(QStringLiteral("r.pdf"));
        // A report of one line would finish before a delayed progress dialog appeared. With no
        // delay the dialog is there to be cancelled at its first update.
        report.progressDelayMs = 0;
        report.progressUpdated = [](QProgressDialog *dialog) { dialog->cancel(); };
        form.during = [&] { report.Print(); };
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(form.calls.size(), 1);
        QCOMPARE(errors, QStringList{});
        QVERIFY(!form.BotaoClicado());
        QVERIFY(!QFile::exists(report.TextFileName));
    }

    // With one handler on both buttons, the sender is the only way to tell which button was
    // clicked, so it has to be the real button in both calls.
    void oneHandlerBoundToBothButtons()
    {
        TestReport form(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
        QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
        QCOMPARE(form.calls, (QStringList{"imprime:B_Visualiza", "imprime:B_Imprime"}));
    }

    // Enter does what suits the focused control: it moves on from single-line fields and lists,
    // breaks the line in a multi-line text, and steps the column in the data grid.
    void enterKey()
    {
        auto host = test::HostConnection::open(db::Dialect::SQLite);
        host->exec("create table t(a integer, b integer, c integer)");
        host->exec("insert into t values (1, 2, 3), (4, 5, 6)");
        db::Database database;
        // Works on the same connection handle that created the table, so the query can see the
        // rows inserted above.
        database.adoptHandle(host->handle());
        db::Query query;
        query.setSql({"select a, b, c from t"});

        // Declared after the query, so the form and its grid are destroyed before the data set the
        // grid points to.
        TestReport form;
        form.grid->setDataSet(&query);
        query.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // A single-line field: the focus moves on in tab order and nothing is typed.
        form.edRomaneio->setFocus();
        QTest::keyClicks(form.edRomaneio, "7");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.EdtCertificado);
        QCOMPARE(form.edRomaneio->text(), QStringLiteral("7"));
        QTest::keyClicks(form.EdtCertificado, "ab");
        // The keypad's Enter is a different key code from Return, and both have to move the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), form.memo);
        QCOMPARE(form.EdtCertificado->text(), QStringLiteral("ab"));

        // A multi-line text keeps Enter.
        QTest::keyClicks(form.memo, "x");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(form.memo, "y");
        QCOMPARE(QApplication::focusWidget(), form.memo);
        // The Return between the two letters must arrive exactly once as a line break and must not
        // move the focus.
        QCOMPARE(form.memo->toPlainText(), QStringLiteral("x\ny"));

        // A grid steps its column and wraps on the last one, on the same row.
        form.grid->setFocus();
        // Row 1 is the second record and column 1 the middle one of three. The first Enter goes to
        // column 2, the last, and the second wraps to 0. The row must still be 1, so wrapping does
        // not go on to the next record.
        query.moveTo(1);
        form.grid->setSelectedIndex(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.grid->selectedIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.grid->selectedIndex(), 0);
        QCOMPARE(form.grid->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), form.grid);

        // Any other list or grid is a field like the rest: the focus moves on.
        form.list->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != form.list);
    }

    // Calls the form's hooks directly, without a derived form: printer setup, preview, and the
    // replaceable export dialog.
    void printerSetupAndHooks()
    {
        TF_Print_Form5 form;
        QDialog *shown = nullptr;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            shown = d;
            return int(QDialog::Rejected);
        });
        form.B_ConfiguraClick(&form);
        auto *dialog = qobject_cast<QPrintDialog *>(shown);
        QVERIFY(dialog);
        // The page range has to be offered in the dialog, or the user could not print only some of
        // the pages.
        QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));

        report::Report report;
        report.DeviceType = QStringLiteral("Screen");
        // Becomes null by itself when the window is deleted, which is how the test sees the
        // deferred release without touching a dead object.
        QPointer<printing::TF_Preview> previewed;
        bool fail = false;
        frame::Application::instance().setModalScript([&](QDialog *d) -> int {
            previewed = qobject_cast<printing::TF_Preview *>(d);
            if (!previewed || previewed->ppViewer1->report() != &report)
                return -1;
            // The flag is captured by reference, so the same script serves both the normal run and
            // the failing one.
            if (fail)
                throw std::runtime_error("preview failed");
            return int(QDialog::Accepted);
        });
        form.Preview(&report);
        QVERIFY(previewed);
        QCOMPARE(previewed->ppViewer1->report(), &report);
        QCOMPARE(printing::F_Preview.data(), previewed.data());
        // Previewing must not leave the report set to another device.
        QCOMPARE(report.DeviceType, QStringLiteral("Screen"));
        // Released (deferred) once control is back in the event loop; the report stays.
        QTRY_VERIFY(previewed.isNull());

        fail = true;
        // The failure passes through Preview() to its caller. The window still exists at that
        // moment and must be released later, just as after a normal run.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Preview(&report));
        QVERIFY(previewed);
        QTRY_VERIFY(previewed.isNull());
        frame::Application::instance().setModalScript({});

        int columns = 0;
        report::Report exported;
        report::Report *handed = nullptr;
        // The runner is static and so shared by all forms of this class. Installing one here
        // avoids a real dialog and shows what it would receive.
        TF_Print_Form5::setExportDialogRunner([&](TF_Print_Form5 &, db::Query *, report::Report *r, int n) {
            handed = r;
            columns = n;
        });
        // Passes no query, only a report. The report pointer and the column count must reach the
        // runner unchanged.
        form.exportar_relatorio(nullptr, &exported, 12);
        QCOMPARE(columns, 12);
        QCOMPARE(handed, &exported);
        // Removed before the locals it captures go out of scope.
        TF_Print_Form5::setExportDialogRunner({});
    }
};

// Creates the QApplication and runs the private slots as tests. The moc output is included because
// the Q_OBJECT class has no header of its own.
QTEST_MAIN(TestPrintForm5)
#include "tst_print_form5.moc"

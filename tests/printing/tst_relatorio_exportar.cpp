// The export destination dialog: layout, the path and format rules, exports in a row on its
// hidden report form, and its life inside exportar_relatorio.
#include "XlsxRead.h"

#include "db/Database.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "printing/C_Print_Form5.h"
#include "printing/U_RelatorioExportar.h"
#include "printing/report/Report.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velto;
using printing::TF_RelatorioExportar;

namespace {
// The tests compare these captions with the whole message text, so accents, punctuation and the
// space before the line break in kQuestion have to match the program's wording exactly.
const QString kNoPath = QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
const QString kQuestion = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kSuccess = QStringLiteral("Relatório exportado com sucesso");
} // namespace

// Each test gets a fresh SQLite table with two rows, a query over it, a one-line report and an
// empty folder. The tests drive the real dialog by clicks and keys. What the program would show as
// message boxes or error dialogs lands in the two lists, so a test can check the files written and
// the messages shown side by side.
class TestRelatorioExportar : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::HostConnection> host;
    // Members are destroyed in reverse order, so even without cleanup the report goes before its
    // query, the query before the database, and the database before the host connection whose
    // handle it uses.
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<report::Report> report;
    // Replaced in each init, which deletes the previous test's folder with its files. The checks
    // on files() rely on starting from an empty folder.
    std::unique_ptr<QTemporaryDir> dir;
    // Filled by the message script and exception handler that init installs, in the order things
    // happen. A successful export adds to messages only, a failing one to errors only.
    QList<frame::MessageRequest> messages;
    QStringList errors;

    QString path(const QString &name) const { return dir->filePath(name); }
    QStringList texts() const
    {
        QStringList list;
        for (const auto &m : messages)
            list << m.text;
        return list;
    }
    // Hidden files are listed too, so a leftover temporary file would also fail the comparisons.
    // QDir sorts by name, so expected lists are in name order, not in the order of writing.
    QStringList files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }

    // A dialog filled in as exportar_relatorio fills it, shown.
    std::unique_ptr<TF_RelatorioExportar> shownDialog()
    {
        auto dialog = std::make_unique<TF_RelatorioExportar>();
        // The fixture keeps ownership of both objects. The dialog is local to each test and so is
        // gone before cleanup resets them.
        dialog->Q_Registro = query.get();
        dialog->ppRelatorio = report.get();
        dialog->NumeroTotalColunas = 1;
        dialog->show();
        // QVERIFY returns without a value and cannot be used in a function that returns one. A
        // window that never appears therefore gives null, and callers check for it before touching
        // the dialog.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

private slots:
    void init()
    {
        host = test::HostConnection::open(db::Dialect::SQLite);
        host->exec("create table lote(\"N\" integer, \"CLIENTE\" varchar(20))");
        host->exec("insert into lote values (41, 'Alfa'), (42, 'Bravo')");
        database = std::make_unique<db::Database>();
        // The database works on the connection the host has already opened, so it sees the table
        // just created there. That is also why cleanup lets the database go before the host.
        database->adoptHandle(host->handle());
        query = std::make_unique<db::Query>();
        // The query returns 41 Alfa and then 42 Bravo. In the exported sheet, row 1 holds the
        // field names, so Bravo ends up in B3, the cell the export test reads.
        query->setSqlText("select \"N\", \"CLIENTE\" from lote");
        query->open();
        report = std::make_unique<report::Report>();
        report->setDataPipeline(query.get());
        report->detail.height = 6;
        auto *text = report->detail.add<report::DBText>({0, 0, 60, 5});
        text->field = QStringLiteral("N");
        text->displayFormat = QStringLiteral("Lote 0");
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        messages.clear();
        errors.clear();
        // Answers No wherever No is offered, so the question after an Excel export never goes on
        // to open the sheet. Other messages get Ok. Without a script a message box would wait for
        // a user.
        frame::Application::instance().setMessageScript([this](const frame::MessageRequest &m) {
            messages << m;
            return m.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
        // An exception thrown in a click handler arrives here instead of in an error dialog, which
        // lets a test click on and look at errors afterwards.
        frame::Application::instance().setExceptionHandler(
            [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    }
    void cleanup()
    {
        // The handlers capture this fixture, and the modal scripts of some tests capture local
        // variables by reference. They are cleared here so that none is called after what it
        // refers to has gone.
        frame::Application::instance().setMessageScript({});
        frame::Application::instance().setModalScript({});
        frame::Application::instance().setExceptionHandler({});
        // Users go before what they use: the report reads the query, the query the database, and
        // the database the host's handle.
        report.reset();
        query.reset();
        database.reset();
        host.reset();
    }

    void layout()
    {
        auto dialog = shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("F_RelatorioExportar"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Exportar"));
        QCOMPARE(dialog->size(), QSize(489, 168));
        QCOMPARE(dialog->B_Localiza->text(), QStringLiteral("&Salvar"));
        QCOMPARE(dialog->B_Localiza->toolTip(), QStringLiteral("Salvar"));
        QVERIFY(dialog->B_Localiza->isVisible());
        // isHidden is true only for a widget hidden itself, not for one that is merely inside a
        // hidden parent. With the dialog shown, this proves that the two buttons were switched off
        // on purpose.
        QVERIFY(dialog->b_detalhe->isHidden());
        QVERIFY(dialog->b_imprime->isHidden());
        QCOMPARE(dialog->Label1->text(), QStringLiteral("Formato"));
        QCOMPARE(dialog->Label11->text(), QStringLiteral("Caminho"));
        QCOMPARE(dialog->Label1->pos(), QPoint(24, 78));
        QCOMPARE(dialog->cxComboFormaExportar->geometry().topLeft(), QPoint(75, 74));
        QCOMPARE(dialog->cxComboFormaExportar->width(), 219);
        QCOMPARE(dialog->caminho->geometry(), QRect(75, 104, 331, 21));
        QCOMPARE(dialog->b_arquivo->geometry(), QRect(412, 103, 20, 22));
        QVERIFY(!dialog->b_arquivo->icon().isNull());
        QCOMPARE(dialog->cxComboFormaExportar->count(), 2);
        QCOMPARE(dialog->cxComboFormaExportar->itemText(0), QStringLiteral("Excel"));
        QCOMPARE(dialog->cxComboFormaExportar->itemText(1), QStringLiteral("PDF"));
        QVERIFY(!dialog->cxComboFormaExportar->isEditable());
        // FormShow selects "Excel"; the path starts empty.
        QCOMPARE(dialog->cxComboFormaExportar->currentIndex(), 0);
        QVERIFY(dialog->caminho->text().isEmpty());
        dialog->cxComboFormaExportar->setFocus();
        QTest::keyClick(dialog->cxComboFormaExportar, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->caminho);
        QFileDialog *save = dialog->SaveDialog1();
        // The suffix is fixed and does not follow the selected format. This is the source of the
        // "relatorio.xlsx" that fileChoice expects even with PDF selected.
        QCOMPARE(save->defaultSuffix(), QStringLiteral("xlsx"));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->nameFilters(), QStringList{"All Files (*)"});   // no filter of ours
        // The hidden report form that runs the exports.
        QVERIFY(dialog->printForm());
        QCOMPARE(printing::F_Print_Form5.data(), dialog->printForm());
        QVERIFY(!dialog->printForm()->isVisible());
    }

    void missingPath()
    {
        auto dialog = shownDialog();
        QVERIFY(dialog);
        // Focus starts on another field, so finding it in the path field afterwards shows that the
        // failed export moved it there.
        dialog->cxComboFormaExportar->setFocus();
        dialog->B_Localiza->click();
        QCOMPARE(texts(), QStringList{kNoPath});
        QCOMPARE(messages[0].caption, QStringLiteral("Informação"));
        QCOMPARE(messages[0].icon, QMessageBox::Information);
        QCOMPARE(messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(QApplication::focusWidget(), dialog->caminho);
        QVERIFY(files().isEmpty());
        QVERIFY(dialog->isVisible());
    }

    void fileChoice_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected");   // relative to the folder; "" keeps the old text
        QTest::newRow("no extension gets xlsx") << 0 << "relatorio" << true << "relatorio.xlsx";
        QTest::newRow("also when PDF is selected") << 1 << "relatorio" << true << "relatorio.xlsx";
        QTest::newRow("own extension kept") << 1 << "saida.pdf" << true << "saida.pdf";
        QTest::newRow("cancelled") << 0 << "relatorio" << false << "";
    }
    void fileChoice()
    {
        QFETCH(int, format);
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        QFETCH(QString, expected);
        auto dialog = shownDialog();
        QVERIFY(dialog);
        dialog->cxComboFormaExportar->setCurrentIndex(format);
        // A known old text tells a cancelled choice, which must leave the field alone, from one
        // that clears it.
        dialog->caminho->setText(QStringLiteral("old"));
        QDialog *shown = nullptr;
        // The script plays the user: it points the save dialog at the test folder, picks a name
        // and returns the result the caller gets. The suffix is added by the dialog itself, so
        // "relatorio" comes back as "relatorio.xlsx" while "saida.pdf" stays as it is.
        frame::Application::instance().setModalScript([&](QDialog *d) {
            shown = d;
            auto *files = qobject_cast<QFileDialog *>(d);
            files->setDirectory(dir->path());
            files->selectFile(chosen);
            return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        dialog->b_arquivo->click();
        QCOMPARE(shown, dialog->SaveDialog1());
        QCOMPARE(dialog->caminho->text(), expected.isEmpty() ? QStringLiteral("old") : path(expected));
    }

    void exports_data()
    {
        QTest::addColumn<int>("format");        // -1: nothing selected
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("Excel: path unchanged") << 0 << "a.xlsx" << "a.xlsx";
        QTest::newRow("PDF: .pdf added") << 1 << "a" << "a.pdf";
        // The PDF export appends ".pdf" without looking at what was typed, so "a.pdf" becomes
        // "a.pdf.pdf". The Excel export uses the path as it stands.
        QTest::newRow("PDF: a second .pdf") << 1 << "a.pdf" << "a.pdf.pdf";
        QTest::newRow("PDF after the save dialog's xlsx") << 1 << "relatorio.xlsx" << "relatorio.xlsx.pdf";
        // Index -1 clears the selection in the list. The export then takes the PDF route, just as
        // for index 1.
        QTest::newRow("nothing selected: PDF") << -1 << "b" << "b.pdf";
    }
    void exports()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        auto dialog = shownDialog();
        QVERIFY(dialog);
        dialog->cxComboFormaExportar->setCurrentIndex(format);
        dialog->caminho->setText(path(typed));
        dialog->B_Localiza->click();
        QVERIFY(errors.isEmpty());
        // The whole folder is compared, so an extra file or a file under the typed name would fail
        // as well as a missing one.
        QCOMPARE(files(), QStringList{written});
        if (written.endsWith(".pdf")) {
            QCOMPARE(texts(), QStringList{kSuccess});
        } else {
            QCOMPARE(texts(), QStringList{kQuestion});
            QCOMPARE(test::readXlsxSheet(path(written), 0).cells.value("B3").value, QStringLiteral("Bravo"));
        }
        QVERIFY(dialog->isVisible());
    }

    void severalInARow()
    {
        auto dialog = shownDialog();
        QVERIFY(dialog);
        dialog->caminho->setText(path("1.xlsx"));
        dialog->B_Localiza->click();
        dialog->caminho->setText(path("2.xlsx"));
        dialog->B_Localiza->click();
        dialog->cxComboFormaExportar->setCurrentIndex(1);
        dialog->caminho->setText(path("3"));
        dialog->B_Localiza->click();
        // A PDF that fails goes to the error dialog; the dialog stays for another try.
        dialog->caminho->setText(path("nowhere/4"));
        dialog->B_Localiza->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(dialog->isVisible());
        dialog->caminho->setText(path("5"));
        dialog->B_Localiza->click();

        // Four messages for five exports: the failed one reports through errors alone and must not
        // announce success.
        QCOMPARE(texts(), (QStringList{kQuestion, kQuestion, kSuccess, kSuccess}));
        QCOMPARE(files(), (QStringList{"1.xlsx", "2.xlsx", "3.pdf", "5.pdf"}));
        // One hidden form for all of them: its workbook grew by a sheet per export.
        QCOMPARE(test::xlsxSheetNames(path("2.xlsx")), (QStringList{"Relatório", "Sheet2", "Sheet3"}));
    }

    // By keyboard: the path typed, Alt+S saves (Sair's caption shares the S), Enter in the
    // path moves on, Esc and the toolbar's Sair close.
    void keyboard_altSSaves_data()
    {
        QTest::addColumn<QString>("format");   // typed into the format list
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("Excel") << "Excel" << "teclado.xlsx" << "teclado.xlsx";
        QTest::newRow("PDF") << "PDF" << "teclado" << "teclado.pdf";
    }
    void keyboard_altSSaves()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        auto dialog = shownDialog();
        QVERIFY(dialog);
        // Shortcuts and focus work only in the active window, so the test activates the dialog and
        // waits before sending any key.
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        dialog->cxComboFormaExportar->setFocus(Qt::TabFocusReason);
        // The list is not editable. Typing searches its entries, so "PDF" selects the second one,
        // as it would for a user.
        QTest::keyClicks(dialog->cxComboFormaExportar, format);
        QTest::keyClick(dialog->cxComboFormaExportar, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->caminho);
        QTest::keyClicks(dialog->caminho, path(typed));
        QTest::keyClick(dialog.get(), Qt::Key_S, Qt::AltModifier);
        // Polls until the file appears, since the shortcut's effect need not be complete when
        // keyClick returns.
        QTRY_COMPARE(files(), QStringList{written});
        QVERIFY(errors.isEmpty());
        QVERIFY(dialog->isVisible());   // open for another export
        // Both captions still carry the S shortcut, so the save above shows that Alt+S prefers
        // Salvar, not that one of the letters was changed.
        QCOMPARE(dialog->B_Sair->text(), QStringLiteral("&Sair"));
        QCOMPARE(dialog->B_Localiza->text(), QStringLiteral("&Salvar"));
    }
    void keyboard_escAndSairClose_data()
    {
        QTest::addColumn<bool>("esc");
        QTest::newRow("Esc") << true;
        QTest::newRow("toolbar Sair") << false;
    }
    void keyboard_escAndSairClose()
    {
        QFETCH(bool, esc);
        auto dialog = shownDialog();
        QVERIFY(dialog);
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        dialog->caminho->setFocus(Qt::TabFocusReason);
        // A valid path is filled in first, so the empty folder at the end shows that closing does
        // not export.
        QTest::keyClicks(dialog->caminho, path("nada.xlsx"));
        if (esc)
            QTest::keyClick(dialog->caminho, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->B_Sair, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(files().isEmpty());
    }

    void throughExportarRelatorio()
    {
        printing::TF_Print_Form5 owner;
        // QPointer turns null when its object is deleted, which is how the end of this test sees
        // that the dialog and its hidden form are gone.
        QPointer<TF_RelatorioExportar> seen;
        QPointer<printing::TF_Print_Form5> hidden;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            seen = qobject_cast<TF_RelatorioExportar *>(d);
            if (!seen)
                return int(QDialog::Rejected);
            hidden = seen->printForm();
            // The check macros leave their function with a plain return, which does not compile in
            // a lambda returning int, so they sit in an inner void one. A failed check ends only
            // that inner lambda; the test looks at currentTestFailed after the call to stop there.
            [&] {
                QCOMPARE(printing::F_RelatorioExportar.data(), seen.data());
                QCOMPARE(seen->Q_Registro, query.get());
                QCOMPARE(seen->ppRelatorio, report.get());
                QCOMPARE(seen->NumeroTotalColunas, 1);
                QVERIFY(hidden && !hidden->isVisible());
                QVERIFY(frame::Application::instance().ownedWindows().contains(seen.data()));
            }();
            seen->cxComboFormaExportar->setCurrentIndex(0);
            seen->caminho->setText(path("x.xlsx"));
            seen->B_Localiza->click();
            seen->B_Sair->click();
            return int(QDialog::Rejected);
        });
        owner.exportar_relatorio(query.get(), report.get(), 1);
        QVERIFY(!QTest::currentTestFailed());
        // Every field is written whatever the column count; the dialog and its form are gone.
        QCOMPARE(test::readXlsxSheet(path("x.xlsx"), 0).cells.value("B1").value, QStringLiteral("CLIENTE"));
        QVERIFY(!seen);
        QVERIFY(!hidden);
        QVERIFY(!printing::F_RelatorioExportar);
        // The form `owner` is still alive here, so the null pointer shows that the global stood
        // for the dialog's hidden form and was not left pointing at any other.
        QVERIFY(!printing::F_Print_Form5);
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included below,
// after the class definition.
QTEST_MAIN(TestRelatorioExportar)
#include "tst_relatorio_exportar.moc"

// Qt's own dialogs in the session's language: the hand-over installs Qt's translation of the
// LANGUAGE parameter (print, save and question dialogs), a language switch follows, a missing
// file leaves English and is logged once, and LibExit gives the host its own translators back.
#include "db/Database.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"
#include "frame/QtTranslations.h"
#include "frame/U_Datamodule_Library.h"
#include "plugin/Library.h"
#include "printing/C_Print_Form5.h"
#include "printing/U_Preview.h"
#include "printing/U_RelatorioExportar.h"
#include "printing/report/Report.h"
#include "printing/report/Viewer.h"
#include "support/TestBackends.h"
#include "widgets/NumEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

using velto::db::Dialect;
using velto::test::HostConnection;
namespace frame = velto::frame;
namespace plugin = velto::plugin;
namespace printing = velto::printing;

namespace {

// The texts a dialog shows on its buttons and labels, and its title.
QStringList textsOf(QWidget *dialog)
{
    // The title goes in first, because the caller compares first() with the expected title and
    // looks the other texts up with contains, whatever their order in the widget tree.
    QStringList texts{dialog->windowTitle()};
    // findChildren searches the whole tree below the dialog, so buttons inside a nested button box
    // are found too. Icon-only buttons have no text and are left out.
    for (auto *button : dialog->findChildren<QAbstractButton *>())
        if (!button->text().isEmpty())
            texts << button->text();
    for (auto *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A host's own translator: answers Qt's Yes button with a text of its own.
class HostTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Both context and source text must match, since the same source text can occur in another
        // context with another translation.
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "&Yes") == 0)
            return QStringLiteral("Host-Yes");
        // A null string means "no translation here", and Qt then asks the next translator in its
        // list. An empty but non-null string would count as an answer and blank the text.
        return {};
    }
    // A QTranslator with no file loaded reports itself as empty, and installTranslator then
    // returns false. This override lets the installation below succeed.
    bool isEmpty() const override { return false; }
};

// Asks the application's translator list, newest first, and returns the source text "&Yes" if none
// of them answers. This makes it a quick probe for which translator is in effect, without opening
// a dialog.
QString qtYes()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

} // namespace

// The test functions share one library and one host connection, and QtTest runs them in the order
// of declaration. The first relies on no hand-over having happened yet and the last ends the
// library, so a new test belongs between them.
class TestQtTranslations : public QObject
{
    Q_OBJECT
    std::unique_ptr<HostConnection> host;

    // The host writes LANGUAGE and hands its connection over, as the ERP does.
    void attach(const QString &language)
    {
        // The hand-over takes its rows out of the table, so a new row is written for each call.
        // The language goes into the SQL unquoted, which suits the plain digits passed here.
        host->exec(QStringLiteral("INSERT INTO velto.velto_session(name, c_value, n_value) VALUES "
                                  "('*BDE*LANGUAGE', '%1', 1)")
                       .arg(language));
        plugin::DBSync(host->handle());
        // Lets go of the host's connection, so that the next call can hand the same one over
        // again. The language set by the hand-over outlives the close.
        frame::DataModule_Library->Database1()->close();
    }

private slots:
    void initTestCase()
    {
        plugin::ensureStartedUp();
        QVERIFY(frame::DataModule_Library);
        // Kept open for the whole run: the in-memory database attached below disappears with its
        // connection, and the table with it.
        host = HostConnection::open(Dialect::SQLite);
        host->exec("ATTACH ':memory:' AS velto; CREATE TABLE velto.velto_session(name TEXT, c_value TEXT, n_value INTEGER)");
    }
    void cleanup()
    {
        // The scripts capture locals of a test function by reference and must not outlive it.
        // QtTest also calls cleanup after a failed check has left the function early.
        frame::Application::instance().setModalScript({});
        frame::Application::instance().setMessageScript({});
        frame::Application::instance().setExceptionHandler({});
    }

    void notInstalledBeforeTheHandOver()
    {
        // Holds only as long as no test function before this one has called attach.
        QVERIFY(!frame::DataModule_Library->qtTranslations().attached());
        QVERIFY(!frame::DataModule_Library->qtTranslations().installed());
        QCOMPARE(qtYes(), QStringLiteral("&Yes"));
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("question");   // the Yes and No buttons
        QTest::addColumn<QStringList>("print");      // title, print and cancel buttons
        QTest::addColumn<QStringList>("save");       // title, file-name label, save and cancel buttons
        // In a row order that switches between every pair of languages.
        QTest::newRow("Portuguese") << "1" << QStringList{"&Sim", "&Não"}
                                    << QStringList{"Imprimir", "&Imprimir", "Cancelar", "&Opções >>"}
                                    << QStringList{"Salvar como", "&Nome do arquivo:", "&Salvar", "Cancelar"};
        // Title and word are the same as in Portuguese, but the mnemonic differs: "Im&primir"
        // against "&Imprimir". Comparing the text with its ampersand is what tells the two
        // languages apart here.
        QTest::newRow("Spanish") << "2" << QStringList{"&Sí", "&No"}
                                 << QStringList{"Imprimir", "Im&primir", "Cancelar", "&Opciones >>"}
                                 << QStringList{"Guardar como", "&Nombre de fichero:", "&Guardar", "Cancelar"};
        QTest::newRow("English") << "3" << QStringList{"&Yes", "&No"}
                                 << QStringList{"Print", "&Print", "Cancel", "&Options >>"}
                                 << QStringList{"Save As", "File &name:", "&Save", "Cancel"};
        // Goes from English, where no translator is installed, back to a language that needs one.
        QTest::newRow("Portuguese again") << "1" << QStringList{"&Sim", "&Não"}
                                          << QStringList{"Imprimir", "&Imprimir", "Cancelar", "&Opções >>"}
                                          << QStringList{"Salvar como", "&Nome do arquivo:", "&Salvar", "Cancelar"};
    }
    void dialogs()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, question);
        QFETCH(QStringList, print);
        QFETCH(QStringList, save);
        attach(language);
        auto &app = frame::Application::instance();

        // A question of the library, as a real message box: read and answered "No".
        QStringList questionButtons;
        // message() blocks in the box's own event loop, so the answer has to be queued beforehand.
        // The timer fires inside that loop, once the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Read before the click, which ends the box.
            for (QAbstractButton *b : box->buttons())
                questionButtons << b->text();
            box->button(QMessageBox::No)->click();
        });
        const auto answer = app.message({QStringLiteral("Deseja visualizar a planilha?"), QStringLiteral("Informação"),
                                         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No});
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(questionButtons, question);

        // The print dialog of a report, reached with Ctrl+P in the preview.
        QStringList printTexts;
        // The script gets the dialog and returns its result, so nobody has to operate it. Rejected
        // stands for Cancel; the cast keeps texts of other dialogs out of the list.
        app.setModalScript([&](QDialog *d) {
            if (qobject_cast<QPrintDialog *>(d))
                printTexts = textsOf(d);
            return int(QDialog::Rejected);
        });
        // Declared before the preview, whose viewer is given a pointer to it. Locals are destroyed
        // in reverse order, so the report outlives the viewer.
        velto::report::Report report;
        report.detail.height = 5;
        report.detail.add<velto::report::Label>({0, 0, 50, 5})->text = QStringLiteral("linha");
        printing::TF_Preview preview;
        preview.ppViewer1->setReport(&report);
        preview.show();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        // Focus arrives through the event loop, so this waits for it. Sending the keys to the
        // focused number field shows that Ctrl+P works from inside it too.
        QTRY_COMPARE(QApplication::focusWidget(), preview.NumEdit1);
        QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        // Nothing waits here, so the dialog must have been opened and answered within the key
        // event itself.
        QVERIFY2(!printTexts.isEmpty(), "no print dialog");
        QCOMPARE(printTexts.first(), print.first());
        for (const QString &text : print.mid(1))
            QVERIFY2(printTexts.contains(text), qPrintable(text + QLatin1String(" not in ") + printTexts.join(u'|')));
        preview.close();

        // The save dialog of the export dialog's file button.
        QStringList saveTexts;
        // Replaces the print script. Without this the file dialog would be rejected without its
        // texts being read.
        app.setModalScript([&](QDialog *d) {
            if (qobject_cast<QFileDialog *>(d))
                saveTexts = textsOf(d);
            return int(QDialog::Rejected);
        });
        printing::TF_RelatorioExportar exportDialog;
        exportDialog.show();
        // Being exposed is enough for a mouse click sent straight to the button; the keyboard test
        // above needed the active window.
        QVERIFY(QTest::qWaitForWindowExposed(&exportDialog));
        QTest::mouseClick(exportDialog.b_arquivo, Qt::LeftButton);
        QVERIFY2(!saveTexts.isEmpty(), "no save dialog");
        QCOMPARE(saveTexts.first(), save.first());
        for (const QString &text : save.mid(1))
            QVERIFY2(saveTexts.contains(text), qPrintable(text + QLatin1String(" not in ") + saveTexts.join(u'|')));
    }

    void followsALanguageSwitch()
    {
        attach(QStringLiteral("1"));
        QCOMPARE(qtYes(), QStringLiteral("&Sim"));
        // Switches through the dispatcher alone, without a new hand-over and with the connection
        // already closed, so the translation has to follow the language and not the database.
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Spanish);
        QCOMPARE(qtYes(), QStringLiteral("&Sí"));
        frame::mainLanguageDispatcher().setActiveLanguage(frame::English);
        QCOMPARE(qtYes(), QStringLiteral("&Yes"));
        // English is the language of Qt's source texts, so no translator stays installed for it.
        QVERIFY(!frame::DataModule_Library->qtTranslations().installed());
        // A number outside 1..3 keeps what is shown, as the bound windows do.
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Portuguese);
        frame::mainLanguageDispatcher().setActiveLanguage(7);
        QCOMPARE(qtYes(), QStringLiteral("&Sim"));
    }

    void missingFile_englishAndLoggedOnce()
    {
        QTemporaryDir empty;
        frame::QtTranslations &translations = frame::DataModule_Library->qtTranslations();
        translations.setFolder(empty.path());
        // Also runs when a check leaves the function early. The next test function needs the
        // Portuguese file to be found again.
        const auto restore = qScopeGuard([&] { translations.setFolder({}); });
        // Must come before the hand-over that logs the message. QtTest fails the function if the
        // announced message does not arrive, so this line also checks that it is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qtbase_es is not in .*stay in English")));
        attach(QStringLiteral("2"));
        // The test before ended in Portuguese, so "&Yes" also shows that the old translator was
        // taken out and not left in place when the Spanish file was missing.
        QCOMPARE(qtYes(), QStringLiteral("&Yes"));
        QVERIFY(!translations.installed());
        // Told once: a second hand-over and a switch back say nothing more.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qtbase_es")));
        attach(QStringLiteral("2"));
        // Leaving Spanish and coming back makes the missing file wanted again, which must not
        // bring a second warning.
        frame::mainLanguageDispatcher().setActiveLanguage(frame::English);
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Spanish);
        QCOMPARE(qtYes(), QStringLiteral("&Yes"));
    }

    // Last: tears the library down.
    void libExit_leavesTheHostsOwnTranslators()
    {
        HostTranslator hostOwn;
        // Installed before the hand-over, so the library's translator is the newer one and Qt asks
        // it first. That is why "&Sim" wins below while the host's translator stays in the list.
        QVERIFY(QCoreApplication::installTranslator(&hostOwn));
        QCOMPARE(qtYes(), QStringLiteral("Host-Yes"));
        attach(QStringLiteral("1"));
        // A QPointer turns null when its object is destroyed, so it can be checked after LibExit,
        // when the data module that supplied the translator is gone.
        QPointer<QTranslator> ours = frame::DataModule_Library->qtTranslations().installed();
        QVERIFY(ours);
        QCOMPARE(qtYes(), QStringLiteral("&Sim"));
        plugin::LibExit();
        QVERIFY(!frame::DataModule_Library);
        QVERIFY(!ours);   // gone, and with it from the application's list
        QCOMPARE(qtYes(), QStringLiteral("Host-Yes"));
        // Taking the host's translator out brings back the plain source text, which shows that
        // nothing of the library is left behind it.
        QCoreApplication::removeTranslator(&hostOwn);
        QCOMPARE(qtYes(), QStringLiteral("&Yes"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_frame_qttranslations.moc"

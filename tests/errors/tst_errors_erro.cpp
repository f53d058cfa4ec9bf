// The error dialog: translation through the host database, clipboard text, Enter key.
#include "db/Database.h"
#include "db/DbError.h"
#include "errors/U_Erro.h"
#include "frame/Application.h"
#include "support/TestBackends.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

using velto::db::Dialect;
using velto::errors::TF_Erro;
using velto::test::HostConnection;

namespace {

// The host's message function: "Erro traduzido:" and the message on a second line; NULL
// for a message that asks for it.
void createMessageFunction(HostConnection &c)
{
    if (c.dialect() == Dialect::SQLite) {
        // The SQL name joins schema and function with two underscores, because an SQLite function
        // has no schema; the other branch puts the function in a real schema velto.
        sqlite3_create_function(
            c.sqlite(), "VELTO__PKG_ERRO__MENSAGEM_ERRO", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **argv) {
                const QString msg = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
                if (msg == QLatin1String("NULL PLEASE")) {
                    sqlite3_result_null(ctx);
                    return;
                }
                const QByteArray out = ("Erro traduzido:\n" + msg).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; out is a
                // local and is destroyed when the lambda ends.
                sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
            },
            nullptr, nullptr);
    } else {
        // PostgreSQL syntax, used for every dialect other than SQLite. chr(10) gives the same bare
        // LF as the SQLite version, so both backends must produce identical dialog text.
        c.exec("CREATE SCHEMA velto; CREATE FUNCTION velto.pkg_erro__mensagem_erro(text) RETURNS text "
               "LANGUAGE sql AS $$ select case when $1 = 'NULL PLEASE' then null "
               "else 'Erro traduzido:' || chr(10) || $1 end $$");
    }
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// gets a new dialog and zeroed counters, while m_db lives for the whole run and only changes its
// handle. Except in enterKey_endsTheModalRun, no modal loop runs: a script installed by init()
// answers for the user and records what the dialog showed.
class TestErrorsErro : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void clipboard_data();
    void clipboard();
    void translate_data() { velto::test::addBackendRows(); }
    void translate();
    void translate_nullResult();
    void translate_queryFailsShowsRawMessage();
    void translate_accountingMarker_data();
    void translate_accountingMarker();
    void translate_cycleFailureShownOnce();
    void enterKey_closes();
    void enterKey_endsTheModalRun();

private:
    std::unique_ptr<velto::db::Database> m_db;
    std::unique_ptr<TF_Erro> m_dialog;
    int m_modalRuns = 0;
    // Memo text captured at the moment the dialog would have been on screen; it is read through
    // memoText(), which the tests expect to use CR LF line ends.
    QString m_memoWhenShown;
};

void TestErrorsErro::initTestCase()
{
    m_db = std::make_unique<velto::db::Database>(QStringLiteral("Data_Base"));
}

void TestErrorsErro::init()
{
    m_dialog = std::make_unique<TF_Erro>();
    m_modalRuns = 0;
    m_memoWhenShown.clear();
    // Stands in for the modal loop and returns Accepted at once, so TranslateMessage() does not
    // block. The static_cast is valid only while TF_Erro is the sole dialog run through the
    // application in these tests.
    velto::frame::Application::instance().setModalScript([this](QDialog *d) {
        ++m_modalRuns;
        m_memoWhenShown = static_cast<TF_Erro *>(d)->memoText();
        return int(QDialog::Accepted);
    });
}

void TestErrorsErro::cleanup()
{
    // The script captures this, and the cycle callbacks capture locals of the test by reference.
    // Both are held outside the test object, so they are dropped here, before anything can call
    // them again.
    velto::frame::Application::instance().setModalScript({});
    TF_Erro::setAccountingCycle({});
    m_db->close();
    m_dialog.reset();
}

void TestErrorsErro::layout()
{
    TF_Erro &d = *m_dialog;
    QCOMPARE(d.size(), QSize(479, 208));
    QCOMPARE(d.windowTitle(), QStringLiteral("Mensagem"));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(d.Memo1->geometry(), QRect(159, 71, 305, 90));
    QVERIFY(d.Memo1->isReadOnly());
    QCOMPARE(d.Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
    QCOMPARE(d.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    QCOMPARE(d.SpeedButton1->text(), QStringLiteral("&OK"));
    // A button that takes no focus leaves the keyboard in Memo1, which is where the Enter tests
    // send their keys.
    QCOMPARE(d.SpeedButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(d.Image2->geometry(), QRect(164, 14, 53, 57));
    QCOMPARE(d.Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    QCOMPARE(d.Fechar1->text(), QStringLiteral("Fechar"));
    QCOMPARE(d.PopupMenu1->actions().size(), 2);
    QCOMPARE(d.palette().color(QPalette::Window), QColor(Qt::white));
}

void TestErrorsErro::clipboard_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    // Each section is a heading, the text and a closing CR LF, with one blank line between the
    // sections. An empty memo still gets its own line, hence three CR LF in a row in the last
    // case.
    QTest::newRow("two lines")
        << "A\r\nB" << "T"
        << "****** Mensagem Exibida ******\r\nA\r\nB\r\n\r\n****** Mensagem Técnica ******\r\nT\r\n";
    QTest::newRow("LF shown as CR LF")
        << "A\nB" << "ORA-00001: unique constraint"
        << "****** Mensagem Exibida ******\r\nA\r\nB\r\n\r\n****** Mensagem Técnica ******\r\n"
           "ORA-00001: unique constraint\r\n";
    QTest::newRow("empty memo")
        << "" << "T" << "****** Mensagem Exibida ******\r\n\r\n\r\n****** Mensagem Técnica ******\r\nT\r\n";
}

void TestErrorsErro::clipboard()
{
    QFETCH(QString, shown);
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // Raw message without a database: the translation fails and the memo is set below.
    m_dialog->TranslateMessage(raw);
    // Turns "A\r\nB" into "A\nB", so the first two rows put the same text in the memo and the CR
    // LF in the expected result has to come from the copy action. The explicit QString copy is
    // needed because replace() changes its object.
    m_dialog->Memo1->setPlainText(QString(shown).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Without this, text left by the previous row could satisfy the comparison.
    QApplication::clipboard()->clear();
    m_dialog->Copiarinformaestcnicas1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestErrorsErro::translate()
{
    VELTO_FETCH_DIALECT(dialect);
    auto host = HostConnection::open(dialect);
    createMessageFunction(*host);
    m_db->adoptHandle(host->handle());
    m_dialog->Translate(nullptr, velto::db::DbError(QStringLiteral("ORA-02292: violação de integridade")));
    QCOMPARE(m_modalRuns, 1);
    // The host function answers with LF after "Erro traduzido:", and the memo text reports it as
    // CR LF. The technical message below stays the untranslated original.
    QCOMPARE(m_memoWhenShown, QStringLiteral("Erro traduzido:\r\nORA-02292: violação de integridade"));
    QCOMPARE(m_dialog->sMensagemTecnica(), QStringLiteral("ORA-02292: violação de integridade"));
    m_dialog->Copiarinformaestcnicas1->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("****** Mensagem Exibida ******\r\nErro traduzido:\r\nORA-02292: violação de integridade\r\n"
                            "\r\n****** Mensagem Técnica ******\r\nORA-02292: violação de integridade\r\n"));
    // Closed while host, a local that owns the test connection, still exists.
    m_db->close();
}

void TestErrorsErro::translate_nullResult()
{
    auto host = HostConnection::open(Dialect::SQLite);
    createMessageFunction(*host);
    m_db->adoptHandle(host->handle());
    m_dialog->TranslateMessage(QStringLiteral("NULL PLEASE"));
    QCOMPARE(m_modalRuns, 1);
    // A NULL translation leaves the memo empty instead of falling back to the raw text, unlike a
    // query that fails. QCOMPARE treats null and empty QString as equal.
    QCOMPARE(m_memoWhenShown, QString());
    QCOMPARE(m_dialog->sMensagemTecnica(), QStringLiteral("NULL PLEASE"));
    m_db->close();
}

void TestErrorsErro::translate_queryFailsShowsRawMessage()
{
    auto host = HostConnection::open(Dialect::SQLite);   // no message function
    m_db->adoptHandle(host->handle());
    m_dialog->Translate(nullptr, std::runtime_error("disk I/O error\nat line 2"));
    QCOMPARE(m_modalRuns, 1);
    QCOMPARE(m_memoWhenShown, QStringLiteral("disk I/O error\r\nat line 2"));
    m_db->close();
}

void TestErrorsErro::translate_accountingMarker_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cycle");
    QTest::newRow("marker in the middle") << "ORA-20001: CTB_ONLINE lançamento sem conta" << true;
    QTest::newRow("marker alone") << "CTB_ONLINE" << true;
    // The marker match is case-sensitive, so this message takes the ordinary dialog path.
    QTest::newRow("lower case is an ordinary error") << "ora-20001: ctb_online" << false;
}

void TestErrorsErro::translate_accountingMarker()
{
    QFETCH(QString, message);
    QFETCH(bool, cycle);
    int cycles = 0;
    TF_Erro::setAccountingCycle([&] { ++cycles; });
    // Sets a known starting point: one modal run and "previous" as technical message. A marker
    // message then runs the cycle and leaves both untouched (1 run, "previous"); an ordinary one
    // brings the count to 2 and replaces the text.
    m_dialog->TranslateMessage(QStringLiteral("previous"));
    QCOMPARE(m_modalRuns, 1);
    m_dialog->TranslateMessage(message);
    QCOMPARE(cycles, cycle ? 1 : 0);
    QCOMPARE(m_modalRuns, cycle ? 1 : 2);
    QCOMPARE(m_dialog->sMensagemTecnica(), cycle ? QStringLiteral("previous") : message);
}

void TestErrorsErro::translate_cycleFailureShownOnce()
{
    // The failure itself carries the marker: it must still go to the dialog, once.
    int cycles = 0;
    TF_Erro::setAccountingCycle([&] {
        ++cycles;
        // If this text were dispatched by its marker again, the cycle would restart and cycles
        // would pass 1.
        throw std::runtime_error("CTB_ONLINE: work table locked");
    });
    // Makes sure the text compared at the end was recorded during this test.
    velto::frame::Application::instance().clearLastError();
    m_dialog->TranslateMessage(QStringLiteral("ORA-20001: CTB_ONLINE"));
    QCOMPARE(cycles, 1);
    QCOMPARE(m_modalRuns, 1);
    QCOMPARE(m_dialog->sMensagemTecnica(), QStringLiteral("CTB_ONLINE: work table locked"));
    QCOMPARE(velto::frame::Application::instance().lastErrorText(), QStringLiteral("CTB_ONLINE: work table locked"));
}

void TestErrorsErro::enterKey_closes()
{
    TF_Erro &d = *m_dialog;
    d.show();
    d.activateWindow();
    // A widget reports hasFocus() only once its window is active, so the focus check has to wait
    // for this.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.Memo1->hasFocus());
    QTest::keyClick(d.Memo1, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestErrorsErro::enterKey_endsTheModalRun()
{
    velto::frame::Application::instance().setModalScript({});   // a real modal loop
    bool pressed = false;
    // A zero timer fires only when an event loop runs, here the one started inside
    // TranslateMessage(), which blocks this function. A failing QTRY_VERIFY returns from the
    // lambda alone, so pressed stays false and is checked afterwards.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(m_dialog->isVisible() && m_dialog->Memo1->hasFocus());
        QTest::keyClick(m_dialog->Memo1, Qt::Key_Enter);
        pressed = true;
    });
    QTimer watchdog;   // a dialog that ignores Enter must not hang the run
    watchdog.setSingleShot(true);
    // reject() ends the loop with Rejected, so a timeout also fails the final result check.
    connect(&watchdog, &QTimer::timeout, m_dialog.get(), &QDialog::reject);
    watchdog.start(5000);
    m_dialog->TranslateMessage(QStringLiteral("qualquer erro"));
    QVERIFY(pressed);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

// Creates the QApplication that the widgets and clipboard need. The .moc include follows because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestErrorsErro)
#include "tst_errors_erro.moc"

// Start-up, the report export's clock check and window handling, and LibExit, in process.
#include "db/Database.h"
#include "db/Types.h"
#include "errors/U_Erro.h"
#include "frame/Application.h"
#include "frame/GridPack.h"
#include "plugin/Library.h"
#include "frame/U_Datamodule_Library.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace frame = velto::frame;
namespace plugin = velto::plugin;

// Drives the plugin library in one process through start-up, the report export and teardown, using
// real windows but scripted message boxes and modal runs. initTestCase starts the library and
// installs scripts that record into the fields below; the tests read those records, and cleanup
// empties the message list and the modal count after each test or data row. Qt Test runs the
// private slots in the order they are declared, and that order matters: libExit_twice destroys the
// windows that the earlier tests use.
class TestPluginLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void startUp_createsTheSingleInstances();
    void singleInstances_workWhenFirstUsed();
    void clocksDiffer_data();
    void clocksDiffer();
    void modalExport_data();
    void modalExport();
    void modalExport_serverDateFails();
    void nonModalExport_noClockCheck();
    void libExit_twice();   // last: tears the library down

private:
    QList<frame::MessageRequest> m_messages;
    int m_modalRuns = 0;
    // A QPointer, because the modal export frees its dialog before returning; a raw pointer would
    // dangle after that call.
    QPointer<QDialog> m_lastModal;
};

void TestPluginLifecycle::initTestCase()
{
    plugin::ensureStartedUp();
    auto &app = frame::Application::instance();
    app.setMessageScript([this](const frame::MessageRequest &r) {
        m_messages << r;
        return QMessageBox::Ok;
    });
    // Stands in for the user: the run is counted and answered with Accepted at once, so no test
    // waits for input.
    app.setModalScript([this](QDialog *d) {
        ++m_modalRuns;
        m_lastModal = d;
        return int(QDialog::Accepted);
    });
    // The dialog has no parent, so whoever receives it must free it: the modal export does so
    // itself, while the non-modal test deletes its windows by hand.
    plugin::setReportFactory([] {
        auto *d = new QDialog;
        d->setObjectName(QStringLiteral("R206"));
        return d;
    });
}

void TestPluginLifecycle::cleanup()
{
    m_messages.clear();
    m_modalRuns = 0;
    // The clocks set by modalExport capture its local variables by reference, so they must be
    // dropped before another test could call them.
    plugin::setClocks({}, {});
}

void TestPluginLifecycle::startUp_createsTheSingleInstances()
{
    QVERIFY(plugin::startedUp());
    // The lookup dialogs first, in their order, then the error dialog: all hidden.
    const QList<QWidget *> created{velto::lookup::F_PesquisaGlobal, velto::lookup::F_PesquisaGlobal2,
                                   velto::lookup::F_PesquisaGlobal5, velto::lookup::F_PesquisaGlobal5Report,
                                   velto::errors::F_Erro};
    for (QWidget *w : created) {
        QVERIFY(w);
        QVERIFY(!w->isVisible());
    }
    // The application object owns them in the order they were made.
    QList<QWidget *> owned = frame::Application::instance().ownedWindows();
    // Other windows may be owned too. Removing them keeps the relative order of the rest, so the
    // comparison checks presence and creation order together.
    owned.removeIf([&](QWidget *w) { return !created.contains(w); });
    QCOMPARE(owned, created);
    QVERIFY(frame::DataModule_Library);
    QCOMPARE(frame::DataModule_Library->Database1()->alias(), QStringLiteral("Data_Base"));
    QVERIFY(!frame::DataModule_Library->Database1()->connected());
    QCOMPARE(frame::DataModule_Library->siLangDispatcher_Main().activeLanguage(), 1);
    QCOMPARE(plugin::ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
    QVERIFY(velto::frame::GridPack::initialized());
    // Before DBSync no handler: the default message box shows errors.
    QVERIFY(!frame::Application::instance().hasExceptionHandler());
    const velto::errors::TF_Erro *erro = velto::errors::F_Erro;
    // The pointer saved above must still match afterwards; a second start-up that rebuilt the
    // dialog would change it.
    plugin::startUp();   // runs once
    QCOMPARE(velto::errors::F_Erro, erro);
}

void TestPluginLifecycle::singleInstances_workWhenFirstUsed()
{
    // Start-up leaves the controls to the first use; showing or translating must build them.
    auto *lookup = velto::lookup::F_PesquisaGlobal5.data();
    QVERIFY(lookup);
    lookup->show();
    QVERIFY(lookup->DBGrid1);
    QVERIFY(lookup->DBGrid1->isVisible());
    QVERIFY(lookup->B_Localiza);
    QVERIFY(lookup->Word_Search->isVisible());
    lookup->hide();

    // No connection yet: the translation fails and the raw message is shown.
    const int runs = m_modalRuns;
    velto::errors::F_Erro->TranslateMessage(QStringLiteral("ORA-00001: restrição exclusiva violada"));
    QCOMPARE(m_modalRuns, runs + 1);
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(m_lastModal.data(), static_cast<QDialog *>(velto::errors::F_Erro));
    QCOMPARE(velto::errors::F_Erro->memoText(), QStringLiteral("ORA-00001: restrição exclusiva violada"));
}

void TestPluginLifecycle::clocksDiffer_data()
{
    QTest::addColumn<qint64>("serverAheadSecs");
    QTest::addColumn<bool>("differ");
    QTest::newRow("same") << qint64(0) << false;
    // The limit is inclusive and the same in both directions: 10800 seconds still passes, 10801 is
    // the first value that differs.
    QTest::newRow("server 3h ahead") << qint64(10800) << false;
    QTest::newRow("server 3h 1s ahead") << qint64(10801) << true;
    QTest::newRow("local 3h ahead") << qint64(-10800) << false;
    QTest::newRow("local 3h 1s ahead") << qint64(-10801) << true;
    QTest::newRow("days apart") << qint64(-86400 * 3) << true;
}

void TestPluginLifecycle::clocksDiffer()
{
    QFETCH(qint64, serverAheadSecs);
    QFETCH(bool, differ);
    // An awkward time of day, so that the fractions are not exact binary numbers.
    const QDateTime local(QDate(2024, 5, 10), QTime(10, 17, 33, 421));
    const QDateTime server = local.addSecs(serverAheadSecs);
    // Three hours is 0.125 of a day and one second about 0.0000116. The check must absorb the
    // rounding in the two day values yet still tell that one second apart.
    QCOMPARE(plugin::clocksDiffer(velto::db::toDays(server), velto::db::toDays(local)), differ);
}

void TestPluginLifecycle::modalExport_data()
{
    QTest::addColumn<qint64>("serverAheadSecs");
    QTest::addColumn<bool>("shown");
    QTest::newRow("server 3h ahead opens") << qint64(10800) << true;
    QTest::newRow("server 3h 1s ahead warns") << qint64(10801) << false;
    QTest::newRow("local 3h ahead opens") << qint64(-10800) << true;
    QTest::newRow("local 3h 1s ahead warns") << qint64(-10801) << false;
}

void TestPluginLifecycle::modalExport()
{
    QFETCH(qint64, serverAheadSecs);
    QFETCH(bool, shown);
    // One second before midnight, so a server ahead falls on the next date: 10800 seconds gives
    // 02:59:59 on 11 May. A check on the time of day alone would fail these rows.
    const QDateTime local(QDate(2024, 5, 10), QTime(23, 59, 59));
    QStringList order;
    plugin::setClocks([&] { order << "server"; return local.addSecs(serverAheadSecs); },
                     [&] { order << "local"; return local; });
    plugin::Ex_F_RRelatorioEmbarqueRastreabilidade_v2(true);
    // Each clock is read exactly once, the server first.
    QCOMPARE(order, (QStringList{"server", "local"}));
    QCOMPARE(m_modalRuns, shown ? 1 : 0);
    if (shown) {
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
        QCOMPARE(m_messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // Freed before returning, in both cases.
    QVERIFY(!plugin::F_RRelatorioEmbarqueRastreabilidade_v2);
}

void TestPluginLifecycle::modalExport_serverDateFails()
{
    // The return type is spelled out because a lambda that only throws would otherwise return void
    // and not fit a clock that yields a QDateTime.
    plugin::setClocks([]() -> QDateTime { throw std::runtime_error("ORA-03113: end-of-file on communication channel"); },
                     [] { return QDateTime::currentDateTime(); });
    // The failure reaches the caller unchanged, with no dialog run and no window left behind.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plugin::Ex_F_RRelatorioEmbarqueRastreabilidade_v2(true));
    QCOMPARE(m_modalRuns, 0);
    QVERIFY(!plugin::F_RRelatorioEmbarqueRastreabilidade_v2);
}

void TestPluginLifecycle::nonModalExport_noClockCheck()
{
    // Both clocks throw, so reading either one would end the test with an exception.
    plugin::setClocks([]() -> QDateTime { throw std::runtime_error("no clock check expected"); },
                     []() -> QDateTime { throw std::runtime_error("no clock check expected"); });
    plugin::Ex_F_RRelatorioEmbarqueRastreabilidade_v2(false);
    // Saved before the second call, which points the global at a new window while the first stays
    // open.
    QPointer<QWidget> first = plugin::F_RRelatorioEmbarqueRastreabilidade_v2;
    plugin::Ex_F_RRelatorioEmbarqueRastreabilidade_v2(false);
    QPointer<QWidget> second = plugin::F_RRelatorioEmbarqueRastreabilidade_v2;
    QVERIFY(first && second);
    QVERIFY(first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(m_modalRuns, 0);
    delete first.data();
    delete second.data();
}

void TestPluginLifecycle::libExit_twice()
{
    QStringList finalized;
    velto::frame::GridPack::registerUnit({}, [&] { finalized << "a"; });
    velto::frame::GridPack::registerUnit({}, [&] { finalized << "b"; });
    // Taken before the teardown: a cleared global alone wouldn't show that the object was
    // destroyed, but a QPointer turns null only when it is.
    QPointer<QWidget> erro = velto::errors::F_Erro;
    QPointer<QObject> module = frame::DataModule_Library;
    QPointer<QWidget> pesquisa5 = velto::lookup::F_PesquisaGlobal5.data();
    plugin::LibExit();
    QVERIFY(!velto::lookup::F_PesquisaGlobal);
    QVERIFY(!velto::lookup::F_PesquisaGlobal5Report);
    QVERIFY(!pesquisa5);
    QVERIFY(!velto::errors::F_Erro);
    QVERIFY(!frame::DataModule_Library);
    QVERIFY(!erro);
    QVERIFY(!module);
    QCOMPARE(finalized, (QStringList{"b", "a"}));   // reverse order of registration
    // A repeated call must not run the finalizers again; if it did, the list would read b, a, b,
    // a.
    plugin::LibExit();
    QCOMPARE(finalized, (QStringList{"b", "a"}));
    QVERIFY(plugin::tornDown());
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPluginLifecycle)
#include "tst_plugin_lifecycle.moc"

// The accounting inconsistency cycle that the error handler runs for "CTB_ONLINE": the work
// table filled, the listing shown only with rows, the work table cleared in every case, no
// error dialog; and the printed listing.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Types.h"
#include "errors/U_Erro.h"
#include "frame/Application.h"
#include "printing/report/Report.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"
#include "widgets/DBGrid.h"
#include "widgets/QueryModel.h"
#include "hostdb/KitFixture.h"

#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace velto;
using reports::TF_ProcessarContabilizacaoInconsistencia;

namespace {

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}


} // namespace

class TestAccounting : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::Kit> kit;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<errors::TF_Erro> erro;
    int errorDialogs = 0;
    QString errorShown;
    std::function<void(TF_ProcessarContabilizacaoInconsistencia &)> onListing;
    int listings = 0;

    int workRows() { return kit->value(QStringLiteral("select count(*) from velto_fis.inconsistencia_contabilizacao")).toInt(); }

    void start(db::Dialect dialect)
    {
        kit = test::Kit::create(dialect);
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(kit->handle());
        erro = std::make_unique<errors::TF_Erro>();
        auto &app = frame::Application::instance();
        // As the plug-in installs them: the error dialog handles every failure, and the
        // marker runs the accounting cycle.
        app.setExceptionHandler([this](QObject *sender, const std::exception &e) { erro->Translate(sender, e); });
        errors::TF_Erro::setAccountingCycle(&reports::ProcessarInconsistenciaContabil);
        app.setModalScript([this](QDialog *dialog) {
            if (auto *listing = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(dialog)) {
                ++listings;
                if (onListing)
                    onListing(*listing);
                return int(QDialog::Rejected);
            }
            if (dialog == erro.get()) {
                ++errorDialogs;
                errorShown = erro->sMensagemTecnica();
            }
            return int(QDialog::Rejected);
        });
    }

    // A failure in a library window's handler, as the error handler receives it.
    void raise(const QString &message)
    {
        QObject window;
        frame::Application::instance().guard(&window, [&] { throw db::DbError(message); });
    }

private slots:
    void cleanup()
    {
        auto &app = frame::Application::instance();
        app.setModalScript({});
        app.setExceptionHandler({});
        errors::TF_Erro::setAccountingCycle({});
        erro.reset();
        database.reset();
        kit.reset();
        onListing = {};
        listings = errorDialogs = 0;
        errorShown.clear();
    }

    void cycle_showsTheRowsThenClears_data() { test::addBackendRows(); }
    void cycle_showsTheRowsThenClears()
    {
        VELTO_FETCH_DIALECT(dialect);
        start(dialect);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listing.pdf"));
        int rowsWhileShown = -1;
        QString footer;
        QList<QStringList> shown;   // the grid's rows, column by column
        onListing = [&](TF_ProcessarContabilizacaoInconsistencia &w) {
            rowsWhileShown = workRows();
            QCOMPARE(w.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
            QCOMPARE(w.size(), QSize(885, 560));
            footer = w.cxGrid1->footerText();
            auto *model = w.cxGrid1->queryModel();
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row << model->index(r, c).data().toString();
                shown << row;
            }
            w.Relatorio->DeviceType = QStringLiteral("PDFFile");
            w.Relatorio->TextFileName = pdf;
            w.Relatorio->ShowPrintDialog = false;
            w.Relatorio->Print();
        };
        const QDate before = QDate::currentDate();
        raise(QStringLiteral("ORA-20001: CTB_ONLINE lançamento sem conta"));
        const QDate after = QDate::currentDate();
        QCOMPARE(listings, 1);
        QCOMPARE(errorDialogs, 0);
        QCOMPARE(rowsWhileShown, 4);
        QCOMPARE(workRows(), 0);
        QCOMPARE(footer, QStringLiteral("Total:4"));
        // Ordered by date, then kind; the description cut at 250 characters.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].mid(0, 6), (QStringList{"2", "09/12/2026", "3301", "NF Entrada", "NF 000003301 série U",
                                                  "Centro de custo 4.02.001 inativo na data do lançamento."}));
        QCOMPARE(shown[2].mid(0, 5), (QStringList{"1", "10/12/2026", "458712", "NF Saída", "NF 000458712 série 1"}));
        QCOMPARE(shown[2].value(5),
                 QStringLiteral("Lançamento contábil sem contrapartida: a nota fiscal de saída 000458712 série 1, emitida "
                                "para Supermercados Bom Preço Ltda, tem o CFOP 5101 (venda de produção do estabelecimento) "
                                "sem conta contábil de receita cadastrada para a natureza de operação 51"));
        QVERIFY(!reports::F_ProcessarContabilizacaoInconsistencia);

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Relação Inconsistências Contabilização")), qPrintable(text));
        // The server's date and the printing date: the day the cycle ran, on either side of
        // midnight.
        const QString today = QStringLiteral("(?:%1|%2)").arg(db::formatDate(before), db::formatDate(after));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Período:\\s+") + today + QStringLiteral(" a ") + today)));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Empresa:\\s+FRIGOR"))));
        QVERIFY(text.contains(QStringLiteral("Velto - Sistemas Corporativos - RB")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Emissão:\\s+") + today)));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Pag.:\\s+1"))));
        // The whole description is printed, wrapped: its last words too.
        QVERIFY(text.contains(QStringLiteral("fica desequilibrado.")));
        QVERIFY2(text.contains(QStringLiteral("inativo na data do lançamento.")), qPrintable(text));
    }

    // No rows after the fill: no window, no message, and the clear block still runs.
    void cycle_emptyShowsNothing_data() { test::addBackendRows(); }
    void cycle_emptyShowsNothing()
    {
        VELTO_FETCH_DIALECT(dialect);
        start(dialect);
        kit->exec(QStringLiteral("delete from velto_fis.inconsistencia_origem"));
        raise(QStringLiteral("CTB_ONLINE"));
        QCOMPARE(listings, 0);
        QCOMPARE(errorDialogs, 0);
        QCOMPARE(workRows(), 0);
    }

    // A failure of the window's creation handler is shown there (as any creation handler's)
    // and the listing still opens; a failure while it is shown leaves the cycle. Either way
    // the clear block runs and the failure is shown once and kept as the last error.
    void cycle_failureClearsAndIsShownOnce_data()
    {
        QTest::addColumn<db::Dialect>("dialect");
        QTest::addColumn<bool>("whileCreating");
        for (auto [name, d] : {std::pair{"sqlite", db::Dialect::SQLite}, std::pair{"postgres", db::Dialect::PostgreSQL}}) {
            QTest::addRow("%s, creating", name) << d << true;
            QTest::addRow("%s, shown", name) << d << false;
        }
    }
    void cycle_failureClearsAndIsShownOnce()
    {
        VELTO_FETCH_DIALECT(dialect);
        QFETCH(bool, whileCreating);
        start(dialect);
        if (whileCreating) {
            // The window reads the current company's name when it is created.
            kit->exec(QStringLiteral("alter table velto_fis.empresa rename to empresa_fora"));
        } else {
            onListing = [](TF_ProcessarContabilizacaoInconsistencia &) { throw std::runtime_error("printer gone"); };
        }
        raise(QStringLiteral("ORA-20001: CTB_ONLINE"));
        QCOMPARE(listings, 1);
        QCOMPARE(workRows(), 0);
        QCOMPARE(errorDialogs, 1);
        const QString expected = whileCreating ? QStringLiteral("EMPRESA") : QStringLiteral("printer gone");
        QVERIFY2(errorShown.contains(expected, Qt::CaseInsensitive), qPrintable(errorShown));
        QVERIFY(frame::Application::instance().lastErrorText().contains(expected, Qt::CaseInsensitive));
        QVERIFY(!reports::F_ProcessarContabilizacaoInconsistencia);
    }

    // A description of several thousand characters grows its line over the following pages.
    void report_longDescriptionSpansPages_data() { test::addBackendRows(); }
    void report_longDescriptionSpansPages()
    {
        VELTO_FETCH_DIALECT(dialect);
        start(dialect);
        // Under the column's 4,000 characters, with empty lines that the print keeps.
        QString longText;
        for (int i = 1; i <= 110; ++i)
            longText += QStringLiteral("linha %1 da inconsistência; ").arg(i, 3, 10, QLatin1Char('0'));
        longText += QStringLiteral("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nfim do texto");
        QVERIFY(longText.size() < 4000);
        kit->exec(QStringLiteral("insert into velto_fis.inconsistencia_origem values (1, %1, 7, 'Duplicata', 'DP 7', '%2')")
                      .arg(kit->dateLiteral(QDate(2026, 12, 31)), longText));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        onListing = [&](TF_ProcessarContabilizacaoInconsistencia &w) {
            w.Relatorio->DeviceType = QStringLiteral("PDFFile");
            w.Relatorio->TextFileName = pdf;
            w.Relatorio->ShowPrintDialog = false;
            w.Relatorio->Print();
        };
        raise(QStringLiteral("CTB_ONLINE"));
        QCOMPARE(listings, 1);
        QVERIFY(pdfPages(pdf) >= 2);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("linha 110 da")));
        QVERIFY(text.contains(QStringLiteral("fim do texto")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Pag.:\\s+2"))));
    }
};

QTEST_MAIN(TestAccounting)
#include "tst_accounting.moc"

// Every window of the library on a desk's screen: it fits the screen's available area, shrunk as
// far as needed, with no caption cut; and Alt with a letter that is no mnemonic types nothing
// into a field of a library window, while a host's own windows are left alone.
//
// The screen is VELTO_TEST_SCREEN ("1024x768@2": 1024 x 768 pixels at 200 %, the default), made
// with the offscreen platform's screen configuration before the application starts.
#include "hostdb/KitFixture.h"

#include "db/Database.h"
#include "db/Query.h"
#include "errors/U_Erro.h"
#include "frame/Application.h"
#include "frame/DeskWindows.h"
#include "frame/LanguageDispatcher.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "printing/U_Preview.h"
#include "printing/U_RelatorioExportar.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"
#include "reports/U_RRelatorioEmbarqueRastreabilidade_v2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velto;
using WindowFactory = std::function<QWidget *()>;
Q_DECLARE_METATYPE(WindowFactory)

namespace {

template <class Dialog>
QWidget *lookupDialog()
{
    auto *dialog = new Dialog;
    dialog->ensureUi();
    if constexpr (requires { dialog->Panel1; })
        dialog->Panel1->show();
    return dialog;
}

// Captions that are cut: a visible button or label narrower than its text (with its glyph) or
// lower than a line of it, or whose text is not wholly inside every widget around it up to the
// window.
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    const auto check = [&](QWidget *control, const QString &text) {
        if (text.isEmpty() || !control->isVisible())
            return;
        const QString name = control->objectName() + u'(' + text + u')';
        const QSize needed(control->sizeHint().width(), control->fontMetrics().height());
        if (control->width() < needed.width() || control->height() < needed.height()) {
            cut << name + QStringLiteral(" is smaller than its text");
            return;
        }
        // The part the text takes (a label's text starts at its left edge).
        QRect rect(QPoint(0, 0), needed.boundedTo(control->size()));
        for (QWidget *w = control; w != window; w = w->parentWidget()) {
            rect.translate(w->pos());
            if (!w->parentWidget()->rect().contains(rect)) {
                cut << name + QStringLiteral(" runs out of ") + w->parentWidget()->objectName();
                return;
            }
        }
    };
    for (auto *button : window->findChildren<QAbstractButton *>())
        check(button, button->text());
    for (auto *label : window->findChildren<QLabel *>())
        check(label, label->text());
    return cut;
}

} // namespace

class TestDeskWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::Kit> kit;
    std::unique_ptr<db::Database> database;

private slots:
    void initTestCase()
    {
        kit = test::Kit::create(db::Dialect::SQLite);
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(kit->handle());
        // The screen really is the desk's.
        const QByteArray screen = qgetenv("VELTO_TEST_SCREEN");
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$")).match(QString::fromLatin1(screen.isEmpty() ? "1024x768@2" : screen));
        QVERIFY(m.hasMatch());
        const QSize logical = QSize(m.captured(1).toInt(), m.captured(2).toInt()) / m.captured(3).toInt();
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), logical);
    }
    void cleanupTestCase()
    {
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Portuguese);
        database.reset();
        kit.reset();
    }

    void fitsTheScreen_data()
    {
        QTest::addColumn<WindowFactory>("window");
        QTest::addColumn<int>("language");
        const QList<std::pair<const char *, WindowFactory>> windows{
            {"F_RRelatorioEmbarqueRastreabilidade_v2", [] { return new reports::TF_RRelatorioEmbarqueRastreabilidade_v2; }},
            {"F_ProcessarContabilizacaoInconsistencia",
             [] { return new reports::TF_ProcessarContabilizacaoInconsistencia; }},
            {"F_RelatorioExportar", [] { return new printing::TF_RelatorioExportar; }},
            {"F_Preview", [] { return new printing::TF_Preview; }},
            {"F_Erro", [] { return new errors::TF_Erro; }},
            {"F_PesquisaGlobal",
             [] {
                 auto *dialog = static_cast<lookup::TF_PesquisaGlobal *>(lookupDialog<lookup::TF_PesquisaGlobal>());
                 dialog->Query->setSqlText(QStringLiteral("select 'x' \"NOME\" from dual where 'X' like :WordSearch"));
                 dialog->WordSearch = true;
                 return dialog;
             }},
            {"F_PesquisaGlobal2", [] { return lookupDialog<lookup::TF_PesquisaGlobal2>(); }},
            {"F_PesquisaGlobal5", [] { return lookupDialog<lookup::TF_PesquisaGlobal5>(); }},
            {"F_PesquisaGlobal5Report",
             [] {
                 auto *dialog =
                     static_cast<lookup::TF_PesquisaGlobal5Report *>(lookupDialog<lookup::TF_PesquisaGlobal5Report>());
                 // The companies, with a flag column, so that the state check boxes show too.
                 dialog->parametrosPesquisa.Sql = QStringLiteral(
                     "select codigo_empresa \"Codigo\", razao_social \"Razao Social\", 1 \"ATIVO\" from velto_fis.empresa");
                 return dialog;
             }},
            {"PrintDialog", [] { return new QPrintDialog; }},
        };
        for (const auto &[name, factory] : windows) {
            QTest::addRow("%s Portuguese", name) << factory << 1;
            QTest::addRow("%s Spanish", name) << factory << 2;
        }
    }
    void fitsTheScreen()
    {
        QFETCH(WindowFactory, window);
        QFETCH(int, language);
        frame::mainLanguageDispatcher().setActiveLanguage(language);
        std::unique_ptr<QWidget> w(window());
        QString failure = QStringLiteral("not shown");
        const auto look = [&](QWidget *shown) {
            if (!QTest::qWaitForWindowExposed(shown))
                return;
            QCoreApplication::processEvents();
            const QRect area = shown->screen()->availableGeometry();
            const QRect frame = shown->frameGeometry();
            if (!area.contains(frame)) {
                failure = QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                              .arg(shown->objectName())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(area.width())
                              .arg(area.height());
                return;
            }
            failure = cutCaptions(shown).join(QLatin1String("; "));
            if (!failure.isEmpty())
                return;
            // Made as small as it lets itself be made (by the user, or on a smaller screen),
            // it still cuts no caption.
            const QSize smallest = shown->minimumSize();
            if (smallest.isEmpty() || smallest == shown->size())
                return;
            shown->resize(smallest);
            QCoreApplication::processEvents();
            const QStringList cut = cutCaptions(shown);
            if (!cut.isEmpty())
                failure = QStringLiteral("at %1x%2: ").arg(smallest.width()).arg(smallest.height()) + cut.join(QLatin1String("; "));
        };
        if (auto *lookup = qobject_cast<lookup::TF_PesquisaGlobal5Report *>(w.get())) {
            // Shown by its Open, which fills the search row: the modal seam marks it.
            frame::Application::instance().setModalScript([&](QDialog *d) {
                d->show();
                look(d);
                return int(QDialog::Rejected);
            });
            lookup->Open();
            frame::Application::instance().setModalScript({});
            w.release()->deleteLater();
        } else {
            // A window of the library, as the form factory makes it.
            frame::Application::instance().adopt(w.get());
            w->show();
            look(w.get());
            frame::Application::instance().release(w.release(), false);
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Alt with a letter types nothing into a field of a library window (Alt+E in "Certificado
    // nº"), and nothing into its list either; the same key in a host's own window is the host's
    // affair; Ctrl+Alt (AltGr on Windows) still types.
    void altLetterTypesNothing()
    {
        auto *form = new reports::TF_RRelatorioEmbarqueRastreabilidade_v2;
        frame::Application::instance().adopt(form);
        const auto free = qScopeGuard([form] { frame::Application::instance().release(form, true); });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->EdtCertificado->setFocus();
        QTest::keyClicks(form->EdtCertificado, QStringLiteral("12"));
        QTest::keyClick(form->EdtCertificado, Qt::Key_E, Qt::AltModifier);
        QTest::keyClick(form->EdtCertificado, Qt::Key_3, Qt::AltModifier);
        QCOMPARE(form->EdtCertificado->text(), QStringLiteral("12"));
        QTest::keyClick(form->EdtCertificado, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(form->EdtCertificado->text(), QStringLiteral("12e"));

        QWidget host;
        auto *field = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(field->text(), QStringLiteral("e"));
        QVERIFY(!frame::isDeskWidget(field));
    }

    // The modal seam makes a dialog the library's, and what it opens too.
    void modalRunsAreDeskWindows()
    {
        QDialog dialog;
        QDialog child(&dialog);
        bool marked = false;
        frame::Application::instance().setModalScript([&](QDialog *d) {
            marked = frame::isDeskWidget(d) && frame::isDeskWidget(&child);
            return int(QDialog::Rejected);
        });
        QVERIFY(!frame::isDeskWidget(&dialog));
        frame::Application::instance().execModal(&dialog);
        frame::Application::instance().setModalScript({});
        QVERIFY(marked);
    }
};

int main(int argc, char **argv)
{
    // The desk's screen, before the application reads the platform.
    QByteArray screen = qgetenv("VELTO_TEST_SCREEN");
    if (screen.isEmpty())
        screen = "1024x768@2";
    const QList<QByteArray> parts = screen.replace('@', 'x').split('x');
    if (parts.size() != 3)
        return 2;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write("{\"screens\": [{\"name\": \"desk\", \"x\": 0, \"y\": 0, \"width\": " + parts[0] + ", \"height\": "
               + parts[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", parts[2]);
    QApplication app(argc, argv);
    TestDeskWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deskwindows.moc"

// Every window of the library, in every language: no two of its controls answer the same
// Alt key. Qt does nothing for a key two controls share when neither takes the focus (the
// toolbar buttons never do), so a clash is a key that silently does nothing.
#include "hostdb/KitFixture.h"

#include "db/Database.h"
#include "errors/U_Erro.h"
#include "frame/LanguageDispatcher.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "printing/C_Consult_Form5.h"
#include "printing/C_Form5.h"
#include "printing/C_Global_Form5.h"
#include "printing/C_Print_Form5.h"
#include "printing/U_Preview.h"
#include "printing/U_RelatorioExportar.h"
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"
#include "reports/U_RRelatorioEmbarqueRastreabilidade_v2.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace velto;
using WindowFactory = std::function<QWidget *()>;
Q_DECLARE_METATYPE(WindowFactory)

namespace {

// The Alt keys of a window's controls that are shown (or shown when the window is), each with
// the names of the controls that answer it.
QMap<QString, QStringList> altKeys(QWidget *window)
{
    QMap<QString, QStringList> keys;
    auto add = [&](const QKeySequence &key, QWidget *control, const QString &caption) {
        if (!key.isEmpty() && control->isVisibleTo(window))
            keys[key.toString()] << control->objectName() + u'(' + caption + u')';
    };
    for (auto *button : window->findChildren<QAbstractButton *>())
        add(button->shortcut(), button, button->text());
    for (auto *label : window->findChildren<QLabel *>())
        if (label->buddy())
            add(QKeySequence::mnemonic(label->text()), label, label->text());
    for (auto *group : window->findChildren<QGroupBox *>())
        add(QKeySequence::mnemonic(group->title()), group, group->title());
    return keys;
}

// A lookup dialog with its controls built and its search row shown, as Open shows it.
template <class Dialog>
QWidget *lookupDialog()
{
    auto *dialog = new Dialog;
    dialog->ensureUi();
    if constexpr (requires { dialog->Panel1; })
        dialog->Panel1->show();
    return dialog;
}

} // namespace

class TestMnemonics : public QObject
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
    }
    void cleanupTestCase()
    {
        frame::mainLanguageDispatcher().setActiveLanguage(frame::Portuguese);
        database.reset();
        kit.reset();
    }

    void noTwoControlsShareAnAltKey_data()
    {
        QTest::addColumn<WindowFactory>("window");
        QTest::addColumn<int>("language");
        const QList<std::pair<const char *, WindowFactory>> windows{
            {"F_Global_Form5", [] { return new printing::TF_Global_Form5; }},
            {"F_Single_Form5", [] { return new printing::TF_Single_Form5; }},
            {"F_Consult_Form5", [] { return new printing::TF_Consult_Form5; }},
            {"F_Print_Form5", [] { return new printing::TF_Print_Form5; }},
            {"F_RelatorioExportar", [] { return new printing::TF_RelatorioExportar; }},
            {"F_Preview", [] { return new printing::TF_Preview; }},
            {"F_RRelatorioEmbarqueRastreabilidade_v2", [] { return new reports::TF_RRelatorioEmbarqueRastreabilidade_v2; }},
            {"F_ProcessarContabilizacaoInconsistencia",
             [] { return new reports::TF_ProcessarContabilizacaoInconsistencia; }},
            {"F_PesquisaGlobal", [] { return lookupDialog<lookup::TF_PesquisaGlobal>(); }},
            {"F_PesquisaGlobal2", [] { return lookupDialog<lookup::TF_PesquisaGlobal2>(); }},
            {"F_PesquisaGlobal5", [] { return lookupDialog<lookup::TF_PesquisaGlobal5>(); }},
            {"F_PesquisaGlobal5Report", [] { return lookupDialog<lookup::TF_PesquisaGlobal5Report>(); }},
            {"F_Erro", [] { return new errors::TF_Erro; }},
        };
        const char *languages[] = {"Portuguese", "Spanish", "English"};
        for (const auto &[name, factory] : windows)
            for (int language = 1; language <= 3; ++language)
                QTest::addRow("%s %s", name, languages[language - 1]) << factory << language;
    }
    void noTwoControlsShareAnAltKey()
    {
        QFETCH(WindowFactory, window);
        QFETCH(int, language);
        frame::mainLanguageDispatcher().setActiveLanguage(language);
        std::unique_ptr<QWidget> w(window());
        QStringList clashes;
        int keys = 0;
        const auto found = altKeys(w.get());
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            ++keys;
            if (it.value().size() > 1)
                clashes << it.key() + QLatin1String(": ") + it.value().join(QLatin1String(", "));
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1String("; "))));
        // The first base has no captions; every other window has some, or the walk missed them.
        if (w->objectName() != QLatin1String("F_Global_Form5"))
            QVERIFY2(keys > 0, "no Alt key found: the walk missed the window's controls");
    }

    // The clash that the export dialog had: Alt+S is Salvar's; Sair keeps its caption.
    void exportDialog_altSIsSalvar()
    {
        printing::TF_RelatorioExportar dialog;
        const auto keys = altKeys(&dialog);
        QCOMPARE(keys.value(QStringLiteral("Alt+S")), QStringList{QStringLiteral("B_Localiza(&Salvar)")});
        QCOMPARE(dialog.B_Sair->text(), QStringLiteral("&Sair"));
    }
};

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"

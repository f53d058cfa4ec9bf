#pragma once

// The common body of the two lookups with predicate: the wrapped statement with its marker
// lines, the search row that writes a WHERE clause, and the title-click ordering. The two
// dialogs differ only in the points the Variant selects.

#include "LookupSupport.h"

#include <QVariant>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;

namespace velto::db {
class Query;
}
namespace velto::widgets {
class TDBGrid;
}

namespace velto::lookup::Internal {

class PredicateLookup : public LookupDialog
{
    Q_OBJECT
public:
    enum class Variant { Two, Five };

    // The operator lists, in each variant's order.
    static QStringList operatorList(Variant variant);
    // The statement as Open writes it, before any search or sort.
    static QStringList wrappedStatement(const QString &sql, const QString &orderField = {});

    QWidget *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    widgets::TDBGrid *DBGrid1 = nullptr;
    db::Query *Query = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *Localizar1 = nullptr;

    void DBGrid1DblClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void DBGrid1TitleClick(int column);
    // The search (B_PesquisaClick / B_LocalizaClick).
    void search();

    static QString Predicado(const QString &operador, const QString &valor)
    {
        return lookup::Predicado(operador, valor);
    }

protected:
    PredicateLookup(Variant variant, QWidget *parent);
    void buildUi() override;
    QVariant openLookup(const QString &sql, int resultField, int defaultField, int defaultOperator,
                        pgStyle style, const QString &orderField);
    void formShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QToolButton *searchButton() const { return m_searchButton; }

private:
    void hideRowIdColumns();

    Variant m_variant;
    QToolButton *m_searchButton = nullptr;
    int m_tag = 0;
};

} // namespace velto::lookup::Internal

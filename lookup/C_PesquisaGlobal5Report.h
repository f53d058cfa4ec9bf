#pragma once

// The lookup for report parameters: the word search of variant 5 over a grid with eleven
// column positions, an optional filter on an active/inactive flag column and an optional
// multiple selection through the check-box column "SEL".

#include "LookupSupport.h"
#include "frame/Application.h"

#include <QColor>
#include <QPointer>
#include <QVariant>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class QWidget;

namespace velto::db {
class Query;
}
namespace velto::widgets {
class QueryModel;
}

namespace velto::lookup {

namespace Internal {
class ReportGridModel;
}

// The lookup's parameters, with their defaults.
struct TParametrosPesquisa {
    QString Sql;
    // With multiple selection: zero-based column of the statement whose values are returned
    // (the selection column is 0).
    int ResultField = 1;
    // 1-based position in the search-column list (after the flag and "SEL" are removed).
    int DefaultField = 2;
    // 1-based position in "Iniciado", "Finalizado", "Contendo", "=", ...: "Contendo".
    int DefaultOperator = 3;
    // Upper-case name of the flag column (1 active, 0 inactive); empty: none, unless the
    // statement mentions "ATIVO".
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public Internal::LookupDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr, frame::UiBuild build = frame::UiBuild::Now);
    ~TF_PesquisaGlobal5Report() override;

    // Shows the lookup described by parametrosPesquisa. Confirmed: without multiple
    // selection (or with one row found) every column of the row as text; with multiple
    // selection the column ResultField of every marked row, in the query's order. Nothing
    // (nullopt) when cancelled or when anything fails (the dialog is then not shown and no
    // message appears). parametrosPesquisa is back at its defaults afterwards.
    std::optional<QStringList> Open();

    TParametrosPesquisa parametrosPesquisa;

    // Colours of the cells of a grid row (row of the grid as shown).
    struct CellColours {
        QColor text;
        QColor background;
    };
    CellColours cellColours(int gridRow) const;
    // The query row shown at a grid row (the grid may be sorted by a title click).
    int sourceRow(int gridRow) const;

    // --- components (the toolbar, OK and Cancela: see LookupDialog) ----------------------
    QToolButton *B_Localiza = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QWidget *Panel5 = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QWidget *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QWidget *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;
    QTableView *cxGrid1 = nullptr;              // the grid and its table view cxGrid1DBTableView1
    db::Query *Query = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *Localizar1 = nullptr;
    // Positions of the check-box column and of the hidden flag column.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

    Internal::ReportGridModel *gridModel() const { return m_model; }
    QSortFilterProxyModel *gridSort() const { return m_sort; }

    // --- handlers -----------------------------------------------------------------------
    void Pesquisar1Click();
    void Localizar1Click();
    void B_LocalizaClick();
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    void done(int result) override;   // FormCloseQuery

protected:
    void buildUi() override;
    void formShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mark { All, None, Invert };
    void InicializaParametros();
    void MontaSQL(bool open = true);
    void markAll(Mark mark);
    int selectionColumn() const;
    void applyColumnLayout();
    void fetchAllRows();
    QStringList resultList();
    void sortByTitle(int position);
    // The rows in the query's order again, and no sort arrow on the titles.
    void clearSort();

    widgets::QueryModel *m_queryModel = nullptr;
    Internal::ReportGridModel *m_model = nullptr;
    QSortFilterProxyModel *m_sort = nullptr;
    int m_shownPositions = 0;   // positions 1 .. m_shownPositions - 1 are shown
    int m_selPosition = -1;     // the query column "SEL"
    bool m_shareWidth = false;
};

extern QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

} // namespace velto::lookup

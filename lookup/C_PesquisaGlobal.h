#pragma once

// The plain lookup dialog: a modal pick-list over the caller's statement, with an optional
// word search bound as the statement's parameter "WordSearch" and a title-click sort.

#include "LookupSupport.h"
#include "frame/Application.h"

#include <QPointer>
#include <QVariant>
#include <QVector>

class QAction;
class QLabel;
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

namespace velto::lookup {

class TF_PesquisaGlobal : public Internal::LookupDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr, frame::UiBuild build = frame::UiBuild::Now);
    ~TF_PesquisaGlobal() override;

    // Shows the dialog modally over the statement in Query. Confirmed: the value of column
    // ResultField (1-based) of the current row, and every column of that row is kept for
    // GetResults. Cancelled: a null variant, GetResults unchanged. The query is closed on
    // return in every case. A failure to open the statement at show leaves here.
    QVariant Open();
    // Column `index` (1-based) of the row confirmed last; null outside the range.
    QVariant GetResults(int index) const;

    int ResultField = 1;
    bool WordSearch = false;

    // --- components (the toolbar, OK and Cancela: see LookupDialog) ----------------------
    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QToolButton *B_Pesquisa = nullptr;
    widgets::TDBGrid *DBGrid1 = nullptr;
    db::Query *Query = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *Pesquisar2 = nullptr;

    // --- handlers -----------------------------------------------------------------------
    void DBGrid1DblClick();
    void B_PesquisaClick();
    void Pesquisar1Click();
    void Pesquisar2Click();
    void DBGrid1TitleClick(int column);

protected:
    void buildUi() override;
    void formShow() override;   // FormShow

private:
    void assignSearchValue();
    QVector<QVariant> Results;
};

// The title-click sort: rewrites the grid's statement ordered by the column (ascending,
// then toggling on the same column) and re-opens it. A statement that then fails is put
// back as it was after the message "Erro no filtro!", and the operation ends silently.
void OrdenaPorTitulo(widgets::TDBGrid *grid, int column);

// The single instance, created at start-up.
extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;

} // namespace velto::lookup

#pragma once

// Pieces the lookup dialogs share: the search style, the literal and predicate builders,
// the split of a statement for the title-click sort, and the modal run that lets a failure
// of the dialog's own show leave the caller's Open.

#include "widgets/StatementMarkers.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <initializer_list>

class QAction;
class QBoxLayout;
class QKeyEvent;
class QMenu;
class QRadioButton;
class QToolButton;

namespace velto::db {
class Query;
}
namespace velto::widgets {
class TDBGrid;
class ToolBarPanel;
}

namespace velto::lookup {

// The search row of the predicate lookups: plain pick-list or word search.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// A string literal of SQL: in single quotes, every single quote inside doubled.
QString sqlStringLiteral(const QString &value);
// A quoted column name: in double quotes, every double quote inside doubled.
QString quotedName(const QString &name);

// The comparison part of a search condition for an operator text of the lists
// ("Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"). The value is
// trimmed and always enters as a literal, so typed text can never change the statement.
QString Predicado(const QString &operador, const QString &valor);

// The search of the plain lookup: how the typed text is wrapped in "%".
enum class SearchMode { Conteudo, IniciadoPor, FinalizadoPor };
// The value bound to "WordSearch": upper-cased, trimmed, wrapped by the mode.
QString wordSearchValue(const QString &text, SearchMode mode);

// The title-click sort of the plain lookup as text: splits `statement` (lines ended by CR LF)
// into head, condition and ordering at the first "where" and "order by", and orders it by
// `fieldName`, ascending at the first click and toggling on the same column.
QString titleSortStatement(const QString &statement, const QString &fieldName);

// Rewrites the condition lines of a wrapped statement: the lines from the WHERE marker up
// to the ORDER BY marker become the marker and "WHERE " + `condition`.
void writeWhereLines(db::Query &query, const QString &condition);
// The condition of a predicate search: the column expression by case option, then the
// predicate with the value converted the same way.
enum class CaseOption { Maiusculas, Minusculas, Identico };
QString searchCondition(const QString &column, CaseOption option, const QString &operador, const QString &text);

// The current row of a grid's query across a re-sort: the values of every column of the
// current row before, and the first row with the same values after (the first row when none
// matches, or when the query was closed or empty).
QVariantList currentRecord(db::Query &query);
void gotoRecord(db::Query &query, const QVariantList &record);

// The sort the statement text asks for, shown on the grid's header: the column whose title
// sort clause (" order by "X" ASC /* ORDER ASC */" or its DESC form) the statement holds, or
// none.
void showStatementSort(widgets::TDBGrid *grid, const QString &statement);
// The header's sort indicator on `column` (-1: none) in `order`.
void showSortIndicator(widgets::TDBGrid *grid, int column, Qt::SortOrder order = Qt::AscendingOrder);

// Lays search fields out along `row`: they share its width in the proportion of their stored
// widths (so that at the stored window width they have those widths) and shrink with the
// window down to their minimum width, no further.
struct SearchField {
    QWidget *field;
    int storedWidth;
    int minimumWidth;
};
void addSearchFields(QBoxLayout *row, std::initializer_list<SearchField> fields);

namespace Internal {

// Base of the lookup dialogs: a QDialog whose show handler may fail or confirm at once.
// A close requested while the window is being shown is delivered from the event loop, and
// a failure of the show handler is kept and thrown again by runModal() once the modal run
// has ended, so that it leaves Open and not the event loop. It also holds what every lookup
// has alike: the toolbar with OK and Cancela, their context-menu items, and the case-option
// radio buttons' helpers.
class LookupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LookupDialog(QWidget *parent = nullptr);

    // Made by buildToolBar() and addConfirmItems().
    widgets::ToolBarPanel *Panel_ToolBar = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QAction *N1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;

    void B_OKClick();        // confirms
    void B_CancelaClick();   // cancels
    void OK1Click();         // clicks B_OK
    void Cancela1Click();    // clicks B_Cancela

    void done(int result) override;

    // Builds the controls, once (see frame::UiBuild). Open and show call it first; code that
    // reaches a control of a single instance before Open calls it too.
    void ensureUi();
    void setVisible(bool visible) override;

protected:
    // Creates the controls; a derived dialog's version runs its base's first.
    virtual void buildUi() = 0;
    // Runs the modal loop through the application's modal seam; rethrows a show failure.
    int runModal();
    // The show handler of the derived dialog (FormShow); may throw.
    virtual void formShow() {}
    void showEvent(QShowEvent *event) override;
    // Esc and Enter reach the dialog only when no context menu took them: they do nothing,
    // as in a window without default or cancel buttons.
    void keyPressEvent(QKeyEvent *event) override;
    // Installs the context-menu shortcut rule for this window.
    void installShortcutRule();

    // Panel_ToolBar holding B_OK and B_Cancela, `buttonWidth` pixels wide, wired to their
    // handlers; a dialog adds its own buttons after them.
    void buildToolBar(int buttonWidth);
    // Appends the separator N1, OK1 (Enter) and Cancela1 (Esc) to `menu`, wired to their handlers.
    void addConfirmItems(QMenu *menu);
    // A case-option radio button ("&Maiúsculas", ...) in bold 9-pixel Tahoma at `at` in `parent`.
    static QRadioButton *makeCaseRadio(QWidget *parent, const char *name, const QString &caption, QPoint at);
    // The option the case radio buttons select: Maiúsculas unless one of the others is checked.
    static CaseOption caseOption(const QRadioButton *minusculas, const QRadioButton *identico);

private:
    std::exception_ptr m_showFailure;
    bool m_inShow = false;
    bool m_uiBuilt = false;
};

} // namespace Internal
} // namespace velto::lookup

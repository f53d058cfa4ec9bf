/*
 * Builds the SQL text pieces of the lookups and gives their dialogs a common life cycle. The text
 * helpers quote values and names, turn an operator and a typed text into a condition, and replace
 * the WHERE or ordering part of a statement; two more carry the current row over a re-sort by
 * comparing values. The dialog base builds its controls on first use, runs modally and calls the
 * derived show handler from the show event. While that handler runs, a close is postponed and an
 * exception is stored, and runModal() throws it again once the modal loop has ended.
 */
#include "LookupSupport.h"

#include "db/Query.h"
#include "frame/Application.h"
#include "frame/Fonts.h"
#include "widgets/DBGrid.h"
#include "widgets/FormSupport.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

namespace velto::lookup {

QString sqlStringLiteral(const QString &value)
{
    // The doubling comes before the outer quotes are added, so only quotes inside the value are
    // doubled: d'água becomes 'd''água', and an empty value becomes two single quotes.
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// In standard SQL a quoted name is matched with its case, so the name must be spelled exactly as
// the statement's column is.
QString quotedName(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// For example, "Contendo" with " d'água " gives LIKE '%d''água%' and ">=" with "10" gives >= '10'.
// Any operator other than the three words enters the statement as it stands, so it has to come
// from the fixed lists and not from typed text.
QString Predicado(const QString &operador, const QString &valor)
{
    const QString v = valor.trimmed();
    if (operador == QLatin1String("Contendo"))
        return QLatin1String("LIKE ") + sqlStringLiteral(QLatin1Char('%') + v + QLatin1Char('%')) + QLatin1Char(' ');
    if (operador == QLatin1String("Iniciado"))
        return QLatin1String("LIKE ") + sqlStringLiteral(v + QLatin1Char('%')) + QLatin1Char(' ');
    if (operador == QLatin1String("Finalizado"))
        return QLatin1String("LIKE ") + sqlStringLiteral(QLatin1Char('%') + v) + QLatin1Char(' ');
    return operador + QLatin1Char(' ') + sqlStringLiteral(v) + QLatin1Char(' ');
}

// No quotes are added here, because the result is meant for a bound parameter and not for the
// statement text. With "ana" the modes give "ANA%", "%ANA" and "%ANA%".
QString wordSearchValue(const QString &text, SearchMode mode)
{
    const QString t = text.toUpper().trimmed();
    switch (mode) {
    case SearchMode::IniciadoPor:
        return t + QLatin1Char('%');
    case SearchMode::FinalizadoPor:
        return QLatin1Char('%') + t;
    case SearchMode::Conteudo:
        break;
    }
    return QLatin1Char('%') + t + QLatin1Char('%');
}

namespace {
// Copy(S, from, count) with 1-based `from`: out-of-range parts give an empty text.
QString copy1(const QString &s, qsizetype from, qsizetype count)
{
    if (count <= 0 || from < 1 || from > s.size())
        return {};
    return s.mid(from - 1, count);
}
} // namespace

QString titleSortStatement(const QString &statement, const QString &fieldName)
{
    const QString &s = statement;
    const qsizetype length = s.size();
    // The keywords are looked up in a lower-case copy, so their case does not matter, while the
    // pieces are cut from the statement itself and literals keep their spelling.
    const QString lower = s.toLower();
    // 1-based positions, 0 when absent.
    const qsizetype w = lower.indexOf(QLatin1String("where")) + 1;
    const qsizetype o = lower.indexOf(QLatin1String("order by")) + 1;

    // The character right after each keyword is skipped, and so is the final line break.
    QString head = s;
    QString condition;
    QString ordering;
    if (w > 0 && o == 0) {
        // The offset 6 is the five letters of "where" plus the character after them, and the 2 is
        // the closing CR LF. In "select a from t where x=1" with CR LF the length is 27 and w is
        // 17, so three characters from position 23 are copied: "x=1".
        condition = copy1(s, w + 6, length - 2 - (w + 6) + 1);
        head = copy1(s, 1, w - 1);
    } else if (w == 0 && o > 0) {
        ordering = copy1(s, o + 9, length - 2 - (o + 9) + 1);
        // The offset 9 is the eight characters of "order by" plus the one after them.
        head = copy1(s, 1, o - 1);
    } else if (w > 0 && o > 0) {
        condition = copy1(s, w + 6, o - 1 - (w + 6) + 1);
        ordering = copy1(s, o + 9, length - 2 - (o + 9) + 1);
        head = copy1(s, 1, w - 1);
    }

    QString result = head;
    if (!condition.isEmpty())
        result += QLatin1String(" where ") + condition.trimmed();

    const QString q = quotedName(fieldName);
    // The comment inside the clause records the direction for the next click: a statement holding
    // the ASC form for this column gets DESC, and one with the DESC form, another column or no
    // such clause gets ASC. showStatementSort() looks for the same text, so both must change
    // together.
    const QString direction = s.contains(QLatin1String(" order by ") + q + QLatin1String(" ASC /* ORDER ASC */"))
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : QStringLiteral(" ASC /* ORDER ASC */");
    // A statement already ordered by exactly this column still gets the clause: leaving it
    // out would drop the ordering the user just asked for.
    Q_UNUSED(ordering);
    result += QLatin1String(" order by ") + q + direction;
    return result;
}

// Replaces an earlier condition instead of adding to it, and leaves the lines from the ORDER BY
// marker on untouched, so a sort survives a new search. The query has only its text changed here;
// the caller opens it.
void writeWhereLines(db::Query &query, const QString &condition)
{
    QStringList lines = query.sql();
    qsizetype w = 0;
    qsizetype o = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(widgets::kWhereMarker))
            w = i;
        if (lines[i].contains(widgets::kOrderByMarker))
            o = i;
    }
    if (o > w)
        lines.remove(w, o - w);
    lines.insert(w, widgets::kWhereMarker);
    lines.insert(w + 1, QLatin1String("WHERE ") + condition);
    query.setSql(lines);
}

// Column and text get the same case conversion, otherwise the comparison could not match: NOME
// with "Contendo" and "ana" gives Upper("NOME") LIKE '%ANA%' under Maiusculas.
QString searchCondition(const QString &column, CaseOption option, const QString &operador, const QString &text)
{
    const QString q = quotedName(column);
    switch (option) {
    case CaseOption::Maiusculas:
        return QLatin1String("Upper(") + q + QLatin1String(") ") + Predicado(operador, text.toUpper());
    case CaseOption::Minusculas:
        return QLatin1String("Lower(") + q + QLatin1String(") ") + Predicado(operador, text.toLower());
    case CaseOption::Identico:
        break;
    }
    return q + QLatin1Char(' ') + Predicado(operador, text);
}

QVariantList currentRecord(db::Query &query)
{
    QVariantList record;
    if (!query.active() || query.isEmpty())
        return record;
    // recNo() counts from 1, valueAt() from 0.
    const qsizetype row = query.recNo() - 1;
    for (int c = 0; c < query.fieldCount(); ++c)
        record << query.valueAt(row, c);
    return record;
}

// Has to run after the query was opened again. An empty record leaves the position alone, and
// among identical rows the first one wins. Rows are fetched while searching, so a record that is
// no longer there costs a read of the whole result.
void gotoRecord(db::Query &query, const QVariantList &record)
{
    if (record.isEmpty() || !query.active() || query.fieldCount() != record.size())
        return;
    for (qsizetype row = 0; query.fetchTo(row); ++row) {
        bool same = true;
        for (int c = 0; c < record.size() && same; ++c) {
            const QVariant value = query.valueAt(row, c);
            // Two nulls count as equal, but a null never equals a value, not even an empty text or
            // zero.
            same = value.isNull() == record[c].isNull() && (value.isNull() || value == record[c]);
        }
        if (same) {
            query.moveTo(row);
            return;
        }
    }
    query.first();
}

void showSortIndicator(widgets::TDBGrid *grid, int column, Qt::SortOrder order)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, order);
}

// The first column in grid order whose clause is found wins; without one the indicator is taken
// off.
void showStatementSort(widgets::TDBGrid *grid, const QString &statement)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QString clause = QLatin1String(" order by ") + quotedName(grid->columnFieldName(c));
        if (statement.contains(clause + QLatin1String(" ASC /* ORDER ASC */"))) {
            showSortIndicator(grid, c, Qt::AscendingOrder);
            return;
        }
        if (statement.contains(clause + QLatin1String(" DESC /* ORDER DESC */"))) {
            showSortIndicator(grid, c, Qt::DescendingOrder);
            return;
        }
    }
    showSortIndicator(grid, -1);
}

void addSearchFields(QBoxLayout *row, std::initializer_list<SearchField> fields)
{
    for (const SearchField &f : fields) {
        // Their own size hints (a drop-down list as wide as its longest item) do not count.
        f.field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        f.field->setMinimumWidth(f.minimumWidth);
        // The stored width serves as the stretch factor, which decides the shares because the size
        // hints are ignored.
        row->addWidget(f.field, f.storedWidth);
    }
}

namespace Internal {

LookupDialog::LookupDialog(QWidget *parent) : QDialog(parent)
{
}

void LookupDialog::ensureUi()
{
    if (m_uiBuilt)
        return;
    // Set before buildUi() runs, so a nested call from there returns at once instead of building
    // the controls twice.
    m_uiBuilt = true;
    // The form's font first, so that every control inherits it.
    setFont(widgets::formFont());
    buildUi();
}

void LookupDialog::buildToolBar(int buttonWidth)
{
    Panel_ToolBar = new widgets::ToolBarPanel(this);
    B_OK = widgets::makeSpeedButton(Panel_ToolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, buttonWidth, 26);
    B_Cancela = widgets::makeSpeedButton(Panel_ToolBar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                          buttonWidth, 26);
    Panel_ToolBar->addItem(B_OK);
    Panel_ToolBar->addItem(B_Cancela);
    // Tab reaches them (a click still leaves the focus where it was).
    B_OK->setFocusPolicy(Qt::TabFocus);
    B_Cancela->setFocusPolicy(Qt::TabFocus);
    connect(B_OK, &QToolButton::clicked, this, frame::Application::guardedSlot(this, &LookupDialog::B_OKClick));
    connect(B_Cancela, &QToolButton::clicked, this, frame::Application::guardedSlot(this, &LookupDialog::B_CancelaClick));
}

void LookupDialog::addConfirmItems(QMenu *menu)
{
    N1 = menu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    OK1 = widgets::addMenuItem(menu, QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = widgets::addMenuItem(menu, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    connect(OK1, &QAction::triggered, this, frame::Application::guardedSlot(this, &LookupDialog::OK1Click));
    connect(Cancela1, &QAction::triggered, this, frame::Application::guardedSlot(this, &LookupDialog::Cancela1Click));
}

QRadioButton *LookupDialog::makeCaseRadio(QWidget *parent, const char *name, const QString &caption, QPoint at)
{
    QFont font;
    font.setFamilies(frame::fontFamilies({"Tahoma", "Liberation Sans"}));
    font.setPixelSize(9);
    font.setBold(true);
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setFont(font);
    radio->move(at);
    radio->adjustSize();
    return radio;
}

// Needs only two of the three buttons, since Maiusculas is the answer when neither is checked.
CaseOption LookupDialog::caseOption(const QRadioButton *minusculas, const QRadioButton *identico)
{
    if (minusculas->isChecked())
        return CaseOption::Minusculas;
    if (identico->isChecked())
        return CaseOption::Identico;
    return CaseOption::Maiusculas;
}

void LookupDialog::B_OKClick()
{
    // done() is virtual, so a derived dialog's own closing rules apply to the buttons as well.
    done(QDialog::Accepted);
}

void LookupDialog::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void LookupDialog::OK1Click()
{
    // Going through the button means that a disabled B_OK also blocks the menu item and its key.
    B_OK->click();
}

void LookupDialog::Cancela1Click()
{
    B_Cancela->click();
}

void LookupDialog::installShortcutRule()
{
    new widgets::KeyPreview(this, [this](QWidget *focus, QKeyEvent *event) {
        // Enter on a toolbar button that Tab reached presses that button, not the menu's OK.
        if (auto *button = qobject_cast<QToolButton *>(focus); button && widgets::isEnterKey(event)) {
            button->click();
            // True marks the key as handled, so the menu's shortcut does not run as well.
            return true;
        }
        return widgets::runPopupShortcut(focus, this, event);
    });
}

void LookupDialog::done(int result)
{
    // The queued call names QDialog::done directly, so a derived override is not run a second
    // time, and Qt drops it if the dialog is destroyed first.
    if (m_inShow) {
        // The modal loop has not started yet: close from the event loop, once it runs.
        QMetaObject::invokeMethod(this, [this, result] { QDialog::done(result); }, Qt::QueuedConnection);
        return;
    }
    QDialog::done(result);
}

void LookupDialog::setVisible(bool visible)
{
    // Before Qt shows the children, so that controls built here appear with the window.
    if (visible)
        ensureUi();
    QDialog::setVisible(visible);
}

void LookupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first focus shows its frame, as after a keyboard move.
    widgets::showFocusAsKeyboard(this);
    m_inShow = true;
    // Clears the flag on each way out, including an exception; left set, it would postpone later
    // closes too.
    const auto shown = qScopeGuard([this] { m_inShow = false; });
    try {
        formShow();
    } catch (...) {
        // Kept for runModal(), which throws it again once the modal run is over.
        m_showFailure = std::current_exception();
        // m_inShow is still set here, so this close is queued and ends the modal loop after it has
        // started.
        done(QDialog::Rejected);
    }
}

void LookupDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the keys here keeps QDialog from rejecting on Esc or pressing a default button
        // on Enter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

int LookupDialog::runModal()
{
    ensureUi();
    m_showFailure = nullptr;
    const int result = frame::Application::instance().execModal(this);
    if (m_showFailure) {
        // The member is emptied before the throw, so the dialog does not keep the exception once
        // it has been passed on.
        std::exception_ptr failure = m_showFailure;
        m_showFailure = nullptr;
        std::rethrow_exception(failure);
    }
    return result;
}

} // namespace Internal
} // namespace velto::lookup

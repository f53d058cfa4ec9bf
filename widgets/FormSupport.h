#pragma once

// Pieces every window base shares: the white toolbar strip, the flat navy toolbar buttons,
// key preview, context-menu shortcuts and the SQL-wait cursor.

#include <QFont>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QKeySequence;
class QMenu;
class QToolButton;
class QHBoxLayout;

namespace velto::widgets {

// The forms' font: "MS Sans Serif" of height -11 (an 11-pixel character height).
QFont formFont();

// A flat toolbar button: caption under the (empty) glyph place, navy bold, hint on hover.
// It never takes the focus, so clicking it leaves the field being edited focused.
QToolButton *makeSpeedButton(QWidget *parent, const QString &name, const QString &caption,
                             const QString &hint, int width = 65, int height = 26);

// A toolbar divider of the given width with an etched line in its middle.
QFrame *makeDivider(QWidget *parent, const QString &name, int width = 8);

// A bottom line bevel: a shadow line above a highlight line along the bottom edge.
class BevelLine : public QFrame
{
    Q_OBJECT
public:
    explicit BevelLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// `Panel_ToolBar`: white, 37 pixels high, holding `Panel_TopToolBar` (5-pixel strip),
// `ToolBar1` (30 pixels, buttons left to right) and `Bevel_Panel` (3-pixel bottom line).
class ToolBarPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ToolBarPanel(QWidget *window);
    QWidget *topStrip() const { return m_top; }
    QWidget *toolBar() const { return m_toolBar; }
    BevelLine *bevel() const { return m_bevel; }
    // Appends a button or divider to ToolBar1.
    void addItem(QWidget *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_top;
    QWidget *m_toolBar;
    QHBoxLayout *m_layout;
    BevelLine *m_bevel;
};

// Puts `panel` along the top of `window`; the rest of the window stays free for controls
// placed at fixed positions.
void dockTop(QWidget *window, QWidget *panel);

// Key preview: the window sees each key press before the focused control. The handler gets
// the focused control (or the window when nothing is focused); returning true consumes the key.
class KeyPreview : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<bool(QWidget *focus, QKeyEvent *event)>;
    KeyPreview(QWidget *window, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    Handler m_handler;
};

// Context menus of controls. A key is matched against the menu of the focused control,
// then of each enclosing container up to the window, nearest first; the first enabled item
// with that shortcut is triggered.
void setPopupMenu(QWidget *control, QMenu *menu);
QMenu *popupMenu(QWidget *control);
// Adds a named item with its shortcut key to a context menu.
QAction *addMenuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut = {});
bool runPopupShortcut(QWidget *focus, QWidget *window, QKeyEvent *event);

// What the Enter key meets.
enum class EnterTarget { DataGrid, MultiLineText, OtherGrid, Other };
EnterTarget enterTarget(QWidget *focus);
// Whether the key event is the Enter character (Return or keypad Enter, no Ctrl or Alt).
bool isEnterKey(const QKeyEvent *event);
// The character a key-press handler sees: carriage return for Enter, the typed character, or
// a null character for keys that type nothing.
QChar keyPressChar(const QKeyEvent *event);

// Moves a data grid's selected column one to the right, wrapping to the first column.
void stepGridColumn(QWidget *grid);

// Focus frames: a window shows them after a keyboard move only. These make a focus given
// from code show as if the keyboard had moved it: on `window` from now on, or on `control`
// with the focus given now.
void showFocusAsKeyboard(QWidget *window);
void setKeyboardFocus(QWidget *control, Qt::FocusReason reason = Qt::TabFocusReason);

// Takes the focus out of the control being edited in `window`, so that its exit handler runs
// and its value is taken; returns that control (null when nothing had the focus). A date
// field whose text is no date refuses to be left: it tells the user, and this ends the
// operation with the silent abort.
QWidget *takeFocusOut(QWidget *window);

// The SQL-wait cursor while a statement is rewritten and re-run; restored on every exit.
class SqlWaitCursor
{
public:
    SqlWaitCursor();
    ~SqlWaitCursor();
    SqlWaitCursor(const SqlWaitCursor &) = delete;
    SqlWaitCursor &operator=(const SqlWaitCursor &) = delete;
};

} // namespace velto::widgets

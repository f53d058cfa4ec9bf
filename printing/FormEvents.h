#pragma once

// What the window bases share: the fixed window with its white toolbar, the creation
// handler run once, the show handler at every show, and the key preview in which Enter moves
// to the next field.

#include <QChar>
#include <QColor>
#include <QDialog>

class QKeyEvent;
class QShowEvent;

namespace velto::widgets {
class ToolBarPanel;
}

namespace velto::printing {

// Makes `window` a fixed-size window with a single border and the system menu only, in the
// forms' font and `text` colour, titled `title`, with the white toolbar docked along its top
// (returned; owned by the window).
widgets::ToolBarPanel *setUpToolBarWindow(QDialog *window, const QString &title, QSize size, QColor text);

// How a window's key preview treats a key.
struct KeyRules {
    // Context-menu shortcuts are matched before FormKeyPress sees the key.
    bool popupShortcutsFirst = false;
    // Enter in a grid that is not a data grid moves on as in any field (else the grid keeps it).
    bool enterLeavesOtherGrids = false;
};

// A window base (QDialog or a class derived from it) with the form events. FormCreate runs
// once, after the derived constructor has bound its handlers: at the first show, or earlier
// through ensureCreated() (the form factory does so); FormShow runs at every show;
// FormKeyPress sees each typed character before the focused control. Derived windows call
// the base handler first from their own.
template <class Window>
class FormEvents : public Window
{
public:
    // Runs FormCreate once (the first show does it too).
    void ensureCreated();

    // Lets the events already posted run.
    virtual void FormCreate(QObject *sender);
    virtual void FormShow(QObject *sender);
    // Enter moves to the next field; `key` set to a null QChar means the key is consumed.
    virtual void FormKeyPress(QObject *sender, QChar &key);

protected:
    FormEvents(KeyRules rules, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    bool previewKey(QWidget *focus, QKeyEvent *event);

    KeyRules m_rules;
    bool m_created = false;
};

extern template class FormEvents<QDialog>;

} // namespace velto::printing

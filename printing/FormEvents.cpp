/*
 * Turns Qt's show and key events into overridable form handlers. A show that the program itself
 * asks for passes through ensureCreated to FormCreate, then to FormShow, both run under the
 * application's guard. The constructor attaches a key preview that hands keys to previewKey, which
 * passes typed characters on to FormKeyPress. The two share one QChar: a handler that nulls it
 * tells previewKey the key is used up.
 */
#include "FormEvents.h"

#include "C_Global_Form5.h"
#include "frame/Application.h"
#include "widgets/FormSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShowEvent>

namespace velto::printing {

using namespace velto::widgets;

ToolBarPanel *setUpToolBarWindow(QDialog *window, const QString &title, QSize size, QColor text)
{
    window->setWindowTitle(title);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(size);
    window->setFont(formFont());
    QPalette pal = window->palette();
    pal.setColor(QPalette::WindowText, text);
    window->setPalette(pal);
    auto *toolBar = new ToolBarPanel(window);
    dockTop(window, toolBar);
    return toolBar;
}

template <class Window>
FormEvents<Window>::FormEvents(KeyRules rules, QWidget *parent) : Window(parent), m_rules(rules)
{
    new KeyPreview(this, [this](QWidget *focus, QKeyEvent *event) { return previewKey(focus, event); });
}

template <class Window>
void FormEvents<Window>::ensureCreated()
{
    if (m_created)
        return;
    // Set before the handler runs: FormCreate processes pending events, and one of them may show
    // the window and come back here, which would otherwise run FormCreate a second time.
    m_created = true;
    frame::Application::instance().guard(this, [this] { FormCreate(this); });
}

template <class Window>
void FormEvents<Window>::showEvent(QShowEvent *event)
{
    Window::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not rerun FormShow.
    if (event->spontaneous())
        return;
    ensureCreated();
    frame::Application::instance().guard(this, [this] { FormShow(this); });
    // The first focus shows its frame, as after a keyboard move.
    showFocusAsKeyboard(this);
}

template <class Window>
void FormEvents<Window>::FormCreate(QObject *)
{
    QCoreApplication::processEvents();
}

template <class Window>
void FormEvents<Window>::FormShow(QObject *)
{
}

template <class Window>
bool FormEvents<Window>::previewKey(QWidget *focus, QKeyEvent *event)
{
    // Shortcut keys of context-menu items come first, as the platform matches them on key down.
    if (m_rules.popupShortcutsFirst && runPopupShortcut(focus, this, event))
        return true;
    QChar key = keyPressChar(event);
    if (key.isNull())
        return false;
    FormKeyPress(focus, key);
    return key.isNull();
}

template <class Window>
void FormEvents<Window>::FormKeyPress(QObject *sender, QChar &key)
{
    if (key != QChar(13))
        return;
    auto *focus = qobject_cast<QWidget *>(sender);
    switch (enterTarget(focus)) {
    case EnterTarget::DataGrid:
        stepGridColumn(focus);   // not consumed: the grid sees the key too
        return;
    case EnterTarget::MultiLineText:
        return;
    case EnterTarget::OtherGrid:
        if (!m_rules.enterLeavesOtherGrids)
            return;
        break;
    case EnterTarget::Other:
        break;
    }
    // Nulling the key makes previewKey return true, so Enter counts as consumed.
    key = QChar();
    this->focusNextChild();
}

// The member bodies are visible only here, so a further window base needs its own line or it will
// not link.
template class FormEvents<QDialog>;
template class FormEvents<TF_Global_Form5>;

} // namespace velto::printing

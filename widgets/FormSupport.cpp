#include "FormSupport.h"
#include "frame/Fonts.h"

#include "DBGrid.h"
#include "DateEdit.h"
#include "frame/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::widgets {

namespace {
const char *const kPopupMenuProperty = "veltoPopupMenu";

QPalette whitePalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::white);
    return palette;
}
} // namespace

QFont formFont()
{
    QFont font;
    font.setFamilies(velto::frame::fontFamilies({"MS Sans Serif", "Liberation Sans", "Arial"}));
    font.setPixelSize(11);
    return font;
}

QToolButton *makeSpeedButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                             int width, int height)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(width, height);
    QFont font = formFont();
    font.setBold(true);
    button->setFont(font);
    // Navy while it can be pressed; a disabled button keeps the palette's disabled colour,
    // so that it does not look as if it could.
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, QColor(0, 0, 128));
        palette.setColor(group, QPalette::WindowText, QColor(0, 0, 128));
    }
    button->setPalette(palette);
    return button;
}

QFrame *makeDivider(QWidget *parent, const QString &name, int width)
{
    auto *divider = new QFrame(parent);
    divider->setObjectName(name);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedSize(width, 26);
    return divider;
}

BevelLine::BevelLine(QWidget *parent) : QFrame(parent)
{
    setFixedHeight(3);
}

void BevelLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, height() - 2, w - 1, height() - 2);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, height() - 1, w - 1, height() - 1);
}

ToolBarPanel::ToolBarPanel(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setAutoFillBackground(true);
    setPalette(whitePalette(palette()));
    setFixedHeight(37);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("Panel_TopToolBar"));
    m_top->setAutoFillBackground(true);
    m_top->setPalette(whitePalette(m_top->palette()));

    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setPalette(whitePalette(m_toolBar->palette()));
    m_layout = new QHBoxLayout(m_toolBar);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);

    m_bevel = new BevelLine(this);
    m_bevel->setObjectName(QStringLiteral("Bevel_Panel"));
}

void ToolBarPanel::addItem(QWidget *item)
{
    item->setParent(m_toolBar);
    m_layout->insertWidget(m_layout->count() - 1, item, 0, Qt::AlignTop);
    // The window is never made narrower than its buttons.
    setMinimumWidth(m_layout->minimumSize().width());
}

void ToolBarPanel::resizeEvent(QResizeEvent *)
{
    const int w = width();
    m_top->setGeometry(0, 0, w, 5);
    m_toolBar->setGeometry(0, 5, w, 30);
    m_bevel->setGeometry(0, height() - 3, w, 3);
    m_bevel->raise();
}

namespace {
// The part of a window below its toolbar, where derived windows put their controls at fixed
// positions. It asks for the room those controls take, so that a window that is made smaller
// (by the user, or to fit a small screen) never cuts one of them.
class FixedControlsArea : public QWidget
{
public:
    FixedControlsArea(QWidget *window, QWidget *toolBar) : QWidget(window), m_toolBar(toolBar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize minimumSizeHint() const override
    {
        QRect used;
        const auto children = parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (const QWidget *child : children) {
            if (child != this && child != m_toolBar && !child->isWindow() && !child->isHidden())
                used |= child->geometry();
        }
        if (used.isEmpty())
            return {0, 0};
        return {used.right() + 1, std::max(0, used.bottom() + 1 - m_toolBar->height())};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

private:
    QWidget *m_toolBar;
};
} // namespace

void dockTop(QWidget *window, QWidget *panel)
{
    // Only the toolbar is managed by the layout; controls of derived windows keep the fixed
    // positions their layout gives them, in an area that keeps room for all of them.
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(new FixedControlsArea(window, panel), 1);
}

KeyPreview::KeyPreview(QWidget *window, Handler handler) : QObject(window), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return false;
    // A key that the control ignores travels on to its parents; the window previews it
    // only once, on its way to the first receiver.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != m_window)
        focus = nullptr;
    if (focus ? widget != focus : widget != m_window.data())
        return false;
    bool consumed = false;
    frame::Application::instance().guard(m_window, [&] {
        consumed = m_handler(focus ? focus : m_window.data(), static_cast<QKeyEvent *>(event));
    });
    return consumed;
}

QAction *addMenuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    return item;
}

void setPopupMenu(QWidget *control, QMenu *menu)
{
    control->setProperty(kPopupMenuProperty, QVariant::fromValue<QObject *>(menu));
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint &pos) {
        menu->popup(control->mapToGlobal(pos));
    });
}

QMenu *popupMenu(QWidget *control)
{
    return qobject_cast<QMenu *>(control->property(kPopupMenuProperty).value<QObject *>());
}

bool runPopupShortcut(QWidget *focus, QWidget *window, QKeyEvent *event)
{
    if (event->key() == 0 || event->key() == Qt::Key_unknown)
        return false;
    int key = event->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key)));
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (QMenu *menu = popupMenu(w)) {
            const auto actions = menu->actions();
            for (QAction *action : actions) {
                if (action->isEnabled() && !action->isSeparator() && action->shortcut() == pressed) {
                    action->trigger();
                    return true;
                }
            }
        }
        if (w == window)
            break;
    }
    return false;
}

namespace {
QWidget *scrollAreaOf(QWidget *w)
{
    // The focus of a scroll area's viewport belongs to the area itself.
    if (w && w->parentWidget() && qobject_cast<QAbstractScrollArea *>(w->parentWidget())
        && static_cast<QAbstractScrollArea *>(w->parentWidget())->viewport() == w)
        return w->parentWidget();
    return w;
}
} // namespace

EnterTarget enterTarget(QWidget *focus)
{
    QWidget *w = scrollAreaOf(focus);
    if (qobject_cast<TDBGrid *>(w))
        return EnterTarget::DataGrid;
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
        return EnterTarget::MultiLineText;
    if (qobject_cast<QAbstractItemView *>(w))
        return EnterTarget::OtherGrid;
    return EnterTarget::Other;
}

bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QChar keyPressChar(const QKeyEvent *event)
{
    if (isEnterKey(event))
        return QChar(13);
    return event->text().size() == 1 ? event->text().at(0) : QChar();
}

void stepGridColumn(QWidget *widget)
{
    auto *grid = qobject_cast<TDBGrid *>(scrollAreaOf(widget));
    if (!grid)
        return;
    const int columns = grid->columnCount();
    if (columns <= 0)
        return;
    const int next = grid->selectedIndex() + 1;
    grid->setSelectedIndex(next >= columns ? 0 : next);
}

void showFocusAsKeyboard(QWidget *window)
{
    if (window)
        window->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
}

void setKeyboardFocus(QWidget *control, Qt::FocusReason reason)
{
    if (!control)
        return;
    showFocusAsKeyboard(control);
    control->setFocus(reason);
}

QWidget *takeFocusOut(QWidget *window)
{
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        return nullptr;
    // The control's exit handler runs now, so its value is taken before the caller goes on.
    focus->clearFocus();
    // A date field that holds no date keeps its text, tells the user and takes the focus back:
    // what was asked for does not run on the date it had before.
    if (auto *date = qobject_cast<TDateEdit *>(focus); date && !date->hasValidText())
        throw frame::Abort();
    return focus;
}

SqlWaitCursor::SqlWaitCursor()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

SqlWaitCursor::~SqlWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace velto::widgets

#include "DeskWindows.h"

#include "Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace velto::frame {

namespace {

const char *const kDeskProperty = "veltoDeskWindow";

// The frame the window manager will put around `window`: known once the window has been
// shown; before that a title bar and thin borders are assumed, so that the frame fits too.
QMargins expectedFrame(const QWidget *window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            return known;
    }
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = 4;
    return {border, title + border, border, border};
}

bool isPopup(const QWidget *widget)
{
    const Qt::WindowType type = widget->window()->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

class DeskFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::Show) {
            if (widget->isWindow() && !isPopup(widget) && isDeskWidget(widget))
                fitToScreen(widget);
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (type == QEvent::ShortcutOverride) {
            // An open list or menu takes its Esc itself, before any shortcut of the window
            // under it (the preview closes on Esc).
            if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier && isPopup(widget) && isDeskWidget(widget)) {
                event->accept();
                return true;
            }
            return false;
        }
        // Alt with a key that would type a character: a mnemonic would have been taken as a
        // shortcut before the key got here, so this one is none and types nothing. Ctrl+Alt is
        // AltGr on Windows and types characters of its own.
        if (mods.testFlag(Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty()
            && key->text().at(0).isPrint() && isDeskWidget(widget)) {
            return true;
        }
        return false;
    }
};

QPointer<DeskFilter> g_filter;
QPointer<QCoreApplication> g_filteredApplication;

} // namespace

void markDeskWindow(QWidget *window)
{
    if (!window)
        return;
    window->setProperty(kDeskProperty, true);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || (g_filter && g_filteredApplication == app))
        return;
    // Owned by the application object, so that it goes when the library is unloaded and
    // no filter of an unloaded library stays with a host's application.
    if (!g_filter)
        g_filter = new DeskFilter(&Application::instance());
    app->installEventFilter(g_filter);
    g_filteredApplication = app;
}

bool isDeskWidget(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->window() : nullptr; w;) {
        if (w->property(kDeskProperty).toBool())
            return true;
        const QWidget *parent = w->parentWidget();
        w = parent ? parent->window() : nullptr;
    }
    return false;
}

void fitToScreen(QWidget *window)
{
    if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = expectedFrame(window);
    const QRect room = area.marginsRemoved(frame);
    if (room.isEmpty())
        return;

    QRect geometry = window->geometry();
    const QPoint centre = geometry.center();
    const QSize size = geometry.size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size != geometry.size()) {
        // Smaller: it stays centred where it was put.
        geometry.setSize(size);
        geometry.moveCenter(centre);
    }
    // Wholly inside the area, the top-left corner first when it cannot be.
    if (geometry.right() > room.right())
        geometry.moveRight(room.right());
    if (geometry.bottom() > room.bottom())
        geometry.moveBottom(room.bottom());
    if (geometry.left() < room.left())
        geometry.moveLeft(room.left());
    if (geometry.top() < room.top())
        geometry.moveTop(room.top());
    if (geometry != window->geometry())
        window->setGeometry(geometry);
}

} // namespace velto::frame

/*
 * Shows a report in a modal window and turns buttons, menu shortcuts and page-field keys into
 * calls on the report viewer. The constructor builds the controls and routes their signals through
 * guarded() to the handlers. The viewer answers with pageChanged and statusChanged, which refresh
 * the page field, the status text and the page buttons. Execute must bind the report before the
 * window appears, because entering the page field is what sends it to its devices. Executed links
 * the two steps: FormShow clears it on a show, and NumEdit1Enter sets it so that later entries do
 * nothing.
 */
#include "U_Preview.h"

#include "db/FormatFloat.h"
#include "frame/Application.h"
#include "printing/report/Report.h"
#include "printing/report/Viewer.h"
#include "widgets/FormSupport.h"
#include "widgets/NumEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velto::printing {

using namespace velto::widgets;

// A QPointer, so it goes back to null when the window it refers to is deleted, whoever deletes it.
QPointer<TF_Preview> F_Preview;

namespace {

const QColor kNavy(0, 0, 128);

QFrame *makeGroup(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *group = new QFrame(parent);
    group->setObjectName(name);
    group->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    group->setGeometry(geometry);
    return group;
}

// The caption takes its width from the parent, so the group must have its geometry first, as
// makeGroup gives it: a group 155 wide gets a caption of 151, two pixels in from each side.
QLabel *makeCaption(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(2, 2, parent->width() - 4, 14);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kNavy);
    label->setPalette(palette);
    return label;
}

// The buttons refuse the focus so that a click leaves it in the page field. If they took it, the
// field's exit would run NumEdit1Exit and go to the number typed there before the click itself was
// handled.
QToolButton *makePageButton(QWidget *parent, const QString &name, const QString &hint, QStyle::StandardPixmap glyph,
                            int x)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setGeometry(x, 19, 25, 25);
    return button;
}

// A printer: the desktop theme's icon where there is one, else one drawn here (Windows and
// the offscreen platform have no theme to ask).
QIcon printerIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull())
        return themed;
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // All shapes below are given on a 32 by 32 grid and scaled to the pixmap: side 16 draws at
        // 0.5, side 64 at 2. The divisor has to be a floating-point number, since 16 / 32 in
        // integers would be 0 and nothing would show.
        p.scale(side / 32.0, side / 32.0);
        const QColor outline(60, 60, 70);
        p.setPen(QPen(outline, 1.5));
        // Paper waiting at the back, the body, the tray and the printed sheet coming out.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
        p.setBrush(QColor(110, 115, 125));
        p.drawRect(QRectF(7, 19, 18, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setPen(QPen(QColor(120, 120, 130), 1));
        p.drawLine(QPointF(11.5, 23), QPointF(20.5, 23));
        p.drawLine(QPointF(11.5, 26), QPointF(18.5, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 170, 60));
        p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
        // Painting ends before the pixmap is handed to the icon; the painter would otherwise still
        // be active on it, as it lives until the end of the loop body.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The pop-up menu's shortcuts, which the focused control must not keep for itself (the
// page field would take Ctrl+Z as undo).
bool isMenuShortcut(const QKeyEvent *event)
{
    // The modifiers must match exactly once the keypad flag is removed, so Ctrl+Shift+Z, for
    // instance, is not taken for the zoom shortcut and stays with the control.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier)
        return event->key() == Qt::Key_P || event->key() == Qt::Key_G || event->key() == Qt::Key_Z;
    return mods == Qt::NoModifier && event->key() == Qt::Key_Escape;
}

} // namespace

// Hands a handler's body to the application's guard along with this window. Handlers can throw, as
// NumEdit1Exit does, and Qt does not support exceptions that leave a slot and cross its event
// loop, so a new connection to a handler should go through here as well.
template <typename F>
void TF_Preview::guarded(F &&body)
{
    frame::Application::instance().guard(this, std::forward<F>(body));
}

// The order matters: the controls get their first values before any signal is connected, so no
// handler runs while the window is half built, and the viewer exists before anything can call it.
TF_Preview::TF_Preview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(979, 692);
    setFont(formFont());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // --- toolbar ---
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), 65, 50);
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"), 65, 50);
    B_Imprime->setIcon(printerIcon());
    ToolButton7 = makeDivider(ToolBar1, QStringLiteral("ToolButton7"), 8);
    ToolButton7->setFixedHeight(50);
    Panel4 = new QFrame(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedSize(543, 50);
    B_Sair->move(0, 2);
    B_Imprime->move(65, 2);
    ToolButton7->move(130, 2);
    // Must come before the minimum width is set, which is measured from this panel's left edge:
    // 138 + 157 + 138 + 2 = 435 pixels.
    Panel4->move(138, 2);
    // The window is never made narrower than the buttons and the two groups that are used.
    ToolBar1->setMinimumWidth(Panel4->x() + 157 + 138 + 2);
    auto *toolBarLine = new BevelLine(ToolBar1);
    // The line is not in a layout and does not follow the window's width, so it is made 4000
    // pixels long and the toolbar clips the rest. At y 53 and 2 high it fills the bottom of the
    // 55-pixel toolbar.
    toolBarLine->setGeometry(0, 53, 4000, 2);

    Panel2 = makeGroup(Panel4, QStringLiteral("Panel2"), QRect(0, 0, 155, 49));
    Label2 = makeCaption(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    SpeedButton3 = makePageButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"),
                                  QStyle::SP_MediaSkipBackward, 3);
    SpeedButton4 = makePageButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"),
                                  QStyle::SP_MediaSeekBackward, 28);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(53, 20, 34, 24);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TAlignment::taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont pageFont = NumEdit1->font();
    pageFont.setPixelSize(13);
    pageFont.setBold(true);
    NumEdit1->setFont(pageFont);
    NumEdit1->setValue(1);
    SpeedButton5 = makePageButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"),
                                  QStyle::SP_MediaSeekForward, 89);
    SpeedButton6 = makePageButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral("Última página"),
                                  QStyle::SP_MediaSkipForward, 114);

    Panel3 = makeGroup(Panel4, QStringLiteral("Panel3"), QRect(157, 0, 138, 49));
    Label3 = makeCaption(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setGeometry(7, 20, 124, 22);
    // AdrockComboBox1Change finds the zoom by these texts, so a caption changed here must change
    // in its table too. Page width has to stay first, as FormShow selects index 0. Adding the
    // items to the empty list already selects the first one, which goes unnoticed because the
    // change signal is connected further down.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    layout->addWidget(ToolBar1);

    // --- viewer ---
    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    QPalette viewerPalette = ppViewer1->palette();
    viewerPalette.setColor(QPalette::Dark, palette().color(QPalette::Dark));
    ppViewer1->setPalette(viewerPalette);
    layout->addWidget(ppViewer1, 1);

    // --- status strip ---
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = formFont();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    QPalette statusPalette = L_Status->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPalette);
    auto *statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(L_Status);
    layout->addWidget(Panel1);

    // --- pop-up menu: its actions belong to the window, so the shortcuts work anywhere ---
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [this](const QString &name, const QString &caption, const QKeySequence &shortcut,
                          void (TF_Preview::*handler)(QObject *)) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // The handler and the action are captured by value because both are locals of addItem,
        // long gone when the action is triggered. The action itself is passed as the sender.
        connect(action, &QAction::triggered, this, [this, handler, action] { guarded([&] { (this->*handler)(action); }); });
        return action;
    };
    Imprime1 = addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                       &TF_Preview::Imprime1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = addItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                           QKeySequence(Qt::CTRL | Qt::Key_G), &TF_Preview::Irparapgina1Click);
    Zoom1 = addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                    &TF_Preview::Zoom1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape),
                    &TF_Preview::Sair1Click);
    // A context-menu request that a child control ignores travels up to the window, so one
    // connection here serves them too. The position arrives in window coordinates and has to be
    // mapped to the screen for the menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(mapToGlobal(at)); });

    // --- handlers ---
    auto click = [this](QToolButton *button, void (TF_Preview::*handler)(QObject *)) {
        connect(button, &QToolButton::clicked, this, [this, button, handler] { guarded([&] { (this->*handler)(button); }); });
    };
    click(B_Sair, &TF_Preview::B_SairClick);
    click(B_Imprime, &TF_Preview::B_ImprimeClick);
    click(SpeedButton3, &TF_Preview::SpeedButton3Click);
    click(SpeedButton4, &TF_Preview::SpeedButton4Click);
    click(SpeedButton5, &TF_Preview::SpeedButton5Click);
    click(SpeedButton6, &TF_Preview::SpeedButton6Click);
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { guarded([&] { AdrockComboBox1Change(AdrockComboBox1); }); });
    connect(NumEdit1, &TNumEdit::entered, this, [this] { guarded([&] { NumEdit1Enter(NumEdit1); }); });
    connect(NumEdit1, &TNumEdit::exited, this, [this] { guarded([&] { NumEdit1Exit(NumEdit1); }); });
    connect(ppViewer1, &report::Viewer::pageChanged, this, [this] { guarded([&] { ppViewer1PageChange(ppViewer1); }); });
    connect(ppViewer1, &report::Viewer::statusChanged, this,
            [this] { guarded([&] { ppViewer1StatusChange(ppViewer1); }); });
    // Both controls need the filter: each could claim a menu shortcut while it has the focus. For
    // the page field it also delivers the navigation keys.
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->installEventFilter(this);
    updatePageButtons();

    // The page field has the focus when the window opens.
    setFocusProxy(NumEdit1);
    // The window is still hidden, so Qt only remembers this choice and gives the field the focus
    // once the window becomes active. That entry is what starts the report, through NumEdit1Enter.
    NumEdit1->setFocus();
}

// The QPointer would clear itself only later, in the base class destructors; doing it here keeps
// others from reaching a window that is partly destroyed. The comparison leaves the pointer alone
// when it refers to another preview.
TF_Preview::~TF_Preview()
{
    if (F_Preview == this)
        F_Preview = nullptr;
}

// The report is bound first because showing the window leads to PrintToDevices on the viewer. The
// caller must keep the report alive while the window is open.
void TF_Preview::Execute(report::Report *Report)
{
    ppViewer1->setReport(Report);
    // Adds the maximised flag to the current state instead of replacing it.
    setWindowState(windowState() | Qt::WindowMaximized);
    frame::Application::instance().showModal(this);
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not run FormShow, which would clear Executed and let the next entry into
    // the page field send the report again.
    if (!event->spontaneous())
        guarded([&] { FormShow(this); });
    // The page field's focus shows its frame, as after a keyboard move.
    showFocusAsKeyboard(this);
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isMenuShortcut(static_cast<QKeyEvent *>(event))) {
        // Left unaccepted, the key goes to the window's shortcuts instead of the control.
        event->ignore();
        return true;
    }
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        guarded([&] { NumEdit1KeyDown(NumEdit1, key->key(), key->modifiers()); });
    }
    // The key press is passed on after NumEdit1KeyDown has seen it, so digits and editing keys
    // still reach the field.
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::FormShow(QObject *)
{
    // Lets the next entry into the page field send the report again, also when the same window is
    // shown a second time.
    Executed = false;
    // Selected from code: the change handler does not run (the viewer starts at page width).
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::B_SairClick(QObject *)
{
    close();
}

void TF_Preview::B_ImprimeClick(QObject *)
{
    ppViewer1->Print();
}

void TF_Preview::SpeedButton3Click(QObject *)
{
    ppViewer1->FirstPage();
}

void TF_Preview::SpeedButton4Click(QObject *)
{
    ppViewer1->PriorPage();
}

void TF_Preview::SpeedButton5Click(QObject *)
{
    ppViewer1->NextPage();
}

void TF_Preview::SpeedButton6Click(QObject *)
{
    ppViewer1->LastPage();
}

// Looks up the selected text in a fixed table and applies the first match: "75%" gives
// setZoomPercentage(75), while "Página Inteira" gives setZoomSetting(WholePage) and its percent of
// 0 is not used. "Tamanho Normal" and "100%" both mean 100. A text that is not in the table leaves
// the zoom as it is.
void TF_Preview::AdrockComboBox1Change(QObject *)
{
    using Zoom = report::Viewer::ZoomSetting;
    const QString text = AdrockComboBox1->currentText();
    static const struct
    {
        const char *text;
        Zoom setting;
        int percent;
    } items[] = {
        {"Largura da Página", Zoom::PageWidth, 0}, {"Página Inteira", Zoom::WholePage, 0},
        {"Tamanho Normal", Zoom::Percentage, 100}, {"10%", Zoom::Percentage, 10},
        {"25%", Zoom::Percentage, 25},             {"50%", Zoom::Percentage, 50},
        {"75%", Zoom::Percentage, 75},             {"100%", Zoom::Percentage, 100},
        {"150%", Zoom::Percentage, 150},
    };
    for (const auto &item : items) {
        if (text != QString::fromUtf8(item.text))
            continue;
        if (item.setting == Zoom::Percentage)
            ppViewer1->setZoomPercentage(item.percent);
        else
            ppViewer1->setZoomSetting(item.setting);
        break;
    }
    // Gives the focus back to the page field, so that the navigation keys work again straight
    // after a zoom choice. This entry does not resend the report once Executed is set.
    NumEdit1->setFocus();
}

void TF_Preview::NumEdit1Enter(QObject *)
{
    if (Executed)
        return;
    Executed = true;   // set first: a failing run is not repeated at every entry
    ppViewer1->PrintToDevices();
}

// Runs when the field is left and also on Enter, called from NumEdit1KeyDown. The value is
// formatted and parsed back so that only a whole number gets through.
void TF_Preview::NumEdit1Exit(QObject *)
{
    const QString text = db::formatNumber(double(NumEdit1->Value()));
    bool whole = false;
    // toInt rejects a fraction, a grouping separator and a number outside the range of int; whole
    // then stays false and the text is reported through the exception, without moving the viewer.
    const int page = text.toInt(&whole);
    if (!whole)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    ppViewer1->GotoPage(page);
}

// Scrolls the viewer while the focus stays in the page field. Positions past either end need no
// check, because a scroll bar limits setValue to its own range.
void TF_Preview::NumEdit1KeyDown(QObject *sender, int key, Qt::KeyboardModifiers shift)
{
    QScrollBar *vertical = ppViewer1->verticalScrollBar();
    QScrollBar *horizontal = ppViewer1->horizontalScrollBar();
    // The keypad flag is masked out so that Home and End on the numeric keypad work like the
    // others. With a further modifier, as in Ctrl+Shift+End, the key scrolls within the page
    // instead of changing it.
    const bool ctrlAlone = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(sender);
        break;
    case Qt::Key_PageUp:
        // The page turns only when the view is already at the top. With a single step of 20 a
        // press moves 200: from 150 it stops at 0, and the next press goes to the previous page,
        // shown from its bottom so that reading continues upwards.
        if (vertical->value() != 0) {
            vertical->setValue(vertical->value() - 10 * vertical->singleStep());
        } else {
            ppViewer1->PriorPage();
            vertical->setValue(vertical->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // The mirror of Page Up: down to the bottom first, then the next page from its top. When
        // the whole page fits, value and maximum are both 0 and each press turns the page at once.
        if (vertical->value() != vertical->maximum()) {
            vertical->setValue(vertical->value() + 10 * vertical->singleStep());
        } else {
            ppViewer1->NextPage();
            vertical->setValue(0);
        }
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->LastPage();
        else
            vertical->setValue(vertical->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->FirstPage();
        else
            vertical->setValue(0);
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        break;
    default:
        break;
    }
}

void TF_Preview::ppViewer1PageChange(QObject *)
{
    // Keeps the field in step with the viewer. With the old number left in it, the next exit from
    // the field would take the viewer back to that page.
    NumEdit1->setValue(ppViewer1->AbsolutePageNo());
    updatePageButtons();
}

void TF_Preview::ppViewer1StatusChange(QObject *)
{
    L_Status->setText(ppViewer1->Status());
    // The buttons depend on whether the report is laid out and on its page count, not just on the
    // current page, so they are refreshed here too.
    updatePageButtons();
}

// In a laid-out report of 5 pages, page 1 disables the two backward buttons and page 5 the two
// forward ones, as 5 < 5 is false; a report of one page disables all four.
void TF_Preview::updatePageButtons()
{
    // Before the report is laid out its last page is not known: forward stays possible.
    const report::Report *shown = ppViewer1->report();
    const int page = ppViewer1->AbsolutePageNo();
    const bool known = shown && shown->isLaidOut();
    // The test of known comes first and also covers a missing report, so pageCount() is not called
    // on a null pointer.
    const bool forward = !known || page < shown->pageCount();
    SpeedButton3->setEnabled(page > 1);
    SpeedButton4->setEnabled(page > 1);
    SpeedButton5->setEnabled(forward);
    SpeedButton6->setEnabled(forward);
}

// Goes through the button rather than calling its handler, so the shortcut does nothing while the
// button is disabled.
void TF_Preview::Imprime1Click(QObject *)
{
    B_Imprime->click();
}

void TF_Preview::Irparapgina1Click(QObject *)
{
    setKeyboardFocus(NumEdit1, Qt::ShortcutFocusReason);
}

// Moving the focus to the list makes the user leave the page field, so a number typed there is
// applied by NumEdit1Exit on the way.
void TF_Preview::Zoom1Click(QObject *)
{
    setKeyboardFocus(AdrockComboBox1, Qt::ShortcutFocusReason);
}

// Esc arrives here as a shortcut, so it ends in close() by way of the button and not in the
// dialog's built-in handling of that key, which would call reject().
void TF_Preview::Sair1Click(QObject *)
{
    B_Sair->click();
}

} // namespace velto::printing

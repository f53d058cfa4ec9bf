/*
 * Turns the toolbar dialog base into a sizeable window that closes from a button or from the
 * context menu. Both ways meet in one path: the menu action calls Sair1Click, which clicks B_Sair,
 * whose connection calls the virtual B_SairClick, and that rejects the dialog. Descendants add
 * their own buttons through addToolBarItem.
 */
#include "C_Form5.h"

#include "widgets/FormSupport.h"
#include "frame/Application.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace velto::printing {

using namespace velto::widgets;

TF_Single_Form5::TF_Single_Form5(QWidget *parent)
    : FormEvents(KeyRules{.popupShortcutsFirst = true, .enterLeavesOtherGrids = false}, parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, with the system menu and the minimise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The size limits go first, because Qt clamps resize() to the minimum and maximum in force.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a tela"));
    addToolBarItem(B_Sair);
    connect(B_Sair, &QToolButton::clicked, this,
            [this] { frame::Application::instance().guard(this, [this] { B_SairClick(B_Sair); }); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // The base's keyPressEvent swallows a plain Esc, so this shortcut is what lets Esc close the
    // window.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(Sair1, &QAction::triggered, this,
            [this] { frame::Application::instance().guard(this, [this] { Sair1Click(Sair1); }); });
    setPopupMenu(this, PopupMenu3);
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::addToolBarItem(QWidget *item)
{
    Panel_ToolBar->addItem(item);
}

void TF_Single_Form5::FormDestroy(QObject *)
{
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    // A modal run ends with Cancel.
    reject();
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    // Qt ignores click() on a disabled button, so disabling B_Sair blocks the menu item and Esc
    // too.
    B_Sair->click();
}

} // namespace velto::printing

/*
 * Lays out a toolbar dialog for other windows to derive from: setUpToolBarWindow creates the
 * panel, the other toolbar pointers are taken from it, and a separator is added to it. Beyond
 * layout, it only filters the plain Esc key.
 */
#include "C_Global_Form5.h"
#include "FormEvents.h"

#include "widgets/FormSupport.h"

#include <QKeyEvent>

namespace velto::printing {

using namespace velto::widgets;

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    Panel_ToolBar = setUpToolBarWindow(this, QStringLiteral("<Inserir um Título>"), QSize(398, 210), Qt::white);
    Panel_TopToolBar = Panel_ToolBar->topStrip();
    ToolBar1 = Panel_ToolBar->toolBar();
    Bevel_Panel = Panel_ToolBar->bevel();

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    // A plain QWidget does not paint its own palette background unless this is set, so the white
    // below would have no effect.
    Panel_Separator_1->setAutoFillBackground(true);
    QPalette white = Panel_Separator_1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_Separator_1->setPalette(white);
    Panel_ToolBar->addItem(Panel_Separator_1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::keyPressEvent(QKeyEvent *event)
{
    // Esc closes a window only through a menu item that binds it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning here keeps the key from QDialog, which would reject the dialog on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velto::printing

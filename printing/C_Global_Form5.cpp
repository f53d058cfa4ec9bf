#include "C_Global_Form5.h"

#include "widgets/FormSupport.h"

#include <QKeyEvent>

namespace velto::printing {

using namespace velto::widgets;

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(398, 210);
    setFont(formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    Panel_ToolBar = new ToolBarPanel(this);
    Panel_TopToolBar = Panel_ToolBar->topStrip();
    ToolBar1 = Panel_ToolBar->toolBar();
    Bevel_Panel = Panel_ToolBar->bevel();
    dockTop(this, Panel_ToolBar);

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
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
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velto::printing

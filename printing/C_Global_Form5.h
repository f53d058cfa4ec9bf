#pragma once

#include <QDialog>

namespace velto::widgets {
class ToolBarPanel;
}

namespace velto::printing {


// The first window base: layout only. A white toolbar strip along the top (ToolBar1 opens
// with the 1-pixel Panel_Separator_1), a fixed border, no behaviour.
class TF_Global_Form5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);
    ~TF_Global_Form5() override;

    widgets::ToolBarPanel *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QWidget *Panel_Separator_1 = nullptr;
    QWidget *Bevel_Panel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velto::printing

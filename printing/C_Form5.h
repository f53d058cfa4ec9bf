#pragma once

#include "C_Global_Form5.h"
#include "FormEvents.h"

class QAction;
class QMenu;
class QToolButton;

namespace velto::printing {

extern template class FormEvents<TF_Global_Form5>;

// The plain window base: a sizeable window with a close button (also Esc, through the
// context menu's Sair1) and Enter moving from field to field (a grid that is not a data grid
// keeps it); context-menu shortcuts come before FormKeyPress. Derived windows call the base
// handler first from their own FormCreate/FormShow/FormDestroy; FormCreate and FormShow run
// at the first show and at every show, FormDestroy is for the derived destructor to call.
class TF_Single_Form5 : public FormEvents<TF_Global_Form5>
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Sair1 = nullptr;

    // FormCreate, FormShow, FormKeyPress and ensureCreated: see FormEvents.
    virtual void FormDestroy(QObject *sender);
    virtual void B_SairClick(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    // Adds a flat toolbar button after the existing ones.
    void addToolBarItem(QWidget *item);
};

} // namespace velto::printing

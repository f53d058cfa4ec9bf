#pragma once

#include "C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace velto::widgets {
class KeyPreview;
}

namespace velto::printing {


// The plain window base: a sizeable window with a close button (also Esc, through the
// context menu's Sair1) and Enter moving from field to field. Derived windows call the base
// handler first from their own FormCreate/FormShow/FormDestroy; FormCreate and FormShow run
// at the first show and at every show, FormDestroy is for the derived destructor to call.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Sair1 = nullptr;

    // Runs FormCreate once (the first show does it too).
    void ensureCreated();

    virtual void FormCreate(QObject *sender);
    virtual void FormShow(QObject *sender);
    virtual void FormDestroy(QObject *sender);
    virtual void FormKeyPress(QObject *sender, QChar &key);
    virtual void B_SairClick(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    // Adds a flat toolbar button after the existing ones.
    void addToolBarItem(QWidget *item);

private:
    bool previewKey(QWidget *focus, QKeyEvent *event);
    bool m_created = false;
    widgets::KeyPreview *m_keyPreview = nullptr;
};

} // namespace velto::printing

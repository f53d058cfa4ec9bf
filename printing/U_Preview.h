#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;

namespace velto::widgets {
class TNumEdit;
}

namespace velto::report {
class Report;
class Viewer;
}

namespace velto::printing {

// The report preview: a maximised modal window with the report's pages, page navigation, a
// zoom list, print and close. Execute binds a report to the viewer and shows the window; the
// caller releases the window afterwards. The window never frees the report.
//
// Keys go to the focused control (no key preview); the pop-up menu's shortcuts (Ctrl+P,
// Ctrl+G, Ctrl+Z, Esc) act wherever the focus is. The page field holds the focus whenever
// nothing else asked for it: its first entry after each show sends the report to its devices.
class TF_Preview : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *parent = nullptr);
    ~TF_Preview() override;

    // Binds `Report` to the viewer and shows the window modally until it is closed.
    void Execute(report::Report *Report);

    // The report has been sent to its devices since the window was last shown.
    bool Executed = false;

    // --- components ---------------------------------------------------------------------
    QWidget *ToolBar1 = nullptr;
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;
    QFrame *ToolButton7 = nullptr;
    QFrame *Panel4 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    widgets::TNumEdit *NumEdit1 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    report::Viewer *ppViewer1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *L_Status = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *Irparapgina1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *Sair1 = nullptr;

    // --- handlers -----------------------------------------------------------------------
    void FormShow(QObject *sender);
    void B_SairClick(QObject *sender);
    void B_ImprimeClick(QObject *sender);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void SpeedButton5Click(QObject *sender);
    void SpeedButton6Click(QObject *sender);
    void AdrockComboBox1Change(QObject *sender);
    void NumEdit1Enter(QObject *sender);
    // Goes to the page typed; text that is not a whole number is a conversion error.
    void NumEdit1Exit(QObject *sender);
    // Navigation keys of the page field; never consumes the key.
    void NumEdit1KeyDown(QObject *sender, int key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange(QObject *sender);
    void ppViewer1StatusChange(QObject *sender);
    void Imprime1Click(QObject *sender);
    void Irparapgina1Click(QObject *sender);
    void Zoom1Click(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The first and previous page buttons are enabled away from the first page, the next and
    // last page buttons away from the last one.
    void updatePageButtons();
    template <typename F>
    void guarded(F &&body);
};

extern QPointer<TF_Preview> F_Preview;

} // namespace velto::printing

#pragma once

#include "frame/Application.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace velto::errors {

// The error dialog: shows an unhandled exception as the host database translates it, with
// the raw message kept as technical information that the user can copy.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr, frame::UiBuild build = frame::UiBuild::Now);

    // Builds the controls, once (see frame::UiBuild); showing and translating call it first.
    void ensureUi();
    void setVisible(bool visible) override;

    // The exception handler of the library's application object. Messages carrying
    // "CTB_ONLINE" run the accounting cycle instead of the dialog. Returns when the dialog
    // has been closed (or the cycle has ended).
    void Translate(QObject *Sender, const std::exception &E);
    // Same, for a message already in hand.
    void TranslateMessage(const QString &message);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    // The whole text of Memo1, line breaks as CR LF.
    QString memoText() const;
    const QString &sMensagemTecnica() const { return m_sMensagemTecnica; }
    // The clipboard text for a shown text and a raw message.
    static QString technicalInformation(const QString &memoText, const QString &rawMessage);

    QPlainTextEdit *Memo1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Image2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiarinformaestcnicas1 = nullptr;
    QAction *Fechar1 = nullptr;

    // Runs the accounting inconsistency cycle; set by the accounting listing.
    using AccountingCycle = std::function<void()>;
    static void setAccountingCycle(AccountingCycle cycle);
    static const AccountingCycle &accountingCycle();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The ordinary dialog, never the accounting cycle.
    void showTranslated(const QString &message);
    QString m_sMensagemTecnica;
};

// The single instance, created hidden at start-up and freed by LibExit; null otherwise.
extern TF_Erro *F_Erro;

} // namespace velto::errors

/*
 * Shows an error to the user in a modal dialog, as translated text, and keeps the raw message for
 * copying. An exception or plain string is reduced to one message, which then takes one of two
 * paths: text with the accounting marker runs an installed callback, and other text is looked up
 * through a database query and displayed. A failure of the callback comes back to the display
 * path. The controls are built once, on demand, so code that touches them either calls the builder
 * first or checks for null.
 */
#include "U_Erro.h"
#include "ErrorStatements.h"
#include "frame/Fonts.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcErro, "velto.errors", QtWarningMsg)

namespace velto::errors {

TF_Erro *F_Erro = nullptr;

namespace {
// A function-local static is constructed on first use, so a cycle can be installed even while
// other globals are still being initialised. All dialogs share this one slot.
TF_Erro::AccountingCycle &cycleSlot()
{
    static TF_Erro::AccountingCycle cycle;
    return cycle;
}

QFont msSansSerif(bool bold = false)
{
    QFont font;
    font.setFamilies(velto::frame::fontFamilies({"MS Sans Serif", "Liberation Sans"}));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

// Folds every line ending to a bare newline before expanding, so mixed input comes out uniform:
// "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc". Expanding directly would turn an existing
// "\r\n" into "\r\r\n".
QString crlf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return text.replace(u'\n', QLatin1String("\r\n"));
}
} // namespace

// Replaces the previous cycle. Passing an empty function uninstalls it, and TranslateMessage then
// only logs marked messages.
void TF_Erro::setAccountingCycle(AccountingCycle cycle)
{
    cycleSlot() = std::move(cycle);
}

const TF_Erro::AccountingCycle &TF_Erro::accountingCycle()
{
    return cycleSlot();
}

TF_Erro::TF_Erro(QWidget *parent, frame::UiBuild build) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // The controls are placed at absolute pixel positions, with no layout to move them, so the
    // window must keep this size.
    setFixedSize(479, 208);
    if (build == frame::UiBuild::Now)
        ensureUi();
}

// Memo1 doubles as the "already built" flag, which makes repeated calls harmless. The controls are
// children of the dialog or of its menu, so Qt deletes them with it.
void TF_Erro::ensureUi()
{
    if (Memo1)
        return;
    setFont(msSansSerif());
    // The stored artwork is not available: a plain white background stands in for it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(msSansSerif());
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, QColor(0, 0, 128));
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    // Turns off the memo's built-in edit menu; right-clicks arrive as customContextMenuRequested,
    // connected below to PopupMenu1.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->setFocusPolicy(Qt::StrongFocus);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);   // the memo is the only control that takes the focus
    SpeedButton1->setFont(msSansSerif(true));
    QPalette buttonPal = SpeedButton1->palette();
    buttonPal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(buttonPal);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // The pop-up item's shortcut works while the memo has the focus, as the menu's owner.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WidgetShortcut);
    // A widget-scoped shortcut fires only for a focused widget that holds the action, so being in
    // PopupMenu1 alone would not let Return close the dialog from the memo.
    Memo1->addAction(Fechar1);

    auto &app = frame::Application::instance();
    connect(SpeedButton1, &QToolButton::clicked, this, [this, &app] { app.guard(this, [this] { SpeedButton1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this, &app] { app.guard(this, [this] { SpeedButton1Click(); }); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this, &app] { app.guard(this, [this] { Copiarinformaestcnicas1Click(); }); });
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this, &app](const QPoint &pos) {
        app.guard(this, [this, pos] { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
    });
    Memo1->setFocus();
}

void TF_Erro::setVisible(bool visible)
{
    // Before Qt shows the children, so that controls built here appear with the window.
    if (visible)
        ensureUi();
    QDialog::setVisible(visible);
}

// Relies on setVisible having built the controls, since Memo1 is used without a check. Centring
// subtracts the dialog's own middle: for an available area of 1920x1080 at the origin, (959, 539)
// minus (239, 103) puts the top left corner at (720, 436).
void TF_Erro::showEvent(QShowEvent *event)
{
    // Centred on the screen, as stored.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Memo1->setFocus();
    // The focus shows its frame, as after a keyboard move.
    setAttribute(Qt::WA_KeyboardFocusChange, true);
    QDialog::showEvent(event);
}

// The pointer form of dynamic_cast yields null for other exception types instead of throwing, and
// those fall back to what() read as UTF-8.
void TF_Erro::Translate(QObject *, const std::exception &E)
{
    const auto *dbError = dynamic_cast<const db::DbError *>(&E);
    TranslateMessage(dbError ? dbError->message() : QString::fromUtf8(E.what()));
}

void TF_Erro::TranslateMessage(const QString &message)
{
    // The match is case-sensitive and may occur anywhere in the text; "ctb_online" takes the
    // ordinary path.
    if (message.contains(QLatin1String("CTB_ONLINE"), Qt::CaseSensitive)) {
        const AccountingCycle &cycle = accountingCycle();
        if (!cycle) {
            qCWarning(lcErro) << "accounting error without an accounting cycle installed:" << message;
            return;
        }
        QString failure;
        try {
            cycle();
            return;
        } catch (const frame::Abort &) {
            // An Abort ends the cycle quietly: no error text is recorded and no dialog opens.
            return;
        } catch (const db::DbError &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        // A failure that leaves the cycle is shown once, as any other error: it must not
        // start the cycle again even when it carries the marker itself.
        frame::Application::instance().setLastErrorText(failure);
        showTranslated(failure);
        return;
    }
    showTranslated(message);
}

// Stores the raw message before the lookup, so the technical copy has it whether or not the
// translation succeeds.
void TF_Erro::showTranslated(const QString &message)
{
    m_sMensagemTecnica = message;
    QString shown;
    try {
        db::Query query(QStringLiteral("Data_Base"));
        query.setSql({QString::fromLatin1(statements::kTranslateMessage)});
        query.paramByName(QStringLiteral("1")).setAsString(message);
        query.open();
        // A query without rows gives an empty text; the raw message is shown only when an
        // exception is thrown.
        shown = query.eof() ? QString() : query.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (const std::exception &e) {
        // Without a translation the user still learns what went wrong: show the raw message.
        qCWarning(lcErro) << "error message translation failed:" << e.what();
        shown = message;
    }
    // Needed here because the next line writes to Memo1, before setVisible would have had a chance
    // to build it.
    ensureUi();
    Memo1->setPlainText(crlf(shown).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    frame::Application::instance().execModal(this);
}

void TF_Erro::SpeedButton1Click()
{
    accept();
}

// The memo returns bare newlines, so they are expanded again for the clipboard. Before the
// controls exist the result is an empty string.
QString TF_Erro::memoText() const
{
    return Memo1 ? crlf(Memo1->toPlainText()) : QString();
}

// Joins the parts with CRLF but leaves line endings inside both arguments untouched. With "A" and
// "B" the result is the first heading, A, a blank line, the second heading and B, ending in a line
// break.
QString TF_Erro::technicalInformation(const QString &memoText, const QString &rawMessage)
{
    const QLatin1String br("\r\n");
    return QStringLiteral("****** Mensagem Exibida ******") + br + memoText + br + br
           + QStringLiteral("****** Mensagem Técnica ******") + br + rawMessage + br;
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(technicalInformation(memoText(), m_sMensagemTecnica));
}

} // namespace velto::errors

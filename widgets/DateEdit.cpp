#include "DateEdit.h"

#include "FormSupport.h"
#include "frame/Application.h"
#include "frame/LanguageDispatcher.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace velto::widgets {

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// The message and caption for a text that is no date, in the session's language.
frame::MessageRequest invalidDate(const QString &text)
{
    switch (frame::mainLanguageDispatcher().activeLanguage()) {
    case frame::Spanish:
        return {QStringLiteral("\"%1\" no es una fecha válida. Corrija la fecha o bórrela.").arg(text),
                QStringLiteral(".:: Advertencia ::."), QMessageBox::Warning, QMessageBox::Ok};
    case frame::English:
        return {QStringLiteral("\"%1\" is not a valid date. Correct the date or clear it.").arg(text),
                QStringLiteral(".:: Warning ::."), QMessageBox::Warning, QMessageBox::Ok};
    default:
        return {QStringLiteral("\"%1\" não é uma data válida. Corrija a data ou apague-a.").arg(text),
                QStringLiteral(".:: Advertência ::."), QMessageBox::Warning, QMessageBox::Ok};
    }
}
} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    setText(QString());
    connect(this, &QLineEdit::editingFinished, this, &TDateEdit::commit);
}

QDate TDateEdit::parse(const QString &maskedText, bool *ok)
{
    QString digits = maskedText;
    digits.remove(u'/').remove(u'_').remove(u' ');
    if (digits.isEmpty()) {
        *ok = true;
        return {};
    }
    const QDate date = QDate::fromString(maskedText, kFormat);
    *ok = date.isValid();
    return date;
}

void TDateEdit::setDate(const QDate &date)
{
    const QDate d = date.isValid() ? date : QDate();
    setText(d.isNull() ? QString() : d.toString(kFormat));
    if (d == m_date)
        return;
    m_date = d;
    emit dateChanged(m_date);
}

void TDateEdit::clear()
{
    setDate({});
}

QString TDateEdit::dateText() const
{
    return m_date.isNull() ? QString() : m_date.toString(kFormat);
}

bool TDateEdit::hasValidText() const
{
    bool ok = false;
    parse(text(), &ok);
    return ok;
}

void TDateEdit::commit()
{
    bool ok = false;
    const QDate typed = parse(text(), &ok);
    // A text that is no date stays as typed, for the user to correct.
    if (ok)
        setDate(typed);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // editingFinished is not sent for a text the mask calls incomplete: check it here too.
    commit();
    // Another window or a pop-up taking the focus is no leaving of the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (!hasValidText())
        refuseExit();
}

void TDateEdit::refuseExit()
{
    if (m_refusing)
        return;
    m_refusing = true;
    QTimer::singleShot(0, this, [this] {
        m_refusing = false;
        // Corrected, closed or back in the field meanwhile: nothing to say.
        if (hasValidText() || !isVisible() || hasFocus())
            return;
        frame::Application::instance().guard(this, [this] {
            const QString typed = text();
            frame::Application::instance().message(invalidDate(typed));
            setKeyboardFocus(this, Qt::OtherFocusReason);
            selectAll();
        });
    });
}

} // namespace velto::widgets

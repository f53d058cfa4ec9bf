#include "DateEdit.h"
#include "NumEdit.h"

#include <QFocusEvent>

namespace velto::widgets {

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");
}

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

void TDateEdit::commit()
{
    bool ok = false;
    const QDate typed = parse(text(), &ok);
    if (!ok) {
        beep();
        setDate(m_date);
        return;
    }
    setDate(typed);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    // editingFinished is not sent for a text the mask calls incomplete: check it here too.
    commit();
    QLineEdit::focusOutEvent(event);
}

} // namespace velto::widgets

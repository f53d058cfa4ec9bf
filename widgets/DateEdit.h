#pragma once

#include <QDate>
#include <QLineEdit>

namespace velto::widgets {

// A date edit of the grid and editor pack with masked input: "__/__/____" while typing, the
// date as day/month/four-digit year, and, unlike QDateEdit, an empty value. Leaving the
// field with a text that is no date (31/02/2026) keeps the text, tells the user in the
// session's language and puts the focus back, until the date is corrected or cleared; the
// date stays the last valid one meanwhile.
class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // A null date when empty.
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    void clear();
    bool isEmpty() const { return m_date.isNull(); }
    // The date as shown: "dd/MM/yyyy", or "" when empty.
    QString dateText() const;

    // Whether the text as typed is a date or empty.
    bool hasValidText() const;

    // Reading rule: "dd/MM/yyyy" with every digit typed; an all-blank mask is empty (a null
    // date, `ok` true); anything else is not a date (`ok` false).
    static QDate parse(const QString &maskedText, bool *ok);

signals:
    void dateChanged(const QDate &date);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void commit();
    // Tells the user and takes the focus back, from the event loop (once the focus has moved).
    void refuseExit();
    QDate m_date;
    bool m_refusing = false;
};

} // namespace velto::widgets

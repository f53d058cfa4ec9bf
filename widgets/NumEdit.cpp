#include "NumEdit.h"

#include "frame/Application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velto::widgets {

namespace {
std::function<void()> &beepHook()
{
    static std::function<void()> hook;
    return hook;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

constexpr ushort kBackspace = 8, kCopy = 3, kPaste = 22, kCut = 24;

// The character a key press types, as the platform's key-press event would see it; a null
// QChar for keys that type nothing (navigation, Delete, Tab, Enter, Esc) and so are not filtered.
QChar keyChar(const QKeyEvent *event)
{
    // Select all types nothing: the edit's own, like the navigation keys.
    if (event->matches(QKeySequence::SelectAll))
        return {};
    if (event->matches(QKeySequence::Copy))
        return QChar(kCopy);
    if (event->matches(QKeySequence::Paste))
        return QChar(kPaste);
    if (event->matches(QKeySequence::Cut))
        return QChar(kCut);
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    const int key = event->key();
    if (key == Qt::Key_Backspace)
        return QChar(ushort((mods & Qt::ControlModifier) ? 127 : kBackspace));
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab
        || key == Qt::Key_Backtab)
        return {};
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(ushort(key - Qt::Key_A + 1));
        return {};
    }
    // Whatever else the line edit would insert goes through the filter too: format characters
    // (a Persian keyboard's zero-width non-joiner) and keys typing several characters at once,
    // which stand for one the filter refuses.
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control)
        return {};
    return text.size() == 1 ? text.at(0) : QChar(QChar::ReplacementCharacter);
}
} // namespace

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void setBeepHook(std::function<void()> hook)
{
    beepHook() = std::move(hook);
}

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TNumEdit::~TNumEdit() = default;

long double TNumEdit::parseValue(const QString &text, QChar decimalSeparator)
{
    std::string digits = "0";
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits.push_back(char(c.unicode()));
        } else if (c == decimalSeparator && !separatorSeen) {
            digits.push_back('.');
            separatorSeen = true;
        }
    }
    long double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large, or a fraction too small for a long double: that one reads as zero.
        const size_t first = digits.find_first_not_of('0');
        value = first != std::string::npos && digits[first] == '.' ? 0 : std::numeric_limits<long double>::max();
    }
    if (!text.isEmpty() && text.at(0) == u'-' && digits != "0")
        value = -value;
    return value;
}

QString TNumEdit::formatValue(long double value, int decimals, QChar decimalSeparator, QChar groupSeparator)
{
    if (!std::isfinite(value) || value == 0)
        value = 0;   // no "-0,00"
    // Enough room for the largest long double written out in full with 255 decimals.
    std::string buffer(std::numeric_limits<long double>::max_exponent10 + 300, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    buffer.resize(size_t(result.ptr - buffer.data()));
    QString text = QString::fromLatin1(buffer.data(), qsizetype(buffer.size()));
    qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text[point] = decimalSeparator;
    else
        point = text.size();
    if (!groupSeparator.isNull()) {
        const qsizetype start = text.startsWith(u'-') ? 1 : 0;
        for (qsizetype i = point - 3; i > start; i -= 3)
            text.insert(i, groupSeparator);
    }
    return text;
}

QChar TNumEdit::decimalSeparator() const
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QChar(u'.') : sep.at(0);
}

long double TNumEdit::Value() const
{
    // The component name is the design-time placeholder text.
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return parseValue(text(), decimalSeparator());
}

void TNumEdit::setValue(long double value)
{
    setText(formatValue(value, m_decimals, decimalSeparator()));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    m_decimals = quint8(std::clamp(decimals, 0, 255));
    setValue(Value());
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

void TNumEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    const Qt::Alignment h = alignment == TAlignment::taLeftJustify ? Qt::AlignLeft
        : alignment == TAlignment::taCenter                        ? Qt::AlignHCenter
                                                                   : Qt::AlignRight;
    QLineEdit::setAlignment(h | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::drawnText() const
{
    const QString group = QLocale().groupSeparator();
    return formatValue(Value(), m_decimals, decimalSeparator(),
                       m_showSeparator && !group.isEmpty() ? group.at(0) : QChar());
}

void TNumEdit::rewriteFromValue()
{
    const QString plain = formatValue(Value(), m_decimals, decimalSeparator());
    if (plain != text())
        setText(plain);
}

void TNumEdit::setTextKeepCaret(const QString &text, int caret)
{
    setText(text);
    setCursorPosition(std::clamp(caret, 0, int(text.size())));
}

bool TNumEdit::fitsWidth(const QString &candidate) const
{
    // The edit does not scroll: the text may not grow past the visible width.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    const int visible = r.width() - 2 * 2;   // the edit's own horizontal margin on each side
    return fontMetrics().horizontalAdvance(candidate) <= visible;
}

// The filter steps; returns the key that goes on to be typed, or a null QChar.
QChar TNumEdit::filterKey(QChar key)
{
    const QChar sep = decimalSeparator();
    const auto refuse = [] {
        beep();
        return QChar();
    };

    // 1. Filter.
    if (key == u',' || key == u'.')
        key = sep;
    const ushort k = key.unicode();
    const bool control = k == kBackspace || k == kCopy || k == kPaste || k == kCut;
    if (!(isAsciiDigit(key) || key == sep || key == u'-' || control))
        return refuse();
    const QString t = text();
    const int selLength = int(selectedText().size());
    const int caret = selLength > 0 ? selectionStart() : cursorPosition();
    const long double value = Value();
    // Nothing may be typed in front of the minus sign, also while no digit follows it.
    if (t.startsWith(u'-') && caret == 0 && selLength == 0 && key != u'-')
        return refuse();
    if (key == sep && m_decimals == 0)
        return refuse();

    const bool wholeSelected = selLength == t.size();

    // 2. Minus sign toggles the sign; the caret keeps its place among the digits.
    if (key == u'-' && !wholeSelected) {
        if (value > 0)
            setTextKeepCaret(u'-' + t, caret + 1);
        else if (value < 0)
            setTextKeepCaret(t.mid(1), caret - 1);
        return {};
    }

    // 3. Decimal separator: jump to an existing one, or cut what cannot be decimals.
    if (key == sep && !wholeSelected) {
        const int p = int(t.indexOf(sep));
        if (p >= 0) {
            setCursorPosition(p + 1);
            return {};
        }
        // The separator replaces the selection: what is cut is counted without it.
        const QString rest = QString(t).remove(caret, selLength);
        if (rest.size() - caret > m_decimals)
            setTextKeepCaret(rest.left(caret + m_decimals), caret);
        return key;
    }

    // 4. Decimal places stay fixed: a digit typed among full decimals pushes the last one out.
    if (isAsciiDigit(key) && selLength == 0) {
        const int p = int(t.indexOf(sep));
        if (p >= 0 && caret > p && t.size() - (p + 1) >= m_decimals) {
            if (caret < t.size())
                setTextKeepCaret(t.left(t.size() - 1), caret);
            else
                return refuse();
        }
    }
    return key;
}

void TNumEdit::typeKey(QChar key, QKeyEvent *event)
{
    const QString before = text();
    const int caret = cursorPosition();
    const ushort k = key.unicode();
    if (k == kBackspace || k == kCopy || k == kPaste || k == kCut)
        QLineEdit::keyPressEvent(event);
    else
        insert(QString(key));
    if (text() != before && text().size() > before.size() && !fitsWidth(text()))
        setTextKeepCaret(before, caret);
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    frame::Application::instance().guard(this, [&] {
        QChar key = keyChar(event);
        if (key.isNull() && (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty()
            && event->text().at(0).isPrint()) {
            // With Alt or Meta a key types nothing, though the line edit would insert its text.
            event->ignore();
            return;
        }
        if (key.isNull() || isReadOnly()) {
            // Keys that type nothing are the edit's own; a read-only edit changes nothing.
            QLineEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        if (OnKeyPress)
            OnKeyPress(this, key);
        if (key.isNull())
            return;
        key = filterKey(key);
        if (!key.isNull())
            typeKey(key, event);
    });
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    frame::Application::instance().guard(this, [&] {
        rewriteFromValue();
        QLineEdit::focusInEvent(event);
        selectAll();
        m_mouseFocus = event->reason() == Qt::MouseFocusReason;
        update();
        emit entered();
    });
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    frame::Application::instance().guard(this, [&] {
        const bool select = m_mouseFocus && event->button() == Qt::LeftButton;
        m_mouseFocus = false;
        QLineEdit::mousePressEvent(event);
        if (select)
            selectAll();
    });
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    frame::Application::instance().guard(this, [&] {
        m_mouseFocus = false;
        QLineEdit::focusOutEvent(event);
        update();
        // Switching to another window or opening a menu is not leaving the field.
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
            return;
        // Both bounds apply whenever either is set, so MinValue 1 with MaxValue 0 refuses all.
        const long double value = Value();
        const bool checked = !(m_maxValue == 0 && m_minValue == 0);
        if (!checked || (m_minValue <= value && value <= m_maxValue)) {
            emit exited();
            return;
        }
        if (OnOutOfRange)
            OnOutOfRange(this);
        else
            beep();
        if (!isVisible() || !isEnabled())
            return;   // a hidden or disabled edit cannot hold the focus
        selectAll();
        setFocus(Qt::OtherFocusReason);
    });
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QString drawn = drawnText();
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));

    // The client area inside the frame; margin 1 with a border, 0 without, plus the edit's
    // own left margin.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int m = hasFrame() ? 1 : 0;
    const int leftMargin = m + textMargins().left();
    painter.fillRect(r, palette().color(QPalette::Base));

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(drawn);
    const int rightEdge = r.left() + r.width();   // exclusive, as the platform's rectangles
    int x = r.left() + leftMargin;
    if (m_alignment == TAlignment::taRightJustify)
        x = rightEdge - textWidth - leftMargin - 1;
    else if (m_alignment == TAlignment::taCenter)
        x = (r.left() + rightEdge - textWidth) / 2;
    // Vertically where the focused edit shows its text, so the number does not jump.
    const int y = r.top() + (r.height() - metrics.height() + 1) / 2 + metrics.ascent();
    painter.setClipRect(r);
    painter.drawText(x, y, drawn);
}

} // namespace velto::widgets

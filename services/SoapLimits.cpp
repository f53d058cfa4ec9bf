// The reader's limits and the device that enforces them: the bytes counted against the message
// limit, the attributes of each start tag counted by a small lexer before Qt's reader sees it.

#include "services/SoapLimits.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

namespace velto::services::Internal {

namespace {

bool isSpace(uchar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next byte at or after `i` that `stop` marks; `size` when none.
qint64 until(const uchar *data, qint64 i, qint64 size, const bool (&stop)[256])
{
    while (i < size && !stop[data[i]])
        ++i;
    return i;
}

} // namespace

ReadLimits ReadLimits::fromEnvironment()
{
    ReadLimits l;
    const auto setting = [](const char *variable, qint64 fallback, qint64 most) {
        bool ok = false;
        const qint64 v = qEnvironmentVariable(variable).trimmed().toLongLong(&ok);
        return ok && v > 0 ? std::min(v, most) : fallback;
    };
    l.messageMb = setting("VELTO_SOAP_MAX_MESSAGE_MB", l.messageMb, qint64(1) << 40);
    l.attributes = int(setting("VELTO_SOAP_MAX_ATTRIBUTES", l.attributes, std::numeric_limits<int>::max()));
    return l;
}

QString ReadLimits::tooLarge() const
{
    return QStringLiteral("the message is larger than %1 MB, the limit set by VELTO_SOAP_MAX_MESSAGE_MB").arg(messageMb);
}

GuardedDevice::GuardedDevice(QIODevice *source, const ReadLimits &limits) : m_source(source), m_limits(limits)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 GuardedDevice::readData(char *data, qint64 maxSize)
{
    if (!m_refusal.isEmpty())
        return 0;
    const qint64 n = m_source->read(data, maxSize);
    if (n <= 0)
        return n;
    if (m_read + n > m_limits.messageBytes()) {
        m_refusal = m_limits.tooLarge();
        return 0;
    }
    const qint64 deliver = scan(reinterpret_cast<const uchar *>(data), n);
    m_read += n;
    return deliver;
}

// The bytes of `data` to deliver: all, or those before the point where a limit was passed.
qint64 GuardedDevice::scan(const uchar *data, qint64 size)
{
    qint64 i = 0;
    if (m_width == Width::Unknown) {
        // The first two bytes tell UTF-16 (a byte order mark, or "<" as a 16-bit unit).
        if (m_read == 0 && size < 2) {
            m_carry = data[0];
            m_hasCarry = true;
            return size;
        }
        const uchar b0 = m_hasCarry ? m_carry : data[0];
        const uchar b1 = m_hasCarry ? data[0] : data[1];
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0))
            m_width = Width::Utf16LE;
        else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<'))
            m_width = Width::Utf16BE;
        else
            m_width = Width::Byte;
        if (m_width == Width::Byte && m_hasCarry) {
            m_hasCarry = false;
            if (!step(m_carry))
                return 0;
        }
    }
    if (m_width == Width::Byte)
        return scanBytes(data, i, size);
    for (; i < size; ++i) {
        if (!m_hasCarry) {
            m_carry = data[i];
            m_hasCarry = true;
            continue;
        }
        m_hasCarry = false;
        const unsigned unit = m_width == Width::Utf16LE ? unsigned(data[i]) << 8 | m_carry : unsigned(m_carry) << 8 | data[i];
        if (!step(unit < 0x80 ? uchar(unit) : uchar(0x80)))
            return i;
    }
    return size;
}

// Bytes: the common states skip ahead to the next byte that matters; the rare ones (comments,
// CDATA, instructions) go byte by byte. A start tag with no '=' before its first '>' has no
// attribute (a '>' in a quoted value comes after an '='), so most tags cost one short scan;
// the name is kept, for the message, only once an '=' comes.
qint64 GuardedDevice::scanBytes(const uchar *data, qint64 i, qint64 size)
{
    static constexpr auto table = [](const char *marks) {
        struct Table {
            bool stop[256] = {};
        } t;
        for (const char *m = marks; *m; ++m)
            t.stop[uchar(*m)] = true;
        return t;
    };
    static constexpr auto inTag = table("\"'=>");
    while (i < size) {
        switch (m_state) {
        case Lex::Text:
        case Lex::EndTag:
        case Lex::Quote: {
            const uchar wanted = m_state == Lex::Text ? '<' : m_state == Lex::EndTag ? '>' : m_quote;
            const void *found = std::memchr(data + i, wanted, std::size_t(size - i));
            if (!found)
                return size;
            i = static_cast<const uchar *>(found) - data + 1;
            m_state = m_state == Lex::Text ? Lex::Open : m_state == Lex::EndTag ? Lex::Text : Lex::Tag;
            break;
        }
        case Lex::Open:
            if (data[i] == '/') {
                m_state = Lex::EndTag;
                ++i;
            } else if (data[i] == '?' || data[i] == '!') {
                step(data[i++]);
            } else {
                m_state = Lex::Name;
                m_attributes = 0;
                m_nameLength = 0;
            }
            break;
        case Lex::Name: {
            const qint64 from = i;
            const auto *close = static_cast<const uchar *>(std::memchr(data + i, '>', std::size_t(size - i)));
            const qint64 end = close ? close - data : size;
            const auto *equals = static_cast<const uchar *>(std::memchr(data + i, '=', std::size_t(end - i)));
            if (!equals) {
                if (!close) {
                    keepName(data + from, size - from);
                    return size;
                }
                m_state = Lex::Text;
                i = end + 1;
                break;
            }
            i = equals - data;
            keepName(data + from, i - from);
            m_nameLength = int(std::find_if(m_name, m_name + m_nameLength, [](char c) { return isSpace(uchar(c)) || c == '/'; }) - m_name);
            m_state = Lex::Tag;
            break; // the '=' is counted in Tag
        }
        case Lex::Tag:
            i = until(data, i, size, inTag.stop);
            if (i == size)
                return size;
            if (!step(data[i]))
                return i;
            ++i;
            break;
        default:
            if (!step(data[i]))
                return i;
            ++i;
            break;
        }
    }
    return size;
}

void GuardedDevice::keepName(const uchar *from, qint64 length)
{
    const qint64 room = qint64(sizeof m_name) - m_nameLength;
    const qint64 n = std::min(length, room);
    std::memcpy(m_name + m_nameLength, from, std::size_t(n));
    m_nameLength += int(n);
}

// The element's name as kept, without what a message should not show.
QString GuardedDevice::shownName() const
{
    QString name = QString::fromUtf8(m_name, m_nameLength);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); });
    return name;
}

// One character of markup (ASCII as itself, anything else as 0x80); false once a limit is passed.
bool GuardedDevice::step(uchar c)
{
    switch (m_state) {
    case Lex::Text:
        if (c == '<')
            m_state = Lex::Open;
        break;
    case Lex::Open:
        if (c == '/') {
            m_state = Lex::EndTag;
        } else if (c == '?') {
            m_state = Lex::Instruction;
            m_run = 0;
        } else if (c == '!') {
            m_state = Lex::Bang;
        } else {
            m_state = Lex::Name;
            m_attributes = 0;
            m_nameLength = 0;
            keepName(&c, 1);
        }
        break;
    case Lex::Name:
        if (c == '>')
            m_state = Lex::Text;
        else if (isSpace(c) || c == '/')
            m_state = Lex::Tag;
        else
            keepName(&c, 1);
        break;
    case Lex::Tag:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = Lex::Quote;
        } else if (c == '=') {
            if (++m_attributes > m_limits.attributes) {
                m_refusal = QStringLiteral("element %1 carries more than %2 attributes, the limit set by VELTO_SOAP_MAX_ATTRIBUTES")
                                .arg(shownName())
                                .arg(m_limits.attributes);
                return false;
            }
        } else if (c == '>') {
            m_state = Lex::Text;
        }
        break;
    case Lex::Quote:
        if (c == m_quote)
            m_state = Lex::Tag;
        break;
    case Lex::EndTag:
        if (c == '>')
            m_state = Lex::Text;
        break;
    case Lex::Instruction:
        if (c == '>' && m_run > 0)
            m_state = Lex::Text;
        m_run = c == '?';
        break;
    case Lex::Bang:
        // "<![CDATA[" holds no ']' before its content; anything else but a comment is a
        // document type declaration, which the reader refuses: nothing after it is counted.
        m_state = c == '-' ? Lex::BangDash : c == '[' ? Lex::CData : Lex::Declaration;
        m_run = 0;
        break;
    case Lex::BangDash:
        m_state = c == '-' ? Lex::Comment : Lex::Declaration;
        m_run = 0;
        break;
    case Lex::Comment:
        if (c == '>' && m_run >= 2)
            m_state = Lex::Text;
        else
            m_run = c == '-' ? m_run + 1 : 0;
        break;
    case Lex::CData:
        if (c == '>' && m_run >= 2)
            m_state = Lex::Text;
        else
            m_run = c == ']' ? m_run + 1 : 0;
        break;
    case Lex::Declaration:
        break;
    }
    return true;
}

} // namespace velto::services::Internal

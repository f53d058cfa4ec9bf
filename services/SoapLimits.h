#pragma once

// The SOAP reader's limits: the bytes of one message and the attributes of one element, and the
// device that enforces them on the bytes before Qt's XML reader sees them. Internal to the
// services module.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace velto::services::Internal {

// The reader's bounds, settings of the deployment (a value that is missing, zero or not a
// number gives the default). The message limit is sized for the largest response the services
// send (10,000 transport documents of 127 fields, 67 MB) with room to spare.
struct ReadLimits {
    qint64 messageMb = 128;  // VELTO_SOAP_MAX_MESSAGE_MB
    int attributes = 256;    // VELTO_SOAP_MAX_ATTRIBUTES, of one element, namespace declarations included

    qint64 messageBytes() const { return messageMb * 1024 * 1024; }
    static ReadLimits fromEnvironment();
    // The refusal of a message over the limit.
    QString tooLarge() const;
};

// The bytes of a message on their way to Qt's XML reader. They are counted against the message
// limit, and each start tag's attributes are counted before the reader sees the tag: its check
// for repeated attributes costs the square of their number (100,000 attributes: 20 s). Past a
// limit no more bytes come, so the reader meets the end of its input and stops; the refusal
// is then this device's. The count is a small lexer over markup (quoted values, comments,
// CDATA, instructions), over bytes for UTF-8 and single-byte encodings, over 16-bit units for
// UTF-16, where ASCII markup is the same characters.
class GuardedDevice : public QIODevice
{
public:
    GuardedDevice(QIODevice *source, const ReadLimits &limits);

    bool isSequential() const override { return true; }
    // Why the bytes stopped; empty while they flow.
    const QString &refusal() const { return m_refusal; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class Lex : quint8 { Text, Open, Name, Tag, Quote, EndTag, Instruction, Bang, BangDash, Comment, CData, Declaration };
    enum class Width : quint8 { Unknown, Byte, Utf16LE, Utf16BE };

    qint64 scan(const uchar *data, qint64 size);
    qint64 scanBytes(const uchar *data, qint64 i, qint64 size);
    bool step(uchar c);
    void keepName(const uchar *from, qint64 length);
    QString shownName() const;

    QIODevice *m_source;
    ReadLimits m_limits;
    QString m_refusal;
    qint64 m_read = 0;
    Width m_width = Width::Unknown;
    Lex m_state = Lex::Text;
    uchar m_quote = 0, m_carry = 0;
    bool m_hasCarry = false;
    int m_run = 0, m_attributes = 0;
    char m_name[80];
    int m_nameLength = 0;
};

} // namespace velto::services::Internal

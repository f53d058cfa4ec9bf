/*
 * Reads an xlsx archive back from disk and reports the first sign that it is incomplete.
 * xlsxArchiveFault opens the file, readDirectory finds the zip directory from the end of the file
 * and turns it into Entry records, and checkPart then unpacks each entry and compares it with its
 * record. The directory offset from the first step is the upper limit for the data of each part.
 * Parts are unpacked through fixed-size buffers, so a large sheet is not held in memory whole.
 */
#include "XlsxCheck.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace velto::printing {

namespace {

// Record signatures of the zip format, as u32 reads them: the bytes P, K, 5, 6 on disk become
// 0x06054b50.
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
// In a 32-bit field this value says that the real one stands in a zip64 record.
constexpr quint32 kMore32 = 0xffffffff;

struct Entry {
    QByteArray name;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const char *p) { return qFromLittleEndian<quint64>(p); }

// Reads exactly `n` bytes at `offset`, or returns an empty array.
QByteArray readAt(QFile &file, quint64 offset, qint64 n)
{
    if (!file.seek(qint64(offset)))
        return {};
    QByteArray bytes = file.read(n);
    return bytes.size() == n ? bytes : QByteArray();
}

// The directory of the archive, from its end record (with the zip64 records when the sizes
// need them). False when the end of the file is not a complete archive.
bool readDirectory(QFile &file, std::vector<Entry> &entries, quint64 &directoryOffset)
{
    const qint64 size = file.size();
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within
    // this tail.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    const QByteArray tail = readAt(file, quint64(size - tailSize), tailSize);
    if (tail.isEmpty())
        return false;
    qsizetype at = -1;
    // Searched from the back. A signature counts only if its comment length leads exactly to the
    // end of the file, so bytes added after the archive make the search fail. With fewer than 22
    // bytes the loop does not run at all.
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (u32(tail.constData() + i) == kEndOfDirectory
            && i + 22 + u16(tail.constData() + i + 20) == tail.size()) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    const char *end = tail.constData() + at;
    quint64 count = u16(end + 10);
    quint64 directorySize = u32(end + 12);
    directoryOffset = u32(end + 16);
    const quint64 endOffset = quint64(size - tailSize + at);
    quint64 directoryEnd = endOffset;
    // One saturated field is enough to move to the zip64 record, reached through the 20-byte
    // locator just before the end record.
    if (count == 0xffff || directorySize == kMore32 || directoryOffset == kMore32) {
        if (endOffset < 20)
            return false;
        const QByteArray locator = readAt(file, endOffset - 20, 20);
        if (locator.isEmpty() || u32(locator.constData()) != kZip64Locator)
            return false;
        const quint64 recordOffset = u64(locator.constData() + 8);
        const QByteArray record = readAt(file, recordOffset, 56);
        if (record.isEmpty() || u32(record.constData()) != kZip64End)
            return false;
        count = u64(record.constData() + 32);
        directorySize = u64(record.constData() + 40);
        directoryOffset = u64(record.constData() + 48);
        directoryEnd = recordOffset;
    }
    // The directory must end exactly where the next record starts: offset 9000 and size 500 need
    // that record at 9500. An archive without entries is refused too.
    if (count == 0 || directoryOffset + directorySize != directoryEnd)
        return false;
    const QByteArray directory = readAt(file, directoryOffset, qint64(directorySize));
    if (directory.isEmpty())
        return false;
    qsizetype p = 0;
    for (quint64 n = 0; n < count; ++n) {
        if (p + 46 > directory.size() || u32(directory.constData() + p) != kDirectoryEntry)
            return false;
        const char *h = directory.constData() + p;
        Entry e;
        e.method = u16(h + 10);
        e.crc = u32(h + 16);
        e.packed = u32(h + 20);
        e.size = u32(h + 24);
        e.offset = u32(h + 42);
        const int nameLength = u16(h + 28), extraLength = u16(h + 30), commentLength = u16(h + 32);
        if (p + 46 + nameLength + extraLength + commentLength > directory.size())
            return false;
        e.name = QByteArray(h + 46, nameLength);
        // zip64: the sizes and offset that did not fit come, in this order, in extra field 1.
        for (int x = 0; x + 4 <= extraLength;) {
            const char *field = h + 46 + nameLength + x;
            const int id = u16(field), length = u16(field + 2);
            if (x + 4 + length > extraLength)
                return false;
            if (id == 1) {
                int q = 4;
                // A value takes 8 bytes here only if its 32-bit field was saturated. If just the
                // offset was, it is read at q = 4, and a field length of 8 is enough.
                for (quint64 *value : {&e.size, &e.packed, &e.offset}) {
                    if (*value != kMore32)
                        continue;
                    if (q + 8 > 4 + length)
                        return false;
                    *value = u64(field + q);
                    q += 8;
                }
            }
            x += 4 + length;
        }
        entries.push_back(e);
        p += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

// The name of the document's root element, from its first bytes.
QByteArray rootElement(const QByteArray &head)
{
    qsizetype i = 0;
    for (;;) {
        i = head.indexOf('<', i);
        if (i < 0 || i + 1 >= head.size())
            return {};
        const char next = head.at(i + 1);
        if (next != '?' && next != '!')
            break;
        i += 2;   // the XML declaration or a comment
    }
    qsizetype end = i + 1;
    // The name keeps any prefix and ends at white space, a slash or the closing bracket, so a
    // worksheet tag with attributes gives just "worksheet", from which checkPart builds the end
    // tag.
    while (end < head.size() && !QByteArrayView(" \t\r\n/>").contains(head.at(end)))
        ++end;
    return head.mid(i + 1, end - i - 1);
}

// Inflates one part and checks it against the directory; empty when it is whole.
QString checkPart(QFile &file, const Entry &e, quint64 directoryOffset)
{
    const QByteArray local = readAt(file, e.offset, 30);
    if (local.isEmpty() || u32(local.constData()) != kLocalHeader)
        return QStringLiteral("%1 has no header").arg(QString::fromUtf8(e.name));
    // The local header has its own name and extra lengths, which may differ from the directory's.
    // At offset 0, with a 19-byte name and no extra field, the data starts at 49.
    const quint64 start = e.offset + 30 + u16(local.constData() + 26) + u16(local.constData() + 28);
    if (start + e.packed > directoryOffset || !file.seek(qint64(start)))
        return QStringLiteral("%1 is cut short").arg(QString::fromUtf8(e.name));
    if (e.method != 0 && e.method != 8)
        return QStringLiteral("%1 is packed in an unknown way").arg(QString::fromUtf8(e.name));

    z_stream z{};
    // Negative window bits mean raw deflate data, which is how zip stores it, without a zlib
    // header.
    if (e.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return QStringLiteral("out of memory");
    constexpr qint64 kChunk = 256 * 1024;
    QByteArray in, out(kChunk, Qt::Uninitialized);
    QByteArray head, last;
    uLong crc = crc32(0, nullptr, 0);
    quint64 produced = 0;
    quint64 left = e.packed;
    // A stored part has no end marker, so it counts as ended and is judged by size and checksum.
    bool ended = e.method == 0;
    // Takes the next unpacked bytes into the checksum, the count and the two 512-byte samples.
    // When last holds 500 bytes and 100 arrive, the oldest 88 are dropped.
    const auto take = [&](const char *data, qsizetype n) {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(n));
        produced += quint64(n);
        if (head.size() < 512)
            head.append(data, std::min<qsizetype>(n, 512 - head.size()));
        if (n >= 512) {
            last = QByteArray(data + n - 512, 512);
        } else {
            last.append(data, n);
            if (last.size() > 512)
                last.remove(0, last.size() - 512);
        }
    };
    // Faults in the loop are noted rather than returned, so that inflateEnd below still frees the
    // zlib state.
    QString fault;
    while (left > 0 && fault.isEmpty()) {
        in = file.read(qint64(std::min<quint64>(left, quint64(kChunk))));
        if (in.isEmpty()) {
            fault = QStringLiteral("%1 is cut short").arg(QString::fromUtf8(e.name));
            break;
        }
        left -= quint64(in.size());
        if (e.method == 0) {
            take(in.constData(), in.size());
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        while (z.avail_in > 0 && !ended) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                fault = QStringLiteral("%1 does not inflate").arg(QString::fromUtf8(e.name));
                break;
            }
            take(out.constData(), out.size() - qsizetype(z.avail_out));
            ended = rc == Z_STREAM_END;
        }
    }
    if (e.method == 8)
        inflateEnd(&z);
    if (!fault.isEmpty())
        return fault;
    if (!ended || produced != e.size || crc != e.crc)
        return QStringLiteral("%1 is cut short").arg(QString::fromUtf8(e.name));
    if (e.name.endsWith(".xml") || e.name.endsWith(".rels")) {
        const QByteArray root = rootElement(head);
        const QByteArray end = last.trimmed();
        // A root without content ends in a slash and has no end tag. That is accepted only when
        // the whole part fits in the 512-byte sample; in a longer one the slash may belong to a
        // child element.
        const bool closed = !root.isEmpty()
                            && (end.endsWith("</" + root + '>') || (produced <= 512 && end.endsWith("/>")));
        if (!closed)
            return QStringLiteral("%1 is cut short").arg(QString::fromUtf8(e.name));
    }
    return {};
}

} // namespace

XlsxFault xlsxArchiveFault(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {file.errorString(), 0};
    std::vector<Entry> entries;
    quint64 directoryOffset = 0;
    if (!readDirectory(file, entries, directoryOffset))
        return {QStringLiteral("the archive's directory is missing or cut short"), quint64(file.size())};
    // Parts are checked in directory order and the first fault ends the search. The size returned
    // with it is the unpacked size the directory records.
    for (const Entry &e : entries) {
        const QString fault = checkPart(file, e, directoryOffset);
        if (!fault.isEmpty())
            return {fault, e.size};
    }
    return {};
}

} // namespace velto::printing

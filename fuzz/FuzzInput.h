#pragma once

// What the fuzz targets share: reading the input bytes and failing loudly on a broken promise.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velto::fuzz {

// The input as bytes (no copy: valid during the call only); a null pointer for an empty input.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return size == 0 ? QByteArray() : QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The first `count` fields of the input split at newlines, the last field taking the rest
// (newlines included); fields that are missing are empty. Texts are UTF-8, invalid sequences
// become replacement characters as they would when the text came from the database.
inline QList<QString> fields(const uint8_t *data, size_t size, int count)
{
    const QByteArray in = bytes(data, size);
    QList<QString> out;
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype nl = i + 1 < count ? in.indexOf('\n', from) : -1;
        if (from > in.size()) {
            out << QString();
        } else if (nl < 0) {
            out << QString::fromUtf8(in.mid(from));
            from = in.size() + 1;
        } else {
            out << QString::fromUtf8(in.mid(from, nl - from));
            from = nl + 1;
        }
    }
    return out;
}

// A broken promise of the code under test: report it and abort, so that the fuzzer keeps the
// input as a crash and the corpus replay fails on it.
[[noreturn]] inline void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool condition, const char *what, const QString &detail = {})
{
    if (!condition)
        fail(what, detail);
}

} // namespace velto::fuzz

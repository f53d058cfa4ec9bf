// The SQLite functions behind Oracle's text functions where SQLite has none or one of other
// semantics: positions count characters, a negative position counts from the end, an empty
// result is NULL (Oracle has no empty text), numbers are read as Oracle writes them.
#include "SqliteFunctionSupport.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velto::db::sqlitefn {

namespace {

// Text as characters (code points), as Oracle counts them.
std::u32string chars(sqlite3_value *v)
{
    const QList<uint> ucs4 = valueText(v).toUcs4();
    return std::u32string(ucs4.cbegin(), ucs4.cend());
}

void resultChars(sqlite3_context *ctx, const std::u32string &text)
{
    if (text.empty()) {   // Oracle's empty text is NULL
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString::fromUcs4(text.data(), qsizetype(text.size())));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

// A position or length argument: Oracle cuts the fraction of such numbers.
bool wholeArg(sqlite3_context *ctx, sqlite3_value *v, double *value)
{
    if (!numberArg(ctx, v, value))
        return false;
    *value = std::trunc(*value);
    return true;
}

// The longest text a pad may build: far past Oracle's 32767 bytes, short of exhausting memory.
constexpr double kMaxPadLength = 1000000;

void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double length = 0;
    if (!wholeArg(ctx, argv[1], &length))
        return;
    if (length > kMaxPadLength) {
        resultError(ctx, QStringLiteral("%1: a length of %2 is too long").arg(left ? QLatin1String("LPAD") : QLatin1String("RPAD"))
                             .arg(numberText(length)));
        return;
    }
    const std::u32string text = chars(argv[0]);
    const std::u32string filler = argc > 2 ? chars(argv[2]) : std::u32string(1, U' ');
    if (length < 1 || filler.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const size_t n = size_t(length);
    if (text.size() >= n) {   // cut to the length, from the left in both cases
        resultChars(ctx, text.substr(0, n));
        return;
    }
    std::u32string fill;
    fill.reserve(n - text.size());
    while (fill.size() < n - text.size())
        fill += filler;
    fill.resize(n - text.size());
    resultChars(ctx, left ? fill + text : text + fill);
}

} // namespace

// SUBSTR(text, position [, length]): position 0 is 1, a negative one counts from the end.
void oraSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double position = 0;
    double length = 0;
    if (!wholeArg(ctx, argv[1], &position) || (argc > 2 && !wholeArg(ctx, argv[2], &length)))
        return;
    const std::u32string text = chars(argv[0]);
    const double n = double(text.size());
    if (position == 0)
        position = 1;
    else if (position < 0)
        position += n + 1;
    if (position < 1 || position > n || (argc > 2 && length < 1)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double available = n - position + 1;
    const double count = argc > 2 ? std::min(length, available) : available;
    resultChars(ctx, text.substr(size_t(position) - 1, size_t(count)));
}

// INSTR(text, search [, position [, occurrence]]): the position of the occurrence-th match,
// searching backwards from the end when the position is negative; 0 when there is none.
void oraInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    double position = 1;
    double occurrence = 1;
    if ((argc > 2 && !wholeArg(ctx, argv[2], &position)) || (argc > 3 && !wholeArg(ctx, argv[3], &occurrence)))
        return;
    if (occurrence < 1) {
        resultError(ctx, QStringLiteral("ORA-01428: argument '%1' is out of range").arg(numberText(occurrence)));
        return;
    }
    const std::u32string text = chars(argv[0]);
    const std::u32string search = chars(argv[1]);
    if (text.empty() || search.empty()) {   // Oracle's empty text is NULL
        sqlite3_result_null(ctx);
        return;
    }
    const auto n = qint64(text.size());
    const auto m = qint64(search.size());
    const auto matchesAt = [&](qint64 i) { return text.compare(size_t(i), size_t(m), search) == 0; };
    double found = 0;
    if (position > 0) {
        for (qint64 i = qint64(std::min(position, double(n + 1))) - 1; i + m <= n; ++i)
            if (matchesAt(i) && ++found == occurrence) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    } else if (position < 0) {
        const double start = double(n) + position;   // 0-based index of the starting character
        for (qint64 i = qint64(std::min(start, double(n - m))); i >= 0; --i)
            if (matchesAt(i) && ++found == occurrence) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    }
    sqlite3_result_int64(ctx, 0);
}

// LPAD and RPAD(text, length [, pad]): a longer text is cut to the length.
void oraLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, true);
}

void oraRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    pad(ctx, argc, argv, false);
}

// REPLACE(text, search, replacement): no search leaves the text, no replacement removes it.
void oraReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString text = valueText(argv[0]);
    const QString search = isNull(argv[1]) ? QString() : valueText(argv[1]);
    if (!search.isEmpty())
        text.replace(search, isNull(argv[2]) ? QString() : valueText(argv[2]));
    if (text.isEmpty())
        sqlite3_result_null(ctx);
    else
        resultText(ctx, text);
}

// TRANSLATE(text, from, to): each character of `from` becomes the one at its place in `to`,
// or goes when `to` is shorter.
void oraTranslate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::u32string text = chars(argv[0]);
    const std::u32string from = chars(argv[1]);
    const std::u32string to = chars(argv[2]);
    if (from.empty() || to.empty()) {   // Oracle's empty text is NULL
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        const size_t at = from.find(c);
        if (at == std::u32string::npos)
            out += c;
        else if (at < to.size())
            out += to[at];
    }
    resultChars(ctx, out);
}

// INITCAP(text): the first letter of every word in capitals, the others in small letters; a
// word is a run of letters and digits.
void oraInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string text = chars(argv[0]);
    bool inWord = false;
    for (char32_t &c : text) {
        const bool wordChar = QChar::isLetterOrNumber(c);
        c = inWord ? QChar::toLower(c) : QChar::toUpper(c);
        inWord = wordChar;
    }
    resultChars(ctx, text);
}

// CHR(code): the character of that code point.
void oraChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double code = 0;
    if (!wholeArg(ctx, argv[0], &code))
        return;
    if (code < 1 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        resultError(ctx, QStringLiteral("CHR: %1 is not the code of a character").arg(numberText(code)));
        return;
    }
    resultChars(ctx, std::u32string(1, char32_t(code)));
}

// --- LISTAGG ------------------------------------------------------------------------------

namespace {

// ORA_LISTAGG(value, delimiter, flags1, key1, flags2, key2, ...): the values that are not
// NULL, joined by the delimiter in the order of the keys. Flags: 1 descending, 2 NULLs first.
struct ListaggKey {
    int type = SQLITE_NULL;
    double number = 0;
    QByteArray text;
};

struct ListaggRow {
    QString value;
    std::vector<ListaggKey> keys;
};

struct ListaggState {
    QString delimiter;
    std::vector<int> flags;
    std::vector<ListaggRow> rows;
};

int compareKeys(const ListaggKey &a, const ListaggKey &b, int flags)
{
    const bool aNull = a.type == SQLITE_NULL;
    const bool bNull = b.type == SQLITE_NULL;
    if (aNull || bNull) {
        if (aNull && bNull)
            return 0;
        const bool nullsFirst = flags & 2;
        return aNull == nullsFirst ? -1 : 1;   // not reversed by the direction
    }
    int c = 0;
    const bool aNumber = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT;
    const bool bNumber = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT;
    if (aNumber && bNumber)
        c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    else if (aNumber != bNumber)
        c = aNumber ? -1 : 1;   // numbers before texts, as SQLite orders them
    else
        c = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;   // byte order: code points
    return (flags & 1) ? -c : c;
}

ListaggState *listaggState(sqlite3_context *ctx, bool create)
{
    auto **slot = static_cast<ListaggState **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(ListaggState *)) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new ListaggState;
    return *slot;
}

} // namespace

void oraListaggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || argc % 2 != 0) {
        resultError(ctx, QStringLiteral("ORA_LISTAGG: wrong number of arguments"));
        return;
    }
    ListaggState *state = listaggState(ctx, true);
    if (!state) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (state->flags.empty() && state->rows.empty()) {
        state->delimiter = isNull(argv[1]) ? QString() : valueText(argv[1]);
        for (int i = 2; i < argc; i += 2)
            state->flags.push_back(sqlite3_value_int(argv[i]));
    }
    if (isNull(argv[0]))
        return;
    ListaggRow row;
    row.value = valueText(argv[0]);
    if (row.value.isEmpty())   // Oracle's empty text is NULL
        return;
    for (int i = 3; i < argc; i += 2) {
        ListaggKey key;
        key.type = sqlite3_value_type(argv[i]);
        if (key.type == SQLITE_INTEGER || key.type == SQLITE_FLOAT)
            key.number = sqlite3_value_double(argv[i]);
        else if (key.type != SQLITE_NULL)
            key.text = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i]));
        row.keys.push_back(std::move(key));
    }
    state->rows.push_back(std::move(row));
}

void oraListaggFinal(sqlite3_context *ctx)
{
    std::unique_ptr<ListaggState> state(listaggState(ctx, false));
    if (!state || state->rows.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    std::stable_sort(state->rows.begin(), state->rows.end(), [&state](const ListaggRow &a, const ListaggRow &b) {
        for (size_t k = 0; k < a.keys.size() && k < state->flags.size(); ++k) {
            const int c = compareKeys(a.keys[k], b.keys[k], state->flags[k]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    QString out;
    for (size_t i = 0; i < state->rows.size(); ++i) {
        if (i > 0)
            out += state->delimiter;
        out += state->rows[i].value;
    }
    resultText(ctx, out);
}

} // namespace velto::db::sqlitefn

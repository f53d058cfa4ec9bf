// The tokenizer of the library's Oracle SQL: words, quoted names, literals, parameters and
// operators; comments are dropped.
#include "OracleSyntax.h"

#include "../DbError.h"

namespace velto::db::oracle {

namespace {

// Letters in the Unicode sense, so accented ones count. A digit, $ or # can continue a name but
// not begin one.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// tokenize() also applies this to the character right after a colon, which is why :1 is a
// parameter although 1 cannot start a name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace

// One pass with i at the start of the next token; each branch must move i forward or the loop
// would not end. The order of the branches matters: comments are tested before the operator
// fallback, which would otherwise split them into single characters.
std::vector<Token> tokenize(const QString &sql)
{
    // Checked over the whole text up front, so a NUL inside a literal or a comment is refused too.
    if (sql.contains(QChar(0)))
        throw DbError(QStringLiteral("Statement contains a NUL character"));
    std::vector<Token> out;
    const qsizetype n = sql.size();
    out.reserve(size_t(n / 4) + 8);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stands for one quote character: 'it''s' yields the text
                    // it's.
                    if (j + 1 < n && sql[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += sql[j++];
            }
            if (!closed)
                throw Unsupported{QStringLiteral("unterminated quote")};
            // Only the double-quoted form is refused; '' goes on as a String token with empty
            // text.
            if (c == u'"' && text.isEmpty())
                throw DbError(QStringLiteral("Zero-length quoted identifier \"\" is not allowed"));
            out.push_back({c == u'\'' ? TokenType::String : TokenType::QuotedIdent, text});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && sql[j].isDigit())
                ++j;
            // A dot followed by a second dot is not a decimal point: 1..n gives the number 1, two
            // dot operators and a name.
            if (j < n && sql[j] == u'.' && !(j + 1 < n && sql[j + 1] == u'.')) {
                ++j;
                while (j < n && sql[j].isDigit())
                    ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                // The exponent is taken only if a digit follows: 2E-3 is one number, while 2E
                // gives the number 2 and the name E.
                if (k < n && sql[k].isDigit()) {
                    j = k;
                    while (j < n && sql[j].isDigit())
                        ++j;
                }
            }
            out.push_back({TokenType::Number, sql.mid(i, j - i)});
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.push_back({TokenType::Ident, sql.mid(i, j - i)});
            i = j;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // The text keeps its colon. An assignment := does not come here, since = is not a name
            // character.
            out.push_back({TokenType::Param, sql.mid(i, j - i)});
            i = j;
        } else {
            // Pairs are tried before falling back to one character, so <= is not split. Any other
            // character becomes an operator token of its own rather than an error.
            static const char *const twoChar[] = {"||", "<>", "!=", "^=", "<=", ">=", ":="};
            QString op(c);
            if (i + 1 < n) {
                for (const char *t : twoChar) {
                    if (c == QLatin1Char(t[0]) && sql[i + 1] == QLatin1Char(t[1])) {
                        op = QLatin1String(t, 2);
                        break;
                    }
                }
            }
            out.push_back({TokenType::Op, op});
            i += op.size();
        }
    }
    // Appended even for empty input, so the result has at least one token.
    out.push_back({TokenType::End, {}});
    return out;
}

} // namespace velto::db::oracle

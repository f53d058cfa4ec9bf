// The translation's expressions: operators, comparisons with dates written as text, LIKE,
// CASE and DECODE, names and literals, host routines, and Oracle's || with NULL as ''.
#include "OracleTranslator.h"

#include "../DbError.h"
#include "../Types.h"

#include <QRegularExpression>

#include <cmath>

namespace velto::db::oracle {

namespace {

// A 'DD/MM/YYYY' literal as a day count, for comparisons with dates on SQLite.
bool dateLiteralDays(const Node &n, QString *days)
{
    if (n.kind != NodeKind::String)
        return false;
    static const QRegularExpression re(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const auto m = re.match(n.text);
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    *days = QString::number(qint64(toDays(d)));
    return true;
}

// A number literal as Oracle writes a number: no leading zero before the point, no trailing
// zeros after it, no exponent for what has fifteen digits or fewer.
QString oracleNumberText(const QString &literal)
{
    const double v = literal.toDouble();
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

int precedence(const Node &n)
{
    switch (n.kind) {
    case NodeKind::Binary:
        if (n.text == QLatin1String("OR"))
            return 1;
        if (n.text == QLatin1String("AND"))
            return 2;
        if (n.text == QLatin1String("||"))
            return 9;   // printed as a function call
        if (n.text == QLatin1String("+") || n.text == QLatin1String("-"))
            return 5;
        if (n.text == QLatin1String("*") || n.text == QLatin1String("/"))
            return 6;
        return 4;
    case NodeKind::Unary:
        return n.text == QLatin1String("NOT") ? 3 : 7;
    case NodeKind::IsNull:
    case NodeKind::In:
    case NodeKind::Between:
    case NodeKind::Like:
        return 4;
    default:
        return 9;
    }
}

} // namespace

bool Translator::isSysdate(const Node &n)
{
    return n.kind == NodeKind::Name && n.parts.size() == 1 && !n.quoted[0]
        && n.parts[0].compare(QLatin1String("SYSDATE"), Qt::CaseInsensitive) == 0;
}

bool Translator::isPackageName(const Node &n)
{
    return n.kind == NodeKind::Name && n.parts.size() == 3 && !n.outerMark
        && n.parts[1].startsWith(QLatin1String("PKG_"), Qt::CaseInsensitive);
}

QString Translator::wrapped(const Node &n, int parentPrec, bool right)
{
    const int p = precedence(n);
    const QString s = expr(n);
    if (p < parentPrec || (right && p == parentPrec && p >= 4))
        return u'(' + s + u')';
    return s;
}

QString Translator::list(const std::vector<NodePtr> &nodes, size_t from)
{
    QStringList out;
    for (size_t i = from; i < nodes.size(); ++i)
        out << expr(*nodes[i]);
    return out.join(QStringLiteral(", "));
}

QString Translator::sysdate() const
{
    return sqlite() ? QStringLiteral("ORA_SYSDATE()") : QStringLiteral("LOCALTIMESTAMP(0)");
}

// A comparison operand; a 'DD/MM/YYYY' literal against a non-text value is a date.
QString Translator::operand(const Node &n, const Node &other, int prec, bool right)
{
    QString days;
    if (sqlite() && dateLiteralDays(n, &days) && type(other) != Ty::Text)
        return days;
    // Dates are bound as 'DD/MM/YYYY' texts; SQLite compares them with day numbers.
    if (sqlite() && n.kind == NodeKind::Param && isDate(type(other)))
        return QStringLiteral("ORA_TO_DATE(%1, 'DD/MM/YYYY')").arg(n.text);
    return wrapped(n, prec, right);
}

// The value as text the way Oracle converts it implicitly.
QString Translator::asText(const Node &n)
{
    const Ty t = type(n);
    if (t == Ty::Text)
        return expr(n);
    if (n.kind == NodeKind::Number)   // as Oracle writes it: .5, not 0.5
        return quoteLiteral(oracleNumberText(n.text));
    // ORA_TO_CHAR_DATE leaves a text as it is, so a column only named like a date is safe.
    if (isSureDate(t) || (sqlite() && t == Ty::DateGuess))
        return sqlite() ? QStringLiteral("ORA_TO_CHAR_DATE(%1, 'DD/MM/YYYY')").arg(expr(n))
                        : QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(expr(n));
    return sqlite() ? QStringLiteral("ORA_TO_CHAR(%1)").arg(expr(n))
                    : QStringLiteral("CAST(%1 AS text)").arg(expr(n));
}

void Translator::concatOperands(const NodePtr &n, std::vector<NodePtr> &out)
{
    if (n->kind == NodeKind::Binary && n->text == QLatin1String("||")) {
        concatOperands(n->args[0], out);
        concatOperands(n->args[1], out);
    } else {
        out.push_back(n);
    }
}

// Oracle's || takes NULL as empty text, and empty text is NULL.
Q_NEVER_INLINE QString Translator::concat(const Node &n)
{
    std::vector<NodePtr> ops;
    concatOperands(n.args[0], ops);
    concatOperands(n.args[1], ops);
    return concatOf(ops);
}

QString Translator::concatOf(const std::vector<NodePtr> &ops)
{
    QStringList parts;
    bool allLiterals = true;
    for (const NodePtr &o : ops) {
        if (o->kind == NodeKind::Null || (o->kind == NodeKind::String && o->text.isEmpty()))
            continue;
        if (o->kind == NodeKind::String) {
            parts << quoteLiteral(o->text);
            continue;
        }
        allLiterals = false;
        if (sqlite())
            parts << QStringLiteral("COALESCE(%1, '')").arg(asText(*o));
        else if (o->kind == NodeKind::Param)
            parts << QStringLiteral("CAST(%1 AS text)").arg(expr(*o));
        else if (isSureDate(type(*o)) || o->kind == NodeKind::Number)
            parts << asText(*o);
        else
            parts << expr(*o);
    }
    if (parts.isEmpty())
        return QStringLiteral("NULL");
    if (allLiterals)
        return sqlite() || parts.size() == 1 ? u'(' + parts.join(QStringLiteral(" || ")) + u')'
                                             : QStringLiteral("concat(%1)").arg(parts.join(QStringLiteral(", ")));
    if (sqlite())
        return QStringLiteral("NULLIF(%1, '')").arg(parts.join(QStringLiteral(" || ")));
    return QStringLiteral("NULLIF(concat(%1), '')").arg(parts.join(QStringLiteral(", ")));
}

// Each kind of node is written by a function of its own, kept out of line: expr() recurses
// along the tree, and one big frame per level would multiply the stack it needs.
QString Translator::expr(const Node &n)
{
    switch (n.kind) {
    case NodeKind::String:
    case NodeKind::Number:
    case NodeKind::Param:
    case NodeKind::Null:
    case NodeKind::Star:
        return literal(n);
    case NodeKind::Name:
        return nameExpr(n);
    case NodeKind::Call:
        return call(n);
    case NodeKind::Unary:
        return unaryExpr(n);
    case NodeKind::Binary:
        return binaryExpr(n);
    case NodeKind::IsNull:
    case NodeKind::In:
    case NodeKind::Between:
        return predicate(n);
    case NodeKind::Like:
        return like(n);
    case NodeKind::Exists:
    case NodeKind::Subquery:
        return subquery(n);
    case NodeKind::Case:
        return caseExpr(n);
    case NodeKind::Paren:
        return parenExpr(n);
    }
    return {};
}

Q_NEVER_INLINE QString Translator::literal(const Node &n)
{
    switch (n.kind) {
    case NodeKind::String:
        return n.text.isEmpty() ? QStringLiteral("NULL") : quoteLiteral(n.text);
    case NodeKind::Null:
        return QStringLiteral("NULL");
    case NodeKind::Star:
        return n.parts.isEmpty() ? QStringLiteral("*") : path(n) + QStringLiteral(".*");
    default:
        return n.text;
    }
}

Q_NEVER_INLINE QString Translator::nameExpr(const Node &n)
{
    if (n.outerMark && !m_outerAllowed)
        throw DbError(QStringLiteral("Outer join (+) outside the conditions of a WHERE clause cannot be translated"));
    if (isSysdate(n))
        return sysdate();
    if (isPackageName(n))
        return routine(n);
    if (!n.quoted.last()) {
        // Oracle's pseudo-columns and functions without parentheses: a backend may have a
        // namesake (SQLite's CURRENT_DATE is a text, its ROWID its own), so none passes.
        const QString word = n.parts.last().toUpper();
        if (n.parts.size() == 1) {
            if (word == QLatin1String("LEVEL")) {
                if (m_scopes.empty() || !m_generators.count(m_scopes.back()))
                    throw DbError(QStringLiteral("LEVEL is not translated outside CONNECT BY LEVEL <= n"));
                return QStringLiteral("ora_connect.ora_level");
            }
            if (word == QLatin1String("ROWNUM"))
                throw DbError(QString::fromLatin1(kRownumRefusal));
            static const char *const functions[] = {"USER", "UID", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP",
                                                    "LOCALTIMESTAMP", "SESSIONTIMEZONE", "DBTIMEZONE"};
            for (const char *f : functions)
                if (word == QLatin1String(f))
                    throw DbError(QStringLiteral("Oracle function %1 is not translated").arg(word));
        }
        if (word == QLatin1String("ROWID") || word == QLatin1String("ORA_ROWSCN"))
            notTranslated(word);
    }
    return path(n);
}

Q_NEVER_INLINE QString Translator::parenExpr(const Node &n) { return u'(' + expr(*n.args[0]) + u')'; }

Q_NEVER_INLINE QString Translator::unaryExpr(const Node &n)
{
    if (n.text == QLatin1String("NOT"))
        return QStringLiteral("NOT ") + wrapped(*n.args[0], 3, true);
    return n.text + wrapped(*n.args[0], 7, true);
}

Q_NEVER_INLINE QString Translator::binaryExpr(const Node &n)
{
    const QString &op = n.text;
    if (op == QLatin1String("||"))
        return concat(n);
    const int p = precedence(n);
    if (p == 4)
        return comparisonExpr(n);
    if (op == QLatin1String("/"))
        return division(n);
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        QString dates = dateArithmetic(n);
        if (!dates.isNull())
            return dates;
    }
    return infix(n, p);
}

Q_NEVER_INLINE QString Translator::infix(const Node &n, int p)
{
    const QString &op = n.text;
    const bool assoc = op == QLatin1String("AND") || op == QLatin1String("OR")
        || op == QLatin1String("+") || op == QLatin1String("*");
    QString out = wrapped(*n.args[0], p, false);
    out += u' ';
    out += op;
    out += u' ';
    out += wrapped(*n.args[1], p, !assoc);
    return out;
}

Q_NEVER_INLINE QString Translator::comparisonExpr(const Node &n)
{
    return operand(*n.args[0], *n.args[1], 4, false) + u' ' + n.text + u' ' + operand(*n.args[1], *n.args[0], 4, true);
}

// Oracle's numbers divide exactly; both backends cut a division of whole numbers.
Q_NEVER_INLINE QString Translator::division(const Node &n)
{
    return QStringLiteral("CAST(%1 AS %2) / %3")
        .arg(expr(*n.args[0]), sqlite() ? QStringLiteral("REAL") : QStringLiteral("numeric"), wrapped(*n.args[1], 6, true));
}

// Days added to or taken from a date; null when the operands are not a date and days.
Q_NEVER_INLINE QString Translator::dateArithmetic(const Node &n)
{
    const QString &op = n.text;
    if (sqlite()) {
        if (!isDate(type(n)))
            return {};
        // Day numbers run past the dates' range silently; Oracle raises an error.
        return QStringLiteral("ORA_DATE(%1 %2 %3)").arg(wrapped(*n.args[0], 5, false), op, wrapped(*n.args[1], 5, true));
    }
    const Ty l = type(*n.args[0]);
    const Ty r = type(*n.args[1]);
    // Oracle's difference of two dates is in days, with the time as the fraction; PostgreSQL's
    // of two timestamps is an interval.
    // A value of unknown type less a date can only be a date (Oracle takes no number less a date).
    if (op == QLatin1String("-") && isDate(r) && (isDate(l) || l == Ty::Unknown) && !(l == Ty::Date && r == Ty::Date))
        return QStringLiteral("(extract(epoch from (CAST(%1 AS timestamp) - CAST(%2 AS timestamp))) / 86400)")
            .arg(expr(*n.args[0]), expr(*n.args[1]));
    // PostgreSQL adds whole days to a date natively, but not to a timestamp.
    const auto days = [](Ty date, Ty number) {
        return isDate(date) && !isDate(number) && number != Ty::Text && (date != Ty::Date || number == Ty::Number);
    };
    if (days(l, r))
        return u'(' + wrapped(*n.args[0], 5, false) + u' ' + op + u' ' + wrapped(*n.args[1], 6, false)
            + QStringLiteral(" * interval '1 day')");
    if (op == QLatin1String("+") && days(r, l))
        return u'(' + wrapped(*n.args[0], 6, false) + QStringLiteral(" * interval '1 day' + ")
            + wrapped(*n.args[1], 5, true) + u')';
    return {};
}

Q_NEVER_INLINE QString Translator::predicate(const Node &n)
{
    if (n.kind == NodeKind::IsNull)
        return wrapped(*n.args[0], 5, false) + (n.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    if (n.kind == NodeKind::Between)
        return wrapped(*n.args[0], 5, false) + (n.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
            + operand(*n.args[1], *n.args[0], 5, false) + QStringLiteral(" AND ") + operand(*n.args[2], *n.args[0], 5, false);
    QString out = wrapped(*n.args[0], 5, false) + (n.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
    if (n.query) {
        out += query(*n.query);
    } else {
        QStringList items;
        for (size_t i = 1; i < n.args.size(); ++i)
            items << operand(*n.args[i], *n.args[0], 0, false);
        out += items.join(QStringLiteral(", "));
    }
    return out + u')';
}

Q_NEVER_INLINE QString Translator::subquery(const Node &n)
{
    return (n.kind == NodeKind::Exists ? QStringLiteral("EXISTS (") : QStringLiteral("(")) + query(*n.query) + u')';
}

Q_NEVER_INLINE QString Translator::caseExpr(const Node &n)
{
    QString out = QStringLiteral("CASE");
    if (n.args[0])
        out += u' ' + expr(*n.args[0]);
    for (size_t i = 1; i + 1 < n.args.size(); i += 2)
        out += QStringLiteral(" WHEN ") + expr(*n.args[i]) + QStringLiteral(" THEN ") + expr(*n.args[i + 1]);
    if (n.extra)
        out += QStringLiteral(" ELSE ") + expr(*n.extra);
    return out + QStringLiteral(" END");
}

// Oracle's LIKE is case-sensitive and SQLite's is not: GLOB has Oracle's behaviour.
Q_NEVER_INLINE QString Translator::like(const Node &n)
{
    // Oracle compares a number or a date with a pattern as its text.
    const QString subjectText = type(*n.args[0]) == Ty::Text ? wrapped(*n.args[0], 5, false) : asText(*n.args[0]);
    if (!sqlite()) {
        QString out = subjectText + (n.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
            + wrapped(*n.args[1], 5, true);
        // Oracle has no escape character unless one is named; PostgreSQL's default is "\\".
        out += QStringLiteral(" ESCAPE ") + (n.extra ? expr(*n.extra) : QStringLiteral("''"));
        return out;
    }
    const Node &p = *n.args[1];
    QString pattern;
    QChar escape;
    const bool literalEscape = !n.extra || (n.extra->kind == NodeKind::String && n.extra->text.size() == 1);
    if (n.extra && literalEscape)
        escape = n.extra->text[0];
    if (p.kind == NodeKind::String && literalEscape) {
        pattern = p.text.isEmpty() ? QStringLiteral("NULL") : quoteLiteral(likeToGlob(p.text, escape));
    } else if (n.extra) {
        pattern = QStringLiteral("ORA_LIKE_GLOB(%1, %2)").arg(expr(p), expr(*n.extra));
    } else {
        pattern = QStringLiteral("ORA_LIKE_GLOB(%1)").arg(expr(p));
    }
    return subjectText + (n.negated ? QStringLiteral(" NOT GLOB ") : QStringLiteral(" GLOB ")) + pattern;
}

// A host routine: OWNER.NAME or OWNER.PACKAGE.NAME.
QString Translator::routine(const Node &n)
{
    // A routine without its owner could be taken for a backend's function of that name.
    if (n.parts.size() > 3 || n.parts.size() < 2)
        throw DbError(QStringLiteral("Routine name cannot be translated: %1").arg(n.parts.join(u'.')));
    const QString args = n.starArg ? QString() : list(n.args);
    if (sqlite())
        return n.parts.join(QStringLiteral("__")).toUpper() + u'(' + args + u')';
    QString name = n.parts[0].toLower() + u'.' + n.parts[1].toLower();
    if (n.parts.size() == 3)
        name += QStringLiteral("__") + n.parts[2].toLower();
    return name + u'(' + args + u')';
}

// DECODE compares as Oracle does: a NULL search value matches a NULL expression.
QString Translator::decodeMatch(const Node &e, const Node &s)
{
    if (s.kind == NodeKind::Null || (s.kind == NodeKind::String && s.text.isEmpty()))
        return wrapped(e, 5, false) + QStringLiteral(" IS NULL");
    if (s.kind == NodeKind::String || s.kind == NodeKind::Number)
        return operand(e, s, 4, false) + QStringLiteral(" = ") + operand(s, e, 4, true);
    if (sqlite())
        return wrapped(e, 5, false) + QStringLiteral(" IS ") + wrapped(s, 5, true);
    return wrapped(e, 5, false) + QStringLiteral(" IS NOT DISTINCT FROM ") + wrapped(s, 5, true);
}


} // namespace velto::db::oracle

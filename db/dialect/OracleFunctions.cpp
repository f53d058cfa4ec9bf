// The table of Oracle's functions that the translation knows, and how each backend runs them
// with Oracle's meaning: NULLs, '' as NULL, negative positions, the rounding of decimals, signs,
// the months' last-day rule. A function outside the table is refused by name, never passed on
// to a backend function of the same name. On SQLite the functions of SqliteFunctions.h do the
// work; on PostgreSQL plain expressions over its built-in functions do, so that nothing needs
// to be installed in the host's database. db/dialect/README.md lists the table.
#include "OracleTranslator.h"

#include "../DbError.h"

#include <QRegularExpression>

#include <cmath>

namespace velto::db::oracle {

namespace {

enum Flag : unsigned {
    Aggregate = 1,     // DISTINCT, OVER (...)
    Ranking = 2,       // needs OVER (...)
    WithinGroup = 4,   // WITHIN GROUP (ORDER BY ...)
};

const char *const kWeekdays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// How deep an analytic function may sit in other function calls. PostgreSQL's rewrites repeat
// an argument with an analytic function (it cannot move into a subquery), so each level may
// multiply its length; the same limit holds on both backends.
constexpr int kMaxAnalyticDepth = 4;

// The longest rewrite of one call: a bound on memory only, far above what the depth allows for
// a statement of ordinary length.
constexpr qsizetype kMaxRewrite = 16 << 20;

bool isEmptyText(const Node &n)
{
    return n.kind == NodeKind::Null || (n.kind == NodeKind::String && n.text.isEmpty());
}

bool hasAnalytic(const Node &n)
{
    if (n.over)
        return true;
    for (const NodePtr &a : n.args)
        if (a && hasAnalytic(*a))
            return true;
    return n.extra && hasAnalytic(*n.extra);
}

bool hasSubqueryOrRoutine(const Node &n)
{
    if (n.query || (n.kind == NodeKind::Call && n.parts.size() >= 2) || (n.kind == NodeKind::Name && n.parts.size() == 3))
        return true;
    for (const NodePtr &a : n.args)
        if (a && hasSubqueryOrRoutine(*a))
            return true;
    return n.extra && hasSubqueryOrRoutine(*n.extra);
}

// A name, a literal or a parameter: needs no parentheses inside a larger expression.
bool isAtom(const QString &sql)
{
    static const QRegularExpression atom(QStringLiteral(
        R"(^(?:[A-Za-z_][\w$#]*(?:\.[A-Za-z_][\w$#]*)*|[0-9.]+(?:[eE][-+]?[0-9]+)?|'(?:[^']|'')*'|:[\w$#]+|CAST\([^()]*\))$)"));
    return atom.match(sql).hasMatch();
}

// A position, a length or a count of places as PostgreSQL's functions take them: Oracle cuts
// the fraction.
QString wholeOf(const QString &number)
{
    return QStringLiteral("CAST(trunc(%1) AS integer)").arg(number);
}

// A number written as a literal, with its sign.
bool numberLiteral(const Node &n, double *value)
{
    if (n.kind == NodeKind::Number) {
        *value = n.text.toDouble();
        return true;
    }
    if (n.kind == NodeKind::Unary && (n.text == QLatin1String("-") || n.text == QLatin1String("+"))
        && n.args[0]->kind == NodeKind::Number) {
        *value = n.args[0]->text.toDouble() * (n.text == QLatin1String("-") ? -1 : 1);
        return true;
    }
    return false;
}

QString wholeNumber(double value)
{
    return QString::number(qint64(std::clamp(std::trunc(value), -2147483647.0, 2147483647.0)));
}

} // namespace

struct Translator::Function {
    const char *name;
    int minArgs;
    int maxArgs;                                      // -1: any number
    QString (Translator::*translate)(const Node &);   // null: the same call on both backends
    Ty result;                                        // when resultOf is null
    Ty (Translator::*resultOf)(const Node &);
    unsigned flags = 0;
};

const Translator::Function *Translator::function(const QString &upperName)
{
    using T = Translator;
    static const Function table[] = {
        // nulls and choices
        {"NVL", 2, 2, &T::nvl, Ty::Unknown, &T::firstKnownArg},
        {"NVL2", 3, 3, &T::nvl2, Ty::Unknown, &T::nvl2Type},
        {"COALESCE", 2, -1, nullptr, Ty::Unknown, &T::firstKnownArg},
        {"NULLIF", 2, 2, nullptr, Ty::Unknown, &T::firstArgType},
        {"DECODE", 3, 255, &T::decode, Ty::Unknown, &T::decodeType},
        // conversions
        {"TO_CHAR", 1, 2, &T::toChar, Ty::Text, nullptr},
        {"TO_DATE", 1, 2, &T::toDate, Ty::Unknown, &T::toDateType},
        {"TO_NUMBER", 1, 1, &T::toNumber, Ty::Number, nullptr},
        // text
        {"SUBSTR", 2, 3, &T::substr, Ty::Text, nullptr},
        {"INSTR", 2, 4, &T::instr, Ty::Count, nullptr},
        {"LENGTH", 1, 1, &T::length, Ty::Count, nullptr},
        {"UPPER", 1, 1, &T::changeCase, Ty::Text, nullptr},
        {"LOWER", 1, 1, &T::changeCase, Ty::Text, nullptr},
        {"INITCAP", 1, 1, &T::initcap, Ty::Text, nullptr},
        {"TRIM", 1, 2, &T::trim, Ty::Text, nullptr},
        {"LTRIM", 1, 2, &T::sideTrim, Ty::Text, nullptr},
        {"RTRIM", 1, 2, &T::sideTrim, Ty::Text, nullptr},
        {"LPAD", 2, 3, &T::pad, Ty::Text, nullptr},
        {"RPAD", 2, 3, &T::pad, Ty::Text, nullptr},
        {"REPLACE", 2, 3, &T::replace, Ty::Text, nullptr},
        {"TRANSLATE", 3, 3, &T::translate, Ty::Text, nullptr},
        {"CONCAT", 2, 2, &T::concatCall, Ty::Text, nullptr},
        {"ASCII", 1, 1, &T::ascii, Ty::Count, nullptr},
        {"CHR", 1, 1, &T::chr, Ty::Text, nullptr},
        {"LISTAGG", 1, 2, &T::listagg, Ty::Text, nullptr, Aggregate | WithinGroup},
        // numbers
        {"ROUND", 1, 2, &T::round, Ty::Number, nullptr},
        {"TRUNC", 1, 2, &T::trunc, Ty::Unknown, &T::truncType},
        {"MOD", 2, 2, &T::mod, Ty::Number, nullptr},
        {"CEIL", 1, 1, &T::numberFunction, Ty::Number, nullptr},
        {"FLOOR", 1, 1, &T::numberFunction, Ty::Number, nullptr},
        {"ABS", 1, 1, &T::numberFunction, Ty::Number, nullptr},
        {"SIGN", 1, 1, &T::numberFunction, Ty::Number, nullptr},
        {"POWER", 2, 2, &T::power, Ty::Number, nullptr},
        {"GREATEST", 1, -1, &T::greatest, Ty::Unknown, &T::firstArgType},
        {"LEAST", 1, -1, &T::greatest, Ty::Unknown, &T::firstArgType},
        // dates
        {"ADD_MONTHS", 2, 2, &T::addMonths, Ty::Unknown, &T::dateFunctionType},
        {"LAST_DAY", 1, 1, &T::lastDay, Ty::Unknown, &T::dateFunctionType},
        {"MONTHS_BETWEEN", 2, 2, &T::monthsBetween, Ty::Number, nullptr},
        {"NEXT_DAY", 2, 2, &T::nextDay, Ty::Unknown, &T::dateFunctionType},
        {"EXTRACT", 1, 1, &T::extract, Ty::Count, nullptr},
        // aggregates and analytic functions
        {"COUNT", 0, 1, nullptr, Ty::Count, nullptr, Aggregate},
        {"SUM", 1, 1, nullptr, Ty::Number, nullptr, Aggregate},
        {"AVG", 1, 1, nullptr, Ty::Number, nullptr, Aggregate},
        {"MIN", 1, 1, nullptr, Ty::Unknown, &T::firstArgType, Aggregate},
        {"MAX", 1, 1, nullptr, Ty::Unknown, &T::firstArgType, Aggregate},
        {"ROW_NUMBER", 0, 0, nullptr, Ty::Count, nullptr, Ranking},
        {"RANK", 0, 0, nullptr, Ty::Count, nullptr, Ranking},
        {"DENSE_RANK", 0, 0, nullptr, Ty::Count, nullptr, Ranking},
    };
    for (const Function &f : table)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

bool Translator::arityFits(const Function &f, const Node &n)
{
    const int count = int(n.args.size());
    return count >= f.minArgs && (f.maxArgs < 0 || count <= f.maxArgs);
}

QString Translator::call(const Node &n)
{
    if (n.parts.size() >= 2) {
        if (n.over || n.withinGroup)
            notTranslated(n.parts.join(u'.') + (n.over ? QStringLiteral(" ... OVER") : QStringLiteral(" ... WITHIN GROUP")));
        return routine(n);
    }
    const QString name = n.quoted[0] ? n.parts[0] : n.parts[0].toUpper();
    const Function *f = function(name);
    if (!f)
        throw DbError(QStringLiteral("Oracle function %1 is not translated").arg(name));
    checkCall(*f, name, n);
    if (n.over && m_callDepth > kMaxAnalyticDepth)
        throw DbError(QStringLiteral("Statement cannot be translated: an analytic function inside more than %1 "
                                     "other functions").arg(kMaxAnalyticDepth));
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(++depth) {}
        ~Depth() { --d; }
    } depth(m_callDepth);
    QString out = f->translate ? (this->*f->translate)(n) : sameCall(n);
    if (n.over)
        out += overClause(*n.over);
    return out;
}

Q_NEVER_INLINE Ty Translator::callType(const Node &n)
{
    if (n.parts.size() >= 2)
        return Ty::Unknown;
    const Function *f = function(n.parts[0].toUpper());
    if (!f || !arityFits(*f, n))
        return Ty::Unknown;
    return f->resultOf ? (this->*f->resultOf)(n) : f->result;
}

// What Oracle itself would reject, and the forms of a known function that are left out.
Q_NEVER_INLINE void Translator::checkCall(const Function &f, const QString &name, const Node &n)
{
    const bool count = name == QLatin1String("COUNT");
    if (!arityFits(f, n) || (count && !n.starArg && n.args.size() != 1))
        throw DbError(QStringLiteral("Wrong number of arguments to %1").arg(name));
    if (n.starArg && !count)
        throw DbError(QStringLiteral("Statement cannot be translated: %1(*)").arg(name));
    if (n.distinct && !(f.flags & Aggregate))
        throw DbError(QStringLiteral("Statement cannot be translated: DISTINCT in %1").arg(name));
    if (n.distinct && (f.flags & WithinGroup))
        notTranslated(name + QStringLiteral("(DISTINCT ...)"));
    if (n.withinGroup && !(f.flags & WithinGroup))
        notTranslated(name + QStringLiteral(" ... WITHIN GROUP"));
    if (n.over && (!(f.flags & (Aggregate | Ranking)) || (f.flags & WithinGroup)))
        notTranslated(name + QStringLiteral(" ... OVER"));
    if (n.over && n.distinct)
        notTranslated(name + QStringLiteral("(DISTINCT ...) OVER"));
    if ((f.flags & Ranking) && !n.over)
        throw DbError(QStringLiteral("Statement cannot be translated: %1 needs OVER (...)").arg(name));
}

// The backends' function of the same name and meaning.
QString Translator::sameCall(const Node &n)
{
    QString out = sqlite() ? n.parts[0].toUpper() : n.parts[0].toLower();
    out += u'(';
    if (n.starArg)
        out += u'*';
    else
        out += (n.distinct ? QStringLiteral("DISTINCT ") : QString()) + list(n.args);
    return out + u')';
}

Q_NEVER_INLINE QString Translator::overClause(const Window &w)
{
    QString out = QStringLiteral(" OVER (");
    if (!w.partition.empty())
        out += QStringLiteral("PARTITION BY ") + list(w.partition);
    if (!w.order.empty())
        out += (w.partition.empty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") + orderItems(w.order);
    return out + u')';
}

// --- arguments -------------------------------------------------------------------------------

QString Translator::textArg(const Node &n)
{
    // SQLite's functions of ours read numbers as Oracle writes them; dates they cannot tell.
    if (sqlite() && !isDate(type(n)))
        return expr(n);
    return asText(n);
}

QString Translator::numberArg(const Node &n)
{
    if (sqlite() || n.kind == NodeKind::Number)
        return expr(n);
    // PostgreSQL's round, trunc and mod take decimals (numeric), not double precision.
    return QStringLiteral("CAST(%1 AS numeric)").arg(expr(n));
}

QString Translator::dateArg(const Node &n)
{
    // Oracle reads a text as a date in the session's format.
    const bool text = type(n) == Ty::Text || n.kind == NodeKind::Param;
    if (sqlite())
        return text ? QStringLiteral("ORA_TO_DATE(%1, 'DD/MM/YYYY')").arg(expr(n)) : expr(n);
    return text ? QStringLiteral("CAST(to_date(%1, 'DD/MM/YYYY') AS timestamp)").arg(expr(n))
                : QStringLiteral("CAST(%1 AS timestamp)").arg(expr(n));
}

QString Translator::dateResult(const QString &sql, Ty type) const
{
    if (sqlite())
        return sql;
    return QStringLiteral("CAST(%1 AS %2)").arg(sql, type == Ty::Date ? QStringLiteral("date") : QStringLiteral("timestamp(0)"));
}

bool Translator::repeatable(const Node &n, const QString &sql)
{
    // A window function cannot move into VALUES; it is repeated whatever its length.
    if (hasAnalytic(n))
        return true;
    return sql.size() <= 120 && !hasSubqueryOrRoutine(n);
}

QString Translator::shared(const std::vector<const Node *> &nodes, const QStringList &args,
                           const std::function<QString(const QStringList &)> &body)
{
    QStringList names;
    QStringList values;
    QStringList columns;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (repeatable(*nodes[size_t(i)], args[i])) {
            names << (isAtom(args[i]) ? args[i] : u'(' + args[i] + u')');
        } else {
            columns << QStringLiteral("ora_%1").arg(i + 1);
            names << QStringLiteral("ora_a.ora_%1").arg(i + 1);
            values << args[i];
        }
    }
    const QString out = values.isEmpty() ? body(names)
                                         : QStringLiteral("(SELECT %1 FROM (VALUES (%2)) ora_a(%3))")
                                               .arg(body(names), values.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")));
    if (out.size() > kMaxRewrite)
        throw DbError(QStringLiteral("Statement too large to translate"));
    return out;
}

// --- nulls and choices ---------------------------------------------------------------------

QString Translator::nvl(const Node &n)
{
    return QStringLiteral("COALESCE(%1)").arg(list(n.args));
}

QString Translator::nvl2(const Node &n)
{
    return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END")
        .arg(wrapped(*n.args[0], 5, false), expr(*n.args[1]), expr(*n.args[2]));
}

QString Translator::decode(const Node &n)
{
    const auto &a = n.args;
    QString out = QStringLiteral("CASE");
    size_t i = 1;
    for (; i + 1 < a.size(); i += 2)
        out += QStringLiteral(" WHEN ") + decodeMatch(*a[0], *a[i]) + QStringLiteral(" THEN ") + expr(*a[i + 1]);
    if (i < a.size())
        out += QStringLiteral(" ELSE ") + expr(*a[i]);
    return out + QStringLiteral(" END");
}

// --- text ----------------------------------------------------------------------------------

// SUBSTR(text, position [, length]): position 0 is 1, a negative one counts from the end, and
// what is left empty is NULL.
Q_NEVER_INLINE QString Translator::substr(const Node &n)
{
    const auto &a = n.args;
    if (sqlite())
        return QStringLiteral("ORA_SUBSTR(%1, %2)").arg(textArg(*a[0]), list(a, 1));
    const QString text = textArg(*a[0]);
    QString length;
    if (a.size() == 3) {
        if (a[2]->kind == NodeKind::Number) {
            length = wholeNumber(std::max(std::trunc(a[2]->text.toDouble()), 0.0));   // substr gives '', NULLIF NULL
        } else {
            // greatest() passes over a NULL length: substr then gives '' and NULLIF NULL.
            length = QStringLiteral("CAST(greatest(trunc(%1), 0) AS integer)").arg(numberArg(*a[2]));
        }
    }
    const QString tail = length.isEmpty() ? QString() : QStringLiteral(", ") + length;
    double literal = 0;
    if (numberLiteral(*a[1], &literal)) {
        literal = std::trunc(literal);
        if (literal >= 0)   // the common SUBSTR(x, 1, n)
            return QStringLiteral("NULLIF(substr(%1, %2%3), '')").arg(text, wholeNumber(std::max(literal, 1.0)), tail);
        return shared({a[0].get()}, {text}, [&](const QStringList &v) {
            return QStringLiteral("CASE WHEN length(%1) < %2 THEN NULL ELSE NULLIF(substr(%1, length(%1) - %3%4), '') END")
                .arg(v[0], wholeNumber(-literal), wholeNumber(-literal - 1), tail);
        });
    }
    const QString position = QStringLiteral("trunc(%1)").arg(numberArg(*a[1]));
    return shared({a[0].get(), a[1].get()}, {text, position}, [&tail](const QStringList &v) {
        return QStringLiteral("CASE WHEN %2 < 0 AND -%2 > length(%1) THEN NULL ELSE NULLIF(substr(%1, CAST(CASE WHEN %2 > 0 "
                              "THEN %2 WHEN %2 = 0 THEN 1 ELSE length(%1) + %2 + 1 END AS integer)%3), '') END")
            .arg(v[0], v[1], tail);
    });
}

// INSTR(text, search [, position [, occurrence]]): a negative position searches backwards from
// the end; no match gives 0.
Q_NEVER_INLINE QString Translator::instr(const Node &n)
{
    const auto &a = n.args;
    if (sqlite()) {
        QStringList args{textArg(*a[0]), textArg(*a[1])};
        for (size_t i = 2; i < a.size(); ++i)
            args << expr(*a[i]);
        return QStringLiteral("ORA_INSTR(%1)").arg(args.join(QStringLiteral(", ")));
    }
    if (a.size() == 2)
        return QStringLiteral("strpos(%1, %2)").arg(asText(*a[0]), asText(*a[1]));
    std::vector<const Node *> nodes{a[0].get(), a[1].get(), a[2].get()};
    QStringList args{asText(*a[0]), asText(*a[1]), QStringLiteral("trunc(%1)").arg(numberArg(*a[2]))};
    if (a.size() == 4) {
        nodes.push_back(a[3].get());
        args << QStringLiteral("trunc(%1)").arg(numberArg(*a[3]));
    }
    return shared(nodes, args, [](const QStringList &v) {
        const QString occurrence = v.size() > 3 ? v[3] : QStringLiteral("1");
        // An occurrence below 1 is Oracle's error ORA-01428, raised by the cast of its text.
        return QStringLiteral(
                   "CASE WHEN %1 IS NULL OR %2 IS NULL OR %3 IS NULL OR %4 IS NULL THEN NULL"
                   " WHEN %4 < 1 THEN CAST('ORA-01428: argument ''' || %4 || ''' is out of range' AS integer)"
                   " WHEN %3 = 0 THEN 0"
                   " ELSE coalesce((array(SELECT ora_p FROM generate_series(CAST(CASE WHEN %3 > 0 THEN %3 ELSE length(%1) + %3 + 1 END"
                   " AS integer), CASE WHEN %3 > 0 THEN length(%1) ELSE 1 END, CASE WHEN %3 > 0 THEN 1 ELSE -1 END) ora_g(ora_p)"
                   " WHERE substr(%1, ora_p, length(%2)) = %2 ORDER BY ora_p * sign(%3)))[CAST(%4 AS integer)], 0) END")
            .arg(v[0], v[1], v[2], occurrence);
    });
}

Q_NEVER_INLINE QString Translator::length(const Node &n)
{
    return QStringLiteral("NULLIF(length(%1), 0)").arg(asText(*n.args[0]));
}

Q_NEVER_INLINE QString Translator::changeCase(const Node &n)
{
    const QString name = n.parts[0].toUpper();
    if (sqlite())   // SQLite's own functions change only ASCII letters
        return QStringLiteral("ORA_%1(%2)").arg(name, textArg(*n.args[0]));
    return QStringLiteral("%1(%2)").arg(name.toLower(), asText(*n.args[0]));
}

Q_NEVER_INLINE QString Translator::initcap(const Node &n)
{
    return sqlite() ? QStringLiteral("ORA_INITCAP(%1)").arg(textArg(*n.args[0]))
                    : QStringLiteral("initcap(%1)").arg(asText(*n.args[0]));
}

// TRIM(s), and TRIM([LEADING | TRAILING | BOTH] [c] FROM s) with one character.
Q_NEVER_INLINE QString Translator::trim(const Node &n)
{
    const QString text = asText(*n.args[0]);
    if (!n.trimFrom)
        return QStringLiteral("NULLIF(trim(%1), '')").arg(text);
    QString character = QStringLiteral("' '");
    if (n.args.size() == 2) {
        const Node &c = *n.args[1];
        if (isEmptyText(c))   // no character to trim: NULL, as in Oracle
            character = QStringLiteral("NULL");
        else if (c.kind != NodeKind::String)
            notTranslated(QStringLiteral("TRIM with a character that is not a literal"));
        else if (c.text.size() != 1)
            throw DbError(QStringLiteral("ORA-30001: trim set should have only one character"));
        else
            character = quoteLiteral(c.text);
    }
    const QString side = n.text.isEmpty() ? QStringLiteral("BOTH") : n.text;
    if (!sqlite())
        return QStringLiteral("NULLIF(trim(%1 %2 FROM %3), '')").arg(side, character, text);
    const QString function = side == QLatin1String("LEADING") ? QStringLiteral("ltrim")
        : side == QLatin1String("TRAILING")                     ? QStringLiteral("rtrim")
                                                                : QStringLiteral("trim");
    return QStringLiteral("NULLIF(%1(%2, %3), '')").arg(function, text, character);
}

// LTRIM and RTRIM(s [, set]): any of the characters of the set.
Q_NEVER_INLINE QString Translator::sideTrim(const Node &n)
{
    QString args = asText(*n.args[0]);
    if (n.args.size() == 2)
        args += QStringLiteral(", ") + asText(*n.args[1]);
    return QStringLiteral("NULLIF(%1(%2), '')").arg(n.parts[0].toLower(), args);
}

// LPAD and RPAD(s, length [, pad]): a longer text is cut to the length.
Q_NEVER_INLINE QString Translator::pad(const Node &n)
{
    const QString name = n.parts[0].toUpper();
    const auto &a = n.args;
    if (sqlite()) {
        QStringList args{textArg(*a[0]), expr(*a[1])};
        if (a.size() == 3)
            args << textArg(*a[2]);
        return QStringLiteral("ORA_%1(%2)").arg(name, args.join(QStringLiteral(", ")));
    }
    QStringList args{asText(*a[0]), a[1]->kind == NodeKind::Number ? wholeNumber(a[1]->text.toDouble())
                                                                     : wholeOf(numberArg(*a[1]))};
    if (a.size() == 3)
        args << asText(*a[2]);
    return QStringLiteral("NULLIF(%1(%2), '')").arg(name.toLower(), args.join(QStringLiteral(", ")));
}

// REPLACE(s, search [, replacement]): a NULL search leaves s, a NULL replacement removes.
Q_NEVER_INLINE QString Translator::replace(const Node &n)
{
    const auto &a = n.args;
    QString replacement = QStringLiteral("''");
    if (a.size() == 3 && !isEmptyText(*a[2]))
        replacement = a[2]->kind == NodeKind::String ? quoteLiteral(a[2]->text)
                                                     : QStringLiteral("COALESCE(%1, '')").arg(asText(*a[2]));
    if (a[1]->kind == NodeKind::String && !a[1]->text.isEmpty())
        return QStringLiteral("NULLIF(replace(%1, %2, %3), '')").arg(asText(*a[0]), quoteLiteral(a[1]->text), replacement);
    if (sqlite())
        return QStringLiteral("ORA_REPLACE(%1, %2, %3)")
            .arg(textArg(*a[0]), textArg(*a[1]), a.size() == 3 ? textArg(*a[2]) : QStringLiteral("NULL"));
    return shared({a[0].get(), a[1].get()}, {asText(*a[0]), asText(*a[1])}, [&replacement](const QStringList &v) {
        return QStringLiteral("CASE WHEN %2 IS NULL THEN %1 ELSE NULLIF(replace(%1, %2, %3), '') END").arg(v[0], v[1], replacement);
    });
}

Q_NEVER_INLINE QString Translator::translate(const Node &n)
{
    const auto &a = n.args;
    if (sqlite())
        return QStringLiteral("ORA_TRANSLATE(%1, %2, %3)").arg(textArg(*a[0]), textArg(*a[1]), textArg(*a[2]));
    return QStringLiteral("NULLIF(translate(%1, %2, %3), '')").arg(asText(*a[0]), asText(*a[1]), asText(*a[2]));
}

// CONCAT(a, b) is a || b.
Q_NEVER_INLINE QString Translator::concatCall(const Node &n)
{
    return concatOf(n.args);
}

Q_NEVER_INLINE QString Translator::ascii(const Node &n)
{
    return QStringLiteral("%1(%2)").arg(sqlite() ? QStringLiteral("unicode") : QStringLiteral("ascii"), asText(*n.args[0]));
}

Q_NEVER_INLINE QString Translator::chr(const Node &n)
{
    return sqlite() ? QStringLiteral("ORA_CHR(%1)").arg(expr(*n.args[0]))
                    : QStringLiteral("chr(%1)").arg(wholeOf(numberArg(*n.args[0])));
}

// LISTAGG(x [, delimiter]) WITHIN GROUP (ORDER BY ...): the values that are not NULL, joined.
Q_NEVER_INLINE QString Translator::listagg(const Node &n)
{
    const auto &a = n.args;
    QString delimiter = QStringLiteral("''");
    if (a.size() == 2 && !isEmptyText(*a[1])) {
        if (a[1]->kind != NodeKind::String)
            notTranslated(QStringLiteral("LISTAGG with a delimiter that is not a literal"));
        delimiter = quoteLiteral(a[1]->text);
    }
    if (!sqlite()) {
        QString out = QStringLiteral("string_agg(NULLIF(%1, ''), %2").arg(asText(*a[0]), delimiter);
        if (!n.order.empty())
            out += QStringLiteral(" ORDER BY ") + orderItems(n.order);
        return out + u')';
    }
    // SQLite's group_concat takes no order before 3.44: ORA_LISTAGG sorts by the keys.
    QStringList args{textArg(*a[0]), delimiter};
    for (const OrderItem &o : n.order) {
        const bool descending = o.direction == QLatin1String("DESC");
        const bool nullsFirst = o.nulls.isEmpty() ? descending : o.nulls == QLatin1String("FIRST");
        args << QString::number((descending ? 1 : 0) | (nullsFirst ? 2 : 0)) << expr(*o.expr);
    }
    return QStringLiteral("ORA_LISTAGG(%1)").arg(args.join(QStringLiteral(", ")));
}

// --- numbers -------------------------------------------------------------------------------

QString Translator::toNumber(const Node &n)
{
    return sqlite() ? QStringLiteral("ORA_TO_NUMBER(%1)").arg(expr(*n.args[0]))
                    : QStringLiteral("CAST(%1 AS numeric)").arg(expr(*n.args[0]));
}

// ROUND(n [, places]): halves away from zero, on decimals.
Q_NEVER_INLINE QString Translator::round(const Node &n)
{
    const auto &a = n.args;
    if (isDate(type(*a[0])))
        notTranslated(QStringLiteral("ROUND of a date"));
    if (sqlite())
        return QStringLiteral("ORA_ROUND(%1)").arg(list(a));
    QString out = QStringLiteral("round(") + numberArg(*a[0]);
    if (a.size() == 2)
        out += QStringLiteral(", ") + (a[1]->kind == NodeKind::Number ? wholeNumber(a[1]->text.toDouble()) : wholeOf(numberArg(*a[1])));
    return out + u')';
}

QString Translator::trunc(const Node &n)
{
    const auto &a = n.args;
    if (!truncIsNumeric(n))
        return truncDate(n);
    if (sqlite())
        return QStringLiteral("ORA_TRUNC(%1)").arg(list(a));
    QString out = QStringLiteral("trunc(") + numberArg(*a[0]);
    if (a.size() == 2)
        out += QStringLiteral(", ") + (a[1]->kind == NodeKind::Number ? wholeNumber(a[1]->text.toDouble()) : wholeOf(numberArg(*a[1])));
    return out + u')';
}

// TRUNC of a date to its day, month or year; the format must be a literal both backends know.
Q_NEVER_INLINE QString Translator::truncDate(const Node &n)
{
    const auto &a = n.args;
    QString unit = QStringLiteral("day");
    if (a.size() == 2) {
        if (a[1]->kind != NodeKind::String)
            throw DbError(QStringLiteral("TRUNC of a date needs a literal format"));
        const QString f = a[1]->text.toUpper();
        if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
            unit = QStringLiteral("day");
        else if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
            unit = QStringLiteral("month");
        else if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY")
                 || f == QLatin1String("Y") || f == QLatin1String("RRRR"))
            unit = QStringLiteral("year");
        else
            throw DbError(QStringLiteral("TRUNC with the format %1 cannot be translated").arg(a[1]->text));
    }
    if (sqlite())
        return QStringLiteral("ORA_TRUNC_DATE(%1)").arg(list(a));
    if (a.size() == 1)
        return QStringLiteral("CAST(%1 AS date)").arg(expr(*a[0]));
    return QStringLiteral("CAST(date_trunc('%1', %2) AS date)").arg(unit, expr(*a[0]));
}

// MOD(m, n): the sign of m; MOD(m, 0) is m.
Q_NEVER_INLINE QString Translator::mod(const Node &n)
{
    const auto &a = n.args;
    if (sqlite())
        return QStringLiteral("ORA_MOD(%1)").arg(list(a));
    if (a[1]->kind == NodeKind::Number && a[1]->text.toDouble() != 0)
        return QStringLiteral("mod(%1, %2)").arg(numberArg(*a[0]), a[1]->text);
    return shared({a[0].get(), a[1].get()}, {numberArg(*a[0]), numberArg(*a[1])}, [](const QStringList &v) {
        return QStringLiteral("CASE WHEN %2 = 0 THEN %1 ELSE mod(%1, %2) END").arg(v[0], v[1]);
    });
}

// CEIL, FLOOR, ABS and SIGN of one number.
Q_NEVER_INLINE QString Translator::numberFunction(const Node &n)
{
    const QString name = n.parts[0].toUpper();
    if (sqlite())
        return name == QLatin1String("ABS") ? QStringLiteral("abs(%1)").arg(expr(*n.args[0]))
                                            : QStringLiteral("ORA_%1(%2)").arg(name, expr(*n.args[0]));
    return QStringLiteral("%1(%2)").arg(name.toLower(), numberArg(*n.args[0]));
}

Q_NEVER_INLINE QString Translator::power(const Node &n)
{
    if (sqlite())
        return QStringLiteral("ORA_POWER(%1)").arg(list(n.args));
    return QStringLiteral("power(%1, %2)").arg(numberArg(*n.args[0]), numberArg(*n.args[1]));
}

// GREATEST and LEAST: NULL when any argument is NULL (PostgreSQL's pass over NULLs; SQLite's
// scalar max and min do not).
Q_NEVER_INLINE QString Translator::greatest(const Node &n)
{
    const auto &a = n.args;
    const bool most = n.parts[0].compare(QLatin1String("GREATEST"), Qt::CaseInsensitive) == 0;
    if (a.size() == 1)
        return u'(' + expr(*a[0]) + u')';
    if (sqlite())
        return QStringLiteral("%1(%2)").arg(most ? QStringLiteral("MAX") : QStringLiteral("MIN"), list(a));
    std::vector<const Node *> nodes;
    QStringList args;
    for (const NodePtr &x : a) {
        nodes.push_back(x.get());
        args << expr(*x);
    }
    return shared(nodes, args, [most](const QStringList &v) {
        QStringList nulls;
        for (const QString &x : v)
            nulls << x + QStringLiteral(" IS NULL");
        return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2(%3) END")
            .arg(nulls.join(QStringLiteral(" OR ")), most ? QStringLiteral("greatest") : QStringLiteral("least"),
                 v.join(QStringLiteral(", ")));
    });
}

// --- dates ---------------------------------------------------------------------------------

// ADD_MONTHS(date, months): from the last day of a month to the last day of the new one.
Q_NEVER_INLINE QString Translator::addMonths(const Node &n)
{
    const auto &a = n.args;
    if (sqlite())
        return QStringLiteral("ORA_ADD_MONTHS(%1, %2)").arg(dateArg(*a[0]), expr(*a[1]));
    const QString months = a[1]->kind == NodeKind::Number ? wholeNumber(a[1]->text.toDouble()) : wholeOf(numberArg(*a[1]));
    const QString sql = shared({a[0].get(), a[1].get()}, {dateArg(*a[0]), months}, [](const QStringList &v) {
        return QStringLiteral("CASE WHEN extract(day from %1 + interval '1 day') = 1 THEN date_trunc('month', %1) + (%2 + 1)"
                              " * interval '1 month' - interval '1 day' + (%1 - date_trunc('day', %1))"
                              " ELSE %1 + %2 * interval '1 month' END")
            .arg(v[0], v[1]);
    });
    return dateResult(sql, dateFunctionType(n));
}

Q_NEVER_INLINE QString Translator::lastDay(const Node &n)
{
    if (sqlite())
        return QStringLiteral("ORA_LAST_DAY(%1)").arg(dateArg(*n.args[0]));
    const QString sql = shared({n.args[0].get()}, {dateArg(*n.args[0])}, [](const QStringList &v) {
        return QStringLiteral("date_trunc('month', %1) + interval '1 month' - interval '1 day' + (%1 - date_trunc('day', %1))")
            .arg(v[0]);
    });
    return dateResult(sql, dateFunctionType(n));
}

// MONTHS_BETWEEN(a, b): whole when both are the same day of the month or both last days, else
// the remaining days (time included) over 31.
Q_NEVER_INLINE QString Translator::monthsBetween(const Node &n)
{
    const auto &a = n.args;
    if (sqlite())
        return QStringLiteral("ORA_MONTHS_BETWEEN(%1, %2)").arg(dateArg(*a[0]), dateArg(*a[1]));
    return shared({a[0].get(), a[1].get()}, {dateArg(*a[0]), dateArg(*a[1])}, [](const QStringList &v) {
        return QStringLiteral(
                   "((extract(year from %1) - extract(year from %2)) * 12 + extract(month from %1) - extract(month from %2)"
                   " + CASE WHEN extract(day from %1) = extract(day from %2) OR (extract(day from %1 + interval '1 day') = 1"
                   " AND extract(day from %2 + interval '1 day') = 1) THEN 0 ELSE (extract(day from %1) - extract(day from %2)"
                   " + (extract(epoch from %1 - date_trunc('day', %1)) - extract(epoch from %2 - date_trunc('day', %2))) / 86400)"
                   " / 31 END)")
            .arg(v[0], v[1]);
    });
}

// NEXT_DAY(date, 'day name'): the session's date language is English, as TO_CHAR's month
// names are; a day name of another language is refused, as Oracle refuses it in such a session.
Q_NEVER_INLINE QString Translator::nextDay(const Node &n)
{
    const auto &a = n.args;
    if (isEmptyText(*a[1]))   // no day: NULL, as in Oracle
        return sqlite() ? QStringLiteral("ORA_NEXT_DAY(%1, NULL)").arg(dateArg(*a[0]))
                        : dateResult(QStringLiteral("(%1 + NULL * interval '1 day')").arg(dateArg(*a[0])), dateFunctionType(n));
    if (a[1]->kind != NodeKind::String)
        notTranslated(QStringLiteral("NEXT_DAY with a day name that is not a literal"));
    // At least the three letters of the abbreviation; Oracle ignores what follows them.
    const QString name = a[1]->text.toUpper();
    int weekday = -1;
    for (int w = 0; w < 7 && weekday < 0; ++w)
        if (name.startsWith(QLatin1String(kWeekdays[w], 3)))
            weekday = w;
    if (weekday < 0)
        throw DbError(QStringLiteral("NEXT_DAY is not translated for the day name \"%1\": the session's date language is "
                                     "English (SUNDAY to SATURDAY, or SUN to SAT)")
                          .arg(a[1]->text));
    if (sqlite())
        return QStringLiteral("ORA_NEXT_DAY(%1, %2)").arg(dateArg(*a[0])).arg(weekday);
    const QString sql = shared({a[0].get()}, {dateArg(*a[0])}, [weekday](const QStringList &v) {
        return QStringLiteral("%1 + ((%2 + 6 - CAST(extract(dow from %1) AS integer)) % 7 + 1) * interval '1 day'").arg(v[0]).arg(weekday);
    });
    return dateResult(sql, dateFunctionType(n));
}

// EXTRACT(YEAR | MONTH | DAY FROM date): an Oracle DATE has no other field to extract.
Q_NEVER_INLINE QString Translator::extract(const Node &n)
{
    if (n.text != QLatin1String("YEAR") && n.text != QLatin1String("MONTH") && n.text != QLatin1String("DAY"))
        notTranslated(QStringLiteral("EXTRACT(%1 FROM ...)").arg(n.text));
    if (sqlite())
        return QStringLiteral("ORA_EXTRACT(%1, '%2')").arg(dateArg(*n.args[0]), n.text);
    return QStringLiteral("CAST(extract(%1 from %2) AS integer)").arg(n.text.toLower(), dateArg(*n.args[0]));
}

bool Translator::truncIsNumeric(const Node &n)
{
    if (n.args.size() == 2 && n.args[1]->kind != NodeKind::String)
        return true;
    if (n.args.size() == 2)
        return false;
    const Ty t = type(*n.args[0]);
    return t == Ty::Number || t == Ty::Count;
}

} // namespace velto::db::oracle

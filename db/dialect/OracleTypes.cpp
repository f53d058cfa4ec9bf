// What the translation knows of types: of columns (through derived tables, and by the name of
// a date column), of expressions and of functions' results; and what it tells the backends'
// cursors of the result's columns: Oracle's names and the types SQLite cannot declare.
#include "OracleTranslator.h"

namespace velto::db::oracle {

namespace {

// Works out a type (Ty) for the nodes of a parsed statement, and from it the names and field types
// of the result's columns. type() is the centre: it switches on the node's kind and recurses
// through operators, CASE, calls and subqueries, with Ty::Unknown meaning that nothing could be
// told. Column names are looked up in m_scopes, a stack of FROM lists with the innermost last, so
// the right list must be on it before a type is asked for. Columns of plain tables have just their
// name to go by, which gives the weaker DateGuess.
bool isDateName(const QString &upper)
{
    return upper == QLatin1String("DATA") || upper.startsWith(QLatin1String("DATA_"))
        || upper.startsWith(QLatin1String("DT_")) || upper.endsWith(QLatin1String("_DATA"));
}

} // namespace

// DD/MM/YYYY HH24:MI has a time, DD/MM/YYYY has none. Minutes count only behind a colon, so a
// format with a bare MI and neither HH nor SS is taken as a date alone.
bool hasTimeFormat(const QString &format)
{
    const QString f = format.toUpper();
    return f.contains(QLatin1String("HH")) || f.contains(QLatin1String("SS"))
        || f.contains(QLatin1String(":MI"));
}

const FromItem *Translator::findFrom(const QString &key) const
{
    // Searched from the innermost scope outwards, so an alias of a subquery hides the same alias
    // of the query around it. The pointer returned leads into the query's own FROM list and lives
    // as long as that does.
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it)
        for (const FromItem &f : **it)
            if (fromKey(f) == key)
                return &f;
    return nullptr;
}

QString Translator::outputName(const SelectItem &it)
{
    if (!it.alias.isEmpty())
        return norm(it.alias, it.aliasQuoted);
    if (it.expr->kind == NodeKind::Name)
        return norm(it.expr->parts.last(), it.expr->quoted.last());
    // An expression without alias has no name, so outputType cannot find it by column.
    return {};
}

// The first term of a UNION that gives a known type decides: with NULL in the first term and
// SYSDATE in the second, the column is DateTime.
Ty Translator::outputType(const Query &q, const QString &column)
{
    for (const Block &b : q.terms) {
        Ty t = Ty::Unknown;
        if (b.paren) {
            t = outputType(*b.paren, column);
        } else {
            std::vector<const std::vector<FromItem> *> saved;
            // A derived table does not see the FROM lists around it, so its columns are typed with
            // its own list as the single scope. The saved stack must be swapped back before
            // leaving the block, which is why the loops below break instead of returning.
            saved.swap(m_scopes);
            m_scopes.push_back(&b.from);
            for (const SelectItem &it : b.items) {
                if (it.expr->kind == NodeKind::Star) {
                    for (const FromItem &f : b.from) {
                        // A star passes on the columns of derived tables, T.* those of T alone. A
                        // plain table adds nothing here, since its columns are not known.
                        if (f.sub && (it.expr->parts.isEmpty()
                                      || fromKey(f) == norm(it.expr->parts.last(), it.expr->quoted.last())))
                            t = outputType(*f.sub, column);
                        if (t != Ty::Unknown)
                            break;
                    }
                } else if (outputName(it) == column) {
                    t = type(*it.expr);
                }
                if (t != Ty::Unknown)
                    break;
            }
            m_scopes.swap(saved);
        }
        if (t != Ty::Unknown)
            return t;
    }
    return Ty::Unknown;
}

Q_NEVER_INLINE Ty Translator::columnType(const Node &n)
{
    const QString column = norm(n.parts.last(), n.quoted.last());
    if (n.parts.size() >= 2) {
        // The qualifier is the part just before the column, so in S.T.C the table looked up is T.
        const FromItem *f = findFrom(norm(n.parts[n.parts.size() - 2], n.quoted[n.parts.size() - 2]));
        // A derived table's answer is final, even Unknown; the guess by name is left to plain
        // tables and to qualifiers not found.
        if (f && f->sub)
            return outputType(*f->sub, column);
    } else if (!m_scopes.empty()) {
        // The loop holds the FROM list itself, not the stack, so it is not disturbed when
        // outputType swaps m_scopes for a while.
        for (const FromItem &f : *m_scopes.back()) {
            if (f.sub) {
                const Ty t = outputType(*f.sub, column);
                if (t != Ty::Unknown)
                    return t;
            }
        }
    }
    return isDateName(column) ? Ty::DateGuess : Ty::Unknown;
}

// Null pointers are skipped, so optional nodes can be passed as they are.
Ty Translator::firstKnown(std::initializer_list<const Node *> nodes)
{
    for (const Node *n : nodes)
        if (n) {
            const Ty t = type(*n);
            if (t != Ty::Unknown)
                return t;
        }
    return Ty::Unknown;
}

Ty Translator::type(const Node &n)
{
    switch (n.kind) {
    case NodeKind::String:
        return Ty::Text;
    case NodeKind::Number:
        // 10 is a Count, while 1.5 and 1E3 are Numbers; hints() turns the two into different field
        // types.
        return n.text.contains(u'.') || n.text.contains(u'e', Qt::CaseInsensitive) ? Ty::Number : Ty::Count;
    case NodeKind::Null:
    case NodeKind::Param:
    case NodeKind::Star:
    case NodeKind::IsNull:
    case NodeKind::In:
    case NodeKind::Between:
    case NodeKind::Like:
    case NodeKind::Exists:
        return Ty::Unknown;
    case NodeKind::Name:
        if (isSysdate(n))
            return Ty::DateTime;
        // These names and package names must be caught before columnType, which would take them
        // for columns: a package's item called DATA_X would otherwise be guessed to be a date.
        if (isWordName(n, "LEVEL") || isWordName(n, "ROWNUM"))
            return Ty::Count;
        if (isPackageName(n))
            return Ty::Unknown;
        return columnType(n);
    case NodeKind::Paren:
        return type(*n.args[0]);
    case NodeKind::Subquery:
        return subqueryType(n);
    case NodeKind::Unary:
        // NOT yields a condition, which has no type here; a sign keeps the type of its operand.
        return n.text == QLatin1String("NOT") ? Ty::Unknown : type(*n.args[0]);
    case NodeKind::Binary:
        return binaryType(n);
    case NodeKind::Case:
        return caseType(n);
    case NodeKind::Call:
        return callType(n);
    }
    return Ty::Unknown;
}

Q_NEVER_INLINE Ty Translator::subqueryType(const Node &n)
{
    const Block &b = n.query->terms[0];
    // Checked before items[0] is touched. A scalar subquery gives one column, so the first item of
    // the first term speaks for it.
    if (b.paren || b.items.empty())
        return Ty::Unknown;
    ScopeGuard g(*this, &b.from);
    return type(*b.items[0].expr);
}

Q_NEVER_INLINE Ty Translator::binaryType(const Node &n)
{
    const QString &op = n.text;
    if (op == QLatin1String("||"))
        return Ty::Text;
    // Number and not Count even for two whole operands, since 1 / 2 is 0.5 in Oracle.
    if (op == QLatin1String("*") || op == QLatin1String("/"))
        return Ty::Number;
    if (op != QLatin1String("+") && op != QLatin1String("-"))
        return Ty::Unknown;
    const Ty l = type(*n.args[0]);
    const Ty r = type(*n.args[1]);
    // Two dates can be subtracted, giving days, but not added. This must come before the test of
    // the left side alone, which would call the difference a date.
    if (isDate(l) && isDate(r))
        return op == QLatin1String("-") ? Ty::Number : Ty::Unknown;
    if (l == Ty::Unknown && isDate(r) && op == QLatin1String("-"))   // only a date less a date
        return Ty::Number;
    // A date plus or less anything not known to be a date stays a date of the same kind: SYSDATE -
    // 1 is DateTime.
    if (isDate(l))
        return l;
    if (isDate(r) && op == QLatin1String("+"))
        return r;
    if ((l == Ty::Number || l == Ty::Count) && (r == Ty::Number || r == Ty::Count))
        return Ty::Number;
    return Ty::Unknown;
}

Q_NEVER_INLINE Ty Translator::caseType(const Node &n)
{
    // The THEN results sit at the even places from 2 on, and ELSE is in extra, which may be null.
    // THEN NULL is Unknown and passed over, so CASE WHEN A = 1 THEN NULL ELSE 5 END is a Count.
    for (size_t i = 2; i < n.args.size(); i += 2) {
        const Ty t = type(*n.args[i]);
        if (t != Ty::Unknown)
            return t;
    }
    return n.extra ? type(*n.extra) : Ty::Unknown;
}

// The result's column names as Oracle gives them, where the statement shows them: a quoted
// alias keeps its case, which PostgreSQL's own names cannot tell apart from a folded one.
// An empty entry for an expression without alias; none at all when a star over a table
// hides how many columns there are.
std::optional<QStringList> Translator::outputNames(const Query &q) const
{
    // The first term names the columns of a UNION, as in Oracle.
    const Block &b = q.terms[0];
    if (b.paren)
        return outputNames(*b.paren);
    QStringList out;
    for (const SelectItem &it : b.items) {
        if (it.expr->kind == NodeKind::Star) {
            for (const FromItem &f : b.from) {
                if (!it.expr->parts.isEmpty() && fromKey(f) != norm(it.expr->parts.last(), it.expr->quoted.last()))
                    continue;
                // One plain table under the star spoils the whole list: the names after it could
                // no longer be matched to columns by position.
                if (!f.sub)
                    return std::nullopt;
                const std::optional<QStringList> inner = outputNames(*f.sub);
                if (!inner)
                    return std::nullopt;
                out += *inner;
            }
        } else if (!it.alias.isEmpty()) {
            out << norm(it.alias, it.aliasQuoted);
        } else if (it.expr->kind == NodeKind::Name && !isSysdate(*it.expr) && !isPackageName(*it.expr)) {
            out << norm(it.expr->parts.last(), it.expr->quoted.last());
        } else {
            // The empty entry keeps the place, so that later names stay in line with their
            // columns.
            out << QString();
        }
    }
    return out;
}

// The result columns that SQLite cannot type from a declaration: dates computed by
// expressions, also through derived tables.
QHash<QString, FieldType> Translator::hints(const Query &q)
{
    QHash<QString, FieldType> out;
    const auto add = [&out](const QString &name, Ty t) {
        // The first type found for a name stays. Text and Unknown are not stored, so a later UNION
        // term can still supply the type.
        if (name.isEmpty() || out.contains(name.toUpper()))
            return;
        if (t == Ty::Date)
            out.insert(name.toUpper(), FieldType::Date);
        else if (t == Ty::DateTime || t == Ty::DateGuess)
            out.insert(name.toUpper(), FieldType::DateTime);
        else if (t == Ty::Number)   // else typed by its first value, which may be NULL
            out.insert(name.toUpper(), FieldType::Float);
        else if (t == Ty::Count)
            out.insert(name.toUpper(), FieldType::LargeInt);
    };
    // A std::function, because the lambda has to call itself for nested queries.
    std::function<void(const Query &)> walk = [&](const Query &query) {
        for (const Block &b : query.terms) {
            if (b.paren) {
                walk(*b.paren);
                continue;
            }
            ScopeGuard g(*this, &b.from);
            for (const SelectItem &it : b.items) {
                if (it.expr->kind == NodeKind::Star) {
                    for (const FromItem &f : b.from)
                        if (f.sub && (it.expr->parts.isEmpty()
                                      || fromKey(f) == norm(it.expr->parts.last(), it.expr->quoted.last())))
                            walk(*f.sub);
                } else {
                    // m_expressionNames is keyed by the address of the select item, so the query
                    // passed in must be the very object those names were recorded for; a copy
                    // would miss them, and its unnamed expressions would get no hint.
                    QString name = !it.alias.isEmpty() ? it.alias
                        : it.expr->kind == NodeKind::Name ? it.expr->parts.last() : m_expressionNames.value(&it);
                    add(name, type(*it.expr));
                }
            }
        }
    };
    walk(q);
    return out;
}

// --- the types of functions' results -------------------------------------------------------

Ty Translator::firstKnownArg(const Node &n)
{
    for (const NodePtr &x : n.args) {
        const Ty t = type(*x);
        if (t != Ty::Unknown)
            return t;
    }
    return Ty::Unknown;
}

// The first argument is just tested for NULL; the result is one of the other two, which must be
// present.
Ty Translator::nvl2Type(const Node &n) { return firstKnown({n.args[1].get(), n.args[2].get()}); }

Ty Translator::decodeType(const Node &n)
{
    const auto &a = n.args;
    // DECODE(X, 1, NULL, SYSDATE): the results are at 2, 4 and so on, here NULL, which tells
    // nothing. An even count of arguments means that the last one is the default, so these four
    // give DateTime.
    for (size_t i = 2; i < a.size(); i += 2) {
        const Ty t = type(*a[i]);
        if (t != Ty::Unknown)
            return t;
    }
    return a.size() % 2 == 0 ? type(*a.back()) : Ty::Unknown;
}

Ty Translator::toDateType(const Node &n)
{
    // Without a second argument, or with a format that shows no time, the result counts as a plain
    // Date.
    return n.args.size() == 2 && hasTimeFormat(n.args[1]->text) ? Ty::DateTime : Ty::Date;
}

// Cutting a date leaves no time of day, so the result is Date even for a DateTime argument.
Ty Translator::truncType(const Node &n) { return truncIsNumeric(n) ? Ty::Number : Ty::Date; }

Ty Translator::firstArgType(const Node &n) { return n.args.empty() ? Ty::Unknown : type(*n.args[0]); }

// A date function's result is a date of the argument's kind; a text argument is read as a
// date without time.
Ty Translator::dateFunctionType(const Node &n)
{
    const Ty t = type(*n.args[0]);
    if (isDate(t))
        return t;
    // An argument of unclear type gives DateGuess, which hints() reports as DateTime.
    return t == Ty::Text || n.args[0]->kind == NodeKind::Param ? Ty::Date : Ty::DateGuess;
}

} // namespace velto::db::oracle

#include "OracleDialect.h"

#include "OracleSyntax.h"
#include "SqliteFunctions.h"

#include "../DbError.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

Q_LOGGING_CATEGORY(lcDialect, "velto.db.dialect", QtWarningMsg)

namespace velto::db {

using namespace oracle;

namespace {

// What the translation knows of an expression's type. DateGuess: a column whose name says it
// holds a date (DATA, DATA_..., DT_...); the host's schema is not visible here.
enum class Ty { Unknown, Text, Number, Count, Date, DateTime, DateGuess };   // Count: a whole number

bool isDate(Ty t)
{
    return t == Ty::Date || t == Ty::DateTime || t == Ty::DateGuess;
}

bool isSureDate(Ty t)
{
    return t == Ty::Date || t == Ty::DateTime;
}

QString norm(const QString &name, bool quoted)
{
    return quoted ? name : name.toUpper();
}

bool isDateName(const QString &upper)
{
    return upper == QLatin1String("DATA") || upper.startsWith(QLatin1String("DATA_"))
        || upper.startsWith(QLatin1String("DT_")) || upper.endsWith(QLatin1String("_DATA"));
}

// An upper-case name that needs no quotes: what an unquoted Oracle name folds to.
bool isPlainUpper(const QString &name)
{
    if (name.isEmpty() || !((name[0] >= u'A' && name[0] <= u'Z') || name[0] == u'_'))
        return false;
    for (QChar c : name)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#'))
            return false;
    return true;
}

QString quoteLiteral(const QString &text)
{
    QString out = text;
    out.replace(u'\'', QLatin1String("''"));
    return u'\'' + out + u'\'';
}

bool hasTimeFormat(const QString &format)
{
    const QString f = format.toUpper();
    return f.contains(QLatin1String("HH")) || f.contains(QLatin1String("SS"))
        || f.contains(QLatin1String(":MI"));
}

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

class Translator
{
public:
    explicit Translator(Dialect dialect) : m_dialect(dialect) {}

    StatementInfo run(const std::vector<Statement> &statements)
    {
        StatementInfo info;
        for (const Statement &s : statements)
            info.statements << statement(s);
        if (!statements.empty() && statements.back().kind == Statement::Kind::Select) {
            info.columnTypes = hints(*statements.back().query);
            info.columnNames = outputNames(*statements.back().query).value_or(QStringList());
        }
        return info;
    }

private:
    Dialect m_dialect;
    std::vector<const std::vector<FromItem> *> m_scopes;
    bool m_outerAllowed = false;
    int m_subAliases = 0;

    struct ScopeGuard {
        Translator &t;
        ScopeGuard(Translator &tr, const std::vector<FromItem> *from) : t(tr) { t.m_scopes.push_back(from); }
        ~ScopeGuard() { t.m_scopes.pop_back(); }
    };

    bool sqlite() const { return m_dialect == Dialect::SQLite; }

    // Oracle folds unquoted names to upper case. SQLite compares names without regard to
    // case but reports them as written, so they are written in upper case; PostgreSQL folds
    // to lower case, so a quoted upper-case name becomes the lower-case one it stands for.
    QString ident(const QString &name, bool quoted) const
    {
        if (!quoted)
            return sqlite() ? name.toUpper() : name;
        if (!sqlite() && isPlainUpper(name))
            return u'"' + name.toLower() + u'"';
        QString q = name;
        q.replace(u'"', QLatin1String("\"\""));
        return u'"' + q + u'"';
    }

    QString path(const Node &n, qsizetype count = -1) const
    {
        QStringList out;
        const qsizetype c = count < 0 ? n.parts.size() : count;
        for (qsizetype i = 0; i < c; ++i)
            out << ident(n.parts[i], n.quoted.value(i));
        return out.join(u'.');
    }

    // --- statements ----------------------------------------------------------------------

    QString statement(const Statement &s)
    {
        switch (s.kind) {
        case Statement::Kind::Select:
            return query(*s.query);
        case Statement::Kind::Call:
            return QStringLiteral("SELECT ") + routine(*s.call);
        case Statement::Kind::Delete: {
            std::vector<FromItem> from(1);
            from[0].table = s.table;
            from[0].alias = s.alias;
            ScopeGuard g(*this, &from);
            QString out = QStringLiteral("DELETE FROM ") + path(*s.table);
            if (!s.alias.isEmpty() && !sqlite())
                out += u' ' + ident(s.alias, false);
            if (s.where)
                out += QStringLiteral(" WHERE ") + expr(*s.where);
            return out;
        }
        case Statement::Kind::Update: {
            std::vector<FromItem> from(1);
            from[0].table = s.table;
            from[0].alias = s.alias;
            ScopeGuard g(*this, &from);
            QString out = QStringLiteral("UPDATE ") + path(*s.table);
            if (!s.alias.isEmpty() && !sqlite())
                out += u' ' + ident(s.alias, false);
            QStringList sets;
            for (const Assignment &a : s.set)
                sets << ident(a.column->parts.last(), a.column->quoted.last()) + QStringLiteral(" = ") + expr(*a.value);
            out += QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
            if (s.where)
                out += QStringLiteral(" WHERE ") + expr(*s.where);
            return out;
        }
        case Statement::Kind::Insert: {
            QString out = QStringLiteral("INSERT INTO ") + path(*s.table);
            if (!s.columns.empty()) {
                QStringList cols;
                for (const NodePtr &c : s.columns)
                    cols << ident(c->parts.last(), c->quoted.last());
                out += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
            }
            if (s.query) {
                out += u' ' + query(*s.query);
            } else {
                QStringList values;
                for (const NodePtr &v : s.values)
                    values << expr(*v);
                out += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + u')';
            }
            return out;
        }
        }
        return {};
    }

    QString query(const Query &q)
    {
        QString out = term(q.terms[0]);
        for (qsizetype i = 0; i < q.ops.size(); ++i)
            out += compoundTerm(q.ops[i], q.terms[size_t(i + 1)]);
        if (!q.orderBy.empty())
            out += orderBy(q);
        return out;
    }

    Q_NEVER_INLINE QString compoundTerm(const QString &op, const Block &b)
    {
        return u' ' + (op == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : op) + u' ' + term(b);
    }

    Q_NEVER_INLINE QString orderBy(const Query &q)
    {
        // ORDER BY of a simple query may name the columns of its FROM clause.
        std::unique_ptr<ScopeGuard> g;
        if (q.terms.size() == 1 && !q.terms[0].paren)
            g = std::make_unique<ScopeGuard>(*this, &q.terms[0].from);
        QStringList items;
        for (const OrderItem &o : q.orderBy) {
            QString item = expr(*o.expr);
            if (!o.direction.isEmpty())
                item += u' ' + o.direction;
            // Oracle puts NULLs last ascending and first descending; SQLite does the opposite.
            if (!o.nulls.isEmpty())
                item += QStringLiteral(" NULLS ") + o.nulls;
            else if (sqlite())
                item += o.direction == QLatin1String("DESC") ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            items << item;
        }
        return QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
    }

    // Split in parts kept out of line, as expr() is: subqueries recurse through here.
    QString term(const Block &b)
    {
        if (b.paren)
            return u'(' + query(*b.paren) + u')';
        ScopeGuard g(*this, &b.from);
        QString out = selectList(b);
        out += blockClauses(b);
        return out;
    }

    Q_NEVER_INLINE QString selectList(const Block &b)
    {
        QString out = QStringLiteral("SELECT ");
        if (b.distinct)
            out += QStringLiteral("DISTINCT ");
        for (size_t i = 0; i < b.items.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            out += selectItem(b.items[i]);
        }
        return out;
    }

    Q_NEVER_INLINE QString selectItem(const SelectItem &it)
    {
        QString item = expr(*it.expr);
        if (!it.alias.isEmpty()) {
            item += u' ' + ident(it.alias, it.aliasQuoted);
        } else if (sqlite() && it.expr->kind == NodeKind::Name && !isSysdate(*it.expr) && !isPackageName(*it.expr)) {
            // SQLite would name the column as the table declares it.
            item += u' ' + ident(it.expr->parts.last(), it.expr->quoted.last());
        }
        return item;
    }

    // FROM, WHERE, GROUP BY and HAVING.
    Q_NEVER_INLINE QString blockClauses(const Block &b)
    {
        std::vector<NodePtr> where;
        if (b.where)
            conjuncts(b.where, where);
        QString out = fromPart(b, where);   // takes the conditions that become ON clauses
        if (!where.empty())
            out += wherePart(where);
        if (!b.groupBy.empty() || b.having)
            out += groupPart(b);
        return out;
    }

    Q_NEVER_INLINE QString fromPart(const Block &b, std::vector<NodePtr> &where)
    {
        const bool dual = b.from.size() == 1 && b.from[0].table && !b.from[0].table->quoted.last()
            && b.from[0].table->parts.last().compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0
            && b.from[0].alias.isEmpty();
        if (b.from.empty() || dual)
            return {};
        return QStringLiteral(" FROM ") + fromClause(b.from, where);
    }

    Q_NEVER_INLINE QString wherePart(const std::vector<NodePtr> &where)
    {
        QString out = QStringLiteral(" WHERE ");
        for (size_t i = 0; i < where.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(" AND ");
            out += wrapped(*where[i], 2, false);
        }
        return out;
    }

    Q_NEVER_INLINE QString groupPart(const Block &b)
    {
        QString out;
        if (!b.groupBy.empty()) {
            QStringList items;
            for (const NodePtr &e : b.groupBy)
                items << expr(*e);
            out += QStringLiteral(" GROUP BY ") + items.join(QStringLiteral(", "));
        }
        if (b.having)
            out += QStringLiteral(" HAVING ") + expr(*b.having);
        return out;
    }

    static void conjuncts(const NodePtr &n, std::vector<NodePtr> &out)
    {
        if (n->kind == NodeKind::Binary && n->text == QLatin1String("AND")) {
            conjuncts(n->args[0], out);
            conjuncts(n->args[1], out);
        } else if (n->kind == NodeKind::Paren && n->args[0]->kind == NodeKind::Binary
                   && n->args[0]->text == QLatin1String("AND")) {
            conjuncts(n->args[0], out);
        } else {
            out.push_back(n);
        }
    }

    // --- FROM and outer joins ----------------------------------------------------------------

    static QString fromKey(const FromItem &f)
    {
        if (!f.alias.isEmpty())
            return norm(f.alias, f.aliasQuoted);
        if (f.table)
            return norm(f.table->parts.last(), f.table->quoted.last());
        return {};
    }

    Q_NEVER_INLINE QString fromItem(const FromItem &f)
    {
        QString out;
        if (f.sub) {
            {
                // A derived table sees none of the FROM items beside it.
                std::vector<const std::vector<FromItem> *> saved;
                saved.swap(m_scopes);
                out = u'(' + query(*f.sub) + u')';
                saved.swap(m_scopes);
            }
            out += u' ' + (f.alias.isEmpty() ? QStringLiteral("ORA_SUB%1").arg(++m_subAliases)
                                             : ident(f.alias, f.aliasQuoted));
            return out;
        }
        out = path(*f.table);
        if (!f.alias.isEmpty())
            out += u' ' + ident(f.alias, f.aliasQuoted);
        return out;
    }

    struct OuterScan {
        std::set<int> marked;
        std::set<int> refs;
    };

    void scanOuter(const Node &n, const QHash<QString, int> &keys, int count, OuterScan &scan, const char *context)
    {
        if (n.kind == NodeKind::Name) {
            int index = -1;
            if (n.parts.size() >= 2) {
                index = keys.value(norm(n.parts[n.parts.size() - 2], n.quoted[n.parts.size() - 2]), -1);
            } else if (count == 1) {
                index = 0;
            }
            if (n.outerMark) {
                if (context)
                    throw DbError(QStringLiteral("Outer join (+) inside %1 cannot be translated").arg(QLatin1String(context)));
                if (n.parts.size() < 2 && index < 0)
                    throw DbError(QStringLiteral("Outer join (+) on an unqualified column cannot be translated: %1")
                                      .arg(n.parts.join(u'.')));
                if (index < 0)
                    throw DbError(QStringLiteral("Outer join (+) on a table outside the FROM clause cannot be translated: %1")
                                      .arg(n.parts.join(u'.')));
                scan.marked.insert(index);
            } else if (index >= 0) {
                scan.refs.insert(index);
            }
            return;
        }
        const char *inner = context;
        if (n.kind == NodeKind::Binary && n.text == QLatin1String("OR"))
            inner = "an OR condition";
        else if (n.kind == NodeKind::In)
            inner = "an IN condition";
        else if (n.kind == NodeKind::Unary && n.text == QLatin1String("NOT"))
            inner = "a NOT condition";
        for (const NodePtr &a : n.args)
            if (a)
                scanOuter(*a, keys, count, scan, inner);
        if (n.extra)
            scanOuter(*n.extra, keys, count, scan, inner);
    }

    static bool hasOuterMark(const Node &n)
    {
        if (n.kind == NodeKind::Name)
            return n.outerMark;
        for (const NodePtr &a : n.args)
            if (a && hasOuterMark(*a))
                return true;
        return n.extra && hasOuterMark(*n.extra);
    }

    Q_NEVER_INLINE QString fromClause(const std::vector<FromItem> &from, std::vector<NodePtr> &where)
    {
        const bool outer = std::any_of(where.begin(), where.end(), [](const NodePtr &c) { return hasOuterMark(*c); });
        return outer ? outerJoinFrom(from, where) : plainFrom(from);
    }

    Q_NEVER_INLINE QString plainFrom(const std::vector<FromItem> &from)
    {
        QString out;
        for (size_t i = 0; i < from.size(); ++i) {
            const FromItem &f = from[i];
            if (i > 0)
                out += f.join.isEmpty() ? QStringLiteral(", ") : u' ' + f.join + u' ';
            out += fromItem(f);
            if (f.on)
                out += QStringLiteral(" ON ") + expr(*f.on);
        }
        return out;
    }

    // The WHERE conditions of a FROM list with (+), sorted by the table they outer-join.
    struct OuterJoins {
        std::map<int, std::vector<NodePtr>> on;    // outer-joined table -> its ON conditions
        std::map<int, std::set<int>> deps;         // outer-joined table -> tables its ON names
        std::vector<NodePtr> rest;                 // conditions that stay in WHERE
    };

    // Oracle's (+) joins as ANSI LEFT JOINs; the conditions that become ON clauses leave `where`.
    Q_NEVER_INLINE QString outerJoinFrom(const std::vector<FromItem> &from, std::vector<NodePtr> &where)
    {
        for (const FromItem &f : from)
            if (!f.join.isEmpty())
                throw DbError(QStringLiteral("Outer join (+) mixed with ANSI JOIN cannot be translated"));
        OuterJoins joins = collectOuterJoins(from, where);
        checkOuterCycles(from, joins);
        const std::vector<int> inner = innerTables(int(from.size()), joins);
        const std::vector<int> order = outerJoinOrder(inner, joins);
        where = joins.rest;
        return outerJoinText(from, inner, order, joins);
    }

    Q_NEVER_INLINE OuterJoins collectOuterJoins(const std::vector<FromItem> &from, const std::vector<NodePtr> &where)
    {
        const int count = int(from.size());
        QHash<QString, int> keys;
        for (int i = 0; i < count; ++i)
            keys.insert(fromKey(from[size_t(i)]), i);
        OuterJoins joins;
        for (const NodePtr &c : where) {
            OuterScan scan;
            scanOuter(*c, keys, count, scan, nullptr);
            if (scan.marked.empty()) {
                joins.rest.push_back(c);
                continue;
            }
            if (scan.marked.size() > 1)
                throw DbError(QStringLiteral("Outer join (+) on both sides of a condition cannot be translated"));
            const int t = *scan.marked.begin();
            joins.on[t].push_back(c);
            for (int r : scan.refs)
                if (r != t)
                    joins.deps[t].insert(r);
        }
        return joins;
    }

    // Cycles: an outer-joined table that, through its ON conditions, depends on itself.
    Q_NEVER_INLINE void checkOuterCycles(const std::vector<FromItem> &from, OuterJoins &joins)
    {
        std::vector<int> state(from.size(), 0);
        std::vector<int> stack;
        std::function<void(int)> visit = [&](int t) {
            state[size_t(t)] = 1;
            stack.push_back(t);
            for (int d : joins.deps[t]) {
                if (!joins.on.count(d))
                    continue;
                if (state[size_t(d)] == 1) {
                    QStringList names;
                    auto it = std::find(stack.begin(), stack.end(), d);
                    for (; it != stack.end(); ++it)
                        names << fromKey(from[size_t(*it)]);
                    throw DbError(QStringLiteral("Outer join (+) cycle between the tables %1 cannot be translated")
                                      .arg(names.join(QStringLiteral(", "))));
                }
                if (state[size_t(d)] == 0)
                    visit(d);
            }
            stack.pop_back();
            state[size_t(t)] = 2;
        };
        for (const auto &entry : joins.on)
            if (state[size_t(entry.first)] == 0)
                visit(entry.first);
    }

    // The tables joined normally, in FROM order.
    Q_NEVER_INLINE static std::vector<int> innerTables(int count, OuterJoins &joins)
    {
        std::vector<int> inner;
        for (int i = 0; i < count; ++i)
            if (!joins.on.count(i))
                inner.push_back(i);
        if (inner.empty()) {
            // Only outer-joined tables: the first one with no dependency is the driving table.
            for (int i = 0; i < count; ++i) {
                if (joins.deps[i].empty()) {
                    for (const NodePtr &c : joins.on[i])
                        joins.rest.push_back(c);
                    joins.on.erase(i);
                    inner.push_back(i);
                    break;
                }
            }
        }
        return inner;
    }

    // Outer-joined tables after every table their ON conditions name, in FROM order otherwise.
    Q_NEVER_INLINE static std::vector<int> outerJoinOrder(const std::vector<int> &inner, OuterJoins &joins)
    {
        std::vector<int> order;
        std::set<int> placed(inner.begin(), inner.end());
        while (order.size() < joins.on.size()) {
            bool progress = false;
            for (const auto &entry : joins.on) {
                const int t = entry.first;
                if (placed.count(t))
                    continue;
                const std::set<int> &deps = joins.deps[t];
                if (std::all_of(deps.begin(), deps.end(), [&placed](int d) { return placed.count(d) > 0; })) {
                    order.push_back(t);
                    placed.insert(t);
                    progress = true;
                    break;
                }
            }
            if (!progress)
                throw DbError(QStringLiteral("Outer join (+) cycle cannot be translated"));
        }
        return order;
    }

    Q_NEVER_INLINE QString outerJoinText(const std::vector<FromItem> &from, const std::vector<int> &inner,
                          const std::vector<int> &order, OuterJoins &joins)
    {
        // Each outer-joined table hangs from the inner tables it reaches through its conditions.
        std::map<int, std::set<int>> anchors;
        bool grouped = true;
        for (int t : order) {
            std::set<int> a;
            for (int d : joins.deps[t]) {
                if (joins.on.count(d))
                    a.insert(anchors[d].begin(), anchors[d].end());
                else
                    a.insert(d);
            }
            anchors[t] = a;
            grouped = grouped && a.size() <= 1;
        }

        const auto leftJoin = [&](int t) {
            QStringList conds;
            m_outerAllowed = true;
            for (const NodePtr &c : joins.on[t])
                conds << wrapped(*c, 2, false);
            m_outerAllowed = false;
            return QStringLiteral(" LEFT JOIN ") + fromItem(from[size_t(t)]) + QStringLiteral(" ON ")
                + conds.join(QStringLiteral(" AND "));
        };

        if (grouped) {
            // "a LEFT JOIN b ON ..., c": PostgreSQL lets an ON clause see only its own join tree.
            QStringList items;
            for (int i : inner) {
                QString item = fromItem(from[size_t(i)]);
                for (int t : order) {
                    const std::set<int> &a = anchors[t];
                    if ((a.empty() && i == inner.front()) || (!a.empty() && *a.begin() == i))
                        item += leftJoin(t);
                }
                items << item;
            }
            return items.join(QStringLiteral(", "));
        }
        QStringList items;
        for (int i : inner)
            items << fromItem(from[size_t(i)]);
        QString out = items.join(QStringLiteral(" CROSS JOIN "));
        for (int t : order)
            out += leftJoin(t);
        return out;
    }

    // --- expressions ---------------------------------------------------------------------------

    static bool isSysdate(const Node &n)
    {
        return n.kind == NodeKind::Name && n.parts.size() == 1 && !n.quoted[0]
            && n.parts[0].compare(QLatin1String("SYSDATE"), Qt::CaseInsensitive) == 0;
    }

    static bool isPackageName(const Node &n)
    {
        return n.kind == NodeKind::Name && n.parts.size() == 3 && !n.outerMark
            && n.parts[1].startsWith(QLatin1String("PKG_"), Qt::CaseInsensitive);
    }

    QString wrapped(const Node &n, int parentPrec, bool right)
    {
        const int p = precedence(n);
        const QString s = expr(n);
        if (p < parentPrec || (right && p == parentPrec && p >= 4))
            return u'(' + s + u')';
        return s;
    }

    QString list(const std::vector<NodePtr> &nodes, size_t from = 0)
    {
        QStringList out;
        for (size_t i = from; i < nodes.size(); ++i)
            out << expr(*nodes[i]);
        return out.join(QStringLiteral(", "));
    }

    QString sysdate() const
    {
        return sqlite() ? QStringLiteral("ORA_SYSDATE()") : QStringLiteral("LOCALTIMESTAMP(0)");
    }

    // A comparison operand; a 'DD/MM/YYYY' literal against a non-text value is a date.
    QString operand(const Node &n, const Node &other, int prec, bool right)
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
    QString asText(const Node &n)
    {
        const Ty t = type(n);
        if (t == Ty::Text)
            return expr(n);
        // ORA_TO_CHAR_DATE leaves a text as it is, so a column only named like a date is safe.
        if (isSureDate(t) || (sqlite() && t == Ty::DateGuess))
            return sqlite() ? QStringLiteral("ORA_TO_CHAR_DATE(%1, 'DD/MM/YYYY')").arg(expr(n))
                            : QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(expr(n));
        return sqlite() ? QStringLiteral("ORA_TO_CHAR(%1)").arg(expr(n))
                        : QStringLiteral("CAST(%1 AS text)").arg(expr(n));
    }

    static void concatOperands(const NodePtr &n, std::vector<NodePtr> &out)
    {
        if (n->kind == NodeKind::Binary && n->text == QLatin1String("||")) {
            concatOperands(n->args[0], out);
            concatOperands(n->args[1], out);
        } else {
            out.push_back(n);
        }
    }

    // Oracle's || takes NULL as empty text, and empty text is NULL.
    Q_NEVER_INLINE QString concat(const Node &n)
    {
        std::vector<NodePtr> ops;
        concatOperands(n.args[0], ops);
        concatOperands(n.args[1], ops);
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
            else if (isSureDate(type(*o)))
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
    QString expr(const Node &n)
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

    Q_NEVER_INLINE QString literal(const Node &n)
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

    Q_NEVER_INLINE QString nameExpr(const Node &n)
    {
        if (n.outerMark && !m_outerAllowed)
            throw DbError(QStringLiteral("Outer join (+) outside the conditions of a WHERE clause cannot be translated"));
        if (isSysdate(n))
            return sysdate();
        if (isPackageName(n))
            return routine(n);
        return path(n);
    }

    Q_NEVER_INLINE QString parenExpr(const Node &n) { return u'(' + expr(*n.args[0]) + u')'; }

    Q_NEVER_INLINE QString unaryExpr(const Node &n)
    {
        if (n.text == QLatin1String("NOT"))
            return QStringLiteral("NOT ") + wrapped(*n.args[0], 3, true);
        return n.text + wrapped(*n.args[0], 7, true);
    }

    Q_NEVER_INLINE QString binaryExpr(const Node &n)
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

    Q_NEVER_INLINE QString infix(const Node &n, int p)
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

    Q_NEVER_INLINE QString comparisonExpr(const Node &n)
    {
        return operand(*n.args[0], *n.args[1], 4, false) + u' ' + n.text + u' ' + operand(*n.args[1], *n.args[0], 4, true);
    }

    // Oracle's numbers divide exactly; both backends cut a division of whole numbers.
    Q_NEVER_INLINE QString division(const Node &n)
    {
        return QStringLiteral("CAST(%1 AS %2) / %3")
            .arg(expr(*n.args[0]), sqlite() ? QStringLiteral("REAL") : QStringLiteral("numeric"), wrapped(*n.args[1], 6, true));
    }

    // Days added to or taken from a date; null when the operands are not a date and days.
    Q_NEVER_INLINE QString dateArithmetic(const Node &n)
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

    Q_NEVER_INLINE QString predicate(const Node &n)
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

    Q_NEVER_INLINE QString subquery(const Node &n)
    {
        return (n.kind == NodeKind::Exists ? QStringLiteral("EXISTS (") : QStringLiteral("(")) + query(*n.query) + u')';
    }

    Q_NEVER_INLINE QString caseExpr(const Node &n)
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
    Q_NEVER_INLINE QString like(const Node &n)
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
    QString routine(const Node &n)
    {
        const QString args = n.starArg ? QString() : list(n.args);
        if (n.parts.size() > 3 || n.parts.isEmpty())
            throw DbError(QStringLiteral("Routine name cannot be translated: %1").arg(n.parts.join(u'.')));
        if (sqlite())
            return n.parts.join(QStringLiteral("__")).toUpper() + u'(' + args + u')';
        if (n.parts.size() == 1)
            return n.parts[0].toLower() + u'(' + args + u')';
        QString name = n.parts[0].toLower() + u'.' + n.parts[1].toLower();
        if (n.parts.size() == 3)
            name += QStringLiteral("__") + n.parts[2].toLower();
        return name + u'(' + args + u')';
    }

    // DECODE compares as Oracle does: a NULL search value matches a NULL expression.
    QString decodeMatch(const Node &e, const Node &s)
    {
        if (s.kind == NodeKind::Null || (s.kind == NodeKind::String && s.text.isEmpty()))
            return wrapped(e, 5, false) + QStringLiteral(" IS NULL");
        if (s.kind == NodeKind::String || s.kind == NodeKind::Number)
            return operand(e, s, 4, false) + QStringLiteral(" = ") + operand(s, e, 4, true);
        if (sqlite())
            return wrapped(e, 5, false) + QStringLiteral(" IS ") + wrapped(s, 5, true);
        return wrapped(e, 5, false) + QStringLiteral(" IS NOT DISTINCT FROM ") + wrapped(s, 5, true);
    }

    // TO_DATE's format for PostgreSQL, which reads RR as YY.
    static QString pgParseFormat(const QString &format)
    {
        QString f = format;
        f.replace(QLatin1String("RRRR"), QLatin1String("YYYY"), Qt::CaseInsensitive);
        f.replace(QLatin1String("RR"), QLatin1String("YY"), Qt::CaseInsensitive);
        return f;
    }

    // --- functions ---------------------------------------------------------------------------

    // One row per Oracle function the translation knows: how many arguments it takes, how it
    // is written for the backend and what it returns.
    struct Function {
        const char *name;
        int minArgs;    // -1: not checked
        int maxArgs;
        QString (Translator::*translate)(const Node &);   // null: the backend's function of that name
        Ty result;                                        // when resultOf is null
        Ty (Translator::*resultOf)(const Node &);
    };

    static const Function *function(const QString &upperName)
    {
        using T = Translator;
        static const Function table[] = {
            {"NVL", 2, 2, &T::nvl, Ty::Unknown, &T::firstKnownArg},
            {"COALESCE", -1, -1, nullptr, Ty::Unknown, &T::firstKnownArg},
            {"NVL2", 3, 3, &T::nvl2, Ty::Unknown, &T::nvl2Type},
            {"DECODE", 3, 255, &T::decode, Ty::Unknown, &T::decodeType},
            {"TO_CHAR", 1, 2, &T::toChar, Ty::Text, nullptr},
            {"TO_DATE", 1, 2, &T::toDate, Ty::Unknown, &T::toDateType},
            {"TO_NUMBER", 1, 1, &T::toNumber, Ty::Number, nullptr},
            {"TRUNC", 1, 2, &T::trunc, Ty::Unknown, &T::truncType},
            {"SUBSTR", 2, 3, &T::substr, Ty::Text, nullptr},
            {"UPPER", 1, 1, &T::changeCase, Ty::Text, nullptr},
            {"LOWER", 1, 1, &T::changeCase, Ty::Text, nullptr},
            {"LENGTH", 1, 1, &T::length, Ty::Number, nullptr},
            {"INSTR", -1, -1, &T::instr, Ty::Number, nullptr},
            {"MOD", 2, 2, &T::mod, Ty::Number, nullptr},
            {"TRIM", -1, -1, nullptr, Ty::Text, nullptr},
            {"LTRIM", -1, -1, nullptr, Ty::Text, nullptr},
            {"RTRIM", -1, -1, nullptr, Ty::Text, nullptr},
            {"REPLACE", -1, -1, nullptr, Ty::Text, nullptr},
            {"LPAD", -1, -1, nullptr, Ty::Text, nullptr},
            {"RPAD", -1, -1, nullptr, Ty::Text, nullptr},
            {"MIN", -1, -1, nullptr, Ty::Unknown, &T::firstArgType},
            {"MAX", -1, -1, nullptr, Ty::Unknown, &T::firstArgType},
            {"GREATEST", -1, -1, nullptr, Ty::Unknown, &T::firstArgType},
            {"LEAST", -1, -1, nullptr, Ty::Unknown, &T::firstArgType},
            {"COUNT", -1, -1, nullptr, Ty::Count, nullptr},
            {"SUM", -1, -1, nullptr, Ty::Number, nullptr},
            {"AVG", -1, -1, nullptr, Ty::Number, nullptr},
            {"ROUND", -1, -1, nullptr, Ty::Number, nullptr},
            {"ABS", -1, -1, nullptr, Ty::Number, nullptr},
        };
        for (const Function &f : table)
            if (upperName == QLatin1String(f.name))
                return &f;
        return nullptr;
    }

    static bool arityFits(const Function &f, const Node &n)
    {
        const int count = int(n.args.size());
        return (f.minArgs < 0 || count >= f.minArgs) && (f.maxArgs < 0 || count <= f.maxArgs);
    }

    QString call(const Node &n)
    {
        if (n.parts.size() >= 2)
            return routine(n);
        const QString name = n.parts[0].toUpper();
        const Function *f = function(name);
        if (f && !arityFits(*f, n))
            throw DbError(QStringLiteral("Wrong number of arguments to %1").arg(name));
        if (f && f->translate)
            return (this->*f->translate)(n);
        return sameCall(n);
    }

    // The backend's function of the same name.
    QString sameCall(const Node &n)
    {
        QString out = sqlite() ? n.parts[0].toUpper() : n.parts[0];
        out += u'(';
        if (n.starArg)
            out += u'*';
        else
            out += (n.distinct ? QStringLiteral("DISTINCT ") : QString()) + list(n.args);
        return out + u')';
    }

    Q_NEVER_INLINE Ty callType(const Node &n)
    {
        if (n.parts.size() >= 2)
            return Ty::Unknown;
        const Function *f = function(n.parts[0].toUpper());
        if (!f || !arityFits(*f, n))
            return Ty::Unknown;
        return f->resultOf ? (this->*f->resultOf)(n) : f->result;
    }

    QString nvl(const Node &n) { return QStringLiteral("COALESCE(%1)").arg(list(n.args)); }

    QString nvl2(const Node &n)
    {
        return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END")
            .arg(wrapped(*n.args[0], 5, false), expr(*n.args[1]), expr(*n.args[2]));
    }

    QString decode(const Node &n)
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

    // The format is checked and rewritten apart from the value's translation, which recurses:
    // that keeps this frame small.
    QString toChar(const Node &n)
    {
        if (n.args.size() == 1)
            return toCharDefault(n);
        const ToChar plan = toCharPlan(n);
        if (plan.format.isNull())
            return QStringLiteral("NULL");
        return toCharText(plan, expr(*n.args[0]));
    }

    Q_NEVER_INLINE QString toCharDefault(const Node &n)
    {
        return type(*n.args[0]) == Ty::Text ? u'(' + expr(*n.args[0]) + u')' : asText(*n.args[0]);
    }

    struct ToChar {
        bool number = false;
        bool castValue = false;    // PostgreSQL: the value is cast to the type the format needs
        QString format;            // for the backend; null for Oracle's empty text (NULL)
        NumberFormat numberFormat;
    };

    Q_NEVER_INLINE ToChar toCharPlan(const Node &n)
    {
        const auto &a = n.args;
        // The format decides how the value is read: it must be known here, and valid.
        if (a[1]->kind != NodeKind::String)
            throw DbError(QStringLiteral("TO_CHAR needs a literal format"));
        const QString &mask = a[1]->text;
        ToChar plan;
        if (mask.isEmpty())   // Oracle's empty text is NULL
            return plan;
        const Ty t = type(*a[0]);
        if (parseNumberFormat(mask, &plan.numberFormat)) {
            if (isSureDate(t))
                throw DbError(QStringLiteral("TO_CHAR of a date with the number format \"%1\" cannot be translated").arg(mask));
            plan.number = true;
            plan.castValue = !sqlite();
            plan.format = (plan.numberFormat.fill ? QStringLiteral("FM") : QString()) + plan.numberFormat.digits;
            return plan;
        }
        std::vector<DateFormatElement> date;
        QString bad;
        if (!parseDateFormat(mask, &date, &bad))
            throw DbError(QStringLiteral("TO_CHAR format \"%1\" cannot be translated: \"%2\" is not supported").arg(mask, bad));
        if (t == Ty::Number || t == Ty::Count)
            throw DbError(QStringLiteral("TO_CHAR of a number with the date format \"%1\" cannot be translated").arg(mask));
        // Oracle reads a text given a format as a number; SQLite would pass it unchanged and
        // PostgreSQL read it as a date.
        if (t == Ty::Text)
            throw DbError(QStringLiteral("TO_CHAR of a text with the date format \"%1\" cannot be translated").arg(mask));
        plan.castValue = !sqlite() && !isSureDate(t);
        plan.format = sqlite() ? mask : pgDateFormat(date);
        return plan;
    }

    Q_NEVER_INLINE QString toCharText(const ToChar &plan, const QString &value)
    {
        if (sqlite())
            return QStringLiteral("%1(%2, %3)")
                .arg(plan.number ? QStringLiteral("ORA_TO_CHAR_NUM") : QStringLiteral("ORA_TO_CHAR_DATE"), value,
                     quoteLiteral(plan.format));
        if (!plan.number)
            return QStringLiteral("to_char(%1, %2)")
                .arg(plan.castValue ? QStringLiteral("CAST(%1 AS timestamp)").arg(value) : value, quoteLiteral(plan.format));
        // PostgreSQL prints a value too wide for the format with fewer "#"s than Oracle does.
        const NumberFormat &f = plan.numberFormat;
        const QString v = QStringLiteral("CAST(%1 AS numeric)").arg(value);
        return QStringLiteral("CASE WHEN abs(round(%1, %2)) >= 1e%3 THEN %4 ELSE to_char(%1, %5) END")
            .arg(v, QString::number(f.fracDigits), QString::number(f.intDigits),
                 quoteLiteral(QString(f.digits.size() + 1, u'#')), quoteLiteral(plan.format));
    }

    // Oracle's FM holds until the next FM, PostgreSQL's only for the element after it; names
    // are written in the forms PostgreSQL knows.
    static QString pgDateFormat(const std::vector<DateFormatElement> &format)
    {
        using Kind = DateFormatElement::Kind;
        using Case = DateFormatElement::Case;
        const auto cased = [](const char *upper, Case letters) {
            const QString u = QLatin1String(upper);
            return letters == Case::Lower ? u.toLower() : letters == Case::Capital ? u.left(1) + u.mid(1).toLower() : u;
        };
        QString out;
        for (const DateFormatElement &e : format) {
            if (e.kind == Kind::Text) {
                static const QRegularExpression punctuation(QStringLiteral("^[ \\-/,.;:]*$"));
                if (punctuation.match(e.text).hasMatch()) {
                    out += e.text;
                } else {
                    QString quoted = e.text;
                    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
                    out += u'"' + quoted + u'"';
                }
                continue;
            }
            if (e.fill)
                out += QLatin1String("FM");
            switch (e.kind) {
            case Kind::Year: out += QLatin1String("YYYY"); break;
            case Kind::Year2: out += QLatin1String("YY"); break;
            case Kind::Month: out += QLatin1String("MM"); break;
            case Kind::MonthName: out += cased("MONTH", e.letters); break;
            case Kind::MonthAbbr: out += cased("MON", e.letters); break;
            case Kind::Day: out += QLatin1String("DD"); break;
            case Kind::Hour24: out += QLatin1String("HH24"); break;
            case Kind::Hour12: out += QLatin1String("HH12"); break;
            case Kind::Minute: out += QLatin1String("MI"); break;
            case Kind::Second: out += QLatin1String("SS"); break;
            case Kind::Meridian: out += e.letters == Case::Lower ? QLatin1String("am") : QLatin1String("AM"); break;
            case Kind::Text: break;
            }
        }
        return out;
    }

    QString toDate(const Node &n)
    {
        const auto &a = n.args;
        const QString format = a.size() == 2 ? a[1]->text : QStringLiteral("DD/MM/YYYY");
        if (a.size() == 2 && a[1]->kind != NodeKind::String)
            throw DbError(QStringLiteral("TO_DATE needs a literal format"));
        if (sqlite())
            return QStringLiteral("ORA_TO_DATE(%1, %2)").arg(expr(*a[0]), quoteLiteral(format));
        if (hasTimeFormat(format))
            return QStringLiteral("CAST(to_timestamp(%1, %2) AS timestamp(0))")
                .arg(expr(*a[0]), quoteLiteral(pgParseFormat(format)));
        return QStringLiteral("to_date(%1, %2)").arg(expr(*a[0]), quoteLiteral(pgParseFormat(format)));
    }

    QString toNumber(const Node &n)
    {
        return sqlite() ? QStringLiteral("(%1 + 0)").arg(wrapped(*n.args[0], 5, false))
                        : QStringLiteral("CAST(%1 AS numeric)").arg(expr(*n.args[0]));
    }

    QString trunc(const Node &n)
    {
        const auto &a = n.args;
        if (truncIsNumeric(n))
            return sqlite() ? QStringLiteral("ORA_TRUNC(%1)").arg(list(a)) : QStringLiteral("trunc(%1)").arg(list(a));
        if (sqlite())
            return QStringLiteral("ORA_TRUNC_DATE(%1)").arg(list(a));
        if (a.size() == 1)
            return QStringLiteral("CAST(%1 AS date)").arg(expr(*a[0]));
        if (a[1]->kind != NodeKind::String)
            throw DbError(QStringLiteral("TRUNC of a date needs a literal format"));
        const QString f = a[1]->text.toUpper();
        QString unit;
        if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
            unit = QStringLiteral("day");
        else if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
            unit = QStringLiteral("month");
        else if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY")
                 || f == QLatin1String("Y") || f == QLatin1String("RRRR"))
            unit = QStringLiteral("year");
        else
            throw DbError(QStringLiteral("TRUNC with the format %1 cannot be translated").arg(a[1]->text));
        return QStringLiteral("CAST(date_trunc('%1', %2) AS date)").arg(unit, expr(*a[0]));
    }

    QString substr(const Node &n)
    {
        const auto &a = n.args;
        QStringList args{sqlite() || type(*a[0]) == Ty::Text ? expr(*a[0]) : asText(*a[0])};
        for (size_t i = 1; i < a.size(); ++i)
            args << expr(*a[i]);
        return QStringLiteral("substr(%1)").arg(args.join(QStringLiteral(", ")));
    }

    QString changeCase(const Node &n)
    {
        const QString name = n.parts[0].toUpper();
        if (sqlite())   // SQLite's own functions change only ASCII letters
            return QStringLiteral("ORA_%1(%2)").arg(name, expr(*n.args[0]));
        return QStringLiteral("%1(%2)").arg(name.toLower(), asText(*n.args[0]));
    }

    QString length(const Node &n)
    {
        return QStringLiteral("length(%1)").arg(sqlite() ? expr(*n.args[0]) : asText(*n.args[0]));
    }

    QString instr(const Node &n)
    {
        if (n.args.size() != 2)
            return sameCall(n);
        return sqlite() ? QStringLiteral("instr(%1)").arg(list(n.args))
                        : QStringLiteral("strpos(%1, %2)").arg(asText(*n.args[0]), expr(*n.args[1]));
    }

    QString mod(const Node &n)
    {
        return sqlite() ? QStringLiteral("(%1 % %2)").arg(wrapped(*n.args[0], 6, false), wrapped(*n.args[1], 6, true))
                        : QStringLiteral("mod(%1)").arg(list(n.args));
    }

    Ty firstKnownArg(const Node &n)
    {
        for (const NodePtr &x : n.args) {
            const Ty t = type(*x);
            if (t != Ty::Unknown)
                return t;
        }
        return Ty::Unknown;
    }

    Ty nvl2Type(const Node &n) { return firstKnown({n.args[1].get(), n.args[2].get()}); }

    Ty decodeType(const Node &n)
    {
        const auto &a = n.args;
        for (size_t i = 2; i < a.size(); i += 2) {
            const Ty t = type(*a[i]);
            if (t != Ty::Unknown)
                return t;
        }
        return a.size() % 2 == 0 ? type(*a.back()) : Ty::Unknown;
    }

    Ty toDateType(const Node &n)
    {
        return n.args.size() == 2 && hasTimeFormat(n.args[1]->text) ? Ty::DateTime : Ty::Date;
    }

    Ty truncType(const Node &n) { return truncIsNumeric(n) ? Ty::Number : Ty::Date; }

    Ty firstArgType(const Node &n) { return n.args.empty() ? Ty::Unknown : type(*n.args[0]); }

    bool truncIsNumeric(const Node &n)
    {
        if (n.args.size() == 2 && n.args[1]->kind != NodeKind::String)
            return true;
        if (n.args.size() == 2)
            return false;
        const Ty t = type(*n.args[0]);
        return t == Ty::Number || t == Ty::Count;
    }

    // --- types ----------------------------------------------------------------------------------

    const FromItem *findFrom(const QString &key) const
    {
        for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it)
            for (const FromItem &f : **it)
                if (fromKey(f) == key)
                    return &f;
        return nullptr;
    }

    static QString outputName(const SelectItem &it)
    {
        if (!it.alias.isEmpty())
            return norm(it.alias, it.aliasQuoted);
        if (it.expr->kind == NodeKind::Name)
            return norm(it.expr->parts.last(), it.expr->quoted.last());
        return {};
    }

    Ty outputType(const Query &q, const QString &column)
    {
        for (const Block &b : q.terms) {
            Ty t = Ty::Unknown;
            if (b.paren) {
                t = outputType(*b.paren, column);
            } else {
                std::vector<const std::vector<FromItem> *> saved;
                saved.swap(m_scopes);
                m_scopes.push_back(&b.from);
                for (const SelectItem &it : b.items) {
                    if (it.expr->kind == NodeKind::Star) {
                        for (const FromItem &f : b.from) {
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

    Q_NEVER_INLINE Ty columnType(const Node &n)
    {
        const QString column = norm(n.parts.last(), n.quoted.last());
        if (n.parts.size() >= 2) {
            const FromItem *f = findFrom(norm(n.parts[n.parts.size() - 2], n.quoted[n.parts.size() - 2]));
            if (f && f->sub)
                return outputType(*f->sub, column);
        } else if (!m_scopes.empty()) {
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

    Ty firstKnown(std::initializer_list<const Node *> nodes)
    {
        for (const Node *n : nodes)
            if (n) {
                const Ty t = type(*n);
                if (t != Ty::Unknown)
                    return t;
            }
        return Ty::Unknown;
    }

    Ty type(const Node &n)
    {
        switch (n.kind) {
        case NodeKind::String:
            return Ty::Text;
        case NodeKind::Number:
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
            if (isPackageName(n))
                return Ty::Unknown;
            return columnType(n);
        case NodeKind::Paren:
            return type(*n.args[0]);
        case NodeKind::Subquery:
            return subqueryType(n);
        case NodeKind::Unary:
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

    Q_NEVER_INLINE Ty subqueryType(const Node &n)
    {
        const Block &b = n.query->terms[0];
        if (b.paren || b.items.empty())
            return Ty::Unknown;
        ScopeGuard g(*this, &b.from);
        return type(*b.items[0].expr);
    }

    Q_NEVER_INLINE Ty binaryType(const Node &n)
    {
        const QString &op = n.text;
        if (op == QLatin1String("||"))
            return Ty::Text;
        if (op == QLatin1String("*") || op == QLatin1String("/"))
            return Ty::Number;
        if (op != QLatin1String("+") && op != QLatin1String("-"))
            return Ty::Unknown;
        const Ty l = type(*n.args[0]);
        const Ty r = type(*n.args[1]);
        if (isDate(l) && isDate(r))
            return op == QLatin1String("-") ? Ty::Number : Ty::Unknown;
        if (isDate(l))
            return l;
        if (isDate(r) && op == QLatin1String("+"))
            return r;
        if ((l == Ty::Number || l == Ty::Count) && (r == Ty::Number || r == Ty::Count))
            return Ty::Number;
        return Ty::Unknown;
    }

    Q_NEVER_INLINE Ty caseType(const Node &n)
    {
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
    std::optional<QStringList> outputNames(const Query &q) const
    {
        const Block &b = q.terms[0];
        if (b.paren)
            return outputNames(*b.paren);
        QStringList out;
        for (const SelectItem &it : b.items) {
            if (it.expr->kind == NodeKind::Star) {
                for (const FromItem &f : b.from) {
                    if (!it.expr->parts.isEmpty() && fromKey(f) != norm(it.expr->parts.last(), it.expr->quoted.last()))
                        continue;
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
                out << QString();
            }
        }
        return out;
    }

    // The result columns that SQLite cannot type from a declaration: dates computed by
    // expressions, also through derived tables.
    QHash<QString, FieldType> hints(const Query &q)
    {
        QHash<QString, FieldType> out;
        const auto add = [&out](const QString &name, Ty t) {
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
                        QString name = !it.alias.isEmpty() ? it.alias
                            : it.expr->kind == NodeKind::Name ? it.expr->parts.last() : QString();
                        add(name, type(*it.expr));
                    }
                }
            }
        };
        walk(q);
        return out;
    }
};

StatementInfo translate(const QString &sql, Dialect dialect)
{
    std::vector<Statement> statements;
    try {
        statements = parse(sql);
    } catch (const Unsupported &u) {
        if (sql.contains(QLatin1String("(+)")))
            throw DbError(QStringLiteral("Outer join (+) in a statement that cannot be translated (%1)").arg(u.what));
        // Sent as it stands: the backend reports what it cannot run.
        qCDebug(lcDialect) << "statement sent untranslated:" << u.what;
        StatementInfo info;
        info.statements << sql;
        return info;
    }
    return Translator(dialect).run(statements);
}

} // namespace

StatementInfo translateOracle(const QString &oracleSql, Dialect dialect)
{
    // Statements repeat (every open of a lookup, every report run); the UI thread is the only caller.
    static QHash<QString, StatementInfo> cache[2];
    QHash<QString, StatementInfo> &c = cache[dialect == Dialect::SQLite ? 0 : 1];
    const auto it = c.constFind(oracleSql);
    if (it != c.constEnd())
        return *it;
    StatementInfo info = translate(oracleSql, dialect);
    if (c.size() >= 512)
        c.clear();
    c.insert(oracleSql, info);
    return info;
}

} // namespace velto::db

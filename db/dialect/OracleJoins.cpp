// The translation's FROM clause: derived tables, ANSI joins as written, and Oracle's (+) outer
// joins rewritten as LEFT JOINs, or refused where no ANSI form means the same.
#include "OracleTranslator.h"

#include "../DbError.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace velto::db::oracle {

// Builds the text of a FROM clause. fromClause() looks for a (+) in the WHERE conditions: without
// one the items are written as parsed, with one they pass through collectOuterJoins(),
// checkOuterCycles(), innerTables(), outerJoinOrder() and outerJoinText(). Those steps share an
// OuterJoins and know a table by its index in the FROM list. Their order matters, since
// innerTables() may take a table out of the outer joins and the later steps count on a list
// without cycles. Conditions that become ON clauses leave the caller's WHERE list.
QString Translator::fromKey(const FromItem &f)
{
    if (!f.alias.isEmpty())
        return norm(f.alias, f.aliasQuoted);
    if (f.table)
        return norm(f.table->parts.last(), f.table->quoted.last());
    return {};
}

Q_NEVER_INLINE QString Translator::fromItem(const FromItem &f)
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
        // query() has run by now, so of two nested derived tables without an alias the inner one
        // takes the lower number.
        out += u' ' + (f.alias.isEmpty() ? QStringLiteral("ORA_SUB%1").arg(++m_subAliases)
                                         : ident(f.alias, f.aliasQuoted));
        return out;
    }
    out = path(*f.table);
    if (!f.alias.isEmpty())
        out += u' ' + ident(f.alias, f.aliasQuoted);
    return out;
}

struct Translator::OuterScan {
    std::set<int> marked;
    std::set<int> refs;
};

// Adds to scan the FROM indexes of the tables that n names: columns with (+) go to marked, other
// columns that resolve go to refs. context is null until the walk passes an OR, IN or NOT; below
// one of these a (+) is refused with that text in the message.
void Translator::scanOuter(const Node &n, const QHash<QString, int> &keys, int count, OuterScan &scan, const char *context)
{
    if (n.kind == NodeKind::Name) {
        int index = -1;
        if (n.parts.size() >= 2) {
            // The qualifier is the part just before the column: emp in hr.emp.id(+), which is also
            // the part fromKey() takes from a table written hr.emp.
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
    // The nearest enclosing OR, IN or NOT gives the context; other nodes hand on the one from
    // above.
    const char *inner = context;
    if (n.kind == NodeKind::Binary && n.text == QLatin1String("OR"))
        inner = "an OR condition";
    else if (n.kind == NodeKind::In)
        inner = "an IN condition";
    else if (n.kind == NodeKind::Unary && n.text == QLatin1String("NOT"))
        inner = "a NOT condition";
    // args can hold an empty pointer: the parser stores one for a CASE without an operand.
    for (const NodePtr &a : n.args)
        if (a)
            scanOuter(*a, keys, count, scan, inner);
    if (n.extra)
        scanOuter(*n.extra, keys, count, scan, inner);
}

// Searches args and extra but not n.query, so a (+) inside a subquery does not turn this FROM list
// into outer joins.
bool Translator::hasOuterMark(const Node &n)
{
    if (n.kind == NodeKind::Name)
        return n.outerMark;
    for (const NodePtr &a : n.args)
        if (a && hasOuterMark(*a))
            return true;
    return n.extra && hasOuterMark(*n.extra);
}

Q_NEVER_INLINE QString Translator::fromClause(const std::vector<FromItem> &from, std::vector<NodePtr> &where)
{
    const bool outer = std::any_of(where.begin(), where.end(), [](const NodePtr &c) { return hasOuterMark(*c); });
    return outer ? outerJoinFrom(from, where) : plainFrom(from);
}

Q_NEVER_INLINE QString Translator::plainFrom(const std::vector<FromItem> &from)
{
    QString out;
    for (size_t i = 0; i < from.size(); ++i) {
        const FromItem &f = from[i];
        // An empty join means that the item followed a comma.
        if (i > 0)
            out += f.join.isEmpty() ? QStringLiteral(", ") : u' ' + f.join + u' ';
        out += fromItem(f);
        if (f.on)
            out += QStringLiteral(" ON ") + expr(*f.on);
    }
    return out;
}

// The WHERE conditions of a FROM list with (+), sorted by the table they outer-join.
struct Translator::OuterJoins {
    std::map<int, std::vector<NodePtr>> on;    // outer-joined table -> its ON conditions
    std::map<int, std::set<int>> deps;         // outer-joined table -> tables its ON names
    std::vector<NodePtr> rest;                 // conditions that stay in WHERE
};

// Oracle's (+) joins as ANSI LEFT JOINs; the conditions that become ON clauses leave `where`.
Q_NEVER_INLINE QString Translator::outerJoinFrom(const std::vector<FromItem> &from, std::vector<NodePtr> &where)
{
    // The steps below reorder tables without reading f.join or f.on, so a written join would be
    // lost.
    for (const FromItem &f : from)
        if (!f.join.isEmpty())
            throw DbError(QStringLiteral("Outer join (+) mixed with ANSI JOIN cannot be translated"));
    OuterJoins joins = collectOuterJoins(from, where);
    // Cycles are refused first, because the next two steps rely on finding a table whose
    // dependencies are met.
    checkOuterCycles(from, joins);
    // This may add conditions to joins.rest, so where is replaced after it.
    const std::vector<int> inner = innerTables(int(from.size()), joins);
    const std::vector<int> order = outerJoinOrder(inner, joins);
    where = joins.rest;
    return outerJoinText(from, inner, order, joins);
}

// Assigns conditions to tables. In FROM emp e, dept d WHERE e.dept_id = d.id(+) AND e.active = 1,
// the first condition has marked {1} and refs {0}, so it goes to on[1] and deps[1] becomes {0};
// the second has no mark and goes to rest.
Q_NEVER_INLINE Translator::OuterJoins Translator::collectOuterJoins(const std::vector<FromItem> &from, const std::vector<NodePtr> &where)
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
        // Several marks on one table make one entry; two entries mean two outer-joined tables in
        // one condition.
        if (scan.marked.size() > 1)
            throw DbError(QStringLiteral("Outer join (+) on both sides of a condition cannot be translated"));
        const int t = *scan.marked.begin();
        joins.on[t].push_back(c);
        // An unmarked column of t itself is no dependency: counted as one, it would keep t from
        // being placed.
        for (int r : scan.refs)
            if (r != t)
                joins.deps[t].insert(r);
    }
    return joins;
}

// Cycles: an outer-joined table that, through its ON conditions, depends on itself.
Q_NEVER_INLINE void Translator::checkOuterCycles(const std::vector<FromItem> &from, OuterJoins &joins)
{
    // 0 is not visited, 1 is on the current path, 2 is finished; meeting a 1 again closes a cycle.
    std::vector<int> state(from.size(), 0);
    std::vector<int> stack;
    std::function<void(int)> visit = [&](int t) {
        state[size_t(t)] = 1;
        stack.push_back(t);
        // The recursion may add entries to joins.deps during this loop; std::map keeps references
        // to its existing elements valid.
        for (int d : joins.deps[t]) {
            if (!joins.on.count(d))
                continue;
            if (state[size_t(d)] == 1) {
                QStringList names;
                // The path may lead into the cycle from outside: with 0, 1, 2 on the stack and 2
                // depending on 1, the message names 1 and 2.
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
Q_NEVER_INLINE std::vector<int> Translator::innerTables(int count, OuterJoins &joins)
{
    std::vector<int> inner;
    for (int i = 0; i < count; ++i)
        if (!joins.on.count(i))
            inner.push_back(i);
    if (inner.empty()) {
        // Only outer-joined tables: the first one with no dependency is the driving table.
        for (int i = 0; i < count; ++i) {
            // With cycles refused, one such table exists. As the driving table it has no LEFT JOIN
            // to carry its conditions, so they move to rest.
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
Q_NEVER_INLINE std::vector<int> Translator::outerJoinOrder(const std::vector<int> &inner, OuterJoins &joins)
{
    // With tables 0, 1, 2, where 1 depends on 2 and 2 on 0, the first pass skips 1 and places 2,
    // the second places 1: the order is 2, 1.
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
                // Starting over at the lowest index keeps FROM order among the tables that are
                // ready.
                break;
            }
        }
        // checkOuterCycles() has refused cycles already; this keeps the loop from running forever
        // if no table can be placed.
        if (!progress)
            throw DbError(QStringLiteral("Outer join (+) cycle cannot be translated"));
    }
    return order;
}

Q_NEVER_INLINE QString Translator::outerJoinText(const std::vector<FromItem> &from, const std::vector<int> &inner,
                      const std::vector<int> &order, OuterJoins &joins)
{
    // Each outer-joined table hangs from the inner tables it reaches through its conditions.
    std::map<int, std::set<int>> anchors;
    bool grouped = true;
    // order puts d before t, so anchors[d] is complete when read. If c depends on b and b on the
    // inner table a, both are anchored to a.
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
        // Set while the ON conditions are written and cleared before fromItem(), which may
        // translate a derived table with a query of its own.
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
                // A table whose conditions name no other table, as in d.kind(+) = 5, has no anchor
                // and hangs from the first inner table.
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
    // Used when a table reaches two or more inner tables. "a CROSS JOIN b LEFT JOIN c ON ..." is
    // one join tree read from left to right, so the ON clause sees both a and b.
    QString out = items.join(QStringLiteral(" CROSS JOIN "));
    for (int t : order)
        out += leftJoin(t);
    return out;
}

} // namespace velto::db::oracle

#include "OracleDialect.h"

#include "OracleSyntax.h"

#include "../DbError.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <map>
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

bool isDateFormat(const QString &format)
{
    const QString f = format.toUpper();
    for (const char *p : {"DD", "MM", "YY", "RR", "HH", "MON", "SS", "DAY"})
        if (f.contains(QLatin1String(p)))
            return true;
    return false;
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

QString likeToGlob(const QString &pattern, QChar escape)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!escape.isNull() && c == escape && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u'*' || next == u'?' || next == u'[')
                out += u'[' + QString(next) + u']';
            else
                out += next;
        } else if (c == u'%') {
            out += u'*';
        } else if (c == u'_') {
            out += u'?';
        } else if (c == u'*' || c == u'?' || c == u'[') {
            out += u'[' + QString(c) + u']';
        } else {
            out += c;
        }
    }
    return out;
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
        if (!statements.empty() && statements.back().kind == Statement::Kind::Select)
            info.columnTypes = hints(*statements.back().query);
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
        for (qsizetype i = 0; i < q.ops.size(); ++i) {
            const QString op = q.ops[i] == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : q.ops[i];
            out += u' ' + op + u' ' + term(q.terms[size_t(i + 1)]);
        }
        if (!q.orderBy.empty()) {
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
                    item += o.direction == QLatin1String("DESC") ? QStringLiteral(" NULLS FIRST")
                                                                 : QStringLiteral(" NULLS LAST");
                items << item;
            }
            out += QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
        }
        return out;
    }

    QString term(const Block &b)
    {
        if (b.paren)
            return u'(' + query(*b.paren) + u')';
        ScopeGuard g(*this, &b.from);
        QString out = QStringLiteral("SELECT ");
        if (b.distinct)
            out += QStringLiteral("DISTINCT ");
        QStringList items;
        for (const SelectItem &it : b.items) {
            QString item = expr(*it.expr);
            if (!it.alias.isEmpty()) {
                item += u' ' + ident(it.alias, it.aliasQuoted);
            } else if (sqlite() && it.expr->kind == NodeKind::Name && !isSysdate(*it.expr)
                       && !isPackageName(*it.expr)) {
                // SQLite would name the column as the table declares it.
                item += u' ' + ident(it.expr->parts.last(), it.expr->quoted.last());
            }
            items << item;
        }
        out += items.join(QStringLiteral(", "));

        std::vector<NodePtr> where;
        if (b.where)
            conjuncts(b.where, where);
        const bool dual = b.from.size() == 1 && b.from[0].table && !b.from[0].table->quoted.last()
            && b.from[0].table->parts.last().compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0
            && b.from[0].alias.isEmpty();
        if (!b.from.empty() && !dual)
            out += QStringLiteral(" FROM ") + fromClause(b.from, where);
        if (!where.empty()) {
            QStringList conds;
            for (const NodePtr &c : where)
                conds << wrapped(*c, 2, false);
            out += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
        }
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

    QString fromItem(const FromItem &f)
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

    QString fromClause(const std::vector<FromItem> &from, std::vector<NodePtr> &where)
    {
        bool outer = false;
        for (const NodePtr &c : where)
            outer = outer || hasOuterMark(*c);
        if (!outer) {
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

        for (const FromItem &f : from)
            if (!f.join.isEmpty())
                throw DbError(QStringLiteral("Outer join (+) mixed with ANSI JOIN cannot be translated"));
        const int count = int(from.size());
        QHash<QString, int> keys;
        for (int i = 0; i < count; ++i)
            keys.insert(fromKey(from[size_t(i)]), i);

        std::map<int, std::vector<NodePtr>> on;    // outer-joined table -> its ON conditions
        std::map<int, std::set<int>> deps;         // outer-joined table -> tables its ON names
        std::vector<NodePtr> rest;
        for (const NodePtr &c : where) {
            OuterScan scan;
            scanOuter(*c, keys, count, scan, nullptr);
            if (scan.marked.empty()) {
                rest.push_back(c);
                continue;
            }
            if (scan.marked.size() > 1)
                throw DbError(QStringLiteral("Outer join (+) on both sides of a condition cannot be translated"));
            const int t = *scan.marked.begin();
            on[t].push_back(c);
            for (int r : scan.refs)
                if (r != t)
                    deps[t].insert(r);
        }

        // Cycles: an outer-joined table that, through its ON conditions, depends on itself.
        std::vector<int> state(size_t(count), 0);
        std::vector<int> stack;
        std::function<void(int)> visit = [&](int t) {
            state[size_t(t)] = 1;
            stack.push_back(t);
            for (int d : deps[t]) {
                if (!on.count(d))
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
        for (const auto &entry : on)
            if (state[size_t(entry.first)] == 0)
                visit(entry.first);

        std::vector<int> inner;
        for (int i = 0; i < count; ++i)
            if (!on.count(i))
                inner.push_back(i);
        if (inner.empty()) {
            // Only outer-joined tables: the first one with no dependency is the driving table.
            for (int i = 0; i < count; ++i) {
                if (deps[i].empty()) {
                    for (const NodePtr &c : on[i])
                        rest.push_back(c);
                    on.erase(i);
                    inner.push_back(i);
                    break;
                }
            }
        }

        // Outer-joined tables after every table their ON conditions name, in FROM order otherwise.
        std::vector<int> order;
        std::set<int> placed(inner.begin(), inner.end());
        while (order.size() < on.size()) {
            bool progress = false;
            for (const auto &entry : on) {
                const int t = entry.first;
                if (placed.count(t))
                    continue;
                bool ready = true;
                for (int d : deps[t])
                    ready = ready && placed.count(d);
                if (ready) {
                    order.push_back(t);
                    placed.insert(t);
                    progress = true;
                    break;
                }
            }
            if (!progress)
                throw DbError(QStringLiteral("Outer join (+) cycle cannot be translated"));
        }

        // Each outer-joined table hangs from the inner tables it reaches through its conditions.
        std::map<int, std::set<int>> anchors;
        bool grouped = true;
        for (int t : order) {
            std::set<int> a;
            for (int d : deps[t]) {
                if (on.count(d))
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
            for (const NodePtr &c : on[t])
                conds << wrapped(*c, 2, false);
            m_outerAllowed = false;
            return QStringLiteral(" LEFT JOIN ") + fromItem(from[size_t(t)]) + QStringLiteral(" ON ")
                + conds.join(QStringLiteral(" AND "));
        };

        QString out;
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
            out = items.join(QStringLiteral(", "));
        } else {
            QStringList items;
            for (int i : inner)
                items << fromItem(from[size_t(i)]);
            out = items.join(QStringLiteral(" CROSS JOIN "));
            for (int t : order)
                out += leftJoin(t);
        }
        where = rest;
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
    QString concat(const Node &n)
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

    QString expr(const Node &n)
    {
        switch (n.kind) {
        case NodeKind::String:
            return n.text.isEmpty() ? QStringLiteral("NULL") : quoteLiteral(n.text);
        case NodeKind::Number:
            return n.text;
        case NodeKind::Null:
            return QStringLiteral("NULL");
        case NodeKind::Param:
            return n.text;
        case NodeKind::Name:
            if (n.outerMark && !m_outerAllowed)
                throw DbError(QStringLiteral("Outer join (+) outside the conditions of a WHERE clause cannot be translated"));
            if (isSysdate(n))
                return sysdate();
            if (isPackageName(n))
                return routine(n);
            return path(n);
        case NodeKind::Star:
            return n.parts.isEmpty() ? QStringLiteral("*") : path(n) + QStringLiteral(".*");
        case NodeKind::Call:
            return call(n);
        case NodeKind::Unary:
            if (n.text == QLatin1String("NOT"))
                return QStringLiteral("NOT ") + wrapped(*n.args[0], 3, true);
            return n.text + wrapped(*n.args[0], 7, true);
        case NodeKind::Binary: {
            const QString &op = n.text;
            if (op == QLatin1String("||"))
                return concat(n);
            const int p = precedence(n);
            if (p == 4)
                return operand(*n.args[0], *n.args[1], p, false) + u' ' + op + u' '
                    + operand(*n.args[1], *n.args[0], p, true);
            if (!sqlite() && (op == QLatin1String("+") || op == QLatin1String("-"))) {
                // PostgreSQL adds whole days to a date natively, but not to a timestamp.
                const Ty l = type(*n.args[0]);
                const Ty r = type(*n.args[1]);
                const auto days = [](Ty date, Ty number) {
                    return isDate(date) && !isDate(number) && number != Ty::Text
                        && (date != Ty::Date || number == Ty::Number);
                };
                if (days(l, r))
                    return u'(' + wrapped(*n.args[0], 5, false) + u' ' + op + u' ' + wrapped(*n.args[1], 6, false)
                        + QStringLiteral(" * interval '1 day')");
                if (op == QLatin1String("+") && days(r, l))
                    return u'(' + wrapped(*n.args[0], 6, false) + QStringLiteral(" * interval '1 day' + ")
                        + wrapped(*n.args[1], 5, true) + u')';
            }
            const bool assoc = op == QLatin1String("AND") || op == QLatin1String("OR")
                || op == QLatin1String("+") || op == QLatin1String("*");
            return wrapped(*n.args[0], p, false) + u' ' + op + u' ' + wrapped(*n.args[1], p, !assoc);
        }
        case NodeKind::IsNull:
            return wrapped(*n.args[0], 5, false) + (n.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        case NodeKind::In: {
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
        case NodeKind::Between:
            return wrapped(*n.args[0], 5, false) + (n.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
                + operand(*n.args[1], *n.args[0], 5, false) + QStringLiteral(" AND ") + operand(*n.args[2], *n.args[0], 5, false);
        case NodeKind::Like:
            return like(n);
        case NodeKind::Exists:
            return QStringLiteral("EXISTS (") + query(*n.query) + u')';
        case NodeKind::Subquery:
            return u'(' + query(*n.query) + u')';
        case NodeKind::Case: {
            QString out = QStringLiteral("CASE");
            if (n.args[0])
                out += u' ' + expr(*n.args[0]);
            for (size_t i = 1; i + 1 < n.args.size(); i += 2)
                out += QStringLiteral(" WHEN ") + expr(*n.args[i]) + QStringLiteral(" THEN ") + expr(*n.args[i + 1]);
            if (n.extra)
                out += QStringLiteral(" ELSE ") + expr(*n.extra);
            return out + QStringLiteral(" END");
        }
        case NodeKind::Paren:
            return u'(' + expr(*n.args[0]) + u')';
        }
        return {};
    }

    // Oracle's LIKE is case-sensitive and SQLite's is not: GLOB has Oracle's behaviour.
    QString like(const Node &n)
    {
        // Oracle compares a number or a date with a pattern as its text.
        const QString subjectText = type(*n.args[0]) == Ty::Text ? wrapped(*n.args[0], 5, false) : asText(*n.args[0]);
        if (!sqlite()) {
            QString out = subjectText + (n.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                + wrapped(*n.args[1], 5, true);
            if (n.extra)
                out += QStringLiteral(" ESCAPE ") + expr(*n.extra);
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

    QString pgDateFormat(const QString &format) const
    {
        QString f = format;
        f.replace(QLatin1String("RRRR"), QLatin1String("YYYY"), Qt::CaseInsensitive);
        f.replace(QLatin1String("RR"), QLatin1String("YY"), Qt::CaseInsensitive);
        return f;
    }

    QString call(const Node &n)
    {
        if (n.parts.size() >= 2)
            return routine(n);
        const QString name = n.parts[0].toUpper();
        const auto &a = n.args;
        const auto need = [&](size_t min, size_t max) {
            if (a.size() < min || a.size() > max)
                throw DbError(QStringLiteral("Wrong number of arguments to %1").arg(name));
        };
        if (name == QLatin1String("NVL")) {
            need(2, 2);
            return QStringLiteral("COALESCE(%1)").arg(list(a));
        }
        if (name == QLatin1String("NVL2")) {
            need(3, 3);
            return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END")
                .arg(wrapped(*a[0], 5, false), expr(*a[1]), expr(*a[2]));
        }
        if (name == QLatin1String("DECODE")) {
            need(3, 255);
            QString out = QStringLiteral("CASE");
            size_t i = 1;
            for (; i + 1 < a.size(); i += 2)
                out += QStringLiteral(" WHEN ") + decodeMatch(*a[0], *a[i]) + QStringLiteral(" THEN ") + expr(*a[i + 1]);
            if (i < a.size())
                out += QStringLiteral(" ELSE ") + expr(*a[i]);
            return out + QStringLiteral(" END");
        }
        if (name == QLatin1String("TO_CHAR")) {
            need(1, 2);
            if (a.size() == 1) {
                const Ty t = type(*a[0]);
                if (t == Ty::Text)
                    return u'(' + expr(*a[0]) + u')';
                return asText(*a[0]);
            }
            const bool dateFormat = a[1]->kind == NodeKind::String ? isDateFormat(a[1]->text) : isDate(type(*a[0]));
            if (sqlite())
                return QStringLiteral("%1(%2, %3)")
                    .arg(dateFormat ? QStringLiteral("ORA_TO_CHAR_DATE") : QStringLiteral("ORA_TO_CHAR_NUM"),
                         expr(*a[0]), expr(*a[1]));
            const QString format = dateFormat && a[1]->kind == NodeKind::String
                ? quoteLiteral(pgDateFormat(a[1]->text)) : expr(*a[1]);
            return QStringLiteral("to_char(%1, %2)").arg(expr(*a[0]), format);
        }
        if (name == QLatin1String("TO_DATE")) {
            need(1, 2);
            const QString format = a.size() == 2 ? a[1]->text : QStringLiteral("DD/MM/YYYY");
            if (a.size() == 2 && a[1]->kind != NodeKind::String)
                throw DbError(QStringLiteral("TO_DATE needs a literal format"));
            if (sqlite())
                return QStringLiteral("ORA_TO_DATE(%1, %2)").arg(expr(*a[0]), quoteLiteral(format));
            if (hasTimeFormat(format))
                return QStringLiteral("CAST(to_timestamp(%1, %2) AS timestamp(0))")
                    .arg(expr(*a[0]), quoteLiteral(pgDateFormat(format)));
            return QStringLiteral("to_date(%1, %2)").arg(expr(*a[0]), quoteLiteral(pgDateFormat(format)));
        }
        if (name == QLatin1String("TO_NUMBER")) {
            need(1, 1);
            return sqlite() ? QStringLiteral("(%1 + 0)").arg(wrapped(*a[0], 5, false))
                            : QStringLiteral("CAST(%1 AS numeric)").arg(expr(*a[0]));
        }
        if (name == QLatin1String("TRUNC")) {
            need(1, 2);
            if (truncIsNumeric(n)) {
                return sqlite() ? QStringLiteral("ORA_TRUNC(%1)").arg(list(a))
                                : QStringLiteral("trunc(%1)").arg(list(a));
            }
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
        if (name == QLatin1String("SUBSTR")) {
            need(2, 3);
            QStringList args{sqlite() || type(*a[0]) == Ty::Text ? expr(*a[0]) : asText(*a[0])};
            for (size_t i = 1; i < a.size(); ++i)
                args << expr(*a[i]);
            return QStringLiteral("substr(%1)").arg(args.join(QStringLiteral(", ")));
        }
        if (name == QLatin1String("UPPER") || name == QLatin1String("LOWER")) {
            need(1, 1);
            if (sqlite())   // SQLite's own functions change only ASCII letters
                return QStringLiteral("ORA_%1(%2)").arg(name, expr(*a[0]));
            return QStringLiteral("%1(%2)").arg(name.toLower(), asText(*a[0]));
        }
        if (name == QLatin1String("LENGTH")) {
            need(1, 1);
            return QStringLiteral("length(%1)").arg(sqlite() ? expr(*a[0]) : asText(*a[0]));
        }
        if (name == QLatin1String("INSTR") && a.size() == 2)
            return sqlite() ? QStringLiteral("instr(%1)").arg(list(a))
                            : QStringLiteral("strpos(%1, %2)").arg(asText(*a[0]), expr(*a[1]));
        if (name == QLatin1String("MOD")) {
            need(2, 2);
            return sqlite() ? QStringLiteral("(%1 % %2)").arg(wrapped(*a[0], 6, false), wrapped(*a[1], 6, true))
                            : QStringLiteral("mod(%1)").arg(list(a));
        }
        QString out = sqlite() ? name : n.parts[0];
        out += u'(';
        if (n.starArg)
            out += u'*';
        else
            out += (n.distinct ? QStringLiteral("DISTINCT ") : QString()) + list(a);
        return out + u')';
    }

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

    Ty columnType(const Node &n)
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
        case NodeKind::Subquery: {
            const Block &b = n.query->terms[0];
            if (b.paren || b.items.empty())
                return Ty::Unknown;
            ScopeGuard g(*this, &b.from);
            return type(*b.items[0].expr);
        }
        case NodeKind::Unary:
            return n.text == QLatin1String("NOT") ? Ty::Unknown : type(*n.args[0]);
        case NodeKind::Binary: {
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
        case NodeKind::Case: {
            for (size_t i = 2; i < n.args.size(); i += 2) {
                const Ty t = type(*n.args[i]);
                if (t != Ty::Unknown)
                    return t;
            }
            return n.extra ? type(*n.extra) : Ty::Unknown;
        }
        case NodeKind::Call:
            return callType(n);
        }
        return Ty::Unknown;
    }

    Ty callType(const Node &n)
    {
        if (n.parts.size() >= 2)
            return Ty::Unknown;
        const QString name = n.parts[0].toUpper();
        const auto &a = n.args;
        if (name == QLatin1String("NVL") || name == QLatin1String("COALESCE")) {
            for (const NodePtr &x : a) {
                const Ty t = type(*x);
                if (t != Ty::Unknown)
                    return t;
            }
            return Ty::Unknown;
        }
        if (name == QLatin1String("NVL2") && a.size() == 3)
            return firstKnown({a[1].get(), a[2].get()});
        if (name == QLatin1String("DECODE")) {
            for (size_t i = 2; i < a.size(); i += 2) {
                const Ty t = type(*a[i]);
                if (t != Ty::Unknown)
                    return t;
            }
            return a.size() % 2 == 0 ? type(*a.back()) : Ty::Unknown;
        }
        if (name == QLatin1String("TO_CHAR") || name == QLatin1String("SUBSTR") || name == QLatin1String("UPPER")
            || name == QLatin1String("LOWER") || name == QLatin1String("TRIM") || name == QLatin1String("LTRIM")
            || name == QLatin1String("RTRIM") || name == QLatin1String("REPLACE") || name == QLatin1String("LPAD")
            || name == QLatin1String("RPAD"))
            return Ty::Text;
        if (name == QLatin1String("TO_DATE"))
            return a.size() == 2 && hasTimeFormat(a[1]->text) ? Ty::DateTime : Ty::Date;
        if (name == QLatin1String("TRUNC"))
            return truncIsNumeric(n) ? Ty::Number : Ty::Date;
        if (name == QLatin1String("MIN") || name == QLatin1String("MAX") || name == QLatin1String("GREATEST")
            || name == QLatin1String("LEAST"))
            return a.empty() ? Ty::Unknown : type(*a[0]);
        if (name == QLatin1String("COUNT"))
            return Ty::Count;
        if (name == QLatin1String("SUM") || name == QLatin1String("AVG")
            || name == QLatin1String("TO_NUMBER") || name == QLatin1String("LENGTH") || name == QLatin1String("INSTR")
            || name == QLatin1String("MOD") || name == QLatin1String("ROUND") || name == QLatin1String("ABS"))
            return Ty::Number;
        return Ty::Unknown;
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

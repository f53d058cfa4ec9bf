// The translation's entry point and its first section: statements, queries and their clauses,
// including the two Oracle idioms that have no keyword elsewhere: WHERE ROWNUM <= n (a LIMIT)
// and CONNECT BY LEVEL <= n (a row generator).
#include "OracleDialect.h"

#include "OracleTranslator.h"

#include "../DbError.h"

#include <QHash>
#include <QLoggingCategory>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcDialect, "velto.db.dialect", QtWarningMsg)

namespace velto::db {

namespace oracle {

QString norm(const QString &name, bool quoted)
{
    return quoted ? name : name.toUpper();
}

QString quoteLiteral(const QString &text)
{
    QString out = text;
    out.replace(u'\'', QLatin1String("''"));
    return u'\'' + out + u'\'';
}

void notTranslated(const QString &what)
{
    throw DbError(what + QStringLiteral(" is not translated"));
}

bool isWordName(const Node &n, const char *upper)
{
    return n.kind == NodeKind::Name && n.parts.size() == 1 && !n.quoted[0] && !n.outerMark
        && n.parts[0].compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

namespace {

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

bool isDual(const FromItem &f)
{
    return f.table && !f.table->quoted.last() && f.table->parts.last().compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0;
}

bool mentions(const Node &n, const char *word)
{
    if (isWordName(n, word))
        return true;
    for (const NodePtr &a : n.args)
        if (a && mentions(*a, word))
            return true;
    return n.extra && mentions(*n.extra, word);
}

// A call of an aggregate or analytic function in the select list itself, not in a subquery.
bool aggregates(const Node &n)
{
    static const char *const names[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "LISTAGG"};
    if (n.kind == NodeKind::Call && n.parts.size() == 1) {
        if (n.over)
            return true;
        for (const char *name : names)
            if (n.parts[0].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
    }
    for (const NodePtr &a : n.args)
        if (a && aggregates(*a))
            return true;
    return n.extra && aggregates(*n.extra);
}

} // namespace

// Oracle folds unquoted names to upper case. SQLite compares names without regard to
// case but reports them as written, so they are written in upper case; PostgreSQL folds
// to lower case, so a quoted upper-case name becomes the lower-case one it stands for.
QString Translator::ident(const QString &name, bool quoted) const
{
    if (!quoted)
        return sqlite() ? name.toUpper() : name;
    if (!sqlite() && isPlainUpper(name))
        return u'"' + name.toLower() + u'"';
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString Translator::path(const Node &n, qsizetype count) const
{
    QStringList out;
    const qsizetype c = count < 0 ? n.parts.size() : count;
    for (qsizetype i = 0; i < c; ++i)
        out << ident(n.parts[i], n.quoted.value(i));
    return out.join(u'.');
}

StatementInfo Translator::run(const std::vector<Statement> &statements)
{
    StatementInfo info;
    for (const Statement &s : statements) {
        const QString text = statement(s);
        if (!text.isEmpty())
            info.statements << text;
    }
    if (!statements.empty() && statements.back().kind == Statement::Kind::Select) {
        info.columnTypes = hints(*statements.back().query);
        info.columnNames = outputNames(*statements.back().query).value_or(QStringList());
    }
    return info;
}

// --- statements ------------------------------------------------------------------------------

QString Translator::statement(const Statement &s)
{
    switch (s.kind) {
    case Statement::Kind::Select:
        return query(*s.query);
    case Statement::Kind::Call:
        return QStringLiteral("SELECT ") + routine(*s.call);
    case Statement::Kind::SetRole:
        // SQLite has no roles: there is nothing to enable.
        return sqlite() ? QString() : QStringLiteral("SET ROLE ") + path(*s.table);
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

QString Translator::query(const Query &q)
{
    QString out = term(q.terms[0], q.terms.size() == 1 && q.orderBy.empty());
    for (qsizetype i = 0; i < q.ops.size(); ++i)
        out += compoundTerm(q.ops[i], q.terms[size_t(i + 1)]);
    if (!q.orderBy.empty())
        out += orderBy(q);
    return out;
}

Q_NEVER_INLINE QString Translator::compoundTerm(const QString &op, const Block &b)
{
    return u' ' + (op == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : op) + u' ' + term(b, false);
}

Q_NEVER_INLINE QString Translator::orderBy(const Query &q)
{
    // ORDER BY of a simple query may name the columns of its FROM clause.
    std::unique_ptr<ScopeGuard> g;
    if (q.terms.size() == 1 && !q.terms[0].paren)
        g = std::make_unique<ScopeGuard>(*this, &q.terms[0].from);
    return QStringLiteral(" ORDER BY ") + orderItems(q.orderBy);
}

Q_NEVER_INLINE QString Translator::orderItems(const std::vector<OrderItem> &items)
{
    QStringList out;
    for (const OrderItem &o : items) {
        QString item = expr(*o.expr);
        if (!o.direction.isEmpty())
            item += u' ' + o.direction;
        // Oracle puts NULLs last ascending and first descending; SQLite does the opposite.
        if (!o.nulls.isEmpty())
            item += QStringLiteral(" NULLS ") + o.nulls;
        else if (sqlite())
            item += o.direction == QLatin1String("DESC") ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        out << item;
    }
    return out.join(QStringLiteral(", "));
}

// Split in parts kept out of line, as expr() is: subqueries recurse through here.
QString Translator::term(const Block &b, bool limitAllowed)
{
    if (b.paren)
        return parenTerm(*b.paren);
    ScopeGuard g(*this, &b.from);
    if (b.connectBy)
        m_generators.insert(&b.from);
    QString out = selectList(b);
    out += blockClauses(b, limitAllowed);
    return out;
}

// A parenthesised term of a compound query: SQLite takes a SELECT there, not a parenthesis.
Q_NEVER_INLINE QString Translator::parenTerm(const Query &q)
{
    const QString inner = query(q);
    return sqlite() ? QStringLiteral("SELECT * FROM (") + inner + u')' : u'(' + inner + u')';
}

Q_NEVER_INLINE QString Translator::selectList(const Block &b)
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

Q_NEVER_INLINE QString Translator::selectItem(const SelectItem &it)
{
    QString item = expr(*it.expr);
    if (!it.alias.isEmpty()) {
        item += u' ' + ident(it.alias, it.aliasQuoted);
    } else if (sqlite() && it.expr->kind == NodeKind::Name && !isSysdate(*it.expr) && !isPackageName(*it.expr)) {
        // SQLite would name the column as the table declares it.
        item += u' ' + ident(it.expr->parts.last(), it.expr->quoted.last());
    } else if (sqlite()) {
        // SQLite names it by its text, by which its type hint then goes.
        m_expressionNames.insert(&it, item);
    }
    return item;
}

// FROM, WHERE, GROUP BY and HAVING, and the LIMIT of WHERE ROWNUM <= n.
Q_NEVER_INLINE QString Translator::blockClauses(const Block &b, bool limitAllowed)
{
    std::vector<NodePtr> where;
    if (b.where)
        conjuncts(b.where, where);
    const std::optional<qint64> limit = rownumLimit(b, where, limitAllowed);
    QString out = b.connectBy ? connectByFrom(b) : fromPart(b, where);   // takes the conditions that become ON clauses
    if (!where.empty())
        out += wherePart(where);
    if (!b.groupBy.empty() || b.having)
        out += groupPart(b);
    if (limit)
        out += QStringLiteral(" LIMIT ") + QString::number(*limit);
    return out;
}

// WHERE ROWNUM <= n (or < n, or = 1) among the conditions of a block: the number of rows to
// keep, the condition taken out of `where`. ROWNUM counts the rows that pass the other
// conditions before any sorting or grouping of the same query, which a LIMIT reproduces only
// in a query that does neither; the idiom sorts in a subquery.
std::optional<qint64> Translator::rownumLimit(const Block &b, std::vector<NodePtr> &where, bool limitAllowed)
{
    std::optional<qint64> limit;
    for (auto it = where.begin(); it != where.end();) {
        const Node &c = **it;
        if (!mentions(c, "ROWNUM")) {
            ++it;
            continue;
        }
        if (limit || c.kind != NodeKind::Binary)
            throw DbError(QString::fromLatin1(kRownumRefusal));
        // ROWNUM on the left, the number on the right.
        QString op = c.text;
        const Node *count = c.args[1].get();
        if (!isWordName(*c.args[0], "ROWNUM")) {
            static const QHash<QString, QString> mirrored = {{QStringLiteral(">="), QStringLiteral("<=")},
                                                             {QStringLiteral(">"), QStringLiteral("<")},
                                                             {QStringLiteral("="), QStringLiteral("=")}};
            if (!isWordName(*c.args[1], "ROWNUM") || !mirrored.contains(op))
                throw DbError(QString::fromLatin1(kRownumRefusal));
            op = mirrored.value(op);
            count = c.args[0].get();
        }
        if (count->kind != NodeKind::Number
            || (op != QLatin1String("<=") && op != QLatin1String("<") && op != QLatin1String("=")))
            throw DbError(QString::fromLatin1(kRownumRefusal));
        const double n = count->text.toDouble();
        double rows = op == QLatin1String("<=") ? std::floor(n) : op == QLatin1String("<") ? std::ceil(n) - 1 : (n == 1 ? 1 : 0);
        limit = qint64(std::clamp(rows, 0.0, 9e15));
        it = where.erase(it);
    }
    if (!limit)
        return limit;
    bool aggregated = false;
    for (const SelectItem &it : b.items)
        aggregated = aggregated || aggregates(*it.expr);
    if (!limitAllowed || b.distinct || !b.groupBy.empty() || b.having || aggregated || b.connectBy)
        throw DbError(QStringLiteral("WHERE ROWNUM <= n is not translated in a query that also sorts, groups, "
                                     "aggregates or combines rows: sort in a subquery and take its first rows"));
    return limit;
}

// CONNECT BY LEVEL <= n from DUAL: the rows 1 to n (at least one, as Oracle's root row is
// always there), made by a recursive query that LEVEL reads. Any other CONNECT BY is refused.
Q_NEVER_INLINE QString Translator::connectByFrom(const Block &b)
{
    const Node &c = *b.connectBy;
    if (b.from.size() != 1 || !isDual(b.from[0]) || c.kind != NodeKind::Binary)
        notTranslated(QStringLiteral("CONNECT BY"));
    QString op = c.text;
    const Node *count = c.args[1].get();
    if (!isWordName(*c.args[0], "LEVEL")) {
        if (!isWordName(*c.args[1], "LEVEL") || (op != QLatin1String(">=") && op != QLatin1String(">")))
            notTranslated(QStringLiteral("CONNECT BY"));
        op = op == QLatin1String(">=") ? QStringLiteral("<=") : QStringLiteral("<");
        count = c.args[0].get();
    }
    if ((op != QLatin1String("<=") && op != QLatin1String("<")) || mentions(*count, "LEVEL") || mentions(*count, "ROWNUM"))
        notTranslated(QStringLiteral("CONNECT BY"));
    QString out = QStringLiteral(" FROM (WITH RECURSIVE ora_connect(ora_level) AS (SELECT 1 UNION ALL SELECT ora_level + 1"
                                 " FROM ora_connect WHERE ora_level + 1 ");
    out += op + u' ' + wrapped(*count, 5, true);
    out += QStringLiteral(") SELECT ora_level FROM ora_connect) ");
    out += b.from[0].alias.isEmpty() ? QStringLiteral("ora_connect") : ident(b.from[0].alias, b.from[0].aliasQuoted);
    return out;
}

Q_NEVER_INLINE QString Translator::fromPart(const Block &b, std::vector<NodePtr> &where)
{
    const bool dual = b.from.size() == 1 && isDual(b.from[0]) && b.from[0].alias.isEmpty();
    if (b.from.empty() || dual)
        return {};
    return QStringLiteral(" FROM ") + fromClause(b.from, where);
}

Q_NEVER_INLINE QString Translator::wherePart(const std::vector<NodePtr> &where)
{
    QString out = QStringLiteral(" WHERE ");
    for (size_t i = 0; i < where.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(" AND ");
        out += wrapped(*where[i], 2, false);
    }
    return out;
}

Q_NEVER_INLINE QString Translator::groupPart(const Block &b)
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

void Translator::conjuncts(const NodePtr &n, std::vector<NodePtr> &out)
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

} // namespace oracle

namespace {

using namespace oracle;

StatementInfo translate(const QString &sql, Dialect dialect)
{
    std::vector<Statement> statements;
    try {
        statements = parse(sql);
    } catch (const Unsupported &u) {
        // Nothing the parser does not take reaches the backend, whose namesakes of Oracle's
        // words may mean something else.
        qCDebug(lcDialect) << "statement refused:" << u.what;
        if (sql.contains(QLatin1String("(+)")))
            throw DbError(QStringLiteral("Outer join (+) in a statement that cannot be translated (%1)").arg(u.what));
        if (u.named)
            notTranslated(u.what);
        throw DbError(QStringLiteral("Statement cannot be translated: %1").arg(u.what));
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

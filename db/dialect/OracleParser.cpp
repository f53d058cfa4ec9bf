#include "OracleSyntax.h"

#include "../DbError.h"

#include <QSet>

#include <algorithm>

namespace velto::db::oracle {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace

std::vector<Token> tokenize(const QString &sql)
{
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
            if (c == u'"' && text.isEmpty())
                throw DbError(QStringLiteral("Zero-length quoted identifier \"\" is not allowed"));
            out.push_back({c == u'\'' ? TokenType::String : TokenType::QuotedIdent, text});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == u'.' && !(j + 1 < n && sql[j + 1] == u'.')) {
                ++j;
                while (j < n && sql[j].isDigit())
                    ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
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
            out.push_back({TokenType::Param, sql.mid(i, j - i)});
            i = j;
        } else {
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
    out.push_back({TokenType::End, {}});
    return out;
}

namespace {

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("ORDER"), QStringLiteral("UNION"), QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"), QStringLiteral("EXCEPT"), QStringLiteral("ON"), QStringLiteral("JOIN"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"),
        QStringLiteral("CROSS"), QStringLiteral("OUTER"), QStringLiteral("AND"), QStringLiteral("OR"),
        QStringLiteral("NOT"), QStringLiteral("THEN"), QStringLiteral("WHEN"), QStringLiteral("ELSE"),
        QStringLiteral("END"), QStringLiteral("AS"), QStringLiteral("ASC"), QStringLiteral("DESC"),
        QStringLiteral("NULLS"), QStringLiteral("IS"), QStringLiteral("IN"), QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("FOR"),
        QStringLiteral("USING"), QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("INTO"),
        QStringLiteral("BY"), QStringLiteral("ESCAPE"), QStringLiteral("OVER"), QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"), QStringLiteral("LIMIT"), QStringLiteral("NATURAL"), QStringLiteral("WITH"),
        QStringLiteral("DISTINCT"), QStringLiteral("ALL"), QStringLiteral("NULL"), QStringLiteral("CASE"),
        QStringLiteral("EXISTS"), QStringLiteral("PRIOR"), QStringLiteral("RETURNING"),
    };
    return words;
}

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    std::vector<Statement> statements()
    {
        std::vector<Statement> out;
        if (isWord("BEGIN")) {
            ++m_p;
            while (!isWord("END")) {
                if (atEnd())
                    fail("block without END");
                if (isOp(";")) {
                    ++m_p;
                    continue;
                }
                if (isWord("NULL") && peekOp(1, ";")) {
                    m_p += 2;
                    continue;
                }
                out.push_back(statement(true));
                if (!isWord("END"))
                    expectOp(";");
            }
            ++m_p;
            if (isOp(";"))
                ++m_p;
            if (!atEnd())
                fail("text after END");
            return out;
        }
        if (isWord("DECLARE"))
            fail("declarations in a block");
        out.push_back(statement(false));
        if (isOp(";"))
            ++m_p;
        if (!atEnd())
            fail(QStringLiteral("unexpected \"%1\"").arg(cur().text));
        return out;
    }

private:
    std::vector<Token> m_t;
    size_t m_p = 0;
    int m_depth = 0;   // nested calls of the parser's recursive rules

    [[noreturn]] static void tooDeep()
    {
        throw DbError(QStringLiteral("Statement too deeply nested to translate: more than %1 levels of "
                                     "expressions and subqueries").arg(kMaxDepth));
    }

    // Bounds the recursion of the rules that call themselves through nesting.
    struct Nesting {
        Parser &p;
        explicit Nesting(Parser &parser) : p(parser)
        {
            if (++p.m_depth > kMaxDepth)
                tooDeep();
        }
        ~Nesting() { --p.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
    };

    // Records a node's height once its children are in place; chains of operators grow the
    // tree without recursing in the parser, so the height is checked here as well.
    static NodePtr seal(NodePtr n)
    {
        int h = 0;
        for (const NodePtr &a : n->args)
            if (a)
                h = std::max(h, a->height);
        if (n->extra)
            h = std::max(h, n->extra->height);
        if (n->query)
            h = std::max(h, n->query->height);
        n->height = h + 1;
        if (n->height > kMaxDepth)
            tooDeep();
        return n;
    }

    static void sealQuery(Query &q)
    {
        int h = 0;
        const auto node = [&h](const NodePtr &n) {
            if (n)
                h = std::max(h, n->height);
        };
        for (const Block &b : q.terms) {
            if (b.paren)
                h = std::max(h, b.paren->height);
            for (const SelectItem &it : b.items)
                node(it.expr);
            for (const FromItem &f : b.from) {
                if (f.sub)   // counted as a subquery is: its node and its query
                    h = std::max(h, f.sub->height + 1);
                node(f.on);
            }
            node(b.where);
            for (const NodePtr &g : b.groupBy)
                node(g);
            node(b.having);
        }
        for (const OrderItem &o : q.orderBy)
            node(o.expr);
        q.height = h + 1;
        if (q.height > kMaxDepth)
            tooDeep();
    }

    [[noreturn]] void fail(const QString &what) const { throw Unsupported{what}; }
    const Token &cur() const { return m_t[m_p]; }
    const Token &peek(size_t k) const { return m_t[std::min(m_p + k, m_t.size() - 1)]; }
    bool atEnd() const { return cur().type == TokenType::End; }
    bool isOp(const char *op) const { return cur().type == TokenType::Op && cur().text == QLatin1String(op); }
    bool peekOp(size_t k, const char *op) const
    {
        return peek(k).type == TokenType::Op && peek(k).text == QLatin1String(op);
    }
    bool isWordAt(size_t k, const char *w) const
    {
        return peek(k).type == TokenType::Ident && peek(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char *w) const { return isWordAt(0, w); }
    bool acceptWord(const char *w)
    {
        if (!isWord(w))
            return false;
        ++m_p;
        return true;
    }
    bool acceptOp(const char *op)
    {
        if (!isOp(op))
            return false;
        ++m_p;
        return true;
    }
    void expectWord(const char *w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("expected %1").arg(QLatin1String(w)));
    }
    void expectOp(const char *op)
    {
        if (!acceptOp(op))
            fail(QStringLiteral("expected %1").arg(QLatin1String(op)));
    }
    bool isReserved(const Token &t) const
    {
        return t.type == TokenType::Ident && reservedWords().contains(t.text.toUpper());
    }

    Statement statement(bool inBlock)
    {
        Statement s;
        if (isWord("SELECT") || isWord("WITH") || (isOp("(") && !inBlock)) {
            s.kind = Statement::Kind::Select;
            s.query = query();
        } else if (acceptWord("DELETE")) {
            s.kind = Statement::Kind::Delete;
            acceptWord("FROM");
            s.table = name();
            if (cur().type == TokenType::Ident && !isReserved(cur()))
                s.alias = m_t[m_p++].text;
            if (acceptWord("WHERE"))
                s.where = expr();
        } else if (acceptWord("UPDATE")) {
            s.kind = Statement::Kind::Update;
            s.table = name();
            if (cur().type == TokenType::Ident && !isReserved(cur()))
                s.alias = m_t[m_p++].text;
            expectWord("SET");
            do {
                Assignment a;
                a.column = name();
                expectOp("=");
                a.value = expr();
                s.set.push_back(a);
            } while (acceptOp(","));
            if (acceptWord("WHERE"))
                s.where = expr();
        } else if (acceptWord("INSERT")) {
            s.kind = Statement::Kind::Insert;
            expectWord("INTO");
            s.table = name();
            if (acceptOp("(")) {
                do
                    s.columns.push_back(name());
                while (acceptOp(","));
                expectOp(")");
            }
            if (acceptWord("VALUES")) {
                expectOp("(");
                do
                    s.values.push_back(expr());
                while (acceptOp(","));
                expectOp(")");
            } else {
                s.query = query();
            }
        } else if (inBlock && (cur().type == TokenType::Ident || cur().type == TokenType::QuotedIdent)) {
            s.kind = Statement::Kind::Call;
            NodePtr n = primary();
            if (n->kind == NodeKind::Name) {   // a procedure without arguments
                n->kind = NodeKind::Call;
                n->parens = false;
            }
            if (n->kind != NodeKind::Call)
                fail(QStringLiteral("statement in a block"));
            s.call = n;
        } else {
            fail(QStringLiteral("statement kind"));
        }
        return s;
    }

    NodePtr name()
    {
        if (cur().type != TokenType::Ident && cur().type != TokenType::QuotedIdent)
            fail(QStringLiteral("expected a name"));
        auto n = std::make_shared<Node>();
        n->kind = NodeKind::Name;
        for (;;) {
            n->parts << cur().text;
            n->quoted << (cur().type == TokenType::QuotedIdent);
            ++m_p;
            if (isOp(".") && (peek(1).type == TokenType::Ident || peek(1).type == TokenType::QuotedIdent))
                ++m_p;
            else
                break;
        }
        return n;
    }

    QueryPtr query()
    {
        Nesting nesting(*this);
        if (isWord("WITH"))
            fail(QStringLiteral("WITH"));
        auto q = std::make_shared<Query>();
        q->terms.push_back(term());
        for (;;) {
            if (acceptWord("UNION")) {
                q->ops << (acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"));
            } else if (acceptWord("INTERSECT")) {
                q->ops << QStringLiteral("INTERSECT");
            } else if (acceptWord("MINUS") || acceptWord("EXCEPT")) {
                q->ops << QStringLiteral("MINUS");
            } else {
                break;
            }
            q->terms.push_back(term());
        }
        if (isWord("ORDER") && isWordAt(1, "BY"))
            orderBy(*q);
        if (isWord("FOR") || isWord("CONNECT") || isWord("START"))
            fail(cur().text.toUpper());
        sealQuery(*q);
        return q;
    }

    Q_NEVER_INLINE void orderBy(Query &q)
    {
        m_p += 2;
        do {
            OrderItem o;
            o.expr = expr();
            if (acceptWord("ASC"))
                o.direction = QStringLiteral("ASC");
            else if (acceptWord("DESC"))
                o.direction = QStringLiteral("DESC");
            if (acceptWord("NULLS")) {
                if (acceptWord("FIRST"))
                    o.nulls = QStringLiteral("FIRST");
                else if (acceptWord("LAST"))
                    o.nulls = QStringLiteral("LAST");
                else
                    fail(QStringLiteral("NULLS"));
            }
            q.orderBy.push_back(o);
        } while (acceptOp(","));
    }

    Block term()
    {
        Block b;
        if (acceptOp("(")) {
            b.paren = query();
            expectOp(")");
            return b;
        }
        selectList(b);
        if (acceptWord("FROM"))
            fromList(b);
        if (acceptWord("WHERE"))
            b.where = expr();
        if (isWord("CONNECT") || isWord("START"))
            fail(QStringLiteral("CONNECT BY"));
        if (isWord("GROUP") && isWordAt(1, "BY")) {
            m_p += 2;
            do
                b.groupBy.push_back(expr());
            while (acceptOp(","));
        }
        if (acceptWord("HAVING"))
            b.having = expr();
        return b;
    }

    // Out of line, as are the other large rules: each level of nesting passes through them.
    Q_NEVER_INLINE void selectList(Block &b)
    {
        expectWord("SELECT");
        if (acceptWord("DISTINCT"))
            b.distinct = true;
        else
            acceptWord("ALL");
        do {
            SelectItem it;
            it.expr = isOp("*") ? star() : expr();
            if (acceptWord("AS") || ((cur().type == TokenType::Ident && !isReserved(cur()))
                                     || cur().type == TokenType::QuotedIdent)) {
                if (cur().type != TokenType::Ident && cur().type != TokenType::QuotedIdent)
                    fail(QStringLiteral("alias"));
                it.alias = cur().text;
                it.aliasQuoted = cur().type == TokenType::QuotedIdent;
                ++m_p;
            }
            b.items.push_back(it);
        } while (acceptOp(","));
        if (acceptWord("INTO"))
            fail(QStringLiteral("SELECT INTO"));
    }

    Q_NEVER_INLINE void fromList(Block &b)
    {
        b.from.push_back(fromItem());
        for (;;) {
            QString join;
            if (acceptOp(",")) {
                b.from.push_back(fromItem());
                continue;
            }
            if (acceptWord("JOIN")) {
                join = QStringLiteral("JOIN");
            } else if (acceptWord("INNER")) {
                expectWord("JOIN");
                join = QStringLiteral("JOIN");
            } else if (acceptWord("CROSS")) {
                expectWord("JOIN");
                join = QStringLiteral("CROSS JOIN");
            } else if (isWord("LEFT") || isWord("RIGHT") || isWord("FULL")) {
                join = cur().text.toUpper();
                ++m_p;
                acceptWord("OUTER");
                expectWord("JOIN");
                join += QStringLiteral(" JOIN");
            } else {
                break;
            }
            FromItem f = fromItem();
            f.join = join;
            if (join != QLatin1String("CROSS JOIN")) {
                if (isWord("USING"))
                    fail(QStringLiteral("USING"));
                expectWord("ON");
                f.on = expr();
            }
            b.from.push_back(f);
        }
    }

    Q_NEVER_INLINE FromItem fromItem()
    {
        FromItem f;
        if (acceptOp("(")) {
            Nesting nesting(*this);   // a derived table counts as a subquery does: two levels
            f.sub = query();
            expectOp(")");
        } else {
            f.table = name();
        }
        if ((cur().type == TokenType::Ident && !isReserved(cur())) || cur().type == TokenType::QuotedIdent) {
            f.alias = cur().text;
            f.aliasQuoted = cur().type == TokenType::QuotedIdent;
            ++m_p;
        }
        return f;
    }

    NodePtr star()
    {
        ++m_p;
        auto n = std::make_shared<Node>();
        n->kind = NodeKind::Star;
        return n;
    }

    static NodePtr make(NodeKind k, const QString &text = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->text = text;
        return n;
    }
    static NodePtr binary(const QString &op, NodePtr l, NodePtr r)
    {
        NodePtr n = make(NodeKind::Binary, op);
        n->args = {std::move(l), std::move(r)};
        return seal(n);
    }

public:
    NodePtr expr()
    {
        Nesting nesting(*this);
        return orExpr();
    }

private:
    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (acceptWord("OR"))
            l = binary(QStringLiteral("OR"), l, andExpr());
        return l;
    }
    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (acceptWord("AND"))
            l = binary(QStringLiteral("AND"), l, notExpr());
        return l;
    }
    NodePtr notExpr()
    {
        if (acceptWord("NOT")) {
            Nesting nesting(*this);
            NodePtr n = make(NodeKind::Unary, QStringLiteral("NOT"));
            n->args = {notExpr()};
            return seal(n);
        }
        return comparison();
    }
    // Out of line, as are the other large rules: each level of nesting passes through them.
    NodePtr comparison()
    {
        NodePtr l = additive();
        if (cur().type != TokenType::Ident && cur().type != TokenType::Op)
            return l;
        return comparisonRest(std::move(l));
    }

    // Out of line, as are the other large rules: each level of nesting passes through them.
    Q_NEVER_INLINE NodePtr comparisonRest(NodePtr l)
    {
        if (acceptWord("IS")) {
            NodePtr n = make(NodeKind::IsNull);
            n->negated = acceptWord("NOT");
            expectWord("NULL");
            n->args = {l};
            return seal(n);
        }
        bool negated = false;
        if (isWord("NOT") && (isWordAt(1, "IN") || isWordAt(1, "LIKE") || isWordAt(1, "BETWEEN"))) {
            ++m_p;
            negated = true;
        }
        if (acceptWord("IN"))
            return inList(std::move(l), negated);
        if (acceptWord("LIKE"))
            return likePattern(std::move(l), negated);
        if (acceptWord("BETWEEN"))
            return between(std::move(l), negated);
        if (negated)
            fail(QStringLiteral("NOT"));
        static const char *const ops[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
        for (const char *op : ops) {
            if (isOp(op)) {
                ++m_p;
                if (isWord("ANY") || isWord("ALL") || isWord("SOME"))
                    fail(QStringLiteral("ANY/ALL"));
                const bool different = op[0] == '!' || op[0] == '^';
                return binary(different ? QStringLiteral("<>") : QString::fromLatin1(op), std::move(l), additive());
            }
        }
        return l;
    }

    Q_NEVER_INLINE NodePtr inList(NodePtr l, bool negated)
    {
        NodePtr n = make(NodeKind::In);
        n->negated = negated;
        n->args = {std::move(l)};
        expectOp("(");
        if (isWord("SELECT") || isWord("WITH")) {
            n->query = query();
        } else {
            do
                n->args.push_back(expr());
            while (acceptOp(","));
        }
        expectOp(")");
        return seal(n);
    }

    Q_NEVER_INLINE NodePtr likePattern(NodePtr l, bool negated)
    {
        NodePtr n = make(NodeKind::Like);
        n->negated = negated;
        n->args = {std::move(l), additive()};
        if (acceptWord("ESCAPE"))
            n->extra = additive();
        return seal(n);
    }

    Q_NEVER_INLINE NodePtr between(NodePtr l, bool negated)
    {
        NodePtr n = make(NodeKind::Between);
        n->negated = negated;
        NodePtr lo = additive();
        expectWord("AND");
        n->args = {std::move(l), lo, additive()};
        return seal(n);
    }

    NodePtr additive()
    {
        NodePtr l = multiplicative();
        for (;;) {
            if (isOp("+") || isOp("-") || isOp("||")) {
                const QString op = cur().text;
                ++m_p;
                l = binary(op, l, multiplicative());
            } else {
                return l;
            }
        }
    }
    NodePtr multiplicative()
    {
        NodePtr l = unary();
        for (;;) {
            if (isOp("*") || isOp("/")) {
                const QString op = cur().text;
                ++m_p;
                l = binary(op, l, unary());
            } else {
                return l;
            }
        }
    }
    NodePtr unary()
    {
        if (isOp("-") || isOp("+")) {
            Nesting nesting(*this);
            NodePtr n = make(NodeKind::Unary, cur().text);
            ++m_p;
            n->args = {unary()};
            return seal(n);
        }
        return primary();
    }

public:
    NodePtr primary()
    {
        const Token &t = cur();
        switch (t.type) {
        case TokenType::String:
            ++m_p;
            return make(NodeKind::String, m_t[m_p - 1].text);
        case TokenType::Number:
            ++m_p;
            return make(NodeKind::Number, m_t[m_p - 1].text);
        case TokenType::Param:
            ++m_p;
            return make(NodeKind::Param, m_t[m_p - 1].text);
        case TokenType::Op:
            if (t.text == QLatin1String("("))
                return parenthesised();
            unexpected();
        case TokenType::End:
            fail(QStringLiteral("unexpected end"));
        case TokenType::Ident:
        case TokenType::QuotedIdent:
            break;
        }
        if (isWord("CASE"))   // before nameOrCall(), whose frame nested CASEs need not hold
            return caseExpr();
        return nameOrCall();
    }

private:
    [[noreturn]] Q_NEVER_INLINE void unexpected() const { fail(QStringLiteral("unexpected \"%1\"").arg(cur().text)); }

    Q_NEVER_INLINE NodePtr parenthesised()
    {
        ++m_p;
        if (isWord("SELECT") || isWord("WITH")) {
            NodePtr n = make(NodeKind::Subquery);
            n->query = query();
            expectOp(")");
            return seal(n);
        }
        NodePtr n = make(NodeKind::Paren);
        n->args = {expr()};
        expectOp(")");
        return seal(n);
    }

    Q_NEVER_INLINE NodePtr nameOrCall()
    {
        if (cur().type == TokenType::Ident) {
            const QString w = cur().text.toUpper();
            if (w == QLatin1String("NULL")) {
                ++m_p;
                return make(NodeKind::Null);
            }
            if (w == QLatin1String("EXISTS")) {
                ++m_p;
                expectOp("(");
                NodePtr n = make(NodeKind::Exists);
                n->query = query();
                expectOp(")");
                return seal(n);
            }
            if (w == QLatin1String("PRIOR"))
                fail(QStringLiteral("PRIOR"));
            if (reservedWords().contains(w) && w != QLatin1String("LEFT") && w != QLatin1String("RIGHT"))
                unexpected();
        }
        auto n = std::make_shared<Node>();
        n->kind = NodeKind::Name;
        for (;;) {
            n->parts << cur().text;
            n->quoted << (cur().type == TokenType::QuotedIdent);
            ++m_p;
            if (isOp(".") && (peek(1).type == TokenType::Ident || peek(1).type == TokenType::QuotedIdent)) {
                ++m_p;
                continue;
            }
            if (isOp(".") && peekOp(1, "*")) {
                m_p += 2;
                n->kind = NodeKind::Star;
                return n;
            }
            break;
        }
        if (isOp("(") && peekOp(1, "+") && peekOp(2, ")")) {
            m_p += 3;
            n->outerMark = true;
            return n;
        }
        if (acceptOp("(")) {
            n->kind = NodeKind::Call;
            n->parens = true;
            if (acceptOp(")"))
                return afterCall(n);
            if (isOp("*") && peekOp(1, ")")) {
                m_p += 2;
                n->starArg = true;
                return afterCall(n);
            }
            if (acceptWord("DISTINCT"))
                n->distinct = true;
            else
                acceptWord("ALL");
            do
                n->args.push_back(expr());
            while (acceptOp(","));
            expectOp(")");
            return afterCall(n);
        }
        return n;
    }

    NodePtr afterCall(NodePtr n)
    {
        if (isWord("OVER") || isWord("KEEP") || isWord("WITHIN"))
            fail(QStringLiteral("analytic functions"));
        return seal(n);
    }

    Q_NEVER_INLINE NodePtr caseExpr()
    {
        ++m_p;
        NodePtr n = make(NodeKind::Case);
        n->args.push_back(isWord("WHEN") ? NodePtr() : expr());
        while (acceptWord("WHEN")) {
            n->args.push_back(expr());
            expectWord("THEN");
            n->args.push_back(expr());
        }
        if (acceptWord("ELSE"))
            n->extra = expr();
        expectWord("END");
        return seal(n);
    }
};

} // namespace

std::vector<Statement> parse(const QString &sql)
{
    Parser p(tokenize(sql));
    return p.statements();
}

} // namespace velto::db::oracle

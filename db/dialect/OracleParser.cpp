// The parser of the library's Oracle SQL: statements, queries and expressions into the tree of
// OracleSyntax.h; what it does not take is refused with a message that names it.
#include "OracleSyntax.h"

#include "../DbError.h"

#include <QSet>

#include <algorithm>

namespace velto::db::oracle {

namespace {

// Turns a list of tokens into statement trees by recursive descent. parse() hands the tokens to a
// Parser, whose statements() reads one statement or a BEGIN ... END block; statement() picks the
// kind, query() and term() read the parts of a SELECT, and expr() descends through one method per
// level of precedence. The methods share the position m_p, and a rule that succeeds leaves it on
// the first token it did not take. Nesting limits how deep the rules recurse, while seal() and
// sealQuery() limit the height of the finished tree. Constructs that are not taken end in an
// exception.
const QSet<QString> &reservedWords()
{
    // The entries are upper case, so callers convert a word before looking it up. The set decides
    // where a name without AS ends: in FROM emp WHERE, the word WHERE is not taken as the alias of
    // emp.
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

    // Reads the whole text and refuses anything left over. Outside a block that is one statement
    // with an optional semicolon; a block gives its statements in order, and BEGIN NULL; END;
    // gives an empty list.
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
                // The NULL statement does nothing, so it leaves no entry in the result.
                if (isWord("NULL") && peekOp(1, ";")) {
                    m_p += 2;
                    continue;
                }
                out.push_back(statement(true));
                // The semicolon may be missing after the last statement, just before END.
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
            failNamed(QStringLiteral("DECLARE"));
        out.push_back(statement(false));
        if (isOp(";"))
            ++m_p;
        if (!atEnd())
            trailing();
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
        // Counts one level for as long as the object lives, so the count also falls when a rule
        // returns early. If tooDeep() throws here the destructor does not run and the count stays
        // raised; parse() uses a Parser for a single text.
        explicit Nesting(Parser &parser) : p(parser)
        {
            if (++p.m_depth > kMaxDepth)
                tooDeep();
        }
        ~Nesting() { --p.m_depth; }
        // A copy would lower the count a second time when destroyed.
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
    };

    // Records a node's height once its children are in place; chains of operators grow the
    // tree without recursing in the parser, so the height is checked here as well.
    static NodePtr seal(NodePtr n)
    {
        int h = 0;
        // An empty entry is the missing operand of a CASE WHEN.
        for (const NodePtr &a : n->args)
            if (a)
                h = std::max(h, a->height);
        if (n->extra)
            h = std::max(h, n->extra->height);
        if (n->query)
            h = std::max(h, n->query->height);
        for (const OrderItem &o : n->order)
            h = std::max(h, o.expr->height);
        if (n->over) {
            for (const NodePtr &p : n->over->partition)
                h = std::max(h, p->height);
            for (const OrderItem &o : n->over->order)
                h = std::max(h, o.expr->height);
        }
        // Heights of children are read, not computed again, so a child must be sealed before its
        // parent. In a + b + c + d the parser loops at one depth, but the tree is ((a + b) + c) +
        // d and gains a level with each operator; the limit here also bounds later recursive walks
        // such as hasOuterMark().
        n->height = h + 1;
        if (n->height > kMaxDepth)
            tooDeep();
        return n;
    }

    // Does for a query what seal() does for a node: the height is one more than that of the
    // tallest expression or nested query in it. It must run after the last clause, ORDER BY
    // included, has been read.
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
            node(b.connectBy);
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

    // The flag separates two kinds of message: false goes with a text on what was expected or met,
    // true with the name of a construct that is refused.
    [[noreturn]] void fail(const QString &what) const { throw Unsupported{what, false}; }
    [[noreturn]] static void failNamed(const QString &what) { throw Unsupported{what, true}; }

    // Text left after a statement: a clause of Oracle's that the translation leaves out, named
    // where it can be told, else the word where the statement stops making sense.
    [[noreturn]] Q_NEVER_INLINE void trailing() const
    {
        if (isWord("FOR") && isWordAt(1, "UPDATE"))
            failNamed(QStringLiteral("FOR UPDATE"));
        if (isWord("FETCH") || isWord("OFFSET"))
            failNamed(QStringLiteral("OFFSET and FETCH"));
        if (isWord("CONNECT") || isWord("START"))
            failNamed(QStringLiteral("CONNECT BY"));
        if (isWord("PIVOT") || isWord("UNPIVOT") || isWord("MODEL"))
            failNamed(cur().text.toUpper());
        // NATURAL is reserved, so fromItem() does not take it as the alias of the table before it,
        // and fromList() stops in front of it.
        if (isWord("NATURAL"))
            failNamed(QStringLiteral("NATURAL JOIN"));
        if (isWord("RETURNING"))
            failNamed(QStringLiteral("RETURNING"));
        fail(QStringLiteral("unexpected \"%1\"").arg(cur().text));
    }
    // The index is not checked: the list must end in an End token, and no rule may step past it.
    const Token &cur() const { return m_t[m_p]; }
    // Looking beyond the end gives the last token again, so callers may look ahead without
    // checking the length.
    const Token &peek(size_t k) const { return m_t[std::min(m_p + k, m_t.size() - 1)]; }
    bool atEnd() const { return cur().type == TokenType::End; }
    bool isOp(const char *op) const { return cur().type == TokenType::Op && cur().text == QLatin1String(op); }
    bool peekOp(size_t k, const char *op) const
    {
        return peek(k).type == TokenType::Op && peek(k).text == QLatin1String(op);
    }
    bool isWordAt(size_t k, const char *w) const
    {
        // A quoted identifier does not match, so "FROM" in double quotes is a name and not a
        // keyword.
        return peek(k).type == TokenType::Ident && peek(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char *w) const { return isWordAt(0, w); }
    // The accept methods step over the token only if it matches, and otherwise leave the position
    // alone so that the caller can try something else. The expect methods throw instead.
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
    // Quoted identifiers are not reserved, whatever they spell.
    bool isReserved(const Token &t) const
    {
        return t.type == TokenType::Ident && reservedWords().contains(t.text.toUpper());
    }

    // Chooses by the first word and leaves the position after the statement; the caller checks
    // what follows. In a block, a name that starts none of the statements tested before it is read
    // as a procedure call.
    Statement statement(bool inBlock)
    {
        Statement s;
        // WITH is sent to query() as well, which refuses it by name.
        if (isWord("SELECT") || isWord("WITH") || (isOp("(") && !inBlock)) {
            s.kind = Statement::Kind::Select;
            s.query = query();
        } else if (acceptWord("DELETE")) {
            s.kind = Statement::Kind::Delete;
            // Oracle lets DELETE emp stand for DELETE FROM emp.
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
                // name() takes a plain or qualified column, so SET (a, b) = (SELECT ...) stops
                // here with "expected a name".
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
            // Without VALUES the rows come from a query, so after the columns a SELECT or a
            // parenthesis has to follow.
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
            // primary() reads pkg.run(1, 2) as a Call but a bare pkg.run as a Name, which is
            // turned into a Call here; parens stays false to show that no parentheses were
            // written. Other results, such as a number or a CASE, are refused.
            NodePtr n = primary();
            if (n->kind == NodeKind::Name) {   // a procedure without arguments
                n->kind = NodeKind::Call;
                n->parens = false;
            }
            if (n->kind != NodeKind::Call)
                fail(QStringLiteral("statement in a block"));
            s.call = n;
        } else if (isWord("SET") && isWordAt(1, "ROLE")) {
            setRole(s);
        } else if (cur().type == TokenType::Ident && !atEnd()) {
            failNamed(cur().text.toUpper());   // CREATE, MERGE, COMMIT, ...
        } else {
            fail(atEnd() ? QStringLiteral("no statement") : QStringLiteral("unexpected \"%1\"").arg(cur().text));
        }
        return s;
    }

    // SET ROLE name: the session's role, which the library enables after it connects.
    Q_NEVER_INLINE void setRole(Statement &s)
    {
        // statement() has checked both words, SET and ROLE.
        m_p += 2;
        s.kind = Statement::Kind::SetRole;
        s.table = name();
        // name() stops at this word, since no period comes before it. A role that needs a password
        // is refused.
        if (isWord("IDENTIFIED"))
            failNamed(QStringLiteral("SET ROLE ... IDENTIFIED BY"));
    }

    // Reads a possibly qualified name. Reserved words are accepted here, so callers use it where a
    // name must stand. parts and quoted grow together: hr."Emp" gives parts hr, Emp and quoted
    // false, true.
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
            // The period is taken only with an identifier after it; otherwise it stays for the
            // caller.
            if (isOp(".") && (peek(1).type == TokenType::Ident || peek(1).type == TokenType::QuotedIdent))
                ++m_p;
            else
                break;
        }
        return n;
    }

    // Reads SELECT terms joined by set operators into a flat list in written order: ops[i] stands
    // between terms[i] and terms[i + 1], so there is one operator fewer than there are terms.
    QueryPtr query()
    {
        Nesting nesting(*this);
        if (isWord("WITH"))
            failNamed(QStringLiteral("WITH"));
        auto q = std::make_shared<Query>();
        q->terms.push_back(term());
        for (;;) {
            if (acceptWord("UNION")) {
                // UNION ALL must stay apart from UNION, which removes duplicate rows.
                q->ops << (acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"));
            } else if (acceptWord("INTERSECT")) {
                q->ops << QStringLiteral("INTERSECT");
            } else if (acceptWord("MINUS") || acceptWord("EXCEPT")) {
                // Both spellings are stored as MINUS, so later code has one case to handle.
                q->ops << QStringLiteral("MINUS");
            } else {
                break;
            }
            q->terms.push_back(term());
        }
        // term() does not read ORDER BY, so in SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 it
        // belongs to the whole query and not to the second SELECT.
        if (isWord("ORDER") && isWordAt(1, "BY"))
            orderBy(*q);
        sealQuery(*q);
        return q;
    }

    Q_NEVER_INLINE void orderBy(Query &q)
    {
        m_p += 2;
        orderItems(q.orderBy);
    }

    // The items of an ORDER BY, after the words ORDER BY.
    Q_NEVER_INLINE void orderItems(std::vector<OrderItem> &items)
    {
        // Sibling order depends on the hierarchy of a CONNECT BY, which a plain list of sort items
        // cannot express.
        if (isWord("SIBLINGS"))
            failNamed(QStringLiteral("ORDER SIBLINGS BY"));
        do {
            // direction and nulls stay empty when not written, which keeps an omitted ASC apart
            // from a written one.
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
            items.push_back(o);
        } while (acceptOp(","));
    }

    // Reads one operand of a set operator. For a parenthesised query just b.paren is filled;
    // otherwise the clauses must come in the order tested here, and a clause out of place is left
    // for the caller, which refuses it as trailing text or a missing parenthesis.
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
        if (isWord("CONNECT") && isWordAt(1, "BY")) {
            m_p += 2;
            // NOCYCLE has to be tested before expr(), which would read it as a column name.
            if (isWord("NOCYCLE"))
                failNamed(QStringLiteral("CONNECT BY"));
            b.connectBy = expr();
        }
        if (isWord("START") || isWord("CONNECT"))   // START WITH, or a second CONNECT BY
            failNamed(QStringLiteral("CONNECT BY"));
        // Both words are needed: GROUP alone stays unread.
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
        // ALL is what SELECT does by default, so it is read and dropped.
        if (acceptWord("DISTINCT"))
            b.distinct = true;
        else
            acceptWord("ALL");
        do {
            SelectItem it;
            // This covers the bare star; e.* comes back from expr() as a Star node with its
            // qualifier in parts.
            it.expr = isOp("*") ? star() : expr();
            // Without AS, a reserved word ends the item: in SELECT sal pay FROM emp, pay is the
            // alias and FROM is left for term(). After AS the test below looks at the token type
            // alone, so a reserved word is accepted there.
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
        // INTO is reserved, so it is not mistaken for an alias of the last item.
        if (acceptWord("INTO"))
            failNamed(QStringLiteral("SELECT INTO"));
    }

    // Keeps tables and joins in one flat list in written order. An item after a comma has an empty
    // join, which plainFrom() writes as a comma again; outerJoinFrom() refuses a (+) as soon as
    // one item has a join text.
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
                // LEFT OUTER JOIN and LEFT JOIN both become "LEFT JOIN", as OUTER adds no meaning.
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
            // Joins other than CROSS JOIN need an ON condition, and a missing one is refused by
            // expectWord().
            if (join != QLatin1String("CROSS JOIN")) {
                if (isWord("USING"))
                    failNamed(QStringLiteral("JOIN ... USING"));
                expectWord("ON");
                f.on = expr();
            }
            b.from.push_back(f);
        }
    }

    Q_NEVER_INLINE FromItem fromItem()
    {
        FromItem f;
        // A parenthesis opens a query here, so a join in parentheses, (a JOIN b ON ...), fails
        // with "expected SELECT". Either sub or table is set in the result, which is how the
        // translator tells them apart.
        if (acceptOp("(")) {
            Nesting nesting(*this);   // a derived table counts as a subquery does: two levels
            f.sub = query();
            expectOp(")");
        } else {
            f.table = name();
        }
        // Oracle writes table aliases without AS. A reserved word such as ON, LEFT or WHERE is
        // left for the next rule.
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

    // Makes a node without children. A caller that adds some must pass the node through seal()
    // afterwards, or its height will not count them.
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
    // Entry point for a whole expression. Parentheses, call arguments and CASE branches come back
    // through here, so this one Nesting counts their depth.
    NodePtr expr()
    {
        Nesting nesting(*this);
        return orExpr();
    }

private:
    // Loosest level of the chain: OR, AND, NOT, comparison, additive, multiplicative, unary,
    // primary. So a = 1 OR b = 2 AND NOT c = 3 becomes OR(a = 1, AND(b = 2, NOT(c = 3))). Chains
    // lean to the left: x OR y OR z is (x OR y) OR z.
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
            // A run of NOT NOT NOT recurses here without passing through expr(), so it needs its
            // own count.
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
        // IS, IN, LIKE, BETWEEN, NOT and the comparison signs are identifiers or operators, so
        // another kind of token, such as the end of the text, cannot continue the comparison.
        if (cur().type != TokenType::Ident && cur().type != TokenType::Op)
            return l;
        return comparisonRest(std::move(l));
    }

    // Out of line, as are the other large rules: each level of nesting passes through them.
    Q_NEVER_INLINE NodePtr comparisonRest(NodePtr l)
    {
        // IS takes nothing but NULL or NOT NULL after it; negated records which one was written.
        if (acceptWord("IS")) {
            NodePtr n = make(NodeKind::IsNull);
            n->negated = acceptWord("NOT");
            expectWord("NULL");
            n->args = {l};
            return seal(n);
        }
        bool negated = false;
        // NOT is taken only if the word after it belongs to a comparison. Otherwise it stays
        // unread and no token is lost.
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
        // isOp() compares the whole token, so "<" does not match "<=" and the order of this list
        // does not matter.
        for (const char *op : ops) {
            if (isOp(op)) {
                ++m_p;
                // Tested before additive(), which would refuse ALL as a reserved word but read ANY
                // and SOME as plain names.
                if (isWord("ANY") || isWord("ALL") || isWord("SOME"))
                    failNamed(QStringLiteral("A comparison with ANY, SOME or ALL"));
                const bool different = op[0] == '!' || op[0] == '^';
                // != and ^= are stored as <>, so the tree has one spelling of "not equal". One
                // comparison is read and no more: in a = b = c the second sign is left unread.
                return binary(different ? QStringLiteral("<>") : QString::fromLatin1(op), std::move(l), additive());
            }
        }
        return l;
    }

    // args[0] is the value tested. A list follows it in args, so x IN (1, 2) gives x, 1, 2; for a
    // subquery args holds just x and the SELECT goes to n->query.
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

    // args holds the value and then the pattern. extra is the escape character and stays empty
    // without ESCAPE.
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
        // The bounds are read with additive(), which stops at AND. In a BETWEEN 1 AND 2 AND b = 3,
        // the first AND separates the bounds and the second is left for andExpr(). The lower bound
        // needs a variable because the AND must be consumed before the upper one is read.
        NodePtr lo = additive();
        expectWord("AND");
        n->args = {std::move(l), lo, additive()};
        return seal(n);
    }

    // Plus, minus and || share one level and group from the left: a - b + c is (a - b) + c, and
    // 'n' || a + b is ('n' || a) + b.
    NodePtr additive()
    {
        NodePtr l = multiplicative();
        for (;;) {
            if (isOp("+") || isOp("-") || isOp("||")) {
                // The text is taken before the position moves, as cur() then gives the right
                // operand.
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
    // Binds tighter than * and /, so -a * b is (-a) * b. A run of signs recurses without expr(),
    // hence the Nesting.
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
    // Reads the smallest units: literals, parameters, parentheses, CASE, names and calls. Literals
    // and parameters have no children and are returned without seal().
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
            // unexpected() and the fail() below do not return, so control cannot run on into the
            // next case.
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
        // A Subquery holds a query, a Paren one expression, so the parentheses as written stay in
        // the tree. A second pair around a SELECT gives a Paren with a Subquery inside, and a row
        // such as (a, b) is refused at the comma.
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

    // Reads a column, a star with a qualifier, or a call; which one it is shows after the name.
    // NULL, EXISTS and PRIOR are dealt with first, and only when unquoted, so "NULL" in double
    // quotes is a column.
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
            // term() does read CONNECT BY, but PRIOR is refused wherever it stands, so conditions
            // such as CONNECT BY LEVEL <= 5 get through and walks from parent to child do not.
            if (w == QLatin1String("PRIOR"))
                failNamed(QStringLiteral("CONNECT BY"));
            // A reserved word here means that an operand is missing, as in SELECT FROM emp. LEFT
            // and RIGHT are reserved for the sake of joins but may still begin a name in an
            // expression.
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
            // e.* becomes a Star whose parts hold e, while the Star from star() has no parts.
            if (isOp(".") && peekOp(1, "*")) {
                m_p += 2;
                n->kind = NodeKind::Star;
                return n;
            }
            break;
        }
        // Must come before the test for a call: d.id(+) would otherwise open an argument list with
        // a plus sign that lacks an operand. The mark is three tokens. scanOuter() later reads
        // outerMark to find the outer-joined table.
        if (isOp("(") && peekOp(1, "+") && peekOp(2, ")")) {
            m_p += 3;
            n->outerMark = true;
            return n;
        }
        if (acceptOp("(")) {
            n->kind = NodeKind::Call;
            n->parens = true;
            // Qualified or quoted names are not special, so pkg.trim(x) is read as an ordinary
            // call. When specialCall() returns false it has consumed nothing, and the general
            // rules below start at the first argument.
            if (n->parts.size() == 1 && !n->quoted[0] && specialCall(*n))
                return afterCall(n);
            if (acceptOp(")"))
                return afterCall(n);
            // COUNT(*) sets starArg and leaves args empty; expr() could not read the star, which
            // is an operator token.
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

    // The functions whose arguments Oracle writes with words of their own: EXTRACT(f FROM d),
    // TRIM([LEADING | TRAILING | BOTH] [c] FROM s), and CAST, which the translation leaves out.
    // True when the call was read up to its closing parenthesis.
    Q_NEVER_INLINE bool specialCall(Node &n)
    {
        const QString name = n.parts[0].toUpper();
        if (name == QLatin1String("CAST") || name == QLatin1String("TREAT"))
            failNamed(QStringLiteral("Oracle function ") + name);
        if (name == QLatin1String("EXTRACT")) {
            // The field is a bare word and not an expression, so EXTRACT(YEAR FROM hired) gives
            // text YEAR and the single argument hired.
            if (cur().type != TokenType::Ident || !isWordAt(1, "FROM"))
                fail(QStringLiteral("EXTRACT needs a field and FROM"));
            n.text = cur().text.toUpper();
            m_p += 2;
            n.args.push_back(expr());
            expectOp(")");
            return true;
        }
        if (name != QLatin1String("TRIM"))
            return false;
        if (isWord("LEADING") || isWord("TRAILING") || isWord("BOTH")) {
            n.text = cur().text.toUpper();
            ++m_p;
            n.trimFrom = true;
        }
        NodePtr first;
        // In TRIM(BOTH FROM s) no character is given, and expr() would refuse the reserved word
        // FROM.
        if (!(n.trimFrom && isWord("FROM")))
            first = expr();
        if (acceptWord("FROM")) {
            n.trimFrom = true;
            // The string to trim comes first in args although it is written last: TRIM(LEADING '0'
            // FROM code) gives text LEADING and args code, '0'. With TRIM(s) the string is args[0]
            // too, and trimFrom is false.
            n.args.push_back(expr());
            if (first)
                n.args.push_back(first);
        } else if (n.trimFrom) {
            fail(QStringLiteral("TRIM needs FROM"));
        } else {
            n.args.push_back(first);
        }
        expectOp(")");
        return true;
    }

    // What may follow a call: WITHIN GROUP (ORDER BY ...) and OVER (...).
    NodePtr afterCall(NodePtr n)
    {
        if (isWord("WITHIN") || isWord("OVER") || isWord("KEEP"))
            callClauses(*n);
        // Sealed after the clauses, since seal() also counts the expressions of WITHIN GROUP and
        // OVER.
        return seal(n);
    }

    // Reads the clauses in the order in which they may be written, WITHIN GROUP before OVER. KEEP
    // is tested on both sides of WITHIN GROUP so that it is refused by name in either place.
    Q_NEVER_INLINE void callClauses(Node &n)
    {
        if (isWord("KEEP"))
            failNamed(QStringLiteral("KEEP (DENSE_RANK ...)"));
        if (acceptWord("WITHIN")) {
            expectWord("GROUP");
            expectOp("(");
            if (!(isWord("ORDER") && isWordAt(1, "BY")))
                fail(QStringLiteral("WITHIN GROUP needs ORDER BY"));
            m_p += 2;
            orderItems(n.order);
            expectOp(")");
            n.withinGroup = true;
        }
        if (isWord("KEEP"))
            failNamed(QStringLiteral("KEEP (DENSE_RANK ...)"));
        if (!acceptWord("OVER"))
            return;
        expectOp("(");
        // Created even for an empty OVER (), so a non-null over is what marks a window call.
        n.over = std::make_shared<Window>();
        if (isWord("PARTITION") && isWordAt(1, "BY")) {
            m_p += 2;
            do
                n.over->partition.push_back(expr());
            while (acceptOp(","));
        }
        if (isWord("ORDER") && isWordAt(1, "BY")) {
            m_p += 2;
            orderItems(n.over->order);
        }
        // partition and order hold no frame, so a written one is refused rather than dropped,
        // which would change the result.
        if (isWord("ROWS") || isWord("RANGE"))
            failNamed(QStringLiteral("A window of ROWS or RANGE"));
        expectOp(")");
    }

    Q_NEVER_INLINE NodePtr caseExpr()
    {
        ++m_p;
        NodePtr n = make(NodeKind::Case);
        // args[0] is the operand, or an empty pointer for CASE WHEN; pairs of WHEN and THEN
        // follow. CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END gives x, 1, 'a', 2, 'b'. The empty
        // entry keeps the pairs at the same positions, and code that walks args must check for it.
        n->args.push_back(isWord("WHEN") ? NodePtr() : expr());
        while (acceptWord("WHEN")) {
            n->args.push_back(expr());
            expectWord("THEN");
            n->args.push_back(expr());
        }
        // extra stays empty without ELSE, which in SQL means NULL when no branch matches.
        if (acceptWord("ELSE"))
            n->extra = expr();
        expectWord("END");
        return seal(n);
    }
};

} // namespace

// Entry point for the text of one statement or one block. A refusal leaves as an exception, so a
// caller does not get a partly read list.
std::vector<Statement> parse(const QString &sql)
{
    Parser p(tokenize(sql));
    return p.statements();
}

} // namespace velto::db::oracle

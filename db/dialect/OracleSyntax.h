#pragma once

// Internal to the dialect translation: the parsed form of an Oracle statement.

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace velto::db::oracle {

enum class TokenType { Ident, QuotedIdent, String, Number, Param, Op, End };

struct Token {
    TokenType type = TokenType::End;
    QString text;   // quoted identifiers and strings without their quotes, unescaped
};

// Comments are dropped; ":name" becomes a Param token carrying the whole reference. Throws
// DbError for what Oracle itself rejects: a NUL character, an empty quoted identifier.
std::vector<Token> tokenize(const QString &sql);

// How deep expressions and subqueries may nest (a subquery counts two levels). The parser and
// the translator recurse along the tree, so this bounds their stack use: within a 1 MB thread
// stack, also in sanitizer builds. The report's query nests about 20 levels; a chain of ANDs,
// ORs or operators nests one level per term.
constexpr int kMaxDepth = 200;

struct Query;
struct Node;
using NodePtr = std::shared_ptr<Node>;
using QueryPtr = std::shared_ptr<Query>;

enum class NodeKind {
    String, Number, Null, Param,
    Name,      // a.b.c, possibly with (+)
    Star,      // a.* or *
    Call,      // name(args)
    Unary,     // -x, +x, NOT x
    Binary,    // arithmetic, ||, comparison, AND, OR
    IsNull,    // x IS [NOT] NULL
    In,        // x [NOT] IN (list) / (subquery)
    Between,   // x [NOT] BETWEEN a AND b
    Like,      // x [NOT] LIKE p [ESCAPE e]
    Exists,
    Subquery,  // scalar subquery
    Case,      // CASE [operand] WHEN .. THEN .. [ELSE ..] END
    Paren,
};

struct OrderItem {
    NodePtr expr;
    QString direction;  // "", "ASC", "DESC"
    QString nulls;      // "", "FIRST", "LAST"
};

// OVER (PARTITION BY ... ORDER BY ...) of an analytic function.
struct Window {
    std::vector<NodePtr> partition;
    std::vector<OrderItem> order;
};

struct Node {
    NodeKind kind = NodeKind::Null;
    QString text;               // literal, parameter or operator (upper case for words); Call: the
                                // EXTRACT field, or TRIM's LEADING, TRAILING or BOTH
    QStringList parts;          // Name, Star, Call
    QVector<bool> quoted;       // per part
    bool outerMark = false;     // column(+)
    bool negated = false;       // NOT IN, NOT LIKE, IS NOT NULL, NOT BETWEEN
    bool distinct = false;      // COUNT(DISTINCT x)
    bool starArg = false;       // COUNT(*)
    bool parens = false;        // Call written with parentheses
    bool trimFrom = false;      // TRIM(... FROM x): args are the text, then the character if given
    bool withinGroup = false;   // LISTAGG(...) WITHIN GROUP (ORDER BY ...)
    std::vector<NodePtr> args;  // children; Case: operand (may be null), when/then pairs
    NodePtr extra;              // Case: ELSE; Like: ESCAPE
    QueryPtr query;             // Subquery, Exists, In with a subquery
    std::vector<OrderItem> order;   // WITHIN GROUP (ORDER BY ...)
    std::shared_ptr<Window> over;   // analytic function
    int height = 1;             // levels of nodes and queries from here down, at most kMaxDepth
};

struct SelectItem {
    NodePtr expr;
    QString alias;
    bool aliasQuoted = false;
};

struct FromItem {
    NodePtr table;      // Name
    QueryPtr sub;       // derived table
    QString alias;
    bool aliasQuoted = false;
    QString join;       // empty for the first item and comma items, else "JOIN", "LEFT JOIN", ...
    NodePtr on;
};

struct Block {
    QueryPtr paren;     // a parenthesised query as a term of a compound query
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    NodePtr where;
    NodePtr connectBy;  // CONNECT BY condition
    std::vector<NodePtr> groupBy;
    NodePtr having;
};

struct Query {
    std::vector<Block> terms;
    QStringList ops;    // between terms: "UNION", "UNION ALL", "INTERSECT", "MINUS"
    std::vector<OrderItem> orderBy;
    int height = 1;     // as Node::height
};

struct Assignment {
    NodePtr column;
    NodePtr value;
};

// One statement of the library's SQL.
struct Statement {
    enum class Kind { Select, Delete, Update, Insert, Call, SetRole } kind = Kind::Select;
    QueryPtr query;             // Select; Insert ... SELECT
    NodePtr table;              // Delete, Update, Insert; SetRole: the role
    QString alias;
    NodePtr where;
    std::vector<Assignment> set;
    std::vector<NodePtr> columns;   // Insert
    std::vector<NodePtr> values;    // Insert ... VALUES
    NodePtr call;               // Call (a routine of an anonymous block)
};

// Thrown for what the parser does not take: nothing of such a statement reaches the backend.
// A clause or construct the translation leaves out is named ("CONNECT BY"); anything else is a
// syntax error described by `what`.
struct Unsupported {
    QString what;
    bool named = false;     // `what` names a clause: "... is not translated"
};

// Parses a statement, or an anonymous block into its statements. Throws Unsupported, or
// DbError for a statement nested deeper than kMaxDepth and for what tokenize() rejects.
std::vector<Statement> parse(const QString &sql);

} // namespace velto::db::oracle

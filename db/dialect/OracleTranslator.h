#pragma once

// Internal to the dialect translation: the translator from the parsed form of an Oracle
// statement to a backend's SQL. Its sections live in files of their own:
//   OracleDialect.cpp      statements, queries and their clauses (ROWNUM, CONNECT BY LEVEL)
//   OracleJoins.cpp        the FROM clause and Oracle's (+) outer joins
//   OracleExpressions.cpp  operators, predicates, CASE, names and literals
//   OracleFunctions.cpp    the table of Oracle's functions and how each backend runs them
//   OracleTypes.cpp        what the translation knows of types, result names and type hints
// Everything is either translated with Oracle's meaning on both backends or refused with a
// DbError that names it; nothing unknown is passed on to the backend.

#include "OracleFormats.h"
#include "OracleSyntax.h"

#include "../Backend.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velto::db::oracle {

// What the translation knows of an expression's type. DateGuess: a column whose name says it
// holds a date (DATA, DATA_..., DT_...); the host's schema is not visible here.
enum class Ty { Unknown, Text, Number, Count, Date, DateTime, DateGuess };   // Count: a whole number

inline bool isDate(Ty t)
{
    return t == Ty::Date || t == Ty::DateTime || t == Ty::DateGuess;
}

inline bool isSureDate(Ty t)
{
    return t == Ty::Date || t == Ty::DateTime;
}

inline bool isNumber(Ty t)
{
    return t == Ty::Number || t == Ty::Count;
}

QString norm(const QString &name, bool quoted);
QString quoteLiteral(const QString &text);

// The refusal of something the translation leaves out: "<what> is not translated".
[[noreturn]] void notTranslated(const QString &what);

// Whether a date format has a time of day.
bool hasTimeFormat(const QString &format);

// The refusal of ROWNUM anywhere but in the pagination idiom.
inline constexpr const char kRownumRefusal[] = "ROWNUM is not translated except in WHERE ROWNUM <= n";

// An unquoted one-part name such as SYSDATE, ROWNUM or LEVEL.
bool isWordName(const Node &n, const char *upper);

class Translator
{
public:
    explicit Translator(Dialect dialect) : m_dialect(dialect) {}

    StatementInfo run(const std::vector<Statement> &statements);

private:
    struct Function;
    struct OuterScan;
    struct OuterJoins;
    struct ToChar;

    Dialect m_dialect;
    std::vector<const std::vector<FromItem> *> m_scopes;
    std::set<const std::vector<FromItem> *> m_generators;   // FROM lists of CONNECT BY LEVEL blocks
    QHash<const SelectItem *, QString> m_expressionNames;    // SQLite: unaliased expressions as named
    int m_callDepth = 0;        // function calls being translated around the current one
    bool m_outerAllowed = false;
    int m_subAliases = 0;

    struct ScopeGuard {
        Translator &t;
        ScopeGuard(Translator &tr, const std::vector<FromItem> *from) : t(tr) { t.m_scopes.push_back(from); }
        ~ScopeGuard() { t.m_scopes.pop_back(); }
        ScopeGuard(const ScopeGuard &) = delete;
        ScopeGuard &operator=(const ScopeGuard &) = delete;
    };

    bool sqlite() const { return m_dialect == Dialect::SQLite; }
    QString ident(const QString &name, bool quoted) const;
    QString path(const Node &n, qsizetype count = -1) const;

    // --- statements and queries (OracleDialect.cpp) ---
    QString statement(const Statement &s);
    QString query(const Query &q);
    QString compoundTerm(const QString &op, const Block &b);
    QString orderBy(const Query &q);
    QString orderItems(const std::vector<OrderItem> &items);
    QString term(const Block &b, bool limitAllowed);
    QString parenTerm(const Query &q);
    QString selectList(const Block &b);
    QString selectItem(const SelectItem &it);
    QString blockClauses(const Block &b, bool limitAllowed);
    QString fromPart(const Block &b, std::vector<NodePtr> &where);
    QString wherePart(const std::vector<NodePtr> &where);
    QString groupPart(const Block &b);
    static void conjuncts(const NodePtr &n, std::vector<NodePtr> &out);
    std::optional<qint64> rownumLimit(const Block &b, std::vector<NodePtr> &where, bool limitAllowed);
    QString connectByFrom(const Block &b);

    // --- FROM and outer joins (OracleJoins.cpp) ---
    static QString fromKey(const FromItem &f);
    QString fromItem(const FromItem &f);
    void scanOuter(const Node &n, const QHash<QString, int> &keys, int count, OuterScan &scan, const char *context);
    static bool hasOuterMark(const Node &n);
    QString fromClause(const std::vector<FromItem> &from, std::vector<NodePtr> &where);
    QString plainFrom(const std::vector<FromItem> &from);
    QString outerJoinFrom(const std::vector<FromItem> &from, std::vector<NodePtr> &where);
    OuterJoins collectOuterJoins(const std::vector<FromItem> &from, const std::vector<NodePtr> &where);
    void checkOuterCycles(const std::vector<FromItem> &from, OuterJoins &joins);
    static std::vector<int> innerTables(int count, OuterJoins &joins);
    static std::vector<int> outerJoinOrder(const std::vector<int> &inner, OuterJoins &joins);
    QString outerJoinText(const std::vector<FromItem> &from, const std::vector<int> &inner,
                          const std::vector<int> &order, OuterJoins &joins);

    // --- expressions (OracleExpressions.cpp) ---
    static bool isSysdate(const Node &n);
    static bool isPackageName(const Node &n);
    QString wrapped(const Node &n, int parentPrec, bool right);
    QString list(const std::vector<NodePtr> &nodes, size_t from = 0);
    QString sysdate() const;
    QString operand(const Node &n, const Node &other, int prec, bool right);
    QString asText(const Node &n);
    static void concatOperands(const NodePtr &n, std::vector<NodePtr> &out);
    QString concat(const Node &n);
    QString concatOf(const std::vector<NodePtr> &ops);
    QString expr(const Node &n);
    QString literal(const Node &n);
    QString nameExpr(const Node &n);
    QString parenExpr(const Node &n);
    QString unaryExpr(const Node &n);
    QString binaryExpr(const Node &n);
    QString infix(const Node &n, int p);
    QString comparisonExpr(const Node &n);
    QString division(const Node &n);
    QString dateArithmetic(const Node &n);
    QString predicate(const Node &n);
    QString subquery(const Node &n);
    QString caseExpr(const Node &n);
    QString like(const Node &n);
    QString routine(const Node &n);
    QString decodeMatch(const Node &e, const Node &s);

    // --- functions (OracleFunctions.cpp) ---
    static const Function *function(const QString &upperName);
    static bool arityFits(const Function &f, const Node &n);
    QString call(const Node &n);
    void checkCall(const Function &f, const QString &name, const Node &n);
    QString sameCall(const Node &n);
    QString overClause(const Window &w);
    // An argument as text, a number or a date, the way Oracle converts it implicitly.
    QString textArg(const Node &n);
    QString numberArg(const Node &n);
    QString dateArg(const Node &n);
    QString dateResult(const QString &sql, Ty type) const;
    // PostgreSQL: a rewrite that names its arguments more than once. Short plain arguments are
    // repeated; others are computed once, in a subquery over VALUES.
    QString shared(const std::vector<const Node *> &nodes, const QStringList &args,
                   const std::function<QString(const QStringList &)> &body);
    static bool repeatable(const Node &n, const QString &sql);

    QString nvl(const Node &n);
    QString nvl2(const Node &n);
    QString decode(const Node &n);
    QString toChar(const Node &n);
    QString toCharDefault(const Node &n);
    ToChar toCharPlan(const Node &n);
    QString toCharText(const ToChar &plan, const QString &value);
    static QString pgDateFormat(const std::vector<DateFormatElement> &format);
    static QString pgParseFormat(const QString &format);
    QString toDate(const Node &n);
    QString toNumber(const Node &n);
    QString trunc(const Node &n);
    QString truncDate(const Node &n);
    QString substr(const Node &n);
    QString instr(const Node &n);
    QString changeCase(const Node &n);
    QString initcap(const Node &n);
    QString length(const Node &n);
    QString trim(const Node &n);
    QString sideTrim(const Node &n);
    QString pad(const Node &n);
    QString replace(const Node &n);
    QString translate(const Node &n);
    QString concatCall(const Node &n);
    QString ascii(const Node &n);
    QString chr(const Node &n);
    QString listagg(const Node &n);
    QString round(const Node &n);
    QString mod(const Node &n);
    QString numberFunction(const Node &n);
    QString power(const Node &n);
    QString greatest(const Node &n);
    QString addMonths(const Node &n);
    QString lastDay(const Node &n);
    QString monthsBetween(const Node &n);
    QString nextDay(const Node &n);
    QString extract(const Node &n);
    bool truncIsNumeric(const Node &n);

    // --- types (OracleTypes.cpp) ---
    const FromItem *findFrom(const QString &key) const;
    static QString outputName(const SelectItem &it);
    Ty outputType(const Query &q, const QString &column);
    Ty columnType(const Node &n);
    Ty firstKnown(std::initializer_list<const Node *> nodes);
    Ty type(const Node &n);
    Ty subqueryType(const Node &n);
    Ty binaryType(const Node &n);
    Ty caseType(const Node &n);
    Ty callType(const Node &n);
    Ty firstKnownArg(const Node &n);
    Ty nvl2Type(const Node &n);
    Ty decodeType(const Node &n);
    Ty toDateType(const Node &n);
    Ty truncType(const Node &n);
    Ty firstArgType(const Node &n);
    Ty dateFunctionType(const Node &n);
    std::optional<QStringList> outputNames(const Query &q) const;
    QHash<QString, FieldType> hints(const Query &q);
};

} // namespace velto::db::oracle

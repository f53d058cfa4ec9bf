// The lookups' statement rewriting: the search condition written into a wrapped statement
// (twice, as a user searching again), the title-click ordering, the word-search value and
// the LIKE pattern as SQLite runs it. No search text and no column name may change the
// statement's tokens: the text lands in one string literal, the name in one quoted name.
// Input: a byte for the operator, a byte for the case option and statement, the search text,
// a newline, the column name.

#include "FuzzInput.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqlScan.h"
#include "db/dialect/OracleDialect.h"
#include "db/dialect/OracleSyntax.h"
#include "db/dialect/SqliteFunctions.h"
#include "lookup/LookupSupport.h"
#include "lookup/PredicateLookup.h"

using namespace velto;
using lookup::CaseOption;
using db::oracle::Token;
using db::oracle::TokenType;

namespace {

const char *const kOperators[] = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};

// Statements as callers hand them to the lookups.
const char *const kStatements[] = {
    "select codigo \"Romaneio\", nome \"Nome\" from romaneio",
    "select codigo \"Codigo\", nome \"Nome\" from romaneio where Upper(nome) like :WordSearch order by codigo",
    "SELECT E.CODIGO_EMPRESA \"Código\", E.RAZAO_SOCIAL \"Razão Social\" FROM VELTO_FIS.EMPRESA E "
    "WHERE E.ATIVO = 'S' AND VELTO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 ORDER BY 1",
    "select sel \"SEL\", codigo \"Codigo\", nome \"Nome\", ativo \"ATIVO\" from romaneio order by codigo",
    "select r.sequencial_romaneio \"Romaneio\", to_char(r.data, 'DD/MM/RRRR') \"Data\", c.nome \"Cliente\"\r\n"
    "  from velto_ven.romaneio r, velto_fin.cliente c\r\n"
    " where c.codigo_cliente(+) = r.codigo_cliente -- a line comment's quote: '\r\n"
    "   and r.codigo_empresa = :empresa",
};

// The reference search: a text and a column name that cannot be confused with the statement's.
const QString kRefText = QStringLiteral("qx");
const QString kRefColumn = QStringLiteral("qcol");

QString converted(const QString &text, CaseOption option)
{
    return option == CaseOption::Maiusculas ? text.toUpper()
        : option == CaseOption::Minusculas  ? text.toLower()
                                            : text;
}

// What the literal holds for a search text: the converted, trimmed text with the operator's wildcards.
QString literalValue(const QString &op, CaseOption option, const QString &text)
{
    const QString v = converted(text, option).trimmed();
    if (op == QLatin1String("Contendo"))
        return u'%' + v + u'%';
    if (op == QLatin1String("Iniciado"))
        return v + u'%';
    if (op == QLatin1String("Finalizado"))
        return u'%' + v;
    return v;
}

bool tokens(const QString &sql, std::vector<Token> *out, bool mayFail)
{
    try {
        *out = db::oracle::tokenize(sql);
        return true;
    } catch (const db::DbError &e) {
        if (!mayFail)
            fuzz::fail("a statement of the lookups does not scan", e.message() + u'\n' + sql);
    } catch (const db::oracle::Unsupported &u) {
        fuzz::fail("a statement of the lookups does not scan", u.what + u'\n' + sql);
    }
    return false;
}

// `actual` has the tokens of `reference`, except where the reference holds its search
// literal or its column name: there it holds `literal` and `column`.
void compareTokens(const std::vector<Token> &reference, const std::vector<Token> &actual, const QString &refLiteral,
                   const QString &literal, const QString &column, const QString &sql)
{
    fuzz::check(reference.size() == actual.size(), "the search changed the statement's tokens", sql);
    for (size_t i = 0; i < reference.size(); ++i) {
        const Token &r = reference[i];
        const Token &a = actual[i];
        fuzz::check(r.type == a.type, "the search changed the statement's tokens", sql);
        if (r.type == TokenType::String && r.text == refLiteral)
            fuzz::check(a.text == literal, "the search literal does not hold the text", sql);
        else if (r.type == TokenType::QuotedIdent && r.text == kRefColumn)
            fuzz::check(a.text == column, "the quoted name does not hold the column", sql);
        else
            fuzz::check(r.text == a.text, "the search changed the statement's tokens", sql);
    }
}

QString searchedTwice(const QString &statement, const QString &column, CaseOption option, const QString &op,
                      const QString &text)
{
    db::Query query;
    query.setSql(lookup::Internal::PredicateLookup::wrappedStatement(statement, QStringLiteral("Nome")));
    const QString condition = lookup::searchCondition(column, option, op, text);
    lookup::writeWhereLines(query, condition);
    lookup::writeWhereLines(query, condition);
    return query.text();
}

void search(const QString &statement, const QString &op, CaseOption option, const QString &text, const QString &column)
{
    const QString reference = searchedTwice(statement, kRefColumn, option, op, kRefText);
    const QString sql = searchedTwice(statement, column, option, op, text);
    std::vector<Token> refTokens;
    std::vector<Token> sqlTokens;
    tokens(reference, &refTokens, false);
    // A NUL or an empty quoted name makes the whole statement fail, never a different one.
    const bool mayFail = text.contains(QChar(0)) || column.contains(QChar(0)) || column.isEmpty();
    if (!tokens(sql, &sqlTokens, mayFail))
        return;
    const QString literal = literalValue(op, option, text);
    compareTokens(refTokens, sqlTokens, literalValue(op, option, kRefText), literal, column, sql);
    fuzz::check(db::findParamRefs(sql).size() == db::findParamRefs(reference).size(),
                "the search added a parameter", sql);
    db::likeToGlob(literal, QChar());
    for (const db::Dialect dialect : {db::Dialect::SQLite, db::Dialect::PostgreSQL}) {
        try {
            db::translateOracle(sql, dialect);
        } catch (const db::DbError &e) {
            fuzz::fail("a search does not translate", e.message() + u'\n' + sql);
        }
    }
}

void titleSort(const QString &statement, const QString &column)
{
    // Lines end with CR LF, as the plain lookup keeps them.
    const QString lines = statement + QLatin1String("\r\n");
    const QString reference = lookup::titleSortStatement(lines, kRefColumn);
    const QString sql = lookup::titleSortStatement(lines, column);
    std::vector<Token> refTokens;
    std::vector<Token> sqlTokens;
    tokens(reference, &refTokens, false);
    if (!tokens(sql, &sqlTokens, column.contains(QChar(0)) || column.isEmpty()))
        return;
    compareTokens(refTokens, sqlTokens, QString(), QString(), column, sql);
    // A second click on the same column keeps the same shape.
    lookup::titleSortStatement(sql + QLatin1String("\r\n"), column);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString op = QLatin1String(kOperators[data[0] % std::size(kOperators)]);
    const auto option = CaseOption(data[1] % 3);
    const QString statement = QString::fromUtf8(kStatements[(data[1] / 3) % std::size(kStatements)]);
    const QList<QString> f = fuzz::fields(data + 2, size - 2, 2);
    const QString &text = f[0];
    const QString &column = f[1];

    search(statement, op, option, text, column);
    titleSort(statement, column);
    // Any text as the statement: the split must not fail, whatever it finds.
    lookup::titleSortStatement(text, column);
    lookup::wordSearchValue(text, lookup::SearchMode(data[0] % 3));
    return 0;
}

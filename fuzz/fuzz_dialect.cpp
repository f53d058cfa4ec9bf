// The Oracle statement parser and its translation for SQLite and PostgreSQL, as a query runs
// a statement: translation, then its ":name" references replaced by the backend's placeholders.
// Untranslatable text ends in DbError with a message; the parameters a statement names are
// the ones its translation names.

#include "FuzzInput.h"

#include "db/DbError.h"
#include "db/SqlScan.h"
#include "db/dialect/OracleDialect.h"

#include <QSet>

using namespace velto;

namespace {

QSet<QString> paramNames(const QString &sql)
{
    QSet<QString> names;
    for (const db::ParamRef &ref : db::findParamRefs(sql)) {
        fuzz::check(ref.position >= 0 && ref.length >= 2 && ref.position + ref.length <= sql.size(),
                    "parameter reference outside the statement", sql);
        fuzz::check(sql.at(ref.position) == u':' && sql.mid(ref.position + 1, ref.length - 1) == ref.name,
                    "parameter reference does not match the text", sql);
        names.insert(ref.name.toUpper());
    }
    return names;
}

void translate(const QString &oracle, db::Dialect dialect)
{
    db::StatementInfo info;
    try {
        info = db::translateOracle(oracle, dialect);
    } catch (const db::DbError &e) {
        fuzz::check(!e.message().isEmpty(), "translation failed without a message", oracle);
        return;
    }
    const QString placeholder = dialect == db::Dialect::SQLite ? QStringLiteral("?%1") : QStringLiteral("$%1");
    QSet<QString> translated;
    for (const QString &statement : std::as_const(info.statements)) {
        QStringList names;
        const QString sql = db::replaceParamRefs(statement, [&](int n) { return placeholder.arg(n); }, &names);
        fuzz::check(db::findParamRefs(sql).isEmpty(), "a parameter reference survived the placeholders", sql);
        translated.unite(paramNames(statement));
    }
    fuzz::check(translated == paramNames(oracle), "the translation changed the parameters",
                oracle + QStringLiteral("\n=>\n") + info.statements.join(QStringLiteral("\n;\n")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString oracle = QString::fromUtf8(fuzz::bytes(data, size));
    translate(oracle, db::Dialect::SQLite);
    translate(oracle, db::Dialect::PostgreSQL);
    return 0;
}

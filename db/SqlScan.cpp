/*
 * Finds ":name" parameters in one left-to-right pass and rewrites them as numbered placeholders.
 * The scan steps over literals, quoted names and comments whole, so colons inside them yield
 * nothing. The rewrite relies on the references coming back in ascending order without overlap,
 * copying the text between them unchanged.
 */
#include "SqlScan.h"

namespace velto::db {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}
}

QVector<ParamRef> findParamRefs(const QString &sql)
{
    QVector<ParamRef> refs;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {            // literal or quoted name; '' and "" escape
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j stops at n, so i becomes n + 1 and the scan ends.
            i = j + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u':') {
            // "::" is a cast and ":=" an assignment, not parameters.
            const bool prevColon = i > 0 && sql[i - 1] == u':';
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // In "x::int" the first colon has no name after it and the second follows a colon, so
            // neither is recorded.
            if (!prevColon && j > i + 1)
                refs.push_back({i, j - i, sql.mid(i + 1, j - i - 1)});
            i = j > i + 1 ? j : i + 1;
        } else {
            ++i;
        }
    }
    return refs;
}

QString replaceParamRefs(const QString &sql, const std::function<QString(int)> &placeholder,
                         QStringList *names)
{
    const QVector<ParamRef> refs = findParamRefs(sql);
    if (refs.isEmpty())
        return sql;
    QString out;
    out.reserve(sql.size() + refs.size() * 2);
    qsizetype last = 0;
    for (const ParamRef &ref : refs) {
        out += QStringView(sql).mid(last, ref.position - last);
        int number = -1;
        // Names already in the list keep their numbers: ":id" and a later ":ID" share one, and
        // entries the caller passed in count too.
        for (int k = 0; k < names->size(); ++k) {
            if (names->at(k).compare(ref.name, Qt::CaseInsensitive) == 0) {
                number = k + 1;
                break;
            }
        }
        if (number < 0) {
            names->append(ref.name);
            number = int(names->size());
        }
        out += placeholder(number);
        last = ref.position + ref.length;
    }
    out += QStringView(sql).mid(last);
    return out;
}

} // namespace velto::db

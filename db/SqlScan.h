#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace velto::db {

// A ":name" reference in statement text, outside literals, quoted names and comments.
struct ParamRef {
    qsizetype position;   // of the colon
    qsizetype length;     // colon included
    QString name;
};

QVector<ParamRef> findParamRefs(const QString &sql);

// The statement with every reference replaced by placeholder(n), n counting distinct names
// (without regard to case) from 1 in order of first appearance; `names` receives them.
QString replaceParamRefs(const QString &sql, const std::function<QString(int)> &placeholder,
                         QStringList *names);

} // namespace velto::db

#include "SessionParameters.h"

#include <QSet>
#include <QStringList>

#include <libpq-fe.h>

#include <cstring>

namespace velto::host {

namespace {

// libpq marks the keywords whose values must be hidden with '*' ("password", "sslpassword"
// in current versions); the list comes from the library the host runs with, so that a
// secret a later libpq adds is left out too. The two known ones are kept whatever it says.
const QSet<QByteArray> &secretKeywords()
{
    static const QSet<QByteArray> secrets = [] {
        QSet<QByteArray> s{QByteArrayLiteral("password"), QByteArrayLiteral("sslpassword")};
        if (PQconninfoOption *defaults = PQconndefaults()) {
            for (PQconninfoOption *o = defaults; o->keyword; ++o) {
                if (o->dispchar && std::strchr(o->dispchar, '*'))
                    s.insert(QByteArray(o->keyword));
            }
            PQconninfoFree(defaults);
        }
        return s;
    }();
    return secrets;
}

} // namespace

QString conninfoWithoutSecrets(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return {};
    }
    QStringList parts;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || !*o->val || secretKeywords().contains(QByteArray(o->keyword))
            || (o->dispchar && std::strchr(o->dispchar, '*')))
            continue;
        QString value = QString::fromUtf8(o->val);
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts << QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), value);
    }
    PQconninfoFree(options);
    return parts.join(QLatin1Char(' '));
}

} // namespace velto::host

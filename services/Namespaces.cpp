/*
 * Builds the namespace settings from their defaults and the environment, vetting a value before it
 * takes effect. A set variable goes through uriProblem, which returns an empty text or the first
 * reason for refusal; an accepted value replaces the default, a refused one leaves it and adds a
 * message to the refused list. resolve() then turns a catalog's role into a URI from those
 * settings. Endpoint addresses pass the same check but are read from the environment at each call.
 */
#include "services/Namespaces.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace velto::services {

namespace {

// A character as a message shows it: itself in quotes when printable ASCII, else its code point.
QString shown(char16_t c)
{
    if (c > 0x20 && c < 0x7F)
        return QLatin1Char('\'') + QChar(c) + QLatin1Char('\'');
    if (c == 0x20)
        return QStringLiteral("' '");
    // The code is padded to four digits: 0x7 becomes U+0007. The argument is one UTF-16 unit, so
    // half of a surrogate pair is shown as that half, such as U+D83D.
    return QStringLiteral("U+%1").arg(QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char16_t c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unreserved and reserved characters of a URI (RFC 3986), besides letters and digits.
bool isUriMark(char16_t c)
{
    static constexpr char16_t marks[] = u"-._~:/?#[]@!$&'()*+,;=";
    // The literal's closing null is part of the array; stopping one before the end keeps U+0000
    // from counting as a mark. '%' is absent because uriProblem checks escapes itself.
    return std::find(std::begin(marks), std::end(marks) - 1, c) != std::end(marks) - 1;
}

// On entry value holds the default, which a refusal must quote, so it is overwritten only once the
// new text has passed. A variable set to nothing counts as set and is refused as empty; it does
// not clear the setting.
void apply(QString &value, const char *variable, UriUse use, QStringList &refused)
{
    if (!qEnvironmentVariableIsSet(variable))
        return;
    const QString set = qEnvironmentVariable(variable);
    const QString problem = uriProblem(set, use);
    if (problem.isEmpty())
        value = set;
    else
        refused << refusalMessage(QString::fromLatin1(variable), set, problem, value);
}

} // namespace

qsizetype firstUnwritable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            return i;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return i;
            // Steps over the low half of a sound pair, so a low surrogate met by the branch below
            // has no high one before it.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return i;
        }
    }
    return -1;
}

QString uriProblem(QStringView value, UriUse use)
{
    if (value.isEmpty())
        return QStringLiteral("is empty");
    // Checked ahead of the URI rules: the loop below accepts every unit from 0xA0 up, surrogates
    // included, and relies on lone ones having been refused here.
    const qsizetype bad = firstUnwritable(value);
    if (bad >= 0)
        return QStringLiteral("holds %1 at position %2, a character XML cannot carry").arg(shown(value[bad].unicode())).arg(bad + 1);
    qsizetype colon = 0;
    while (colon < value.size() && (isAsciiLetter(value[colon].unicode())
                                    || (colon > 0 && (isAsciiDigit(value[colon].unicode()) || value[colon] == u'+'
                                                      || value[colon] == u'-' || value[colon] == u'.'))))
        ++colon;
    // For "urn:x" the scan stops at 3, on the colon; "1a:b" stops at 0 and "http" runs to the end,
    // so both are refused.
    if (colon == 0 || colon >= value.size() || value[colon] != u':')
        return QStringLiteral("is not a URI: it does not start with a scheme such as http: or urn:");
    for (qsizetype i = colon + 1; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'%') {
            // Both digits must lie inside the text: in "urn:a%2" the sign is at index 5 of 7 and 5
            // + 2 reaches the end, so it is refused.
            if (i + 2 >= value.size() || !isHexDigit(value[i + 1].unicode()) || !isHexDigit(value[i + 2].unicode()))
                return QStringLiteral("is not a URI: '%' at position %1 does not start an escape of two hexadecimal digits").arg(i + 1);
            i += 2;
            continue;
        }
        // Beyond ASCII and its control characters: the letters of an internationalised URI.
        if (isAsciiLetter(c) || isAsciiDigit(c) || isUriMark(c) || c >= 0xA0)
            continue;
        return QStringLiteral("is not a URI: %1 at position %2 is not allowed in one").arg(shown(c)).arg(i + 1);
    }
    if (use == UriUse::Namespace) {
        const qsizetype ampersand = value.indexOf(u'&');
        if (ampersand >= 0)
            return QStringLiteral("cannot be a namespace here: '&' at position %1 cannot be declared").arg(ampersand + 1);
        if (value == u"http://www.w3.org/XML/1998/namespace" || value == u"http://www.w3.org/2000/xmlns/")
            return QStringLiteral("cannot be a namespace here: it is reserved by XML");
    }
    return {};
}

QString refusalMessage(const QString &variable, QStringView value, const QString &problem, const QString &defaultValue)
{
    // The value is shown unless it is empty or holds what a log line should not.
    const bool showable = !value.isEmpty() && std::none_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    });
    const QString shownValue = value.size() > 120 ? value.left(117).toString() + QStringLiteral("...") : value.toString();
    // One arg() call fills the markers in a single pass, so a '%1' inside the refused value is
    // printed as it is and not taken for a marker.
    return QStringLiteral("%1 %2%3; the default %4 is used")
        .arg(variable, showable ? QLatin1Char('"') + shownValue + QStringLiteral("\" ") : QString(), problem, defaultValue);
}

NamespaceSettings NamespaceSettings::fromEnvironment()
{
    NamespaceSettings s;
    apply(s.service, "VELTO_SOAP_SERVICE_NS", UriUse::Namespace, s.refused);
    apply(s.contractBase, "VELTO_SOAP_CONTRACT_BASE", UriUse::Namespace, s.refused);
    apply(s.arrays, "VELTO_SOAP_ARRAYS_NS", UriUse::Namespace, s.refused);
    apply(s.stream, "VELTO_SOAP_STREAM_NS", UriUse::Namespace, s.refused);
    QStringList names = s.vendors.keys();
    names.sort(); // refusals in a stable order
    for (const QString &name : std::as_const(names)) {
        const QByteArray variable = "VELTO_SOAP_VENDOR_" + name.toUpper().toLatin1();
        apply(s.vendors[name], variable.constData(), UriUse::Namespace, s.refused);
    }
    return s;
}

QString NamespaceSettings::resolve(const catalog::Namespace &ns) const
{
    using catalog::NamespaceKind;
    switch (ns.kind) {
    case NamespaceKind::Contract:
        // No separator is added, so a base without its closing slash would run into the path.
        return contractBase + QLatin1String(ns.value);
    case NamespaceKind::Service:
        return service;
    case NamespaceKind::Arrays:
        return arrays;
    case NamespaceKind::Stream:
        return stream;
    case NamespaceKind::Vendor:
        return vendors.value(QLatin1String(ns.value)) + QLatin1String(ns.suffix);
    case NamespaceKind::Uri:
        return QLatin1String(ns.value);
    }
    return {};
}

// refusal is written to only on a refusal, so a caller that tells "refused" from "not set" must
// pass in an empty string.
QString endpointAddress(const QString &interfaceName, QString *refusal)
{
    const QByteArray variable = "VELTO_SOAP_ENDPOINT_" + interfaceName.toUpper().toLatin1();
    if (!qEnvironmentVariableIsSet(variable.constData()))
        return {};
    const QString value = qEnvironmentVariable(variable.constData());
    const QString problem = uriProblem(value, UriUse::Address);
    if (problem.isEmpty())
        return value;
    if (refusal)
        *refusal = refusalMessage(QString::fromLatin1(variable), value, problem, defaultEndpointAddress(interfaceName));
    return {};
}

QString defaultEndpointAddress(const QString &interfaceName) { return QStringLiteral("http://localhost/") + interfaceName; }

} // namespace velto::services

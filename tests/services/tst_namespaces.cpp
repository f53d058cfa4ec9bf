// The namespace and endpoint settings of the service bindings: a value that is empty, not a
// URI, or holds what XML cannot carry is refused with a message naming its variable, and the
// default stays in force; the WSDL written under any value is well-formed XML.

#include "services/Registry.h"
#include "services/Wsdl.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace velto::services;

namespace {

// Default-constructed and not read from the environment, so the expected texts below do not depend
// on the variable under test.
const NamespaceSettings defaults;

// Every variable of the settings, so that a row starts from the defaults.
const char *const kVariables[] = {
    "VELTO_SOAP_SERVICE_NS",      "VELTO_SOAP_CONTRACT_BASE",       "VELTO_SOAP_ARRAYS_NS",      "VELTO_SOAP_STREAM_NS",
    "VELTO_SOAP_VENDOR_TRACKING", "VELTO_SOAP_VENDOR_TRACEABILITY", "VELTO_SOAP_VENDOR_PAYMENT", "VELTO_SOAP_ENDPOINT_ISDMCEP",
};

// Where each setting shows in a WSDL: the unit, the default value, and the text that shows it
// there.
struct Place {
    // The last two fields serve refused values: defaultValue ends the refusal message, and inForce
    // must still appear in the WSDL.
    const char *unit;
    QString defaultValue, inForce;
};

Place placeOf(const QByteArray &variable)
{
    const auto vendor = [](const char *name) { return defaults.vendors.value(QLatin1String(name)); };
    if (variable == "VELTO_SOAP_SERVICE_NS")
        return {"WSCargas", defaults.service, QStringLiteral("targetNamespace=\"%1\"").arg(defaults.service)};
    // The base is a prefix, so it is looked for with a contract path appended, as in a namespace
    // declaration.
    if (variable == "VELTO_SOAP_CONTRACT_BASE")
        return {"WSCargas", defaults.contractBase, QStringLiteral("=\"%1SGT.WebService\"").arg(defaults.contractBase)};
    if (variable == "VELTO_SOAP_ARRAYS_NS")
        return {"WSCargas", defaults.arrays, QStringLiteral("=\"%1\"").arg(defaults.arrays)};
    if (variable == "VELTO_SOAP_STREAM_NS")
        return {"WSCTe", defaults.stream, QStringLiteral("=\"%1\"").arg(defaults.stream)};
    if (variable == "VELTO_SOAP_VENDOR_TRACKING")
        return {"WSIntegracaoRavex", vendor("tracking"),
                QStringLiteral("targetNamespace=\"%1/sivirafull/Service.asmx\"").arg(vendor("tracking"))};
    // The closing quote is left out, so the namespace may go on after the vendor part; the payment
    // branch does the same.
    if (variable == "VELTO_SOAP_VENDOR_TRACEABILITY")
        return {"WSIntegracaoSafeTrace", vendor("traceability"), QStringLiteral("targetNamespace=\"%1").arg(vendor("traceability"))};
    if (variable == "VELTO_SOAP_VENDOR_PAYMENT")
        return {"WS_PamCard", vendor("payment"), QStringLiteral("targetNamespace=\"%1").arg(vendor("payment"))};
    // Reached by whatever has no branch above, which for kVariables is the endpoint alone. A
    // variable added there needs its own branch here.
    return {"WS_CEP", QStringLiteral("http://localhost/ISDMCep"), QStringLiteral("location=\"http://localhost/ISDMCep\"")};
}

// Empty when `xml` is well-formed XML with namespaces; else the reader's complaint.
QString wellFormed(const QByteArray &xml)
{
    // The reader handles namespaces by default, so an undeclared prefix counts as an error too. An
    // error also makes atEnd() true and ends the loop.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    // Quotes up to 300 characters of the offending line. The reader counts lines from 1 and the
    // split list from 0, hence the subtraction.
    if (r.hasError())
        return QStringLiteral("%1 at line %2: %3").arg(r.errorString()).arg(r.lineNumber()).arg(QString::fromUtf8(xml.split('\n').value(int(r.lineNumber()) - 1).left(300)));
    return {};
}

// Holds one variable set and the rest of kVariables unset for as long as it lives, then unsets
// them all, so no row sees the value of another.
struct Environment {
    explicit Environment(const QByteArray &variable, const QByteArray &value)
    {
        for (const char *v : kVariables)
            qunsetenv(v);
        qputenv(variable.constData(), value);
    }
    ~Environment()
    {
        for (const char *v : kVariables)
            qunsetenv(v);
    }
};

} // namespace

// The data rows register into a local Registries, which allows many registrations in one process.
// loggedAtLoad() uses the library-wide one and relies on nobody having loaded it before.
class TestNamespaces : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void loggedAtLoad();
};

void TestNamespaces::refused_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("reason"); // empty: the value is taken

    // Paired by index with the reasons below, so the two lists must keep the same order and
    // length. The literal with the control character is split because "\x01b" would be read as one
    // longer escape.
    const QList<QPair<const char *, QByteArray>> bad{
        {"empty", QByteArray("")},
        {"quote, angle bracket and ampersand", QByteArray("urn:\"<x>&")},
        {"no scheme", QByteArray("tempuri.org/ns")},
        {"control character", QByteArray("urn:a\x01" "b")},
        {"space", QByteArray("http://example.com/a b")},
        {"broken percent escape", QByteArray("http://example.com/%zz")},
        {"delete character", QByteArray("urn:a\x7f")},
    };
    const QList<QString> reasons{
        QStringLiteral("is empty"),
        QStringLiteral("is not a URI: '\"' at position 5 is not allowed in one"),
        QStringLiteral("is not a URI: it does not start with a scheme such as http: or urn:"),
        QStringLiteral("holds U+0001 at position 6, a character XML cannot carry"),
        QStringLiteral("is not a URI: ' ' at position 21 is not allowed in one"),
        QStringLiteral("is not a URI: '%' at position 20 does not start an escape of two hexadecimal digits"),
        QStringLiteral("is not a URI: U+007F at position 6 is not allowed in one"),
    };
    for (const char *variable : kVariables) {
        for (qsizetype i = 0; i < bad.size(); ++i)
            QTest::addRow("%s, %s", variable, bad[i].first) << QByteArray(variable) << bad[i].second << reasons[i];
        // Decides two rows: an address may hold an ampersand, so there the reason is empty, and
        // the reserved XML namespace is tried only for namespace variables.
        const bool endpoint = QByteArray(variable).startsWith("VELTO_SOAP_ENDPOINT_");
        // A namespace declaration cannot carry an ampersand; an address can, as an attribute.
        QTest::addRow("%s, ampersand", variable)
            << QByteArray(variable) << QByteArray("http://example.com/svc?a=1&b=2")
            << (endpoint ? QString() : QStringLiteral("cannot be a namespace here: '&' at position 27 cannot be declared"));
        if (!endpoint)
            QTest::addRow("%s, the XML namespace", variable)
                << QByteArray(variable) << QByteArray("http://www.w3.org/XML/1998/namespace")
                << QStringLiteral("cannot be a namespace here: it is reserved by XML");
        // A port, a valid percent escape and a semicolon must all pass; the next row does the same
        // for raw UTF-8 letters.
        QTest::addRow("%s, taken", variable) << QByteArray(variable) << QByteArray("https://host.example:8443/p%C3%A1gina/x;y=1") << QString();
        QTest::addRow("%s, taken with non-ASCII letters", variable) << QByteArray(variable) << QByteArray("urn:integra\xc3\xa7\xc3\xa3o") << QString();
    }
}

// Each value goes through registration and the WSDL of the unit that shows it.
void TestNamespaces::refused()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, reason);
    // Needs a name to live until the end of the test, and must come before fromEnvironment() reads
    // the variables.
    const Environment env(variable, value);
    const NamespaceSettings settings = NamespaceSettings::fromEnvironment();
    // A fresh registry for the row, which also leaves the library-wide one untouched for
    // loggedAtLoad().
    Registries r;
    r.registerUnits(settings);
    const Place place = placeOf(variable);
    const QByteArray wsdl = wsdlDocument(r, r.unitIndex(QString::fromLatin1(place.unit)));
    QVERIFY(!wsdl.isEmpty());
    const QString problem = wellFormed(wsdl);
    // Checked before the branch on the reason, so it holds for refused and accepted values alike.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const QStringList refused = settingRefusals(r);
    if (reason.isEmpty()) {
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u'\n')));
        // The WSDL holds the value escaped: "a=1&b=2" has to be looked for as "a=1&amp;b=2".
        QVERIFY2(QString::fromUtf8(wsdl).contains(QString::fromUtf8(value).replace(u'&', QStringLiteral("&amp;"))),
                 "the value set is not in the WSDL");
        return;
    }
    QVERIFY2(QString::fromUtf8(wsdl).contains(place.inForce), qPrintable(place.inForce));
    // Exactly one, as the other settings are at their defaults and one bad value must not bring on
    // further refusals.
    QCOMPARE(refused.size(), 1);
    // The space after the name keeps a longer variable name with the same start from matching.
    QVERIFY2(refused[0].startsWith(QString::fromLatin1(variable) + u' '), qPrintable(refused[0]));
    QVERIFY2(refused[0].contains(reason), qPrintable(refused[0]));
    QVERIFY2(refused[0].endsWith(QStringLiteral("; the default %1 is used").arg(place.defaultValue)), qPrintable(refused[0]));
}

// The library's load routine logs each refusal, in the services category, and goes on.
void TestNamespaces::loggedAtLoad()
{
    // The messages appear only during the first load, so this test needs a process in which the
    // units are not yet registered.
    QVERIFY(!registries().registered());
    const Environment env("VELTO_SOAP_STREAM_NS", "urn:a b");
    // Not in kVariables, so Environment neither sets nor clears it; it is unset by hand below. Set
    // but empty counts as a refused value, not as absent.
    qputenv("VELTO_SOAP_ENDPOINT_ICTE", "");
    // Announced before the load. QTest fails the test if an announced message does not arrive, so
    // this checks the exact text as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, "VELTO_SOAP_STREAM_NS \"urn:a b\" is not a URI: ' ' at position 6 is not allowed in one; "
                                       "the default http://schemas.microsoft.com/Message is used");
    QTest::ignoreMessage(QtWarningMsg, "VELTO_SOAP_ENDPOINT_ICTE is empty; the default http://localhost/ICTe is used");
    registerUnits();
    qunsetenv("VELTO_SOAP_ENDPOINT_ICTE");
    QVERIFY(registries().registered());
    // Finding StreamBody under the default namespace shows that registration went on with the
    // default after the refusal.
    QVERIFY(!registries().types().find(defaults.stream, QStringLiteral("StreamBody")).isEmpty());
}

QTEST_GUILESS_MAIN(TestNamespaces)
#include "tst_namespaces.moc"

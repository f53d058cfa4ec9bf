// The WSDL documents of the binding units: what they declare, that their schemas compile
// with xmllint and validate the requests that the SOAP writer makes, that python3-zeep builds
// requests from them that the reader reads back, and `velto-host services --wsdl`.

#include "services/Registry.h"
#include "services/Soap.h"
#include "services/Wsdl.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

using namespace velto::services;

namespace {

// The namespace settings the tests run under: short, so that expectations stay readable.
const char *const kSettings[][2] = {
    {"VELTO_SOAP_SERVICE_NS", "urn:svc/"},
    {"VELTO_SOAP_CONTRACT_BASE", "urn:cb/"},
    {"VELTO_SOAP_ARRAYS_NS", "urn:arrays"},
    {"VELTO_SOAP_STREAM_NS", "urn:stream"},
    {"VELTO_SOAP_VENDOR_TRACKING", "urn:track"},
    {"VELTO_SOAP_VENDOR_PAYMENT", "urn:pay"},
};

// A small element tree of the document, with QName attribute values resolved to {uri}local.
struct Node {
    // The name is the local part, without a prefix. `child` matches on it alone, so a test that
    // cares which namespace an element is in has to look at `ns` itself, as `address` does.
    QString ns, name;
    // Keyed by the name as the document writes it, prefix included, so an attribute from another
    // namespace shows up as `wsdl:arrayType` in the expectations.
    QHash<QString, QString> attributes;
    // A node owns its children, so a pointer that `child` or `find` returns is valid only while
    // the root that `parse` gave is alive.
    std::vector<std::unique_ptr<Node>> children;
};

// Reads the document in one pass, with `stack` holding the open elements and `scopes` the prefixes
// in force at each of them. The result is null when the XML is not well-formed, so callers check
// it before they walk the tree.
std::unique_ptr<Node> parse(const QByteArray &xml)
{
    // Matched by local name, whatever the prefix of the attribute. Values of other attributes,
    // such as `name` or `soapAction`, keep their text even when it contains a colon.
    static const QStringList qnameAttributes{QStringLiteral("type"), QStringLiteral("base"), QStringLiteral("ref"),
                                             QStringLiteral("element"), QStringLiteral("message"),
                                             QStringLiteral("binding"), QStringLiteral("arrayType")};
    QXmlStreamReader r(xml);
    std::unique_ptr<Node> root;
    std::vector<Node *> stack;
    std::vector<QHash<QString, QString>> scopes;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Each element starts from a copy of its parent's prefixes and then adds its own
            // declarations. An inner declaration therefore replaces an outer one for that subtree
            // and is gone again after the end tag.
            QHash<QString, QString> scope = scopes.empty() ? QHash<QString, QString>() : scopes.back();
            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
                scope.insert(d.prefix().toString(), d.namespaceUri().toString());
            auto node = std::make_unique<Node>();
            node->ns = r.namespaceUri().toString();
            node->name = r.name().toString();
            for (const QXmlStreamAttribute &a : r.attributes()) {
                QString value = a.value().toString();
                const qsizetype colon = value.indexOf(QLatin1Char(':'));
                // With `tns` bound to urn:pay, `tns:fieldTO` becomes `{urn:pay}fieldTO`, so
                // expectations do not depend on the prefixes the writer picks. A value without a
                // colon, such as the MIME type of an HTTP input, or with an undeclared prefix
                // stays as it is.
                if (qnameAttributes.contains(a.name().toString()) && colon > 0 && scope.contains(value.left(colon)))
                    value = QLatin1Char('{') + scope.value(value.left(colon)) + QLatin1Char('}') + value.mid(colon + 1);
                node->attributes.insert(a.qualifiedName().toString(), value);
            }
            // Taken before the move below empties `node`. The pointer stays good while siblings
            // are added, because the vector of children holds pointers and its growth does not
            // move the nodes themselves.
            Node *raw = node.get();
            if (stack.empty())
                root = std::move(node);
            else
                stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
            scopes.push_back(scope);
        } else if (r.isEndElement()) {
            // Both stacks grow and shrink together, so the top of `scopes` belongs to the element
            // on top of `stack`.
            stack.pop_back();
            scopes.pop_back();
        }
    }
    // An error part way through drops the partial tree, so a truncated document cannot pass for a
    // short one.
    return r.hasError() ? nullptr : std::move(root);
}

// Returns the first direct child with this local name and, unless `name` is empty, this name.
// Namespaces are not compared, which lets the step `binding` find either a SOAP or an HTTP binding
// element.
const Node *child(const Node *node, const QString &local, const QString &name)
{
    // An xs:schema has no name attribute; its target namespace is what tells it from the other
    // schemas under `types`.
    const QString key = local == QLatin1String("schema") ? QStringLiteral("targetNamespace") : QStringLiteral("name");
    for (const auto &c : node->children)
        if (c->name == local && (name.isEmpty() || c->attributes.value(key) == name))
            return c.get();
    return nullptr;
}

// Follows a path of steps "local" or "local@name"; for xs:schema "schema@targetNamespace",
// whose slashes belong to the namespace.
const Node *find(const Node *node, const QString &path)
{
    // A namespace with slashes is cut into several steps here and put together again in the inner
    // loop. The walk starts at the children of `node`, not at `node` itself.
    const QStringList steps = path.split(QLatin1Char('/'));
    // Stops as soon as a step finds nothing, and the null that results is what the callers check.
    for (qsizetype i = 0; node && i < steps.size(); ++i) {
        const QString local = steps[i].section(QLatin1Char('@'), 0, 0);
        QString name = steps[i].section(QLatin1Char('@'), 1);
        const Node *next = child(node, local, name);
        // Lengthens the namespace one step at a time until a schema matches. For
        // `schema@urn:svc//element@CTe` the first try is `urn:svc`, then the empty step adds the
        // slash and `urn:svc/` matches, leaving `element@CTe` for the next round. The shortest
        // match wins, so a path cannot reach a schema if another one's namespace is a leading part
        // of its own, cut at a slash.
        while (!next && local == QLatin1String("schema") && i + 1 < steps.size()) {
            name += QLatin1Char('/') + steps[++i];
            next = child(node, local, name);
        }
        node = next;
    }
    return node;
}

// The attributes of a node as "key=value" pairs in key order, for comparison.
QString describe(const Node *node)
{
    // QHash has no stable order, so the keys are sorted to make the text comparable. Namespace
    // declarations are not among the attributes that QXmlStreamReader reports, so they do not
    // appear, while an unexpected extra attribute makes the comparison fail.
    QStringList keys = node->attributes.keys();
    keys.sort();
    QStringList parts;
    for (const QString &k : keys)
        parts << k + QLatin1Char('=') + node->attributes.value(k);
    return parts.join(QLatin1Char(' '));
}

// Builds the document anew on each call. `address` relies on this: it changes the environment just
// before the call and expects the result to show it.
QByteArray wsdlOf(const QString &unit)
{
    const Registries &r = registries();
    return wsdlDocument(r, r.unitIndex(unit));
}

// Debian's python3, which has python3-zeep and lxml (a developer's own python3 may not).
QString python() { return qEnvironmentVariable("VELTO_PYTHON3", QStringLiteral("/usr/bin/python3")); }
// The environment variable names the directory of the helper scripts and has to be set by whoever
// starts the test, as there is no default.
QString tool(const char *script) { return qEnvironmentVariable("VELTO_WSDL_TOOLS") + QLatin1Char('/') + QLatin1String(script); }

// The outcome of a child process. A status of -1 means that it did not start, did not finish in
// time or crashed, and `err` then holds Qt's description instead of the program's own messages.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs a program to its end and collects both output channels. The arguments go over as a list,
// without a shell, so paths need no quoting. The child inherits this process's environment,
// including the settings made in `initTestCase`.
Run run(const QString &program, const QStringList &args, const QString &dir = QString())
{
    QProcess p;
    // Needed by the xmllint calls, which pass bare file names.
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    Run r;
    // The limit is 60 seconds. A program that cannot be started also ends up here, since waiting
    // for it fails. If the child is still running, the destructor of QProcess kills it on return.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        r.err = p.errorString();
        return r;
    }
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The unit's WSDL in `dir`, with its schemas split into dir/xsd; empty on success.
QString writeWsdl(const QString &unit, const QTemporaryDir &dir)
{
    // The result is an error text instead of a bool, so that a test can show it through QVERIFY2.
    // The caller owns the directory and must keep it alive while it uses the files.
    QFile file(dir.filePath(QStringLiteral("unit.wsdl")));
    // An empty document writes 0 bytes and counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(wsdlOf(unit)) <= 0)
        return QStringLiteral("cannot write the WSDL");
    // Flushes the buffered data; without it the script could read a partial file.
    file.close();
    const Run split = run(python(),
                          {tool("split_schemas.py"), file.fileName(), dir.filePath(QStringLiteral("xsd"))});
    return split.status == 0 ? QString() : QStringLiteral("split_schemas.py: ") + split.err;
}

// What a message holds, one "path=value" line per value that is there, sorted: parameters by
// name, properties by name (only the specified ones), array items by their element name and
// index, as zeep's values are written.
void flatten(const QString &path, const Value &value, const QString &itemName, QStringList &out);

// Calls back into `flatten` for each property, so nested contracts lengthen the path with dots.
// The object has no line of its own: one with nothing specified leaves no trace, just as an empty
// JSON object does in the other overload.
void flattenObject(const QString &path, const Contract &object, QStringList &out)
{
    for (int i = 0; i < object.propertyCount(); ++i) {
        const PropertyInfo &p = object.property(i);
        // Absent and nil are different: an unspecified property gives no line, while one that is
        // specified but holds nothing gives `=nil`.
        if (!object.specified(i))
            continue;
        const QString name = path + QLatin1Char('.') + p.name;
        // An unbounded property repeats its element directly under the object, so its items read
        // `fields[0]`. A wrapped array has an element around the items, whose name is added:
        // `PracasValePedagio.PracaValePedagio[0]`.
        flatten(name, object.get(i), p.unbounded() ? QString() : p.itemName, out);
    }
}

// Scalars are turned into the same text that the JSON overload below produces, since the two lists
// are compared as strings. A decimal is written in its XML form, so 1234.50 has to come back with
// its trailing zero.
void flatten(const QString &path, const Value &value, const QString &itemName, QStringList &out)
{
    switch (value.held()) {
    case Value::Held::Nothing: out << path + QStringLiteral("=nil"); return;
    // A bool comes out of QVariant as `true` or `false`, which is how the JSON overload spells it.
    case Value::Held::Plain: out << path + QLatin1Char('=') + value.toVariant().toString(); return;
    case Value::Held::Decimal: out << path + QLatin1Char('=') + value.decimal()->toXml(); return;
    case Value::Held::DateTime: out << path + QLatin1Char('=') + value.dateTime()->toXml(); return;
    case Value::Held::Bytes: out << path + QLatin1Char('=') + QString::fromLatin1(value.bytes().toBase64()); return;
    case Value::Held::Object: flattenObject(path, *value.object(), out); return;
    case Value::Held::Array: {
        // An empty item name means that there is no wrapper level to show, and the index follows
        // the path directly.
        const QString prefix = itemName.isEmpty() ? path : path + QLatin1Char('.') + itemName;
        // Items get no item name of their own, so an array directly inside an array would add just
        // a second index.
        for (std::size_t i = 0; i < value.items().size(); ++i)
            flatten(prefix + QStringLiteral("[%1]").arg(i), value.items()[i], QString(), out);
        return;
    }
    }
}

// Produces the expected side of the comparison in the form that the overload for `Value` uses. For
// example `{"a": {"b": [7]}}` gives the single line `a.b[0]=7`. Wrapper names are ordinary keys
// here, because zeep's input spells them out.
void flatten(const QString &path, const QJsonValue &value, QStringList &out)
{
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        // The outermost object is passed with an empty path, so its keys, the parameter names,
        // start a path without a leading dot.
        for (auto it = o.begin(); it != o.end(); ++it)
            flatten(path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key(), it.value(), out);
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            flatten(path + QStringLiteral("[%1]").arg(i), a[i], out);
    } else if (value.isBool()) {
        out << path + (value.toBool() ? QStringLiteral("=true") : QStringLiteral("=false"));
    } else if (value.isDouble()) {
        // With 17 significant digits 2147483647 stays in plain digits; the default of 6 would give
        // 2.14748e+09 and would never match the reader's value.
        out << path + QLatin1Char('=') + QString::number(value.toDouble(), 'g', 17);
    } else {
        // An empty string still gives a line, ending in the equals sign, so the comparison notices
        // if the reader takes an empty element for an absent one.
        out << path + QLatin1Char('=') + value.toString();
    }
}

} // namespace

// Qt Test runs `initTestCase` before the other slots and calls each `_data` slot to fill the rows
// of the test it is named after. The tests share the registries and the environment, so a test
// that changes a variable has to put it back.
class TestWsdl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void schemaCompiles_data();
    void schemaCompiles();
    void messagesValidate_data();
    void messagesValidate();
    void zeepLoadsEveryUnit();
    void zeepRequestReadBack_data();
    void zeepRequestReadBack();
    void declarations_data();
    void declarations();
    void bindings_data();
    void bindings();
    void address_data();
    void address();
    void command_data();
    void command();
};

// The settings are in place before the units register and before a document is built, so the two
// cannot see different namespaces. Values that the caller's environment has for these variables
// are overwritten.
void TestWsdl::initTestCase()
{
    for (const auto &s : kSettings)
        qputenv(s[0], s[1]);
    // Removes an inherited endpoint, which would otherwise show up in the address of the WS_CEP
    // document.
    qunsetenv("VELTO_SOAP_ENDPOINT_ISDMCEP");
    registerUnits();
}

// The rows come from the registry, so a newly registered unit is covered without a change here.
void TestWsdl::schemaCompiles_data()
{
    QTest::addColumn<QString>("unit");
    const Registries &r = registries();
    for (int u = 0; u < r.unitCount(); ++u)
        QTest::newRow(qPrintable(r.unitName(u))) << r.unitName(u);
}

// Every schema of the document, split into files with the imports pointing at each other,
// compiles; the probe document is valid only when they did.
void TestWsdl::schemaCompiles()
{
    QFETCH(QString, unit);
    // Checked first, so that malformed XML fails here and not as an obscure error of the split
    // script.
    QVERIFY(parse(wsdlOf(unit)));
    QTemporaryDir dir;
    const QString split = writeWsdl(unit, dir);
    QVERIFY2(split.isEmpty(), qPrintable(split));
    // The file names are relative to the xsd directory that the split script fills, hence the
    // working directory. `--nonet` keeps xmllint from fetching schemas over the network, so
    // imports have to resolve locally.
    const Run lint = run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                                    QStringLiteral("driver.xsd"), QStringLiteral("probe.xml")},
                         dir.filePath(QStringLiteral("xsd")));
    // The start of the output is shown, because the first schema error is usually the cause of the
    // later ones.
    QVERIFY2(lint.status == 0, qPrintable(lint.err.left(2000)));
}

// Each unit gets a row, and the test fails for one without SOAP operations, so a unit with nothing
// but HTTP interfaces would need to be left out here.
void TestWsdl::messagesValidate_data()
{
    QTest::addColumn<QString>("unit");
    const Registries &r = registries();
    for (int u = 0; u < r.unitCount(); ++u)
        QTest::newRow(qPrintable(r.unitName(u))) << r.unitName(u);
}

// The example request and response of every SOAP operation of the unit (every element present)
// have bodies that the unit's schemas accept.
void TestWsdl::messagesValidate()
{
    QFETCH(QString, unit);
    QTemporaryDir dir;
    const QString split = writeWsdl(unit, dir);
    QVERIFY2(split.isEmpty(), qPrintable(split));
    const Registries &r = registries();
    // The steps are: write the envelopes to `env`, let bodies.py take the bodies out into `body`,
    // then validate these against the schemas in `xsd`. The bodies are taken out because the
    // unit's schemas describe them and not the envelope.
    QStringList envelopes;
    // QFile does not create directories, so `env` must exist before the first file is opened.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("env"))));
    for (int e = 0; e < r.interfaces().count(); ++e) {
        const InterfaceEntry &ie = r.interfaces().entry(e);
        const BindingStyle style = bindingStyle(*ie.declaration);
        // Skips interfaces of other units and those bound to plain HTTP, whose messages have no
        // SOAP envelope.
        if (ie.unit != r.unitIndex(unit) || (style != BindingStyle::Document && style != BindingStyle::Rpc))
            continue;
        for (const OperationView &opView : r.interfaces().operations(e)) {
            const auto op = OperationInfo::find(r.interfaces().name(e), opView.name);
            QVERIFY2(op, qPrintable(op.error()));
            const auto request = exampleRequest(*op);
            QVERIFY2(request, qPrintable(request.error()));
            const auto response = writeResponse(*op, exampleMessage(*op));
            QVERIFY2(response, qPrintable(response.error()));
            // `kind` ends up in the file name, as in `ICargas.ConfirmarFrete.request.xml`, and
            // `validate` later selects the files by that ending.
            for (const auto &[kind, xml] : {std::pair{"request", *request}, std::pair{"response", *response}}) {
                // The interface name keeps equally named operations of two interfaces apart. The
                // QFile goes out of scope at the end of each round, which closes it before the
                // script reads it.
                QFile file(dir.filePath(QStringLiteral("env/%1.%2.%3.xml").arg(r.interfaces().name(e), opView.name, QLatin1String(kind))));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(xml);
                envelopes << file.fileName();
            }
        }
    }
    // Without this check a unit whose operations were all skipped would pass without having
    // validated anything.
    QVERIFY(!envelopes.isEmpty());
    const Run bodies = run(python(),
                           QStringList{tool("bodies.py"), dir.filePath(QStringLiteral("body"))} + envelopes);
    QVERIFY2(bodies.status == 0, qPrintable(bodies.err));
    // Each envelope must have given one body file; one that got lost would otherwise simply go
    // unvalidated.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("body"))).entryList({QStringLiteral("*.xml")}).size(), envelopes.size());
    // Returns xmllint's complaints about one kind of message, or an empty string when there are
    // none. Requests and responses run separately, so a failure shows which kind it concerns.
    const auto validate = [&](const QString &kind) {
        // `entryList` gives bare file names, which is why xmllint runs in the body directory while
        // the schema is given by its full path.
        const QStringList files = QDir(dir.filePath(QStringLiteral("body"))).entryList({QStringLiteral("*.") + kind + QStringLiteral(".xml")});
        const Run lint = run(QStringLiteral("xmllint"),
                             QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                         dir.filePath(QStringLiteral("xsd/driver.xsd"))} + files,
                             dir.filePath(QStringLiteral("body")));
        // xmllint reports on stderr for good files too, with a line ending in `validates`; what
        // remains after dropping those is a complaint. If the program could not run at all, `err`
        // holds the process error, which stays in the list and fails the test as well.
        QStringList complaints = lint.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        complaints.removeIf([](const QString &line) { return line.endsWith(QLatin1String(" validates")); });
        return complaints.join(QLatin1Char('\n')).left(3000);
    };
    const QString requests = validate(QStringLiteral("request"));
    QVERIFY2(requests.isEmpty(), qPrintable(requests));
    const QString responses = validate(QStringLiteral("response"));
    if (!responses.isEmpty())
        qInfo().noquote() << responses;
    QVERIFY2(responses.isEmpty(), qPrintable(responses));
}

// zeep loads the document of every unit and finds each interface's port with all its operations.
void TestWsdl::zeepLoadsEveryUnit()
{
    // All documents go to one Python process, and its output must list the ports in the order
    // built here: units by index, and interfaces in registry order within a unit. The lists are
    // compared with their order.
    const Registries &r = registries();
    QTemporaryDir dir;
    QStringList files, expected;
    for (int u = 0; u < r.unitCount(); ++u) {
        QFile file(dir.filePath(r.unitName(u) + QStringLiteral(".wsdl")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wsdlDocument(r, u));
        files << file.fileName();
        // There is no filter on the binding style, so HTTP interfaces must be found as ports too.
        for (int e = 0; e < r.interfaces().count(); ++e) {
            if (r.interfaces().entry(e).unit != u)
                continue;
            QStringList operations;
            for (const OperationView &op : r.interfaces().operations(e))
                operations << op.name;
            // Sorted by name, so the order in which the registry keeps the operations does not
            // matter to the comparison.
            operations.sort();
            expected << QStringLiteral("%1.wsdl\t%2\t%3").arg(r.unitName(u), r.interfaces().name(e), operations.join(QLatin1Char(' ')));
        }
    }
    const Run zeep = run(python(), QStringList{tool("zeep_load.py")} + files);
    QVERIFY2(zeep.status == 0, qPrintable(zeep.err.right(2000)));
    QCOMPARE(zeep.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

void TestWsdl::zeepRequestReadBack_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("values"); // the parameters as zeep takes them
    // Accented letters and the characters that XML must escape have to survive the trip through
    // zeep's writer and our reader.
    QTest::newRow("postal code, RPC/encoded") << "WS_CEP" << "ISDMCep.ConsultaCep"
                                              << QByteArray(R"({"pHashAut": "h4sh", "cep": "01001-000", "pInfo": "São Paulo <centro> & cia"})");
    // False, 0 and an empty text are given on purpose: they must come back as present values, not
    // as absent ones. The second array item has just a Descricao, so fields that were not given
    // must stay unspecified. The decimal is a string, which keeps its trailing zero out of JSON's
    // number format.
    QTest::newRow("toll voucher, document") << "WSCargas" << "ICargas.IntegrarValePedagioCarga"
                                            << QByteArray(R"({"integracaoValePedagio": {
                                                "CompraComEixosSuspensos": false, "NumeroValePedagio": "VP-0042",
                                                "PracasValePedagio": {"PracaValePedagio": [
                                                    {"CodigoIntegracao": "J1", "Nome": "Praça Jacareí"}, {"Descricao": ""}]},
                                                "ProtocoloCarga": 77, "QuantidadeEixos": 0, "TipoIntegradora": "SemParar",
                                                "ValorTotalValePedagio": "1234.50"}})");
    // 2147483647 is the largest signed 32-bit integer, and the negative percentage checks the
    // sign.
    QTest::newRow("plain parameters") << "WSCargas" << "ICargas.InformarSeparacaoMercadoria"
                                          << QByteArray(R"({"protocolo": 2147483647, "percentualSeparacao": -5, "separacaoMercadoriaConfirmada": true})");
}

// zeep builds the request from our WSDL; our reader reads it into the values zeep was given.
void TestWsdl::zeepRequestReadBack()
{
    QFETCH(QString, unit);
    QFETCH(QString, operation);
    QFETCH(QByteArray, values);
    QTemporaryDir dir;
    QFile wsdl(dir.filePath(QStringLiteral("unit.wsdl")));
    QVERIFY(wsdl.open(QIODevice::WriteOnly));
    wsdl.write(wsdlOf(unit));
    // Closing writes out the buffer, so the script sees the whole document; the same holds for the
    // JSON file below.
    wsdl.close();
    QFile json(dir.filePath(QStringLiteral("values.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(values);
    json.close();
    const QString envelope = dir.filePath(QStringLiteral("request.xml"));
    const Run zeep = run(python(), {tool("zeep_request.py"), wsdl.fileName(),
                                                        operation, json.fileName(), envelope});
    QVERIFY2(zeep.status == 0, qPrintable(zeep.err.right(2000)));
    QFile request(envelope);
    QVERIFY(request.open(QIODevice::ReadOnly));

    // Takes interface and operation as one dotted name, the same string that the script receives.
    const auto op = OperationInfo::find(operation);
    QVERIFY2(op, qPrintable(op.error()));
    const auto message = readRequest(*op, &request);
    QVERIFY2(message, qPrintable(message.error()));
    QStringList read;
    // `message->params` has one entry per declared parameter, in the same order, so the index
    // serves both. Out parameters are skipped because a request does not carry them.
    for (qsizetype p = 0; p < op->params.size(); ++p)
        if (op->params[p].mode != catalog::ParamMode::Out)
            flatten(op->params[p].name, message->params[std::size_t(p)], op->params[p].itemName, read);
    QStringList given;
    // The empty path makes the parameter names the first part of each line, matching the names
    // passed to `flatten` above.
    flatten(QString(), QJsonDocument::fromJson(values).object(), given);
    // The reader's lines follow the declaration order, while QJsonObject iterates by key, so both
    // lists are sorted before they are compared.
    read.sort();
    given.sort();
    QCOMPARE(read, given);
}

// Each row gives a path for `find` and the full attribute list as `describe` prints it: keys in
// sorted order, and type names as `{namespace}local`. An attribute left out of the expectation,
// such as `nillable`, is thereby asserted to be absent.
void TestWsdl::declarations_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attributes");

    const QString types = QStringLiteral("types/schema@");
    // The last slash separates the path steps and is not part of this namespace.
    const QString cte = types + QStringLiteral("urn:cb/Dominio.ObjetosDeValor.WebService.CTe/");
    QTest::newRow("optional nillable text") << "WSCTe" << cte + "complexType@CTe/sequence/element@Chave"
                                            << "minOccurs=0 name=Chave nillable=true type={http://www.w3.org/2001/XMLSchema}string";
    QTest::newRow("optional decimal") << "WSCTe" << cte + "complexType@CTe/sequence/element@AliquotaISS"
                                      << "minOccurs=0 name=AliquotaISS type={http://www.w3.org/2001/XMLSchema}decimal";
    QTest::newRow("contract of another namespace")
        << "WSCTe" << cte + "complexType@CTe/sequence/element@CentroResultado"
        << "minOccurs=0 name=CentroResultado nillable=true type={urn:cb/Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil}CentroResultado";
    QTest::newRow("element class") << "WSCTe" << cte + "element@CTe"
                                   << "name=CTe nillable=true type={urn:cb/Dominio.ObjetosDeValor.WebService.CTe}CTe";
    QTest::newRow("byte array") << "WSCTe" << types + "urn:stream/simpleType@StreamBody/restriction"
                                << "base={http://www.w3.org/2001/XMLSchema}base64Binary";
    // The double slash is needed: the service namespace `urn:svc/` itself ends in a slash, and the
    // second one starts the next step.
    QTest::newRow("stream parameter") << "WSCTe" << types + "urn:svc//element@EnviarArquivoXMLCTe/complexType/sequence/element@arquivo"
                                      << "name=arquivo type={urn:stream}StreamBody";
    // No minOccurs is expected, which in XML Schema means that the element must occur exactly
    // once. `find` joins three steps to get this namespace, since it contains two slashes.
    QTest::newRow("required plain") << "WSIntegracaoRavex" << types + "urn:track/sivirafull/Service.asmx/complexType@Anomalia/sequence/element@TipoRetorno"
                                    << "name=TipoRetorno type={http://www.w3.org/2001/XMLSchema}int";
    // The last step has no name, so it takes the first element of the sequence; an array type is
    // expected to declare its item element there.
    QTest::newRow("array items by item type") << "WSIntegracaoRavex"
                                              << types + "urn:track/sivirafull/Service.asmx/complexType@ArrayOfNotaFiscal/sequence/element"
                                              << "maxOccurs=unbounded minOccurs=0 name=NotaFiscal nillable=true type={urn:track/sivirafull/Service.asmx}NotaFiscal";
    QTest::newRow("schema reference") << "WSIntegracaoRavex"
                                      << types + "urn:track/sivirafull/Service.asmx/complexType@ReturnDataset/sequence/element"
                                      << "ref={http://www.w3.org/2001/XMLSchema}schema";
    QTest::newRow("dataset rows") << "WSIntegracaoRavex"
                                  << types + "urn:track/sivirafull/Service.asmx/complexType@ReturnDataset/sequence/any"
                                  << "minOccurs=0 processContents=lax";
    QTest::newRow("HTTP result element") << "WSIntegracaoRavex" << types + "urn:track/sivirafull/Service.asmx/element@ArrayOfAnomalia"
                                         << "name=ArrayOfAnomalia nillable=true type={urn:track/sivirafull/Service.asmx}ArrayOfAnomalia";
    // Unlike the array of contracts above, the items are not nillable, because a plain int has no
    // nil form here.
    QTest::newRow("plain array items") << "WSCargas" << types + "urn:arrays/complexType@ArrayOfint/sequence/element"
                                       << "maxOccurs=unbounded minOccurs=0 name=int type={http://www.w3.org/2001/XMLSchema}int";
    QTest::newRow("unqualified optional") << "WS_PamCard" << types + "urn:pay/complexType@fieldTO/sequence/element@key"
                                          << "form=unqualified minOccurs=0 name=key type={http://www.w3.org/2001/XMLSchema}string";
    // The repeated element sits directly in the contract, with no ArrayOf type between; this is
    // the unbounded case that `flattenObject` writes without a wrapper name.
    QTest::newRow("unbounded items without wrapper")
        << "WS_PamCard" << types + "urn:pay/complexType@requestTO/sequence/element@fields"
        << "form=unqualified maxOccurs=unbounded minOccurs=0 name=fields nillable=true type={urn:pay}fieldTO";
    QTest::newRow("unqualified result") << "WS_PamCard" << types + "urn:pay/element@executeResponse/complexType/sequence/element"
                                        << "form=unqualified minOccurs=0 name=return type={urn:pay}responseTO";
    QTest::newRow("nillable parameter") << "WSCargas" << types + "urn:svc//element@ConfirmarFrete/complexType/sequence/element"
                                        << "name=protocolo nillable=true type={urn:cb/Dominio.ObjetosDeValor.WebService.Carga}Protocolos";
    QTest::newRow("result element") << "WSCargas" << types + "urn:svc//element@ConfirmarFreteResponse/complexType/sequence/element"
                                    << "minOccurs=0 name=ConfirmarFreteResult nillable=true type={urn:cb/SGT.WebService}RetornoOfboolean";
    QTest::newRow("inheritance") << "ApisulLog" << types + "urn:cb/ApisulLog.Integracao.Modelo/complexType@MotoristaModeloIntegracao/complexContent/extension"
                                 << "base={urn:cb/ApisulLog.Integracao.Modelo}BaseModeloIntegracao";
    // The array type is a QName with brackets behind it. `parse` resolves the prefix and leaves
    // the brackets, and the attribute keeps its own `wsdl` prefix in the key.
    QTest::newRow("encoded array") << "WS_CEP" << types + "urn:ActionWebService/complexType@CepStructArray/complexContent/restriction/attribute"
                                   << "ref={http://schemas.xmlsoap.org/soap/encoding/}arrayType wsdl:arrayType={urn:ActionWebService}CepStruct[]";
    QTest::newRow("encoded array items") << "WS_CEP" << types + "urn:ActionWebService/complexType@CepStructArray/complexContent/restriction/sequence/element"
                                         << "form=unqualified maxOccurs=unbounded minOccurs=0 name=item nillable=true type={urn:ActionWebService}CepStruct";
    QTest::newRow("byte array result") << "WS_MDE" << "message@ISDM_XmlArmazenadoResponse/part"
                                       << "name=return type={http://www.w3.org/2001/XMLSchema}base64Binary";
    QTest::newRow("encoded in and var parts") << "WS_CEP" << "message@ISDMCep_AS_GetParamsRequest/part@OwnerData"
                                              << "name=OwnerData type={http://www.w3.org/2001/XMLSchema}anyType";
    QTest::newRow("out part in the response") << "WS_CEP" << "message@ISDMCep_AS_ApplyUpdatesResponse/part@ErrorCount"
                                              << "name=ErrorCount type={http://www.w3.org/2001/XMLSchema}int";
    QTest::newRow("HTTP form field") << "WSIntegracaoRavex" << "message@SiviraFullWebServiceHttpGet_AutenticarRequest/part@Login"
                                     << "name=Login type={http://www.w3.org/2001/XMLSchema}string";
    // The result part refers to a global element, whereas the form field above names a type.
    QTest::newRow("HTTP result body") << "WSIntegracaoRavex" << "message@SiviraFullWebServiceHttpPost_RetornarAnomaliasResponse/part"
                                      << "element={urn:track/sivirafull/Service.asmx}ArrayOfAnomalia name=Body";
}

void TestWsdl::declarations()
{
    QFETCH(QString, unit);
    QFETCH(QString, path);
    QFETCH(QString, attributes);
    const auto root = parse(wsdlOf(unit));
    QVERIFY(root);
    // Points into the tree that `root` owns, so `root` has to stay in scope until the comparison
    // is done.
    const Node *node = find(root.get(), path);
    QVERIFY2(node, qPrintable(path));
    QCOMPARE(describe(node), attributes);
}

// The `operation` column joins two things with a bar: the path of an element below the binding,
// and the attributes expected on it. The `input` column holds the expected attributes of the SOAP
// body and is empty for HTTP bindings, which skips that check.
void TestWsdl::bindings_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("binding");   // the soap:binding or http:binding
    QTest::addColumn<QString>("operation"); // an operation's binding details
    QTest::addColumn<QString>("input");

    QTest::newRow("document") << "WSCargas" << "ICargas" << "style=document transport=http://schemas.xmlsoap.org/soap/http"
                              << "operation@ConfirmarFrete/operation|soapAction=urn:svc/ICargas/ConfirmarFrete style=document"
                              << "use=literal";
    // The empty soapAction must still be written as an attribute, so the expectation has the key
    // with nothing after the equals sign.
    QTest::newRow("document without action") << "WS_PamCard" << "WSTransacional"
                                             << "style=document transport=http://schemas.xmlsoap.org/soap/http"
                                             << "operation@execute/operation|soapAction= style=document" << "use=literal";
    QTest::newRow("rpc") << "WS_CEP" << "ISDMCep" << "style=rpc transport=http://schemas.xmlsoap.org/soap/http"
                         << "operation@ConsultaCep/operation|soapAction=urn:U_SDM-ISDMCep#ConsultaCep style=rpc"
                         << "encodingStyle=http://schemas.xmlsoap.org/soap/encoding/ namespace=urn:U_SDM-ISDMCep use=encoded";
    QTest::newRow("rpc, Latin-1 service") << "U_AverbacaoSeguroATM" << "ATMWebSvrPortType"
                                          << "style=rpc transport=http://schemas.xmlsoap.org/soap/http"
                                          << "operation@averbaCTe/operation|soapAction=urn:ATMWebSvr#averbaCTe style=rpc"
                                          << "encodingStyle=http://schemas.xmlsoap.org/soap/encoding/ namespace=urn:ATMWebSvr use=encoded";
    QTest::newRow("HTTP GET") << "WSIntegracaoRavex" << "SiviraFullWebServiceHttpGet" << "verb=GET"
                              << "operation@Autenticar/operation|location=/Autenticar" << "";
    // The `type` of a MIME content element is no QName; having no colon, it passes through `parse`
    // unchanged.
    QTest::newRow("HTTP POST") << "WSIntegracaoRavex" << "SiviraFullWebServiceHttpPost" << "verb=POST"
                               << "operation@Autenticar/input/content|type=application/x-www-form-urlencoded" << "";
    QTest::newRow("HTTP result") << "WSIntegracaoRavex" << "SiviraFullWebServiceHttpGet" << "verb=GET"
                                 << "operation@Autenticar/output/mimeXml|part=Body" << "";
    QTest::newRow("SOAP beside HTTP") << "WSIntegracaoRavex" << "SiviraFullWebServiceSoap"
                                      << "style=document transport=http://schemas.xmlsoap.org/soap/http"
                                      << "operation@Autenticar/operation|soapAction=urn:track/sivirafull/Service.asmx/Autenticar style=document"
                                      << "use=literal";
}

void TestWsdl::bindings()
{
    QFETCH(QString, unit);
    QFETCH(QString, interface);
    QFETCH(QString, binding);
    QFETCH(QString, operation);
    QFETCH(QString, input);
    const auto root = parse(wsdlOf(unit));
    QVERIFY(root);
    // The binding is found by the interface name plus `Binding`, so that naming rule is tested
    // along the way.
    const Node *b = find(root.get(), QStringLiteral("binding@") + interface + QStringLiteral("Binding"));
    QVERIFY(b);
    // The binding must refer to the port type of its interface in the document's own target
    // namespace; `parse` has already resolved the prefix.
    QCOMPARE(b->attributes.value(QStringLiteral("type")), QLatin1Char('{') + root->attributes.value(QStringLiteral("targetNamespace")) + QLatin1Char('}') + interface);
    QCOMPARE(describe(find(b, QStringLiteral("binding"))), binding);
    const Node *op = find(b, operation.section(QLatin1Char('|'), 0, 0));
    QVERIFY2(op, qPrintable(operation));
    QCOMPARE(describe(op), operation.section(QLatin1Char('|'), 1));
    if (!input.isEmpty()) {
        // Keeps just the first step, such as `operation@ConfirmarFrete`, from which the paths of
        // the two bodies are built.
        const QString name = operation.section(QLatin1Char('/'), 0, 0);
        // The body of the response must carry the same attributes as that of the request, so a
        // single column serves both.
        for (const char *direction : {"/input/body", "/output/body"}) {
            const Node *body = find(b, name + QLatin1String(direction));
            QVERIFY(body);
            QCOMPARE(describe(body), input);
        }
    }
}

void TestWsdl::address_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("location");
    QTest::newRow("set") << QByteArray("https://cep.example.com/soap/ISDMCep") << "https://cep.example.com/soap/ISDMCep";
    // A null QByteArray stands for a variable that is not set; the address then falls back to
    // localhost with the interface name as path.
    QTest::newRow("not set") << QByteArray() << "http://localhost/ISDMCep";
}

void TestWsdl::address()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, location);
    if (setting.isNull())
        qunsetenv("VELTO_SOAP_ENDPOINT_ISDMCEP");
    else
        qputenv("VELTO_SOAP_ENDPOINT_ISDMCEP", setting);
    const auto root = parse(wsdlOf(QStringLiteral("WS_CEP")));
    // Done before the checks, because a failing QVERIFY returns from the function at once and
    // would leave the setting behind for the tests that follow.
    qunsetenv("VELTO_SOAP_ENDPOINT_ISDMCEP");
    QVERIFY(root);
    const Node *address = find(root.get(), QStringLiteral("service@WS_CEP/port@ISDMCep/address"));
    QVERIFY(address);
    // `find` compares local names alone, so this tells the SOAP address element from the one of
    // the HTTP binding.
    QCOMPARE(address->ns, QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/"));
    QCOMPARE(address->attributes.value(QStringLiteral("location")), location);
}

// The rows cover the three exit codes expected here: 0 for success, 1 for a unit that does not
// exist and 2 for options that cannot be combined.
void TestWsdl::command_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // contained in stdout (status 0) or stderr
    QTest::newRow("unit") << QStringList{"--wsdl", "WS_PamCard"} << 0
                          << "<wsdl:port name=\"WSTransacional\" binding=\"tns:WSTransacionalBinding\">";
    QTest::newRow("unknown unit") << QStringList{"--wsdl", "WS_Nope"} << 1 << "no binding unit WS_Nope";
    QTest::newRow("with another mode") << QStringList{"--wsdl", "WS_CEP", "--summary"} << 2 << "give one of";
}

void TestWsdl::command()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, output);
    // Starts the built program as a separate process, so it registers its own units and shares
    // just the environment with this test.
    const Run r = run(qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host/velto-host"), QStringList{QStringLiteral("services")} + args);
    QCOMPARE(r.status, status);
    // On failure both channels are shown, since the expected text may have gone to the wrong one.
    QVERIFY2((status == 0 ? r.out : r.err).contains(output), qPrintable(r.out.left(500) + r.err));
    // The whole of stdout has to parse, so a stray message printed before or after the document
    // would fail here.
    if (status == 0)
        QVERIFY(parse(r.out.toUtf8()));
}

// Gives the test a QCoreApplication without a GUI, so that it runs on machines without a display.
QTEST_GUILESS_MAIN(TestWsdl)
#include "tst_wsdl.moc"

// SOAP messages of the registered interfaces, written and read back: document/literal and
// RPC/encoded, the optional-element rule, nil, arrays and their item names, inheritance,
// decimals and dates as written, variants, base64, and hostile input.

#include "tests/services/ValueDump.h"
#include "services/Soap.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QXmlStreamReader>

using namespace velto::services;

namespace {

using velto::services::test::dump;

// Puts a message into text for comparison, one "name=value" for each parameter that travels in the
// given direction, with the result last in a response. A parameter that does not travel is left
// out, since the reader cannot have got it back.
QString dump(const OperationInfo &op, const Message &m, bool response)
{
    QStringList parts;
    for (int i = 0; i < op.params.size(); ++i) {
        // Only In is left out of a response and only Out of a request, so a parameter of another
        // mode, such as var, appears in both.
        const bool carried = response ? op.params[i].mode != velto::services::catalog::ParamMode::In
                                      : op.params[i].mode != velto::services::catalog::ParamMode::Out;
        // Values are matched to parameters by position. m.params must therefore have an entry for
        // each parameter of the operation, also for those that are not carried.
        if (carried)
            parts << op.params[i].name + QLatin1Char('=') + dump(m.params[std::size_t(i)]);
    }
    if (response && op.result)
        parts << QStringLiteral("result=") + dump(m.result);
    return parts.join(QLatin1Char('\n'));
}

// Finds an operation by INTERFACE.OPERATION. An unknown name ends the whole program through
// qFatal: QVERIFY returns without a value and cannot be used in a function that returns one.
OperationInfo operation(const QString &qualified)
{
    Result<OperationInfo> op = OperationInfo::find(qualified);
    if (!op)
        qFatal("%s", qPrintable(op.error()));
    return *op;
}

// The child elements of the first element named `parent`, as {ns}name or name.
QStringList childElements(const QByteArray &xml, const QString &parent)
{
    QXmlStreamReader r(xml);
    QStringList out;
    // -1 until the parent is found, 0 directly inside it, 1 inside a child. For <p><a><b/></a></p>
    // it goes to 0 at p, to 1 at a, which is listed, to 2 at b, which is not, and back to 0 before
    // the end of p.
    int depth = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Compares the local name only, so the prefix and namespace of the parent do not
            // matter.
            if (depth < 0 && r.name() == parent) {
                depth = 0;
                continue;
            }
            if (depth >= 0 && ++depth == 1)
                out << (r.namespaceUri().isEmpty() ? r.name().toString() : QStringLiteral("{%1}%2").arg(r.namespaceUri(), r.name()));
        } else if (r.isEndElement() && depth >= 0) {
            // The test sees the value before the decrement: 0 means that this end tag is the
            // parent's own. Stopping here keeps a later element of the same name out of the list.
            if (depth-- == 0)
                break;
        }
    }
    // A parent without children and a parent that does not occur both give an empty list.
    return out;
}

Value text(const QString &s) { return Value::plain(s); }

// Assigns a property by name and ends the program when the contract refuses it, because a test
// that went on would check a message it had not built.
void set(Contract &c, const char *name, Value v)
{
    const Result<Value> r = c.set(QString::fromLatin1(name), std::move(v));
    if (!r)
        qFatal("%s", qPrintable(r.error()));
}

// Wraps a body as it stands, without escaping, so that rows can put broken XML in it. The prefixes
// soap, xsi and xs are declared on the root alone, and the bodies use them without declaring them.
QByteArray envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body>"
        + body + "</soap:Body></soap:Envelope>";
}

// A response of the postal-code query (RPC) with `items` addresses.
QByteArray cepResponse(int items)
{
    // The return element resets the default namespace, so the items and their fields are
    // unqualified. With items at 0 it stays empty.
    QByteArray body = "<ConsultaCepResponse xmlns=\"urn:U_SDM-ISDMCep\"><return xmlns=\"\">";
    // cod_munic numbers the addresses from 0, which lets a test recognise the last one. The street
    // literal is split after \xa7 because a hex escape takes in every hex digit that follows, and
    // the next letter, a, is one.
    for (int i = 0; i < items; ++i)
        body += "<item><cod_munic>" + QByteArray::number(i) + "</cod_munic><cep>01001-000</cep><endereco>Pra\xc3\xa7" "a da S\xc3\xa9"
                "</endereco><uf>SP</uf><nome_munic>S\xc3\xa3o Paulo</nome_munic><bairro>S\xc3\xa9</bairro></item>";
    return envelope(body + "</return></ConsultaCepResponse>");
}

} // namespace

// Most tests take one path: look up an operation, build a Message, write it, look for a fragment
// in the XML, read it back and compare the two dumps. The others feed handwritten XML to the
// reader or expect a refusal. The class holds no state of its own; what the tests share is the
// registries.
class TestSoap : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the other tests and their _data functions. The rows of
    // everyOperationRoundTrips_data come from the registries, and operation() looks names up in
    // them, so the units must be registered by then.
    void initTestCase() { registerUnits(); }
    void everyOperationRoundTrips_data();
    void everyOperationRoundTrips();
    void optionalElements();
    void wireForm_data();
    void wireForm();
    void inheritance();
    void variants_data();
    void variants();
    void latin1();
    void schemaReference();
    void responseParameters();
    void unknownElementsSkipped();
    void largeResponse();
    void httpInterfaces();
    void writerRefuses_data();
    void writerRefuses();
    void badInput_data();
    void badInput();
    void limits_data();
    void limits();
};

// Makes one row for each interface name. A name can be registered more than once, and the test
// resolves it to its first registration, so a second row would repeat the same work. Names with
// Http in them are left out because the writer refuses those operations, as httpInterfaces()
// checks.
void TestSoap::everyOperationRoundTrips_data()
{
    QTest::addColumn<QString>("interfaceName");
    const InterfaceRegistry &itfs = registries().interfaces();
    QStringList seen;
    for (int e = 0; e < itfs.count(); ++e) {
        const QString name = itfs.name(e);
        if (!seen.contains(name) && !name.contains(QLatin1String("Http")))
            QTest::newRow(qPrintable(name)) << name;
        seen << name;
    }
}

// Example values of every operation (every element present) go out and come back unchanged,
// as a request and as a response.
void TestSoap::everyOperationRoundTrips()
{
    QFETCH(QString, interfaceName);
    const InterfaceRegistry &itfs = registries().interfaces();
    // The name comes from the registry, so findByName gives at least one entry and first() is
    // valid. The first operation that fails ends the row, and the message names it.
    for (const OperationView &view : itfs.operations(itfs.findByName(interfaceName).first())) {
        const OperationInfo op = operation(interfaceName + QLatin1Char('.') + view.name);
        // One example serves both directions: the request takes only its parameters, the response
        // the whole message with its result.
        const Message sent = exampleMessage(op);
        const Result<QByteArray> request = writeRequest(op, sent.params);
        QVERIFY2(request.ok(), qPrintable(op.name + QStringLiteral(": ") + request.error()));
        const Result<Message> back = readRequest(op, *request);
        QVERIFY2(back.ok(), qPrintable(op.name + QStringLiteral(": ") + back.error()));
        // The dump of a request leaves out parameters, and that of a response in parameters, so
        // values that never travelled do not count as differences.
        QCOMPARE(dump(op, *back, false), dump(op, sent, false));

        const Result<QByteArray> response = writeResponse(op, sent);
        QVERIFY2(response.ok(), qPrintable(op.name + QStringLiteral(": ") + response.error()));
        const Result<Message> answer = readResponse(op, *response);
        QVERIFY2(answer.ok(), qPrintable(op.name + QStringLiteral(": ") + answer.error()));
        QCOMPARE(dump(op, *answer, true), dump(op, sent, true));
    }
}

// A new object writes none of its optional elements; an assigned one is written even when
// it is empty, zero or false.
void TestSoap::optionalElements()
{
    const OperationInfo op = operation(QStringLiteral("ISMP.InserePontoSMP"));
    const QString ns = QStringLiteral("http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo");
    // This object shows that a new one has nothing specified, and its class is used again below
    // for the item. The registered class name ends in 2, while the XML element is
    // SMPPontoModeloIntegracao.
    ContractPtr ponto = Contract::create(QStringLiteral("SMPPontoModeloIntegracao2"), QStringLiteral("ApisulLog"));
    QVERIFY(ponto);
    QVERIFY(!ponto->specified(u"Apelido"));

    // The order is that of the operation: token, listPontoSMP, idSMP. Values are matched by
    // position, and the types, int, array and 64-bit integer, follow the declared ones.
    std::vector<Value> params;
    params.push_back(Value::plain(7));
    params.push_back(Value::array({}));
    params.push_back(Value::plain(qint64(9)));
    params[1].items().push_back(Value::object(Contract::create(ponto->contractClass())));
    Result<QByteArray> xml = writeRequest(op, params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    QCOMPARE(childElements(*xml, QStringLiteral("SMPPontoModeloIntegracao")), QStringList());

    // A reference into params, so what is set here goes out with the second writeRequest.
    Contract &item = *params[1].items()[0].object();
    set(item, "Apelido", text(QString()));
    set(item, "Raio", Value::plain(0));
    set(item, "IdSMPPonto", Value::plain(qint64(0)));
    set(item, "JanelaFinal", Value()); // nillable: nil
    QVERIFY(item.specified(u"Apelido"));
    xml = writeRequest(op, params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    // The elements come in the order of the class, not in that of the assignments: Raio was set
    // second and is written last.
    QCOMPARE(childElements(*xml, QStringLiteral("SMPPontoModeloIntegracao")),
             QStringList({QStringLiteral("{%1}Apelido").arg(ns), QStringLiteral("{%1}IdSMPPonto").arg(ns), QStringLiteral("{%1}JanelaFinal").arg(ns), QStringLiteral("{%1}Raio").arg(ns)}));
    // The search text begins at the local name, which leaves the choice of prefix to the writer.
    QVERIFY(xml->contains("JanelaFinal xsi:nil=\"true\"/>"));

    const Result<Message> back = readRequest(op, *xml);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    const Contract &read = *back->params[1].items()[0].object();
    QVERIFY(read.specified(u"Apelido"));
    // A nil element counts as specified although its value is nothing, whereas Cidade, which was
    // never sent, is not specified. The reader must keep these two states apart, or a message read
    // and written again would lose its nil.
    QVERIFY(read.specified(u"JanelaFinal"));
    QVERIFY(read.get(u"JanelaFinal").isNothing());
    QVERIFY(!read.specified(u"Cidade"));
    QCOMPARE(read.get(u"Raio").toVariant(), QVariant(0));
}

// The row number selects the case in wireForm() that builds the message. The fragments hold the
// delimiters around a value, so that the whole text must match and not just its start.
void TestSoap::wireForm_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("expected");
    // The value has more digits than a double can hold, so a detour through floating point would
    // lose the last one. In the next row the same detour would turn 12.50 into 12.5.
    QTest::newRow("decimal keeps its digits") << "ISMP.InserePontoSMP" << 0 << QByteArray(">0.1000000000000000000001</");
    QTest::newRow("decimal keeps trailing zeros") << "ISMP.InserePontoSMP" << 1 << QByteArray(">12.50</");
    QTest::newRow("dateTime keeps its offset") << "ISMP.InserePontoSMP" << 2 << QByteArray(">2026-03-01T08:15:30.250-03:00</");
    QTest::newRow("dateTime without offset stays without") << "ISMP.InserePontoSMP" << 3 << QByteArray(">2026-03-01T08:15:30</");
    QTest::newRow("array items by their item name")
        << "ICTe.BuscarCTesPorCarga" << 4 << QByteArray(":int>5</");
    QTest::newRow("unbounded items repeat unqualified, no wrapper")
        << "WSTransacional.execute" << 5 << QByteArray("<arg0><fields><key>a</key></fields><fields><key>b</key></fields></arg0>");
    QTest::newRow("tracking array without item name: the item type's name")
        << "SiviraFullWebServiceSoap.ImportarViagem" << 6 << QByteArray("<ns1:Entregas><ns1:Entrega>");
    // The bytes 00 01 02 give AAEC, and the single byte ff that remains gives /w==.
    QTest::newRow("bytes as base64") << "ICTe.EnviarArquivoXMLCTe" << 7 << QByteArray(">AAEC/w==</");
    QTest::newRow("byte result as base64") << "ISDM.XmlArmazenado" << 9 << QByteArray("<return xsi:type=\"xs:base64Binary\">PENU/w==</return>");
    // The number in arrayType is the count of items, here 1.
    QTest::newRow("RPC array: its own type, items")
        << "ISDMCep.ConsultaCep" << 8 << QByteArray("xsi:type=\"ns2:CepStructArray\" soapenc:arrayType=\"ns2:CepStruct[1]\"><item xsi:type=\"ns2:CepStruct\">");
}

// What the written XML holds for values that a careless writer would change.
void TestSoap::wireForm()
{
    QFETCH(QString, op);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    const OperationInfo info = operation(op);
    // Starts with an entry for each parameter, so a case needs to fill only the one it is about
    // and can reach it by index.
    Message m = emptyMessage(info);
    // Set to true in the cases that fill the result. It then selects the writer, the reader and
    // the direction of the dump together.
    bool response = false;
    switch (row) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Values are built from the inside out and moved: carga into cargas, cargas into ponto,
        // ponto into the message. Each must be complete before it is moved, since the variable can
        // no longer be used afterwards.
        ContractPtr ponto = Contract::create(QStringLiteral("SMPPontoModeloIntegracao2"), QStringLiteral("ApisulLog"));
        ContractPtr carga = Contract::create(QStringLiteral("SMPPontoCargaModeloIntegracao2"), QStringLiteral("ApisulLog"));
        // Rows 0 and 1 test a decimal in a nested array, rows 2 and 3 a dateTime directly on the
        // point.
        if (row < 2) {
            set(*carga, "ValorCarga", Value::decimal(*XSDecimal::fromXml(row == 0 ? u"0.1000000000000000000001" : u"12.50")));
            std::vector<Value> cargas;
            cargas.push_back(Value::object(std::move(carga)));
            set(*ponto, "Cargas", Value::array(std::move(cargas)));
        } else {
            set(*ponto, "JanelaFinal",
                Value::dateTime(*XSDateTime::fromXml(row == 2 ? u"2026-03-01T08:15:30.250-03:00" : u"2026-03-01T08:15:30")));
        }
        m.params[1].items().push_back(Value::object(std::move(ponto)));
        break;
    }
    case 4: {
        // The result wrapper of a CTe search holds ArrayOfint items in the serialization-arrays namespace.
        ContractPtr cte = Contract::create(QStringLiteral("CTe4"), QStringLiteral("WSCTe"));
        std::vector<Value> ints;
        ints.push_back(Value::plain(5));
        ints.push_back(Value::plain(6));
        set(*cte, "ProtocolosDePedidos", Value::array(std::move(ints)));
        const OperationInfo send = operation(QStringLiteral("ICTe.BuscarCTesPorCarga"));
        Q_UNUSED(send);
        // Write the CTe as the item of the result's page.
        ContractPtr page = Contract::create(QStringLiteral("PaginacaoOfCTepIzbOyUQ2"), QStringLiteral("WSCTe"));
        QVERIFY(page);
        std::vector<Value> itens;
        itens.push_back(Value::object(std::move(cte)));
        set(*page, "Itens", Value::array(std::move(itens)));
        // The class of the wrapper is taken from the declared result of the operation, so that it
        // matches what writeResponse expects there.
        ContractPtr result = Contract::create(info.result->type.contractClass()->name(), QStringLiteral("WSCTe"));
        set(*result, "Objeto", Value::object(std::move(page)));
        m.result = Value::object(std::move(result));
        response = true;
        break;
    }
    case 5: {
        ContractPtr request = Contract::create(QStringLiteral("requestTO"), QStringLiteral("WS_PamCard"));
        std::vector<Value> fields;
        // Two fields are needed to show the form: each repeats the element fields directly in
        // arg0, with no element around the pair.
        for (const char *key : {"a", "b"}) {
            ContractPtr f = Contract::create(QStringLiteral("fieldTO"), QStringLiteral("WS_PamCard"));
            set(*f, "key", text(QLatin1String(key)));
            fields.push_back(Value::object(std::move(f)));
        }
        set(*request, "fields", Value::array(std::move(fields)));
        m.params[0] = Value::object(std::move(request));
        break;
    }
    case 6: {
        // Examples: both carry required dateTimes.
        ContractPtr viagem = exampleObject(*ContractClass::find(QStringLiteral("Viagem"), QStringLiteral("WSIntegracaoRavex")));
        // Replaces the Entregas of the example with a list of one, under the element names that
        // the row expects.
        std::vector<Value> entregas;
        entregas.push_back(Value::object(exampleObject(*ContractClass::find(QStringLiteral("Entrega"), QStringLiteral("WSIntegracaoRavex")))));
        set(*viagem, "Entregas", Value::array(std::move(entregas)));
        m.params[2] = Value::object(std::move(viagem));
        break;
    }
    case 7:
        // The length is given because the data begins with a NUL byte; without it the array would
        // end there and be empty.
        m.params[0] = Value::bytes(QByteArray("\x00\x01\x02\xff", 4));
        break;
    case 9:
        // The byte ff cannot occur in UTF-8, so the content survives only if it is handled as
        // bytes and never as text.
        m.result = Value::bytes(QByteArray("<CT\xff", 4));
        response = true;
        break;
    case 8: {
        // Nothing is assigned, yet the reader refuses an item that lacks a required element such
        // as bairro. The round trip therefore also shows that the writer puts out required
        // elements that were never set.
        ContractPtr cep = Contract::create(QStringLiteral("CepStruct"), QStringLiteral("WS_CEP"));
        std::vector<Value> items;
        items.push_back(Value::object(std::move(cep)));
        m.result = Value::array(std::move(items));
        response = true;
        break;
    }
    }
    // Both calls follow the same flag, because request and response have different wrappers and
    // carry different parameters.
    const Result<QByteArray> xml = response ? writeResponse(info, m) : writeRequest(info, m.params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    QVERIFY2(xml->contains(expected), xml->constData());
    const Result<Message> back = response ? readResponse(info, *xml) : readRequest(info, *xml);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(dump(info, *back, response), dump(info, m, response));
}

// A derived object where the base class is declared carries xsi:type and is read back as the
// derived class; its base properties come first.
void TestSoap::inheritance()
{
    const ContractClass *derived = ContractClass::find(QStringLiteral("SMPPontoReprogramacaoModeloIntegracao2"), QStringLiteral("ApisulLog"));
    const ContractClass *base = ContractClass::find(QStringLiteral("SMPPontoModeloIntegracao2"), QStringLiteral("ApisulLog"));
    QVERIFY(derived && base);
    // The derived class adds a single property to those of its base. It follows them, so the index
    // that equals the base's count is StatusPonto.
    QCOMPARE(derived->propertyCount(), base->propertyCount() + 1);
    QCOMPARE(derived->property(0).name, base->property(0).name);
    QCOMPARE(derived->property(base->propertyCount()).name, QStringLiteral("StatusPonto"));

    const OperationInfo op = operation(QStringLiteral("ISMP.InserePontoSMP"));
    Message m = emptyMessage(op);
    ContractPtr ponto = Contract::create(*derived);
    set(*ponto, "Apelido", text(QStringLiteral("doca")));
    set(*ponto, "StatusPonto", Value::plain(3));
    // The array is declared with the base class as its item type, which is what makes xsi:type
    // necessary.
    m.params[1].items().push_back(Value::object(std::move(ponto)));
    const Result<QByteArray> xml = writeRequest(op, m.params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    // The element keeps the name of the declared item, and only xsi:type names the derived class.
    // Apelido is followed at once by StatusPonto because the optional properties between them were
    // not set.
    QVERIFY2(xml->contains(":SMPPontoModeloIntegracao xsi:type=\"ns1:SMPPontoReprogramacaoModeloIntegracao\"><ns1:Apelido>doca</ns1:Apelido>"
                           "<ns1:StatusPonto>3</ns1:StatusPonto>"),
             xml->constData());
    const Result<Message> back = readRequest(op, *xml);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    // Without regard for xsi:type the reader would create the base class, which has no place for
    // StatusPonto.
    QCOMPARE(back->params[1].items()[0].object()->contractClass().xmlName(), QStringLiteral("SMPPontoReprogramacaoModeloIntegracao"));
    QCOMPARE(dump(op, *back, false), dump(op, m, false));
}

void TestSoap::variants_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << QByteArray("xsi:type=\"xs:string\">abc<");
    QTest::newRow("int") << QVariant(42) << QByteArray("xsi:type=\"xs:int\">42<");
    // 1 shifted by 40 is 1099511627776, which is beyond 32 bits, so the value must go out as
    // xs:long and not as xs:int.
    QTest::newRow("long") << QVariant(qint64(1) << 40) << QByteArray("xsi:type=\"xs:long\">1099511627776<");
    // The text is the short form that reads back as the same double, not the long decimal
    // expansion of its binary value.
    QTest::newRow("double") << QVariant(0.1) << QByteArray("xsi:type=\"xs:double\">0.1<");
    QTest::newRow("boolean") << QVariant(false) << QByteArray("xsi:type=\"xs:boolean\">false<");
    QTest::newRow("decimal") << QVariant::fromValue(*XSDecimal::fromXml(u"-0.10")) << QByteArray("xsi:type=\"xs:decimal\">-0.10<");
    QTest::newRow("dateTime") << QVariant::fromValue(*XSDateTime::fromXml(u"2026-01-02T03:04:05Z"))
                              << QByteArray("xsi:type=\"xs:dateTime\">2026-01-02T03:04:05Z<");
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << QByteArray("xsi:type=\"xs:base64Binary\">AQI=<");
    // An XML parser turns a literal CR LF into a single LF. Written as a character reference the
    // carriage return survives, while the line feed can stay as it is.
    QTest::newRow("text with a carriage return") << QVariant(QStringLiteral("a\r\nb")) << QByteArray(">a&#13;\nb<");
    // A null has no type to declare, so the element carries xsi:nil alone.
    QTest::newRow("null") << QVariant() << QByteArray("<OwnerData xsi:nil=\"true\"/>");
}

// Variants go out with the xsi:type of what they hold and come back as the same type.
void TestSoap::variants()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, written);
    // The second parameter of this operation, OwnerData, is a variant, which is why the row for
    // null expects an element of that name.
    const OperationInfo op = operation(QStringLiteral("ISDMCep.AS_GetParams"));
    Message m = emptyMessage(op);
    m.params[0] = text(QStringLiteral("p"));
    m.params[1] = Value::plain(value);
    const Result<QByteArray> xml = writeRequest(op, m.params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    QVERIFY2(xml->contains(written), xml->constData());
    const Result<Message> back = readRequest(op, *xml);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(dump(back->params[1]), dump(m.params[1]));
}

// The insurance service declares ISO-8859-1: Latin-1 as bytes, the rest as references.
void TestSoap::latin1()
{
    const OperationInfo op = operation(QStringLiteral("ATMWebSvrPortType.averbaCTe"));
    Message m = emptyMessage(op);
    // One character for each case: U+00E3 exists in Latin-1, U+20AC does not, and U+1F600 takes
    // two UTF-16 units in a QString.
    m.params[0] = text(QStringLiteral("Jo\u00e3o \u20ac \U0001F600"));
    const Result<QByteArray> xml = writeRequest(op, m.params);
    QVERIFY2(xml.ok(), qPrintable(xml.error()));
    QVERIFY(xml->startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // The first stays the single byte e3. The others become decimal references, 0x20AC being 8364
    // and 0x1F600 being 128512; the surrogate pair must give one reference for the code point, not
    // two.
    QVERIFY2(xml->contains(">Jo\xe3o &#8364; &#128512;<"), xml->constData());
    const Result<Message> back = readRequest(op, *xml);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back->params[0].toVariant().toString(), m.params[0].toVariant().toString());
}

// The schema reference keeps the XML that follows it (schema and data) and writes it again.
void TestSoap::schemaReference()
{
    // The result holds a dataset whose schema and data are free XML without registered classes, so
    // the reader must keep them as text.
    const OperationInfo op = operation(QStringLiteral("SiviraFullWebServiceSoap.sgrAdicionarProgramacao"));
    const QByteArray xml = envelope(
        "<sgrAdicionarProgramacaoResponse xmlns=\"http://tracking.vendor.invalid/sivirafull/Service.asmx\">"
        "<sgrAdicionarProgramacaoResult><ReturnID>4</ReturnID><ReturnDataset>"
        "<xs:schema id=\"NewDataSet\"><xs:element name=\"Table\" type=\"xs:string\"/></xs:schema>"
        "<diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\"><NewDataSet xmlns=\"\"><Table>x &amp; y</Table></NewDataSet></diffgr:diffgram>"
        "</ReturnDataset></sgrAdicionarProgramacaoResult></sgrAdicionarProgramacaoResponse>");
    const Result<Message> m = readResponse(op, xml);
    QVERIFY2(m.ok(), qPrintable(m.error()));
    // Points into m, which must outlive it. The check that follows comes before the first use, as
    // object() may have nothing to give.
    const Contract *dataset = m->result.object()->get(u"ReturnDataset").object();
    QVERIFY(dataset);
    const QString stored = dataset->get(u"schema").toVariant().toString();
    // The stored string is markup, not decoded text: the ampersand must still be escaped, or the
    // string would not be XML when it is written again.
    QVERIFY2(stored.contains(QLatin1String("diffgram")) && stored.contains(QLatin1String("x &amp; y")), qPrintable(stored));
    // xs is declared on the envelope only: the stored text must declare it itself.
    QVERIFY2(stored.contains(QLatin1String("xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"")), qPrintable(stored));

    // A second trip proves that the stored text stands by itself, in an envelope made by the
    // writer instead of the one above.
    const Result<QByteArray> again = writeResponse(op, *m);
    QVERIFY2(again.ok(), qPrintable(again.error()));
    const Result<Message> back = readResponse(op, *again);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(dump(back->result), dump(m->result));
}

// var and out parameters come from the response; an operation without a result has none.
void TestSoap::responseParameters()
{
    // By position, 0 is ProviderName, 4 Params, 5 OwnerData and 6 RecsOut.
    const OperationInfo op = operation(QStringLiteral("ISDMCep.AS_GetRecords"));
    // The wrapper has a prefix and its children have no namespace, while the second response below
    // qualifies the children through a default namespace. Both forms are expected to be read.
    const Result<Message> m = readResponse(op, envelope(
        "<ns:AS_GetRecordsResponse xmlns:ns=\"urn:U_SDM-ISDMCep\"><return xsi:type=\"xs:string\">r</return>"
        "<Params xsi:type=\"xs:int\">5</Params><OwnerData xsi:nil=\"true\"/><RecsOut xsi:type=\"xs:int\">12</RecsOut>"
        "<ProviderName>ignored: an in parameter</ProviderName></ns:AS_GetRecordsResponse>"));
    QVERIFY2(m.ok(), qPrintable(m.error()));
    QCOMPARE(m->result.toVariant(), QVariant(QStringLiteral("r")));
    QCOMPARE(m->params[4].toVariant(), QVariant(5));
    // A nil variant comes back as an invalid QVariant, not as an empty string.
    QVERIFY(!m->params[5].toVariant().isValid());
    QCOMPARE(m->params[6].toVariant(), QVariant(12));
    // The response carries an element for this in parameter, and its text must not get into the
    // message: the entry keeps the empty string.
    QCOMPARE(m->params[0].toVariant(), QVariant(QString()));

    const OperationInfo none = operation(QStringLiteral("ISDMCep.AS_Execute"));
    QVERIFY(!none.result);
    const Result<Message> e = readResponse(none, envelope("<AS_ExecuteResponse xmlns=\"urn:U_SDM-ISDMCep\">"
                                                          "<Params xsi:type=\"xs:string\">a</Params><OwnerData>b</OwnerData>"
                                                          "</AS_ExecuteResponse>"));
    QVERIFY2(e.ok(), qPrintable(e.error()));
    QVERIFY(e->result.isNothing());
    // OwnerData has no xsi:type here and is expected as a string.
    QCOMPARE(e->params[3].toVariant(), QVariant(QStringLiteral("b")));
}

void TestSoap::unknownElementsSkipped()
{
    const OperationInfo op = operation(QStringLiteral("ISDMCep.ConsultaCep"));
    // Unknown elements stand at each level: before return, before and after the known fields of
    // the item, and behind the wrapper in the Body. novo has nested children, so the reader must
    // skip the whole subtree and not just one tag.
    QByteArray xml = envelope(
        "<ConsultaCepResponse xmlns=\"urn:U_SDM-ISDMCep\"><novo><a><b/></a></novo><return xmlns=\"\"><item><extra>1</extra>"
        "<cod_munic>1</cod_munic><cep>2</cep><endereco>3</endereco><uf>4</uf><nome_munic>5</nome_munic><bairro>6</bairro>"
        "<depois attr=\"1\">x</depois></item></return></ConsultaCepResponse><soap:Extra/>");
    // envelope() writes no Header, so one is put in front of the Body here. Its content must be
    // passed over as well.
    xml.replace("<soap:Body>", "<soap:Header><x>1</x></soap:Header><soap:Body>");
    const Result<Message> m = readResponse(op, xml);
    QVERIFY2(m.ok(), qPrintable(m.error()));
    QCOMPARE(m->result.items().size(), std::size_t(1));
    // bairro lies between unknown elements, so its value shows that the reader found its place
    // again after skipping.
    QCOMPARE(m->result.items()[0].object()->get(u"bairro").toVariant(), QVariant(QStringLiteral("6")));
}

// A big response read from a device: every item arrives (memory is measured in bench/soap).
void TestSoap::largeResponse()
{
    const OperationInfo op = operation(QStringLiteral("ISDMCep.ConsultaCep"));
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(cepResponse(20000));
    // Writing leaves the position at the end of the file. Without going back, the reader would
    // find no data.
    file.seek(0);
    const Result<Message> m = readResponse(op, &file);
    QVERIFY2(m.ok(), qPrintable(m.error()));
    QCOMPARE(m->result.items().size(), std::size_t(20000));
    // Numbering starts at 0, so the last of 20000 addresses has 19999. The field is text, hence
    // the comparison with a string.
    QCOMPARE(m->result.items().back().object()->get(u"cod_munic").toVariant(), QVariant(QStringLiteral("19999")));
    QCOMPARE(m->result.items().back().object()->get(u"nome_munic").toVariant(), QVariant(QStringLiteral("S\u00e3o Paulo")));

    // A file as base64 in lines, decoded across many slices.
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    // The content varies with the index, so that a slice lost, repeated or swapped changes the
    // result. For i = 1, 7919 >> 3 is 989, whose low byte is dd. The product exceeds 32 bits for
    // large i and wraps, which is defined for unsigned.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((unsigned(i) * 7919u) >> 3);
    QByteArray base64 = bytes.toBase64();
    // Breaks the text into lines of 76 characters. The step is 78 because each insertion adds two:
    // the first break goes in at 76, the second line starts at 78 and ends at 154.
    for (qsizetype at = 76; at < base64.size(); at += 78)
        base64.insert(at, "\r\n");
    const OperationInfo send = operation(QStringLiteral("ICTe.EnviarArquivoXMLCTe"));
    const Result<Message> sent = readRequest(send, envelope("<EnviarArquivoXMLCTe xmlns=\"http://tempuri.org/\"><arquivo>" + base64
                                                                + "</arquivo></EnviarArquivoXMLCTe>"));
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    QVERIFY(sent->params[0].bytes() == bytes);
}

void TestSoap::httpInterfaces()
{
    // These interfaces send form fields and have no envelope. The names of the fields can still be
    // asked for, but writer and reader must both refuse, the reader even when the envelope is well
    // formed.
    for (const char *name : {"SiviraFullWebServiceHttpGet.Autenticar", "SiviraFullWebServiceHttpPost.Autenticar"}) {
        const OperationInfo op = operation(QLatin1String(name));
        QCOMPARE(formFields(op), QStringList({"Login", "Senha"}));
        const Result<QByteArray> xml = writeRequest(op, emptyMessage(op).params);
        QVERIFY(!xml.ok());
        QVERIFY2(xml.error().contains(QLatin1String("carry no SOAP envelope")), qPrintable(xml.error()));
        QVERIFY(!readResponse(op, envelope("<AutenticarResponse/>")).ok());
    }
}

// The row number tells writerRefuses() how to spoil an otherwise empty message. Row 0 changes
// nothing: an empty message already has no object for Viagem.
void TestSoap::writerRefuses_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("error");
    QTest::newRow("required object holding none") << 0 << "Viagem is required and holds no object";
    // The position in the message counts from 1: in "a" followed by U+0001 the bad character is
    // the second.
    QTest::newRow("text XML cannot carry") << 1 << "the text of Login holds a character that XML cannot carry (U+0001 at 2)";
    QTest::newRow("wrong number of parameters") << 2 << "ImportarViagem takes 3 parameters, 2 given";
}

void TestSoap::writerRefuses()
{
    QFETCH(int, row);
    QFETCH(QString, error);
    const OperationInfo op = operation(QStringLiteral("SiviraFullWebServiceSoap.ImportarViagem"));
    Message m = emptyMessage(op);
    if (row == 1) {
        m.params[0] = text(QStringLiteral("a\x01"));
        // Viagem gets an object so that the refusal of row 0 cannot take the place of the one
        // expected for the text.
        m.params[2] = Value::object(Contract::create(QStringLiteral("Viagem"), QStringLiteral("WSIntegracaoRavex")));
    }
    // Leaves two of the three parameters, so the count itself must be refused.
    if (row == 2)
        m.params.pop_back();
    const Result<QByteArray> xml = writeRequest(op, m.params);
    QVERIFY(!xml.ok());
    // The whole message is compared, not just a part of it as in badInput().
    QCOMPARE(xml.error(), error);
}

void TestSoap::badInput_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    const QString cep = QStringLiteral("ISDMCep.ConsultaCep");
    const QString smp = QStringLiteral("ISMP.BuscaSMP");
    const QByteArray cepOpen = "<ConsultaCepResponse xmlns=\"urn:U_SDM-ISDMCep\"><return>";
    const QByteArray cepClose = "</return></ConsultaCepResponse>";
    // Holds the fields of an address except bairro, which is the one the row for a missing
    // required element reports.
    const QByteArray item = "<cod_munic>1</cod_munic><cep>2</cep><endereco>3</endereco><uf>4</uf><nome_munic>5</nome_munic>";

    QTest::newRow("empty") << cep << QByteArray() << "malformed XML";
    QTest::newRow("malformed") << cep << QByteArray("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>")
                               << "malformed XML";
    // The explicit length keeps what follows the NUL. The visible text has 6 + 1 + 7 = 14
    // characters, and the fifteenth is the terminator of the literal, so a second NUL comes after
    // the item.
    QTest::newRow("NUL bytes") << cep << envelope(cepOpen + QByteArray("<item>\0</item>", 15) + cepClose) << "malformed XML";
    QTest::newRow("not an envelope") << cep << QByteArray("<html/>") << "not a SOAP envelope: the root element is html";
    // The version is told by the namespace of the envelope, whatever its prefix.
    QTest::newRow("SOAP 1.2") << cep << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>")
                              << "a SOAP 1.2 envelope (http://www.w3.org/2003/05/soap-envelope): only SOAP 1.1 is understood";
    QTest::newRow("fault") << cep
                           << envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>CEP inv\xc3\xa1lido</faultstring>"
                                       "<detail><x/></detail></soap:Fault>")
                           << QString::fromUtf8("SOAP fault soap:Server: CEP inválido");
    // The refusal comes from the declaration as such, so the entities defined in it are not
    // expanded.
    QTest::newRow("DTD with entities")
        << cep
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
                      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>&lol2;</soap:Body></soap:Envelope>")
        << "a document type declaration is refused";
    QTest::newRow("undeclared entity") << cep << envelope(cepOpen + "<item>&ent;</item>" + cepClose) << "malformed XML";
    // The 300 elements are all closed and the XML is well formed, so only the depth can be at
    // fault. They are unknown elements, which means that the limit also holds for content that
    // would be skipped.
    QTest::newRow("nesting deeper than 256") << cep << envelope(cepOpen + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) + cepClose)
                                             << "the XML nests deeper than 256 elements";
    QTest::newRow("wrong wrapper") << cep << envelope("<ConsultaEnderecoResponse/>")
                                   << "the Body holds ConsultaEnderecoResponse where ConsultaCepResponse is expected";
    QTest::newRow("missing required element") << cep << envelope(cepOpen + "<item>" + item + "</item>" + cepClose)
                                              << "element bairro of item is missing";
    QTest::newRow("text for an int") << smp
                                     << envelope("<BuscaSMPResponse xmlns=\"http://tempuri.org/\"><BuscaSMPResult>"
                                                 "<TransacaoOk>sim</TransacaoOk></BuscaSMPResult></BuscaSMPResponse>")
                                     << "element TransacaoOk: \"sim\" is not a boolean";
    // The number is far beyond 32 bits and must be refused, not cut down to some value that fits.
    QTest::newRow("huge number") << "ISDMCep.AS_GetRecords"
                                 << envelope("<AS_GetRecordsResponse xmlns=\"urn:U_SDM-ISDMCep\"><return/><Params/><OwnerData/>"
                                             "<RecsOut>99999999999999999999999</RecsOut></AS_GetRecordsResponse>")
                                 << "element RecsOut: \"99999999999999999999999\" is not an int";
    QTest::newRow("abc for an int") << "ISDMCep.AS_GetRecords"
                                    << envelope("<AS_GetRecordsResponse xmlns=\"urn:U_SDM-ISDMCep\"><return/><Params/><OwnerData/>"
                                                "<RecsOut>abc</RecsOut></AS_GetRecordsResponse>")
                                    << "element RecsOut: \"abc\" is not an int";
    // The text has the right form, but February has no 30th day: the date itself is checked, not
    // just its pattern.
    QTest::newRow("date that does not parse")
        << "ISMP.InserePontoSMP"
        << envelope("<InserePontoSMP xmlns=\"http://tempuri.org/\"><token>1</token><listPontoSMP><SMPPontoModeloIntegracao>"
                    "<JanelaFinal>2026-02-30T10:00:00</JanelaFinal></SMPPontoModeloIntegracao></listPontoSMP><idSMP>1</idSMP></InserePontoSMP>")
        << "element JanelaFinal: \"2026-02-30T10:00:00\" is not a dateTime";
    QTest::newRow("unregistered enumeration literal")
        << "ICTe.BuscarCTesPorCarga"
        << envelope("<BuscarCTesPorCarga xmlns=\"http://tempuri.org/\"><protocoloIntegracaoCarga>1</protocoloIntegracaoCarga>"
                    "<tipoDocumentoRetorno>NaoExiste</tipoDocumentoRetorno><inicio>0</inicio><limite>1</limite></BuscarCTesPorCarga>")
        << "element tipoDocumentoRetorno: \"NaoExiste\" is not a literal of the enumeration";
    // The prefix m is declared on the wrapper, so xsi:type can be resolved, and the refusal
    // concerns the class it names.
    QTest::newRow("xsi:type of an unrelated class")
        << "ISMP.InserePontoSMP"
        << envelope("<InserePontoSMP xmlns=\"http://tempuri.org/\" xmlns:m=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo\">"
                    "<token>1</token><listPontoSMP><SMPPontoModeloIntegracao xsi:type=\"m:Coordenada\"/></listPontoSMP><idSMP>1</idSMP></InserePontoSMP>")
        << "element SMPPontoModeloIntegracao: xsi:type Coordenada is not a class derived from SMPPontoModeloIntegracao";
    QTest::newRow("bad base64") << "ICTe.EnviarArquivoXMLCTe"
                                << envelope("<EnviarArquivoXMLCTe xmlns=\"http://tempuri.org/\"><arquivo>@@@</arquivo></EnviarArquivoXMLCTe>")
                                << "element arquivo: the text is not base64Binary";
    // The length, 8, is a multiple of four, so only the padding in the middle makes it invalid. A
    // decoder that stopped there would return the first group and drop the rest.
    QTest::newRow("base64 padding inside") << "ICTe.EnviarArquivoXMLCTe"
                                           << envelope("<EnviarArquivoXMLCTe xmlns=\"http://tempuri.org/\"><arquivo>AA==AAAA</arquivo></EnviarArquivoXMLCTe>")
                                           << "element arquivo: the text is not base64Binary";
    // The array listPontoSMP is absent too, but the expected error names idSMP, which comes after
    // it.
    QTest::newRow("missing parameter") << "ISMP.InserePontoSMP"
                                       << envelope("<InserePontoSMP xmlns=\"http://tempuri.org/\"><token>1</token></InserePontoSMP>")
                                       << "element idSMP of InserePontoSMP is missing";
}

// Hostile or broken XML: a clear error, never a crash or a hang.
void TestSoap::badInput()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    const OperationInfo info = operation(op);
    // A row is a request if it holds the operation name as an opening tag followed by a space.
    // <BuscaSMPResponse xmlns=...> does not match "<BuscaSMP ", so it is read as a response, as is
    // empty input. The wrapper of a new request row therefore needs an attribute.
    const bool response = !xml.contains(("<" + info.name + " ").toUtf8());
    const Result<Message> m = response ? readResponse(info, xml) : readRequest(info, xml);
    QVERIFY(!m.ok());
    QVERIFY2(m.error().contains(error), qPrintable(m.error()));
}

void TestSoap::limits_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArrayList>("settings"); // NAME=VALUE, set for the row only
    QTest::addColumn<bool>("fromDevice");
    QTest::addColumn<QString>("error"); // empty: read

    const QString cep = QStringLiteral("ISDMCep.ConsultaCep");
    const QString send = QStringLiteral("ICTe.EnviarArquivoXMLCTe");
    const QByteArray cepOpen = "<ConsultaCepResponse xmlns=\"urn:U_SDM-ISDMCep\"><return>";
    const QByteArray cepClose = "</return></ConsultaCepResponse>";
    // cep is left out on purpose: each row gives its own cep elements, one or two of them.
    const QByteArray fields = "<cod_munic>1</cod_munic><endereco>3</endereco><uf>4</uf><nome_munic>5</nome_munic><bairro>6</bairro>";
    const auto cepItem = [&](const QByteArray &attributes, const QByteArray &cepElements) {
        return envelope(cepOpen + "<item" + attributes + ">" + fields + cepElements + "</item>" + cepClose);
    };
    // The names are numbered, since XML forbids the same attribute twice in a tag: attributes(2)
    // gives a0="0" a1="1". A row is thus refused for the number alone.
    const auto attributes = [](int n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        return a;
    };
    // 1600 * 1024 is 1,638,400 characters, more than 1 MB in a single value, so the limit must
    // apply while one value is being read and not just between elements. It is a multiple of four
    // and valid base64, which leaves the size as the only reason to refuse it.
    const QByteArray file = QByteArray(1600 * 1024, 'A'); // base64 of 1.2 MB
    const QByteArray sendOpen = "<EnviarArquivoXMLCTe xmlns=\"http://tempuri.org/\"><arquivo>";
    const QByteArray sendClose = "</arquivo></EnviarArquivoXMLCTe>";
    const QByteArray oneMb = "VELTO_SOAP_MAX_MESSAGE_MB=1";
    const QString tooLarge = QStringLiteral("the message is larger than 1 MB, the limit set by VELTO_SOAP_MAX_MESSAGE_MB");

    // An address takes about 160 bytes, so 8000 of them make some 1.28 million and 4000 some 0.64
    // million, one on each side of the 1 MB limit.
    QTest::newRow("message over the limit") << cep << cepResponse(8000) << QByteArrayList{oneMb} << false << tooLarge;
    QTest::newRow("message over the limit, from a device") << cep << cepResponse(8000) << QByteArrayList{oneMb} << true << tooLarge;
    QTest::newRow("base64 value over the limit, from a device")
        << send << envelope(sendOpen + file + sendClose) << QByteArrayList{oneMb} << true << tooLarge;
    QTest::newRow("message under the limit") << cep << cepResponse(4000) << QByteArrayList{oneMb} << true << QString();
    // The same message that is refused at 1 MB must be read here: a value that cannot be parsed
    // falls back to the larger default and does not become zero or one.
    QTest::newRow("a limit that is not a number gives the default")
        << cep << cepResponse(8000) << QByteArrayList{"VELTO_SOAP_MAX_MESSAGE_MB=lots"} << true << QString();

    QTest::newRow("2,000 attributes, default limit")
        << cep << cepItem(attributes(2000), "<cep>1</cep>") << QByteArrayList() << true
        << "element item carries more than 256 attributes, the limit set by VELTO_SOAP_MAX_ATTRIBUTES";
    QTest::newRow("9 attributes, limit 8") << cep << cepItem(attributes(9), "<cep>1</cep>") << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=8"}
                                           << false << "element item carries more than 8 attributes, the limit set by VELTO_SOAP_MAX_ATTRIBUTES";
    // Together with the row before it this fixes the boundary: the limit itself is allowed, one
    // more is not.
    QTest::newRow("8 attributes, limit 8") << cep << cepItem(attributes(8), "<cep>1</cep>") << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=8"}
                                           << false << QString();
    // Nine declarations are added to the three that envelope() already writes, which takes the
    // root over the limit of 8. The search text below ends in a space, so it matches the opening
    // tag and not the closing one.
    QByteArray declarations;
    for (int i = 0; i < 9; ++i)
        declarations += " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
    QTest::newRow("namespace declarations count as attributes")
        << cep << QByteArray(cepItem("", "<cep>1</cep>")).replace("<soap:Envelope ", "<soap:Envelope" + declarations + " ")
        << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=8"} << true
        << "element soap:Envelope carries more than 8 attributes, the limit set by VELTO_SOAP_MAX_ATTRIBUTES";
    // Equal signs that are no attributes: in values, text, comments, CDATA and instructions.
    QTest::newRow("equal signs elsewhere, limit 1")
        << cep
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- a=1 b=2 > c=3 - -->"
                      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><!-- d=e --><soap:Body>"
                      + cepOpen + "<item x='a=b>c=d\"e'>" + fields
                      + "<cep>a=b=c<![CDATA[d=e>f=]]]]><?pi g=h i=j?>k==</cep><!-- l=m --></item>" + cepClose
                      + "</soap:Body></soap:Envelope>")
        << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=1"} << true << QString();

    // UTF-16: markup is counted by 16-bit units, so text whose units hold the bytes of '<', ' '
    // and '=' (U+3C3C, U+3D20) counts nothing.
    const auto utf16 = [](const QByteArray &utf8) {
        // Encodes as little-endian UTF-16 behind a byte order mark, low byte first: the letter a
        // becomes 61 00.
        const QString text = QString::fromUtf8(utf8);
        QByteArray out("\xff\xfe");
        for (QChar c : text)
            out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    };
    QTest::newRow("UTF-16, 9 attributes, limit 8")
        << cep << utf16(cepItem(attributes(9), "<cep>1</cep>")) << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=8"} << true
        << "element item carries more than 8 attributes, the limit set by VELTO_SOAP_MAX_ATTRIBUTES";
    // In little-endian order U+3C3C is 3c 3c and U+3D20 is 20 3d, a space and an equal sign, so a
    // count by bytes would see ten attributes in the text. The limit is 3 because the envelope
    // carries three declarations of its own.
    QTest::newRow("UTF-16, units that hold '<' and '=', limit 3")
        << cep << utf16(cepItem("", "<cep>" + (QChar(0x3C3C) + QString(10, QChar(0x3D20))).toUtf8() + "</cep>"))
        << QByteArrayList{"VELTO_SOAP_MAX_ATTRIBUTES=3"} << true << QString();

    QTest::newRow("a single-valued element twice")
        << cep << cepItem("", "<cep>FIRST</cep><cep>SECOND</cep>") << QByteArrayList() << false
        << "element cep of item appears more than once";
    // A nil element has no value but counts as the first appearance, so the second cannot quietly
    // fill it in.
    QTest::newRow("a nil element, then a value")
        << cep << cepItem("", "<cep xsi:nil=\"true\"/><cep>SECOND</cep>") << QByteArrayList() << false
        << "element cep of item appears more than once";
    QTest::newRow("an object twice")
        << "ISMP.BuscaSMP"
        << envelope("<BuscaSMP xmlns=\"http://tempuri.org/\"><token>1</token><buscaSMPModeloIntegracao/>"
                    "<buscaSMPModeloIntegracao/></BuscaSMP>")
        << QByteArrayList() << false << "element buscaSMPModeloIntegracao of BuscaSMP appears more than once";
    // Items may repeat inside an array, but the element that holds them may not. Two empty ones
    // are refused as well, so the check does not depend on their content.
    QTest::newRow("an array twice")
        << cep << envelope("<ConsultaCepResponse xmlns=\"urn:U_SDM-ISDMCep\"><return/><return/></ConsultaCepResponse>") << QByteArrayList()
        << false << "element return of ConsultaCepResponse appears more than once";
    QTest::newRow("a parameter twice")
        << "ISMP.InserePontoSMP"
        << envelope("<InserePontoSMP xmlns=\"http://tempuri.org/\"><token>1</token><token>2</token><idSMP>1</idSMP></InserePontoSMP>")
        << QByteArrayList() << false << "element token of InserePontoSMP appears more than once";
    // The pieces join up to two arquivo elements, each valid by itself. They must be neither
    // joined into one value nor allowed to replace each other.
    QTest::newRow("bytes twice")
        << send << envelope(sendOpen + "QUJD" + "</arquivo><arquivo>" + "REVG" + sendClose) << QByteArrayList() << false
        << "element arquivo of EnviarArquivoXMLCTe appears more than once";
    // The counterpart of the rows above: fields is unbounded and has no wrapper, so its repetition
    // is the normal form and must be read.
    QTest::newRow("unbounded items repeat")
        << "WSTransacional.execute"
        << envelope("<p:execute xmlns:p=\"http://payment.vendor.invalid\"><arg0><context>c</context><fields><key>a</key></fields>"
                    "<fields><key>b</key></fields></arg0></p:execute>")
        << QByteArrayList() << false << QString();
    QTest::newRow("a second Body")
        << cep << QByteArray(cepItem("", "<cep>1</cep>")).replace("</soap:Body>", "</soap:Body><soap:Body>" + cepOpen + cepClose + "</soap:Body>")
        << QByteArrayList() << false << "the envelope holds a second Body";
    // Other unknown elements in the Body are skipped, as unknownElementsSkipped() shows, but a
    // second wrapper of the expected name is an error.
    QTest::newRow("a second result wrapper in the Body")
        << cep << QByteArray(cepItem("", "<cep>1</cep>")).replace("</soap:Body>", cepOpen + cepClose + "</soap:Body>")
        << QByteArrayList() << false << "the Body holds a second ConsultaCepResponse";
}

// What the reader takes in is bounded: a message over the size limit, an element with more
// attributes than the limit (refused before Qt's reader, whose cost grows with the square of
// the attributes, sees the tag), and a second copy of what may appear once.
void TestSoap::limits()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, xml);
    QFETCH(QByteArrayList, settings);
    QFETCH(bool, fromDevice);
    QFETCH(QString, error);
    // Splits each setting at its first equal sign. The rows share one process, so the reader must
    // see the value in force at the time of the call for each row to get its own limit.
    for (const QByteArray &s : settings)
        qputenv(s.left(s.indexOf('=')).constData(), s.mid(s.indexOf('=') + 1));
    // A failed check returns from the function at once. The guard removes the variables on that
    // way out too, so that they do not reach the next row.
    const auto unset = qScopeGuard([&] {
        for (const QByteArray &s : settings)
            qunsetenv(s.left(s.indexOf('=')).constData());
    });
    const OperationInfo info = operation(op);
    // The operation name cannot be found in UTF-16 bytes, so the text is decoded for that search
    // alone, skipping the two bytes of the mark and counting units of two bytes. The reader still
    // gets the bytes as they are.
    const QString text = xml.startsWith("\xff\xfe") ? QString::fromUtf16(reinterpret_cast<const char16_t *>(xml.constData() + 2), (xml.size() - 2) / 2)
                                                   : QString::fromUtf8(xml);
    // Rows are told apart by the name of the response wrapper, so a request row must not contain
    // it anywhere.
    const bool response = text.contains(info.name + QStringLiteral("Response"));
    // The buffer reads from xml itself and does not own a copy, so xml must stay unchanged until
    // the reader is done.
    QBuffer device(&xml);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const Result<Message> m = fromDevice ? (response ? readResponse(info, &device) : readRequest(info, &device))
                                         : (response ? readResponse(info, xml) : readRequest(info, xml));
    // A row without an error must be read successfully, and ends here.
    if (error.isEmpty()) {
        QVERIFY2(m.ok(), qPrintable(m.error()));
        return;
    }
    QVERIFY2(!m.ok(), "read");
    QVERIFY2(m.error().contains(error), qPrintable(m.error()));
}

QTEST_GUILESS_MAIN(TestSoap)
#include "tst_soap.moc"

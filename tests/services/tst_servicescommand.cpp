// velto-host services, run as an integrator runs it.

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// What one run gave back. A status of -1 with empty texts stands for a process that did not start,
// crashed or ran out of time, so that it matches none of the exit statuses the tests expect.
struct Result {
    int status = -1;
    QString out, err;
};

// Starts the program with "services" in front of args and waits for it. The child gets the
// environment of the test itself, then the fixed namespace, then settings, and a later entry
// replaces an earlier one of the same name.
Result run(const QStringList &args, const QHash<QString, QString> &settings = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // interface() expects this prefix in the soap action. It goes in before the loop so that a row
    // of refusedSetting can replace it.
    env.insert(QStringLiteral("VELTO_SOAP_SERVICE_NS"), QStringLiteral("urn:placeholder/"));
    for (auto it = settings.begin(); it != settings.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    // The test needs VELTO_BINARY_DIR in its own environment. The arguments go to the program as a
    // list, with no shell between, so quotes, spaces and angle brackets in them arrive unchanged.
    p.start(qEnvironmentVariable("VELTO_BINARY_DIR") + QStringLiteral("/host/velto-host"), QStringList{QStringLiteral("services")} + args);
    Result r;
    // waitForFinished is also false when the process never started. A crash does finish, and only
    // exitStatus tells it from a normal end.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Each test starts the real program and looks only at its exit status and its two streams. Qt Test
// calls the slots in the order declared, and runs one that has a _data namesake once for each row.
class TestServicesCommand : public QObject
{
    Q_OBJECT

private slots:
    void summary();
    void interface();
    void type();
    void request_data();
    void request();
    void refused_data();
    void refused();
    void refusedSetting_data();
    void refusedSetting();
};

void TestServicesCommand::summary()
{
    const Result r = run({QStringLiteral("--summary")});
    QCOMPARE(r.status, 0);
    // Skipping empty parts drops the empty string that would follow the last newline and spoil the
    // count of lines.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 16);
    QVERIFY(lines[0].startsWith(QLatin1String("Order\tUnit\tInterfaces\tOperations")));
    // The heading takes index 0, so the row whose order is 4 stands at index 4, and the totals
    // come last at index 15.
    QCOMPARE(lines[4], QStringLiteral("4\tWSCargas\t1\t101\t234\t234\t89\t91\t0\t117\t101\t187"));
    QCOMPARE(lines[15], QStringLiteral("\tAll\t16\t293\t610\t579\t242\t235\t2\t288\t213\t455"));
}

void TestServicesCommand::interface()
{
    const Result r = run({QStringLiteral("--interface"), QStringLiteral("ISMP")});
    QCOMPARE(r.status, 0);
    // An interface name need not be unique: ISMP is expected under two units, with a heading line
    // for each.
    QCOMPARE(r.out.count(QStringLiteral("interface\tISMP\tunit\t")), 2);
    QVERIFY(r.out.contains(QStringLiteral("soap action\turn:placeholder/ISMP/%operationName%\n")));
    QVERIFY(r.out.contains(QStringLiteral("operation\tInserePontoSMP(token: Integer, listPontoSMP: ArrayOfSMPPontoModeloIntegracao, "
                                          "idSMP: Int64): RetornoInserePontoSMP2\n")));
    // The newline right after the closing parenthesis is part of the expected text: an operation
    // without a result shows no type there. The var parameters must be marked as such.
    const Result cep = run({QStringLiteral("--interface"), QStringLiteral("ISDMCep")});
    QVERIFY(cep.out.contains(QStringLiteral("operation\tAS_Execute(ProviderName: WideString, CommandText: WideString, var Params: Variant, "
                                            "var OwnerData: Variant)\n")));
}

void TestServicesCommand::type()
{
    const Result r = run({QStringLiteral("--type"), QStringLiteral("http://schemas.datacontract.org/2004/07/SGT.WebService"),
                          QStringLiteral("RetornoOfboolean")});
    QCOMPARE(r.status, 0);
    QStringList units;
    // Fields are counted from 0, so section 3 is the fourth column, the unit. The list is compared
    // in order, which pins the sequence of units as well as their names.
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("class\t")))
            units << line.section(QLatin1Char('\t'), 3, 3);
    QCOMPARE(units, QStringList({"WSCargas", "WSNFe", "WSCTe", "WSMDFe"}));
    QVERIFY(r.out.contains(QStringLiteral("  Objeto\tBoolean\tboolean\t1\n")));
}

void TestServicesCommand::request_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("document style, a type that contains itself one level deep")
        << "ISMP.InserePontoSMP"
        << QStringList{"<soap:Envelope ", "<ns8:InserePontoSMP>", "<ns8:token>1</ns8:token>",
                       "<ns1:ListDocumentoSMP><ns1:SMPPontoDocumentoSMPModeloIntegracao>", "<ns1:ListDocumentoSMP/>"};
    QTest::newRow("RPC style") << "ISDMCep.ConsultaCep"
                               << QStringList{"soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"",
                                              "<cep xsi:type=\"xs:string\">"};
    QTest::newRow("HTTP GET: no envelope")
        << "SiviraFullWebServiceHttpGet.Autenticar"
        << QStringList{"SiviraFullWebServiceHttpGet is an HTTP GET interface: no SOAP envelope; form fields: Login, Senha\n"};
}

// An example request of an operation, every element present.
void TestServicesCommand::request()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);
    const Result r = run({QStringLiteral("--request"), operation});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Whitespace between tags is dropped, so "<a>\n  <b>" becomes "<a><b>" and a fragment that
    // spans two elements matches indented output. The text as printed is searched too.
    QString compact = r.out;
    compact.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    for (const QString &e : expected)
        QVERIFY2(r.out.contains(e) || compact.contains(e), qPrintable(e + QStringLiteral("\n") + r.out.left(3000)));
    // The self-containing type stops after one nested copy.
    QVERIFY(r.out.count(QStringLiteral("<ns1:ListDocumentoSMP>")) <= 2);
}

// Status 2 stands for arguments that do not make up one complete mode, status 1 for a complete
// mode whose name is not found or not well formed.
void TestServicesCommand::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no mode") << QStringList() << 2 << "give one of --summary, --interface, --type, --request and --wsdl";
    QTest::newRow("two modes") << QStringList{"--summary", "--interface", "ICTe"} << 2 << "give one of";
    QTest::newRow("type without name") << QStringList{"--type", "urn:x"} << 2 << "--type needs NAMESPACE and XMLNAME";
    QTest::newRow("unknown interface") << QStringList{"--interface", "INada"} << 1 << "no interface INada is registered";
    QTest::newRow("request without a dot") << QStringList{"--request", "ICTe"} << 1 << "\"ICTe\" is not INTERFACE.OPERATION";
    QTest::newRow("request of an unknown operation") << QStringList{"--request", "ICTe.Nada"} << 1 << "ICTe has no operation Nada";
    QTest::newRow("unknown type") << QStringList{"--type", "urn:U_SDM", "CepStruct"} << 1 << "nothing is registered as CepStruct in urn:U_SDM";
}

void TestServicesCommand::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, status);
    // The rows give only a part of the message, hence contains and not a comparison. Standard
    // output must stay empty, so that a caller never takes a refusal for a result.
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestServicesCommand::refusedSetting_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("inForce"); // in stdout
    QTest::newRow("service namespace with markup")
        << "VELTO_SOAP_SERVICE_NS" << "urn:\"<x>&" << QStringList{"--wsdl", "WSCargas"}
        << "velto-host services: VELTO_SOAP_SERVICE_NS \"urn:\"<x>&\" is not a URI: '\"' at position 5 is not allowed in one; "
           "the default http://tempuri.org/ is used\n"
        << "targetNamespace=\"http://tempuri.org/\"";
    // A variable that is set but empty is refused like a bad value, not treated as unset.
    QTest::newRow("empty arrays namespace")
        << "VELTO_SOAP_ARRAYS_NS" << "" << QStringList{"--wsdl", "WSCargas"}
        << "velto-host services: VELTO_SOAP_ARRAYS_NS is empty; the default "
           "http://schemas.microsoft.com/2003/10/Serialization/Arrays is used\n"
        << "=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"";
    // The variable ends in the interface name in capitals, while --wsdl takes the unit, WS_CEP.
    // The default location is built with the interface name as registered.
    QTest::newRow("endpoint with a space")
        << "VELTO_SOAP_ENDPOINT_ISDMCEP" << "http://cep host/soap" << QStringList{"--wsdl", "WS_CEP"}
        << "velto-host services: VELTO_SOAP_ENDPOINT_ISDMCEP \"http://cep host/soap\" is not a URI: ' ' at position 11 is not "
           "allowed in one; the default http://localhost/ISDMCep is used\n"
        << "location=\"http://localhost/ISDMCep\"";
    // Settings are checked in a mode that prints no namespace or endpoint too, and the totals stay
    // those that summary() expects.
    QTest::newRow("another mode") << "VELTO_SOAP_VENDOR_PAYMENT" << "pay.example" << QStringList{"--summary"}
                                  << "VELTO_SOAP_VENDOR_PAYMENT \"pay.example\" is not a URI" << "\tAll\t16\t293\t";
}

// A refused setting is said on stderr, the output (well-formed) holds the default, and the
// exit status is 3 so that a script does not take it for what was asked.
void TestServicesCommand::refusedSetting()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, inForce);
    const Result r = run(args, {{variable, value}});
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.status, 3);
    QVERIFY2(r.out.contains(inForce), qPrintable(r.out.left(2000)));
    // The refused values hold markup and spaces, so the document is parsed to its end. atEnd() is
    // also true after an error, so the loop stops on broken XML and hasError() gives the verdict.
    if (args.first() == QLatin1String("--wsdl")) {
        QXmlStreamReader xml(r.out);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
}

QTEST_GUILESS_MAIN(TestServicesCommand)
#include "tst_servicescommand.moc"

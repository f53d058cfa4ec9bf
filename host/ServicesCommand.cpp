/*
 * Parses the command line into exactly one of five modes, fills the shared registries from the
 * environment's namespace settings, and hands over to the report for that mode. Report text goes
 * to stdout and messages go to stderr through err, so a script can capture the output alone.
 * Parsing comes first, so a usage error ends the command before it registers anything. The reports
 * that look something up return 0 or 1, and runServicesCommand turns a 0 into 3 when a setting was
 * refused.
 */
#include "ServicesCommand.h"
#include "CommandLine.h"

#include "services/Registry.h"
#include "services/Wsdl.h"
#include "services/Soap.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// velto-host services: what the library's service bindings register, read from the same
// registries the plug-in fills at load (the services module is linked in, with the namespace
// settings of the environment). Integrators use it to check a binding before they call it.

namespace {

using namespace velto::services;

const char kDescription[] =
    "Prints what the library's service bindings register, tab-separated.\n"
    "--summary: one line per binding unit, in registration order, and one for all units:\n"
    "  interfaces, operations, type classes, element classes, array types, enumerations, other\n"
    "  types, array-item names, method records and parameter records.\n"
    "--interface NAME: every registration of the interface, its operations with their\n"
    "  parameters and result, and the method and parameter records.\n"
    "--type NAMESPACE XMLNAME: every registration of that namespace and XML name, earlier\n"
    "  units first, with its properties (name, type, XML type, flags, array-item name),\n"
    "  literals or item type.\n"
    "--request INTERFACE.OPERATION: an example request envelope with every element present\n"
    "  (a type that contains itself is written one level deep); for the HTTP GET and POST\n"
    "  interfaces, a line saying so and the form fields.\n"
    "--wsdl UNIT: the WSDL 1.1 document of a binding unit, with its XML Schema; the ports'\n"
    "  addresses come from VELTO_SOAP_ENDPOINT_<INTERFACE>, else http://localhost/<Interface>.\n"
    "Namespaces follow VELTO_SOAP_SERVICE_NS, VELTO_SOAP_CONTRACT_BASE, VELTO_SOAP_ARRAYS_NS,\n"
    "VELTO_SOAP_STREAM_NS and VELTO_SOAP_VENDOR_<NAME>; a value that is empty, not a URI or\n"
    "holds what XML cannot carry is refused, said on stderr, and its default used.\n"
    "Exit status 1: nothing registered under that name; 3: the output is complete but a\n"
    "namespace or endpoint setting was refused.";

// Writes the bytes by length in UTF-8, whatever the locale, and adds the line end itself; callers
// pass lines without one.
void print(const QString &text)
{
    const QByteArray utf8 = text.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Builds one line of the summary table: two leading cells and ten counts, twelve in all like the
// heading in summary. The counts must stay in the heading's order, since only position ties a
// number to its title.
QString row(const QString &order, const QString &unit, const UnitCounts &c)
{
    QStringList cells{order, unit};
    for (int n : {c.interfaces, c.operations, c.typeClasses, c.elementClasses, c.arrays, c.enumerations, c.otherTypes,
                  c.arrayItemNames, c.methodRecords, c.paramRecords})
        cells << QString::number(n);
    return cells.join(QLatin1Char('\t'));
}

// Sums the units while printing them, so the counts are fetched once per unit. A count added to
// UnitCounts needs a line here as well as a cell in row and a title in the heading, or the total
// would miss it.
void summary(const Registries &r)
{
    print(QStringLiteral("Order\tUnit\tInterfaces\tOperations\tType classes\tElement classes\tArray types\t"
                         "Enumerations\tOther types\tArray-item names\tMethod records\tParameter records"));
    UnitCounts all;
    for (int u = 0; u < r.unitCount(); ++u) {
        const UnitCounts c = r.counts(u);
        print(row(QString::number(u + 1), r.unitName(u), c));
        all.interfaces += c.interfaces;
        all.operations += c.operations;
        all.typeClasses += c.typeClasses;
        all.elementClasses += c.elementClasses;
        all.arrays += c.arrays;
        all.enumerations += c.enumerations;
        all.otherTypes += c.otherTypes;
        all.arrayItemNames += c.arrayItemNames;
        all.methodRecords += c.methodRecords;
        all.paramRecords += c.paramRecords;
    }
    // The empty order cell makes this line start with a tab, which keeps the totals under the same
    // columns as the units' counts.
    print(row(QString(), QStringLiteral("All"), all));
}

// Gives decimal text because the arg() overload that fills several places at once takes strings
// only; flags of 16 print as 16.
QString flagsText(int flags) { return QString::number(flags); }

// Prints one block per entry, since findByName returns a list. A block holds the entry's own data,
// then its operations, each followed by its indented method and parameter records.
int interfaceReport(const Registries &r, const QString &name)
{
    const InterfaceRegistry &itfs = r.interfaces();
    const QList<int> entries = itfs.findByName(name);
    if (entries.isEmpty()) {
        err(QStringLiteral("velto-host services: no interface %1 is registered").arg(name));
        return 1;
    }
    for (int e : entries) {
        const InterfaceEntry &ie = itfs.entry(e);
        print(QStringLiteral("interface\t%1\tunit\t%2").arg(name, r.unitName(ie.unit)));
        print(QStringLiteral("guid\t%1").arg(QString::fromUtf8(ie.declaration->guid)));
        print(QStringLiteral("namespace\t%1").arg(ie.ns));
        print(QStringLiteral("encoding\t%1").arg(QString::fromUtf8(ie.declaration->encoding)));
        print(QStringLiteral("soap action\t%1").arg(ie.soapAction));
        print(QStringLiteral("invoke option\t%1").arg(ie.declaration->document ? QStringLiteral("ioDocument") : QString()));
        print(QStringLiteral("endpoint\t%1").arg(endpointAddress(name)));
        for (const OperationView &op : itfs.operations(e)) {
            QStringList params;
            // Mode in is the plain case and is not shown. A Code parameter of mode in and type
            // string gives "Code: string", while a Total of mode out and type int gives "out
            // Total: int".
            for (const ParamView &p : op.params)
                params << (p.mode == QLatin1String("in") ? QString() : p.mode + QLatin1Char(' ')) + p.name + QStringLiteral(": ") + p.type;
            // The three values are filled in one pass, so a percent sign and digit inside a name
            // or type is not taken for a place to fill.
            print(QStringLiteral("operation\t%1(%2)%3")
                      .arg(op.name, params.join(QStringLiteral(", ")), op.hasResult ? QStringLiteral(": ") + op.result : QString()));
            if (op.method)
                print(QStringLiteral("  method record\t%1\t%2").arg(op.method->returnAttribute, flagsText(op.method->flags)));
            for (const ParamRecord &p : op.records)
                print(QStringLiteral("  parameter record\t%1\t%2\t%3").arg(p.parameter, p.attribute, flagsText(p.flags)));
        }
    }
    return 0;
}

// Prints either the form fields or an example envelope for one operation. An unknown operation and
// an envelope that cannot be built both give 1, with the reason on stderr and nothing on stdout.
int requestReport(const QString &qualified)
{
    const Result<OperationInfo> op = OperationInfo::find(qualified);
    if (!op) {
        err(QStringLiteral("velto-host services: ") + op.error());
        return 1;
    }
    // The HTTP bindings are a valid answer, not an error, so the status stays 0. They are handled
    // before exampleRequest, which is reached only for the other bindings.
    if (op->binding == Binding::HttpGet || op->binding == Binding::HttpPost) {
        print(QStringLiteral("%1 is an HTTP %2 interface: no SOAP envelope; form fields: %3")
                  .arg(op->interfaceName, op->binding == Binding::HttpGet ? QStringLiteral("GET") : QStringLiteral("POST"),
                       formFields(*op).join(QStringLiteral(", "))));
        return 0;
    }
    const Result<QByteArray> xml = exampleRequest(*op);
    if (!xml) {
        err(QStringLiteral("velto-host services: ") + xml.error());
        return 1;
    }
    std::fwrite(xml->constData(), 1, size_t(xml->size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int typeReport(const Registries &r, const QString &ns, const QString &xmlName)
{
    const TypeRegistry &types = r.types();
    const QList<TypeHandle> found = types.find(ns, xmlName);
    if (found.isEmpty()) {
        err(QStringLiteral("velto-host services: nothing is registered as %1 in %2").arg(xmlName, ns));
        return 1;
    }
    for (const TypeHandle &h : found) {
        const TypeView v = types.view(h);
        // Only the first four cells have fixed places. The parts after them are left out when they
        // do not apply, so each carries its own label and a reader must go by the label, not the
        // column.
        QString line = QStringLiteral("%1\t%2\tunit\t%3").arg(v.kind, v.name, v.unit);
        if (!v.xmlNameArgument.isEmpty())
            line += QStringLiteral("\txml name\t") + v.xmlNameArgument;
        if (!v.base.isEmpty())
            line += QStringLiteral("\tderives from\t") + v.base;
        if (v.chosen)
            line += QStringLiteral("\tchosen");
        print(line);
        // A property without an item name ends after its flags; one with an empty item name still
        // gets the tab, so the two can be told apart.
        for (const PropertyView &p : v.properties)
            print(QStringLiteral("  %1\t%2\t%3\t%4%5")
                      .arg(p.name, p.type, p.xmlType, flagsText(p.flags),
                           p.itemName ? QStringLiteral("\t") + *p.itemName : QString()));
        if (!v.literals.isEmpty())
            print(QStringLiteral("  literals\t") + v.literals.join(QLatin1Char(' ')));
        if (v.kind == QLatin1String("array"))
            print(QStringLiteral("  items\t%1\t%2").arg(v.itemType, v.itemName));
    }
    return 0;
}

int wsdlReport(const Registries &r, const QString &unitName)
{
    // The lookup goes by unit name, not by the order number that --summary prints; a negative
    // index means no such unit and must not reach wsdlDocument.
    const int unit = r.unitIndex(unitName);
    if (unit < 0) {
        err(QStringLiteral("velto-host services: no binding unit %1 (velto-host services --summary lists them)").arg(unitName));
        return 1;
    }
    const QByteArray wsdl = wsdlDocument(r, unit);
    std::fwrite(wsdl.constData(), 1, size_t(wsdl.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

// Returns 0 on success or when parse leaves nothing to run, 2 for a usage error, 1 when the report
// finds nothing or fails, and 3 when it succeeds although a setting was refused.
int runServicesCommand(int argc, char **argv)
{
    velto::host::CommandLine cli(
        QStringLiteral("velto-host services (--summary | --interface NAME | --type NAMESPACE XMLNAME | --request "
                       "INTERFACE.OPERATION | --wsdl UNIT)"),
        QString::fromLatin1(kDescription));
    cli.parser().addOption(QCommandLineOption(QStringLiteral("summary"), QStringLiteral("The counts per unit.")));
    cli.parser().addOption(
        QCommandLineOption(QStringLiteral("interface"), QStringLiteral("An interface's registrations."), QStringLiteral("NAME")));
    cli.parser().addOption(QCommandLineOption(QStringLiteral("type"),
                                              QStringLiteral("The registrations of NAMESPACE and the XML name after it."),
                                              QStringLiteral("NAMESPACE")));
    cli.parser().addOption(QCommandLineOption(QStringLiteral("request"), QStringLiteral("An example request of an operation."),
                                              QStringLiteral("INTERFACE.OPERATION")));
    cli.parser().addOption(
        QCommandLineOption(QStringLiteral("wsdl"), QStringLiteral("The WSDL document of a binding unit."), QStringLiteral("UNIT")));
    cli.parser().addPositionalArgument(QStringLiteral("XMLNAME"), QStringLiteral("With --type: the XML name."));
    QString mode;
    try {
        if (!cli.parse(argc, argv))
            return 0;
        // Counts distinct modes: isSet is true once per option however often it is repeated, so
        // --summary twice gives 1, while --summary with --wsdl gives 2 and is refused below.
        int modes = 0;
        for (const char *m : {"summary", "interface", "type", "request", "wsdl"})
            if (cli.parser().isSet(QString::fromLatin1(m))) {
                mode = QString::fromLatin1(m);
                ++modes;
            }
        if (modes != 1)
            throw velto::host::UsageError(QStringLiteral("give one of --summary, --interface, --type, --request and --wsdl"));
        // NAMESPACE is the value of --type itself, so XMLNAME arrives as the single positional
        // argument: "--type urn:a Order" has one. The other modes carry all they need in the
        // option and allow none.
        const qsizetype positional = cli.parser().positionalArguments().size();
        if (mode == QLatin1String("type") ? positional != 1 : positional != 0)
            throw velto::host::UsageError(mode == QLatin1String("type") ? QStringLiteral("--type needs NAMESPACE and XMLNAME")
                                                                          : QStringLiteral("unexpected argument"));
    } catch (const velto::host::UsageError &e) {
        err(QStringLiteral("velto-host services: ") + QString::fromUtf8(e.what()));
        err(QStringLiteral("Try 'velto-host services --help'."));
        return 2;
    }

    // Registered here rather than by registerUnits(), which would log the refusals as well.
    registries().registerUnits(NamespaceSettings::fromEnvironment());
    const Registries &r = registries();
    // A refused setting is said, and the exit status tells a script that the output holds a
    // default in its place.
    const QStringList refused = settingRefusals(r);
    for (const QString &refusal : refused)
        err(QStringLiteral("velto-host services: ") + refusal);
    int status = 0;
    // Exactly one mode is set here, so the last branch can only be --type, and the check on
    // positional arguments guarantees that first() has an element.
    if (mode == QLatin1String("summary"))
        summary(r);
    else if (mode == QLatin1String("request"))
        status = requestReport(cli.parser().value(QStringLiteral("request")));
    else if (mode == QLatin1String("interface"))
        status = interfaceReport(r, cli.parser().value(QStringLiteral("interface")));
    else if (mode == QLatin1String("wsdl"))
        status = wsdlReport(r, cli.parser().value(QStringLiteral("wsdl")));
    else
        status = typeReport(r, cli.parser().value(QStringLiteral("type")), cli.parser().positionalArguments().first());
    // A failed report keeps its 1 even when settings were refused: status 1 with two refusals
    // returns 1, status 0 with two refusals returns 3.
    return status == 0 && !refused.isEmpty() ? 3 : status;
}

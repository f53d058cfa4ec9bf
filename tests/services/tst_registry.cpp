// The registries after the fourteen binding units registered: counts per unit, the order of
// one unit's registrations, the records of the conventions and their exceptions, and entries
// read back field by field.

#include "services/Registry.h"

#include <QSet>
#include <QTest>

#include <map>

using namespace velto::services;

namespace {

// These are the default-constructed settings that reg() registers the units with, and the expected
// namespaces below are built from the same object. Both sides therefore move together when a
// default changes, and only a wrong composition of a namespace fails.
const NamespaceSettings defaults;

// Base and path are joined with nothing between them, so contractBase has to bring its own
// separator. With the base "urn:contracts/" used further down, "SGT.WebService" becomes
// "urn:contracts/SGT.WebService".
QString contract(const char *path) { return defaults.contractBase + QLatin1String(path); }

// Hands out the shared registries, filling them on the first call. The registration runs again on
// later calls and relies on a repeat adding nothing, which registeringTwice_registersOnce checks.
// That is what lets each test run alone or in a different order.
Registries &reg()
{
    registries().registerUnits(defaults);
    return registries();
}

// The one registration of a namespace and XML name that is a type class of `unit`.
int typeClass(const QString &ns, const QString &xml, const QString &unit)
{
    const TypeRegistry &types = reg().types();
    for (const TypeHandle &h : types.find(ns, xml)) {
        const TypeView v = types.view(h);
        // An element class is registered under the same namespace and XML name as its type class,
        // so the kind has to be tested as well as isClass. The unit is tested because several
        // units register the same pair. The first match wins, and -1 means the unit has none.
        if (h.isClass && v.kind == QLatin1String("class") && v.unit == unit)
            return h.entry;
    }
    return -1;
}

// Returns the first interface entry of the unit, or -1. WSIntegracaoRavex has three interfaces, so
// its later two cannot be reached this way; tests that need them look them up by name.
int interfaceOf(const QString &unit)
{
    const InterfaceRegistry &itfs = reg().interfaces();
    for (int i = 0; i < itfs.count(); ++i)
        if (reg().unitName(itfs.entry(i).unit) == unit)
            return i;
    return -1;
}

// The position returned here is the operation number that the log entries carry and that
// paramRecord() takes. The result is -1 when the interface has no operation of that name, so
// callers check it before indexing.
int operationIndex(int entry, const QString &name)
{
    const QList<OperationView> ops = reg().interfaces().operations(entry);
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (ops[i].name == name)
            return int(i);
    return -1;
}

// Folds a property list into one string, so that two classes can be compared with a single
// equality test. A property becomes name:xmlType@namespace/flags[item], with "-" where there is no
// item name. The declared type name p.type is left out, so a difference in that alone does not
// show.
QString describe(const QList<PropertyView> &props)
{
    QStringList out;
    for (const PropertyView &p : props)
        out << QStringLiteral("%1:%2@%3/%4[%5]").arg(p.name, p.xmlType, p.typeNamespace).arg(p.flags).arg(p.itemName.value_or(QStringLiteral("-")));
    return out.join(QLatin1Char(' '));
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once per row. The tests read
// the shared registries and do not change their content, so none depends on what an earlier one
// did.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void unitCounts_data();
    void unitCounts();
    void namespaceCounts_data();
    void namespaceCounts();
    void settings_fromEnvironment();
    void registeringTwice_registersOnce();
    void registrationOrder_ofOneUnit();
    void records_data();
    void records();
    void interfaces_data();
    void interfaces();
    void riskManagement_twoRegistrationsOneContract();
    void sharedPairs_identicalAndEarlierUnitFirst();
    void wrappersAndPages();
    void propertyTotals();
    void entries_data();
    void entries();
    void lookups();
};

void TestRegistry::unitCounts_data()
{
    QTest::addColumn<QString>("unit");
    // The ten numbers are matched by position with the list built at the end of unitCounts():
    // interfaces, operations, type classes, element classes, arrays, enumerations, other types,
    // array-item names, method records, parameter records.
    QTest::addColumn<QList<int>>("expected");
    // The unit name serves as both the row tag and the lookup key, so it must be spelled exactly
    // as the unit registered itself.
    const auto row = [](const char *unit, QList<int> c) { QTest::newRow(unit) << QString::fromLatin1(unit) << c; };
    row("WSIntegracaoRavex", {3, 49, 31, 4, 16, 0, 0, 6, 0, 0});
    row("WSIntegracaoSafeTrace", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    row("WS_CEP", {1, 9, 1, 0, 1, 0, 0, 0, 0, 0});
    row("WSCargas", {1, 101, 234, 234, 89, 91, 0, 117, 101, 187});
    row("WSNFe", {1, 34, 87, 87, 30, 50, 0, 32, 34, 82});
    row("WSCTe", {1, 42, 119, 119, 49, 62, 0, 53, 42, 110});
    row("WSMDFe", {1, 11, 47, 47, 17, 32, 0, 21, 11, 28});
    row("InvoiceCareServices1", {1, 2, 0, 0, 0, 0, 2, 0, 0, 0});
    row("WS_MDE", {1, 9, 1, 0, 1, 0, 0, 0, 0, 0});
    row("U_RoterizacaoVisilogWS", {1, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    row("ApisulLogProd", {1, 12, 44, 44, 19, 0, 0, 29, 12, 23});
    row("WS_PamCard", {1, 1, 2, 0, 1, 0, 0, 1, 1, 2});
    row("U_AverbacaoSeguroATM", {1, 7, 0, 0, 0, 0, 0, 0, 0, 0});
    row("ApisulLog", {1, 12, 44, 44, 19, 0, 0, 29, 12, 23});
    // This row is the column sums of the rows above and has to change with them. Interfaces give 3
    // + 13 x 1 = 16, and element classes give 4 + 234 + 87 + 119 + 47 + 44 + 44 = 579.
    row("All", {16, 293, 610, 579, 242, 235, 2, 288, 213, 455});
}

// Adds up the counts of the units that match the row: one unit for a named row, all fourteen for
// "All". The number of units is checked first, so a unit that is added or lost fails on every row,
// not just in the sums.
void TestRegistry::unitCounts()
{
    QFETCH(QString, unit);
    QFETCH(QList<int>, expected);
    Registries &r = reg();
    QCOMPARE(r.unitCount(), 14);
    UnitCounts c;
    for (int u = 0; u < r.unitCount(); ++u) {
        if (unit != QLatin1String("All") && r.unitName(u) != unit)
            continue;
        const UnitCounts one = r.counts(u);
        c.interfaces += one.interfaces;
        c.operations += one.operations;
        c.typeClasses += one.typeClasses;
        c.elementClasses += one.elementClasses;
        c.arrays += one.arrays;
        c.enumerations += one.enumerations;
        c.otherTypes += one.otherTypes;
        c.arrayItemNames += one.arrayItemNames;
        c.methodRecords += one.methodRecords;
        c.paramRecords += one.paramRecords;
    }
    // The order here must stay that of the expected lists. A failed comparison reports the first
    // index that differs, and that index is the position in this list.
    const QList<int> actual{c.interfaces,   c.operations, c.typeClasses,    c.elementClasses, c.arrays,
                            c.enumerations, c.otherTypes, c.arrayItemNames, c.methodRecords,  c.paramRecords};
    QCOMPARE(actual, expected);
}

void TestRegistry::namespaceCounts_data()
{
    // Distinct types (type classes, array types, enumerations) of the load-integration units per
    // namespace, in the order WSCargas, WSNFe, WSCTe, WSMDFe.
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QList<int>>("expected");
    // Each column adds up to the unit's type classes, arrays and enumerations in unitCounts: 414 =
    // 234 + 89 + 91 for WSCargas, 167 for WSNFe, 230 for WSCTe and 96 = 47 + 17 + 32 for WSMDFe. A
    // type that moves to another namespace therefore changes two rows. The zeros are checked too.
    const auto row = [](const char *tag, const QString &ns, QList<int> c) { QTest::newRow(tag) << ns << c; };
    row("Dominio.Enumeradores", contract("Dominio.Enumeradores"), {20, 9, 21, 5});
    row("Dominio.ObjetosDeValor", contract("Dominio.ObjetosDeValor"), {6, 2, 3, 2});
    row("Dominio.ObjetosDeValor.CTe", contract("Dominio.ObjetosDeValor.CTe"), {2, 0, 2, 0});
    row("Dominio.ObjetosDeValor.Embarcador.CTe", contract("Dominio.ObjetosDeValor.Embarcador.CTe"), {47, 0, 53, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Carga", contract("Dominio.ObjetosDeValor.Embarcador.Carga"), {49, 30, 22, 20});
    row("Dominio.ObjetosDeValor.Embarcador.Carga.MontagemCarga", contract("Dominio.ObjetosDeValor.Embarcador.Carga.MontagemCarga"), {2, 0, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", contract("Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil"), {3, 0, 3, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Documentos", contract("Dominio.ObjetosDeValor.Embarcador.Documentos"), {4, 0, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Enumeradores", contract("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), {71, 40, 40, 26});
    row("Dominio.ObjetosDeValor.Embarcador.Escrituracao", contract("Dominio.ObjetosDeValor.Embarcador.Escrituracao"), {0, 0, 1, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Filial", contract("Dominio.ObjetosDeValor.Embarcador.Filial"), {1, 1, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Financeiro", contract("Dominio.ObjetosDeValor.Embarcador.Financeiro"), {3, 2, 1, 1});
    row("Dominio.ObjetosDeValor.Embarcador.Frete", contract("Dominio.ObjetosDeValor.Embarcador.Frete"), {5, 4, 4, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Frota", contract("Dominio.ObjetosDeValor.Embarcador.Frota"), {10, 10, 10, 10});
    row("Dominio.ObjetosDeValor.Embarcador.ICMS", contract("Dominio.ObjetosDeValor.Embarcador.ICMS"), {1, 1, 1, 0});
    row("Dominio.ObjetosDeValor.Embarcador.ISS", contract("Dominio.ObjetosDeValor.Embarcador.ISS"), {1, 1, 1, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Localidade", contract("Dominio.ObjetosDeValor.Embarcador.Localidade"), {4, 4, 4, 4});
    row("Dominio.ObjetosDeValor.Embarcador.Logistica", contract("Dominio.ObjetosDeValor.Embarcador.Logistica"), {3, 0, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.NFe", contract("Dominio.ObjetosDeValor.Embarcador.NFe"), {8, 16, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Pedido", contract("Dominio.ObjetosDeValor.Embarcador.Pedido"), {17, 8, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Pessoas", contract("Dominio.ObjetosDeValor.Embarcador.Pessoas"), {7, 7, 7, 7});
    row("Dominio.ObjetosDeValor.Embarcador.Produtos", contract("Dominio.ObjetosDeValor.Embarcador.Produtos"), {1, 1, 0, 0});
    row("Dominio.ObjetosDeValor.Embarcador.Usuarios", contract("Dominio.ObjetosDeValor.Embarcador.Usuarios"), {1, 0, 0, 0});
    row("Dominio.ObjetosDeValor.Enumerador", contract("Dominio.ObjetosDeValor.Enumerador"), {1, 1, 1, 1});
    row("Dominio.ObjetosDeValor.MDFe", contract("Dominio.ObjetosDeValor.MDFe"), {0, 1, 0, 4});
    row("Dominio.ObjetosDeValor.WebService", contract("Dominio.ObjetosDeValor.WebService"), {5, 1, 1, 1});
    row("Dominio.ObjetosDeValor.WebService.CTe", contract("Dominio.ObjetosDeValor.WebService.CTe"), {8, 0, 28, 0});
    row("Dominio.ObjetosDeValor.WebService.Carga", contract("Dominio.ObjetosDeValor.WebService.Carga"), {52, 5, 1, 0});
    row("Dominio.ObjetosDeValor.WebService.Carga.Agrupamento", contract("Dominio.ObjetosDeValor.WebService.Carga.Agrupamento"), {5, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.Carga.Resumo", contract("Dominio.ObjetosDeValor.WebService.Carga.Resumo"), {5, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.CargaCancelamento", contract("Dominio.ObjetosDeValor.WebService.CargaCancelamento"), {8, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", contract("Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira"), {5, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.GestaoPatio", contract("Dominio.ObjetosDeValor.WebService.GestaoPatio"), {2, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.MDFe", contract("Dominio.ObjetosDeValor.WebService.MDFe"), {0, 0, 0, 5});
    row("Dominio.ObjetosDeValor.WebService.NFe", contract("Dominio.ObjetosDeValor.WebService.NFe"), {0, 2, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.Ocorrencia", contract("Dominio.ObjetosDeValor.WebService.Ocorrencia"), {0, 0, 3, 0});
    row("Dominio.ObjetosDeValor.WebService.Pedido", contract("Dominio.ObjetosDeValor.WebService.Pedido"), {7, 4, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.Rest", contract("Dominio.ObjetosDeValor.WebService.Rest"), {5, 0, 0, 0});
    row("Dominio.ObjetosDeValor.WebService.Rest.Unilever", contract("Dominio.ObjetosDeValor.WebService.Rest.Unilever"), {4, 0, 0, 0});
    row("SGT.WebService", contract("SGT.WebService"), {38, 15, 20, 7});
    // The last two rows are the namespaces that do not come from contractBase. They are tagged by
    // role because their text is taken from the settings.
    row("serialization-arrays", defaults.arrays, {3, 1, 2, 2});
    row("message-stream", defaults.stream, {0, 1, 1, 1});
}

void TestRegistry::namespaceCounts()
{
    QFETCH(QString, ns);
    QFETCH(QList<int>, expected);
    Registries &r = reg();
    const QStringList units{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
    // One counter per entry of units, in the same order, so the index found in units can be used
    // directly for both lists.
    QList<int> actual(4, 0);
    for (const Registration &x : r.log()) {
        const qsizetype u = units.indexOf(r.unitName(x.unit));
        // Units outside the four give -1 and are skipped. Of the log's record types, these two
        // stand for registered types; interface, method, parameter and item-name records would
        // otherwise be read as type entries.
        if (u < 0 || (x.type != RecordType::XSClass && x.type != RecordType::XSInfo))
            continue;
        // The log entry is turned back into a type handle. The first member tells whether the
        // entry number belongs to the classes or to the arrays and enumerations, so it must follow
        // the record type.
        const TypeView v = r.types().view({x.type == RecordType::XSClass, x.entry});
        // Element classes repeat the namespace and XML name of their type class. Without this test
        // a type with an element class would count twice.
        if (v.kind != QLatin1String("element") && v.ns == ns)
            ++actual[u];
    }
    QCOMPARE(actual, expected);
}

void TestRegistry::settings_fromEnvironment()
{
    qputenv("VELTO_SOAP_CONTRACT_BASE", "urn:contracts/");
    qputenv("VELTO_SOAP_VENDOR_PAYMENT", "https://pay.example");
    const NamespaceSettings s = NamespaceSettings::fromEnvironment();
    // The variables are removed before the first comparison. QCOMPARE leaves the function when it
    // fails, so removing them at the end could leave them set for later tests. The checks below
    // also show that the values were read when fromEnvironment() was called.
    qunsetenv("VELTO_SOAP_CONTRACT_BASE");
    qunsetenv("VELTO_SOAP_VENDOR_PAYMENT");
    using velto::services::catalog::NamespaceKind;
    // The initialiser holds the kind, the name and a path. A contract joins the base and the name,
    // a vendor name selects an address that the path is appended to, and a URI is returned as it
    // stands.
    QCOMPARE(s.resolve({NamespaceKind::Contract, "SGT.WebService", ""}), QStringLiteral("urn:contracts/SGT.WebService"));
    QCOMPARE(s.resolve({NamespaceKind::Vendor, "payment", ""}), QStringLiteral("https://pay.example"));
    // No variable was set for this vendor or for the service namespace, so both are expected to
    // keep their defaults beside the two that were replaced.
    QCOMPARE(s.resolve({NamespaceKind::Vendor, "tracking", "/sivirafull/Service.asmx"}),
             defaults.vendors.value(QStringLiteral("tracking")) + QStringLiteral("/sivirafull/Service.asmx"));
    QCOMPARE(s.resolve({NamespaceKind::Service, "", ""}), defaults.service);
    QCOMPARE(s.resolve({NamespaceKind::Uri, "urn:ATMWebSvr", ""}), QStringLiteral("urn:ATMWebSvr"));

    // Registries filled with other settings answer in those namespaces.
    Registries other;
    other.registerUnits(s);
    // find() returns registrations, not distinct types, so copies from several units and element
    // classes count towards the 4.
    QCOMPARE(other.types().find(QStringLiteral("urn:contracts/SGT.WebService"), QStringLiteral("RetornoOfint")).size(), 4);
    // The default namespace must find nothing here. This shows that the settings given to one
    // Registries object decide its namespaces, independently of the shared object that was filled
    // with the defaults.
    QVERIFY(other.types().find(contract("SGT.WebService"), QStringLiteral("RetornoOfint")).isEmpty());
}

// The registries are already full when the log size is taken. Registering again through the method
// and through the free function must add no log entry of any type, and ICargas must still be found
// once by name.
void TestRegistry::registeringTwice_registersOnce()
{
    Registries &r = reg();
    const std::size_t before = r.log().size();
    r.registerUnits(defaults);
    registerUnits();
    QCOMPARE(r.log().size(), before);
    QCOMPARE(r.interfaces().findByName(QStringLiteral("ICargas")).size(), 1);
}

void TestRegistry::registrationOrder_ofOneUnit()
{
    Registries &r = reg();
    const int unit = r.unitIndex(QStringLiteral("WSMDFe"));
    // The log runs over the units in turn, so the entries of one unit are copied out first. The
    // positions used below count from that unit's first entry.
    std::vector<Registration> log;
    for (const Registration &x : r.log())
        if (x.unit == unit)
            log.push_back(x);
    QVERIFY(log.size() > 10);
    const int itf = interfaceOf(QStringLiteral("WSMDFe"));
    QCOMPARE(r.interfaces().name(itf), QStringLiteral("IMDFe"));

    // The interface, its action and its option; then per operation its method record, the records
    // of its parameters (an int has none) and the result element's.
    QVERIFY(log[0].type == RecordType::Interface && log[0].entry == itf);
    QVERIFY(log[1].type == RecordType::DefaultSoapAction);
    QVERIFY(log[2].type == RecordType::InvokeOptions);
    // The index is compared for parameter records alone, so the last argument is ignored for a
    // method record. For parameters it is the zero-based position in the signature, and -1 stands
    // for the result element.
    const auto expect = [&](std::size_t i, RecordType t, int op, int index) {
        return log[i].type == t && log[i].operation == op && (t != RecordType::ParamInfo || log[i].index == index);
    };
    QVERIFY(expect(3, RecordType::MethodInfo, 0, 0));     // BuscarMDFes
    // Position 0 of BuscarMDFes has no record of its own, so the entry after the method record
    // already carries index 1. The numbering follows the signature and not the count of records.
    QVERIFY(expect(4, RecordType::ParamInfo, 0, 1));      // tipoDocumentoRetorno
    QVERIFY(expect(5, RecordType::ParamInfo, 0, -1));     // BuscarMDFesResult
    QVERIFY(expect(12, RecordType::ParamInfo, 2, 2));     // BuscarMDFesPorPeriodo's tipoDocumentoRetorno
    QVERIFY(expect(14, RecordType::MethodInfo, 3, 0));    // BuscarMDFePorProtocolo
    QVERIFY(expect(17, RecordType::MethodInfo, 4, 0));    // SolicitarEncerramentoMDFePorChaveCTe
    QVERIFY(expect(18, RecordType::ParamInfo, 4, 0));     // chaveCTe
    QVERIFY(expect(19, RecordType::ParamInfo, 4, -1));

    // Then the array types and enumerations, the classes (type class, then its element class),
    // then the array-item names, class by class.
    std::size_t i = 3;
    while (i < log.size() && (log[i].type == RecordType::MethodInfo || log[i].type == RecordType::ParamInfo))
        ++i;
    // Three leading entries, 11 method records and 28 parameter records, as in the WSMDFe row of
    // unitCounts, so the types begin at position 42.
    QCOMPARE(i, std::size_t(3 + 11 + 28));
    std::size_t infos = 0, classes = 0, names = 0;
    for (; i < log.size() && log[i].type == RecordType::XSInfo; ++i)
        ++infos;
    std::vector<int> classOrder;
    // The step of two relies on each type class being followed directly by its element class. This
    // unit has 47 of both, but WSIntegracaoRavex, with 31 and 4, could not be walked like this.
    for (; i < log.size() && log[i].type == RecordType::XSClass; i += 2) {
        const TypeView type = r.types().view({true, log[i].entry});
        const TypeView element = r.types().view({true, log[i + 1].entry});
        QCOMPARE(type.kind, QStringLiteral("class"));
        QCOMPARE(element.kind, QStringLiteral("element"));
        // The element class derives from the type class and takes over its namespace and XML name.
        // This is why lookups by that pair return both and have to tell them apart by kind.
        QCOMPARE(element.base, type.name);
        QCOMPARE(element.ns, type.ns);
        QCOMPARE(element.xmlName, type.xmlName);
        // Remembers the order in which the type classes came, since the item names that follow
        // must come in the same order.
        classOrder.push_back(log[i].entry);
        classes += 2;
    }
    std::size_t lastClass = 0;
    for (; i < log.size() && log[i].type == RecordType::ExternalPropName; ++i) {
        const auto at = std::find(classOrder.begin(), classOrder.end(), log[i].entry);
        QVERIFY(at != classOrder.end());
        // An equal position is allowed because one class may have several array-item names in a
        // row. A smaller one would mean that the names had gone back to an earlier class.
        QVERIFY(std::size_t(at - classOrder.begin()) >= lastClass);
        lastClass = std::size_t(at - classOrder.begin());
        ++names;
    }
    // Each loop above stops at the first entry of another type, so a record out of its group
    // leaves i short of the end. For this unit the parts are 42 + 49 + 94 + 21 = 206 entries.
    QCOMPARE(i, log.size());
    // The three totals repeat the WSMDFe row of unitCounts: 17 arrays and 32 enumerations, 47 type
    // and 47 element classes, and 21 item names.
    QCOMPARE(infos, std::size_t(17 + 32));
    QCOMPARE(classes, std::size_t(47 + 47));
    QCOMPARE(names, std::size_t(21));
}

void TestRegistry::records_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("param"); // empty: the result element
    // False means that the parameter must have no record. The attribute and flags of such a row
    // are fillers that records() does not compare.
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<int>("flags");
    const QString sgt = QStringLiteral("[Namespace=\"%1\"]").arg(contract("SGT.WebService"));
    const QString carga = QStringLiteral("[Namespace=\"%1\"]").arg(contract("Dominio.ObjetosDeValor.WebService.Carga"));
    QTest::newRow("result element in SGT.WebService") << "WSCargas" << "AdicionarCarga" << "" << true << sgt << 4;
    QTest::newRow("class parameter") << "WSCargas" << "AdicionarPedido" << "protocolo" << true << carga << 4;
    QTest::newRow("int parameter has none") << "WSCargas" << "FecharCarga" << "protocoloIntegracaoCarga" << false << "" << 0;
    // A record may exist for its flags alone, with an empty attribute. The recorded rows in this
    // table have an attribute, non-zero flags or both.
    QTest::newRow("string parameter") << "WSCargas" << "EncerrarCarga" << "ObservacaoEncerramento" << true << "" << 4;
    QTest::newRow("array of classes")
        << "WSCargas" << "VincularCargas" << "protocolos" << true
        << QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"Protocolos\"]").arg(contract("Dominio.ObjetosDeValor.WebService.Carga")) << 4;
    QTest::newRow("array of int")
        << "WSCargas" << "AgruparCargas" << "ProtocoloCargas" << true
        << QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"int\"]").arg(defaults.arrays) << 4;
    QTest::newRow("enumeration")
        << "WSCargas" << "AverbarCarga" << "forma" << true
        << QStringLiteral("[Namespace=\"%1\"]").arg(contract("Dominio.Enumeradores")) << 0;
    QTest::newRow("plain decimal has none") << "WSCargas" << "AverbarCarga" << "novoValorMercadoria" << false << "" << 0;
    QTest::newRow("decimal, not nillable") << "WSCargas" << "CriarFaixaTemperatura" << "faixaInicial" << false << "" << 0;
    // The same parameter name has no record in CriarFaixaTemperatura and has one here. The record
    // depends on how the operation declares the parameter, so the rows have to name the operation
    // too.
    QTest::newRow("decimal, nillable") << "WSCargas" << "AtualizarFaixaTemperatura" << "faixaInicial" << true << "" << 4;
    QTest::newRow("boolean, nillable") << "WSCargas" << "BuscarCargasPorTransportadorV2" << "naoRetornarCargasComplementares" << true << "" << 4;
    QTest::newRow("dateTime, nillable") << "WSNFe" << "EnviarImagemCanhoto" << "dataEntregaNotaCliente" << true << "" << 4;
    QTest::newRow("stream body") << "WSNFe" << "EnviarStreamImagemCanhoto" << "imagem" << true
                                 << QStringLiteral("[Namespace=\"%1\"]").arg(defaults.stream) << 0;
    QTest::newRow("cancel order in ICargas") << "WSCargas" << "SolicitarCancelamentoDoPedido" << "motivoDoCancelamento" << true << "" << 4;
    QTest::newRow("cancel order in INFe") << "WSNFe" << "SolicitarCancelamentoDoPedido" << "motivoDoCancelamento" << true << "" << 4;
    QTest::newRow("risk token has none") << "ApisulLog" << "InsereSMP" << "token" << false << "" << 0;
    QTest::newRow("risk idSMP has none") << "ApisulLogProd" << "InserePontoSMP" << "idSMP" << false << "" << 0;
    QTest::newRow("risk point list")
        << "ApisulLogProd" << "InserePontoSMP" << "listPontoSMP" << true
        << QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"SMPPontoModeloIntegracao\"]").arg(contract("ApisulLog.Integracao.Modelo")) << 4;
    QTest::newRow("risk result")
        << "ApisulLog" << "InsereSMP" << "" << true
        << QStringLiteral("[Namespace=\"%1\"]").arg(contract("ApisulLog.Integracao.Modelo.Retorno")) << 4;
    QTest::newRow("risk pre-SMP result")
        << "ApisulLog" << "InserePreSMP" << "" << true
        << QStringLiteral("[Namespace=\"%1\"]").arg(contract("ApisulLog.Negocio.Integracao.Modelo.Retorno")) << 4;
    QTest::newRow("freight payment request") << "WS_PamCard" << "execute" << "arg0" << true << "" << 8;
    // This service departs from the others in two ways: its result element is called "return",
    // which records() handles as a special case, and its attribute names an array item but no
    // namespace.
    QTest::newRow("freight payment result") << "WS_PamCard" << "execute" << "" << true << "[ArrayItemName=\"fields\"]" << 8;
    QTest::newRow("tracking has none") << "WSIntegracaoRavex" << "Autenticar" << "Login" << false << "" << 0;
}

void TestRegistry::records()
{
    QFETCH(QString, unit);
    QFETCH(QString, operation);
    QFETCH(QString, param);
    QFETCH(bool, recorded);
    QFETCH(QString, attribute);
    QFETCH(int, flags);
    const int itf = interfaceOf(unit);
    // Both lookups return -1 when they find nothing. They are checked here because the next steps
    // use the numbers as indexes.
    QVERIFY(itf >= 0);
    const int op = operationIndex(itf, operation);
    QVERIFY(op >= 0);
    // The operation is copied out of the list, so the iterator found in its records below stays
    // valid after the list is gone.
    const OperationView view = reg().interfaces().operations(itf)[op];
    // An empty parameter stands for the result element, whose name is the operation plus "Result":
    // AdicionarCarga gives AdicionarCargaResult. WS_PamCard is the one unit here that uses
    // "return".
    const QString element = param.isEmpty() ? (unit == QLatin1String("WS_PamCard") ? QStringLiteral("return") : operation + QStringLiteral("Result")) : param;
    const auto it = std::find_if(view.records.begin(), view.records.end(), [&](const ParamRecord &r) { return r.parameter == element; });
    QCOMPARE(it != view.records.end(), recorded);
    // The iterator is at the end when there is no record, so the function must leave before
    // reading through it.
    if (!recorded)
        return;
    QCOMPARE(it->operation, operation);
    // An empty and a null QString compare equal, so this accepts either and fails on a real
    // external name.
    QCOMPARE(it->externalName, QString());
    QCOMPARE(it->attribute, attribute);
    QCOMPARE(it->flags, flags);
    // The same record is in the registration log, once.
    int logged = 0;
    for (const Registration &r : reg().log())
        if (r.type == RecordType::ParamInfo && r.entry == itf && r.operation == op) {
            // The record is read back through the index stored in the log, -1 for a result, and
            // matched by name. A count of 0 would mean a record that was never logged, and 2 one
            // that was logged twice.
            const ParamRecord rec = reg().interfaces().paramRecord(itf, op, r.index);
            logged += rec.parameter == element;
        }
    QCOMPARE(logged, 1);
}

void TestRegistry::interfaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("document");
    // Flags of 5 are the usual case and are left out of the text. An empty text means that the
    // first operation has no method record at all.
    QTest::addColumn<QString>("method"); // first operation's method record, flags appended
    const QString tracking = defaults.vendors.value(QStringLiteral("tracking")) + QStringLiteral("/sivirafull/Service.asmx");
    // The action is stored as a template: %operationName% stays in the text and is not replaced by
    // the name of an operation.
    QTest::newRow("ICargas") << "ICargas" << "{84AE44A1-D31A-3469-0250-07F89224BC94}" << defaults.service
                             << defaults.service + "ICargas/%operationName%" << "utf-8" << true
                             << "[ReturnName=\"GerarEncaixeRetiraResult\"]";
    QTest::newRow("tracking SOAP") << "SiviraFullWebServiceSoap" << "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}" << tracking
                                   << tracking + "/%operationName%" << "utf-8" << true << "";
    QTest::newRow("tracking GET") << "SiviraFullWebServiceHttpGet" << "{B967EE7D-5068-8102-A688-E873E4CF59D9}" << tracking
                                  << "" << "utf-8" << false << "";
    // The encoding is compared with its letter case, so "UTF-8" here and "utf-8" elsewhere are
    // different values and keep the spelling of the declaration. The namespace ends in a slash
    // that the vendor setting itself does not supply.
    QTest::newRow("meat traceability") << "LeitorCarnesWS" << "{A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD}"
                                       << defaults.vendors.value(QStringLiteral("traceability")) + "/" << "" << "UTF-8" << true << "";
    QTest::newRow("postal code") << "ISDMCep" << "{FBC15975-7967-BAC4-3087-4AD43087F34B}" << "urn:U_SDM-ISDMCep"
                                 << "urn:U_SDM-ISDMCep#%operationName%" << "utf-8" << false << "";
    QTest::newRow("invoice care") << "InvoiceCareServicesSoap" << "{FD8528D2-28B5-6B58-DB7B-2B480F856475}" << defaults.service
                                  << defaults.service + "%operationName%" << "utf-8" << true << "";
    QTest::newRow("freight payment") << "WSTransacional" << "{A6A849BF-5D18-B19D-674A-39B261FB9539}"
                                     << defaults.vendors.value(QStringLiteral("payment")) << "" << "" << true
                                     << "[ReturnName=\"return\"]9";
    QTest::newRow("insurance") << "ATMWebSvrPortType" << "{7B838219-78E4-EEC2-9CDB-E58C0CBE8435}" << "urn:ATMWebSvr"
                               << "urn:ATMWebSvr#%operationName%" << "ISO-8859-1" << false << "";
}

void TestRegistry::interfaces()
{
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, ns);
    QFETCH(QString, action);
    QFETCH(QString, encoding);
    QFETCH(bool, document);
    QFETCH(QString, method);
    const InterfaceRegistry &itfs = reg().interfaces();
    const QList<int> found = itfs.findByName(name);
    // The names in this table must be registered exactly once. ISMP is registered by two units and
    // would fail here, so it has a test of its own.
    QCOMPARE(found.size(), 1);
    // The GUID index must lead to the same entry as the name index. Comparing the lists also fails
    // when a second interface carries the same GUID.
    QCOMPARE(itfs.findByGuid(guid), found);
    const InterfaceEntry &e = itfs.entry(found.first());
    QCOMPARE(e.ns, ns);
    QCOMPARE(e.soapAction, action);
    QCOMPARE(QString::fromUtf8(e.declaration->encoding), encoding);
    QCOMPARE(e.declaration->document, document);
    const QList<OperationView> ops = itfs.operations(found.first());
    QVERIFY(!ops.isEmpty());
    if (method.isEmpty()) {
        QVERIFY(!ops.first().method);
    } else {
        QVERIFY(ops.first().method);
        // Rebuilds the text of the table. WSTransacional has the attribute [ReturnName="return"]
        // and flags 9, which gives [ReturnName="return"]9; ICargas has flags 5 and gets no number.
        QCOMPARE(ops.first().method->returnAttribute + (ops.first().method->flags == 5 ? QString() : QString::number(ops.first().method->flags)),
                 method);
    }
}

void TestRegistry::riskManagement_twoRegistrationsOneContract()
{
    const InterfaceRegistry &itfs = reg().interfaces();
    // Both lookups list the interfaces in the order of registration, so the first is from
    // ApisulLogProd and the second from ApisulLog. The names and GUIDs are the same, so only the
    // unit tells the two entries apart.
    const QList<int> byName = itfs.findByName(QStringLiteral("ISMP"));
    QCOMPARE(byName.size(), 2);
    QCOMPARE(itfs.findByGuid(QStringLiteral("{5B2B023F-CFF0-626F-907F-6461A5C8AB92}")), byName);
    const InterfaceEntry &prod = itfs.entry(byName[0]);
    const InterfaceEntry &second = itfs.entry(byName[1]);
    QCOMPARE(reg().unitName(prod.unit), QStringLiteral("ApisulLogProd"));
    QCOMPARE(reg().unitName(second.unit), QStringLiteral("ApisulLog"));
    QCOMPARE(prod.ns, second.ns);
    QCOMPARE(prod.soapAction, second.soapAction);

    const QList<OperationView> a = itfs.operations(byName[0]);
    const QList<OperationView> b = itfs.operations(byName[1]);
    QCOMPARE(a.size(), 12);
    QCOMPARE(b.size(), a.size());
    // Operations are compared by position, so the two units must also declare them in the same
    // order. The size checks before this loop and before the inner one keep the indexes in range.
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(b[i].name, a[i].name);
        QCOMPARE(b[i].result, a[i].result);
        QCOMPARE(b[i].params.size(), a[i].params.size());
        // unitCounts expects 12 method records for the 12 operations in both units, which is what
        // permits reading through method without a test.
        QCOMPARE(b[i].method->returnAttribute, a[i].method->returnAttribute);
        QCOMPARE(b[i].records.size(), a[i].records.size());
        for (qsizetype r = 0; r < a[i].records.size(); ++r) {
            QCOMPARE(b[i].records[r].attribute, a[i].records[r].attribute);
            QCOMPARE(b[i].records[r].flags, a[i].records[r].flags);
        }
    }

    // Every type of one unit is in the other with the same content; only the order differs.
    const TypeRegistry &types = reg().types();
    std::map<QString, QString> first, other;
    QStringList orderFirst, orderOther;
    for (const Registration &r : reg().log()) {
        if (r.type != RecordType::XSClass && r.type != RecordType::XSInfo)
            continue;
        const TypeView v = types.view({r.type == RecordType::XSClass, r.entry});
        // The kind is part of the key, so a class cannot overwrite an array or enumeration that
        // has the same name.
        const QString key = v.kind + v.name;
        const QString content = v.ns + v.xmlName + v.base + v.itemType + v.itemName + describe(v.properties);
        if (r.unit == prod.unit) {
            first[key] = content;
            orderFirst << key;
        } else if (r.unit == second.unit) {
            other[key] = content;
            orderOther << key;
        }
    }
    // 107 keys equal the number of types the unit registers. A repeated key would have overwritten
    // an entry and made the map smaller.
    QCOMPARE(first.size(), std::size_t(44 + 44 + 19));
    // The maps are sorted by key, so this comparison ignores the order of registration. The lists
    // that keep that order are then required to differ, so bringing one unit into the order of the
    // other fails the test.
    QVERIFY(first == other);
    QVERIFY(orderFirst != orderOther);
}

void TestRegistry::sharedPairs_identicalAndEarlierUnitFirst()
{
    const TypeRegistry &types = reg().types();
    // A set of namespace and XML name, filled from classes alone. The type and element classes of
    // the various units fall together here and leave 373 distinct pairs.
    QSet<QPair<QString, QString>> pairs;
    for (int c = 0; c < types.classCount(); ++c) {
        const TypeView v = types.view({true, c});
        pairs.insert({v.ns, v.xmlName});
    }
    QCOMPARE(pairs.size(), 373);

    int shared = 0;
    for (const auto &pair : std::as_const(pairs)) {
        const QList<TypeHandle> regs = types.find(pair.first, pair.second);
        QSet<int> unitsOfPair;
        int lastUnit = -1;
        QString properties;
        for (const TypeHandle &h : regs) {
            if (!h.isClass)
                continue;
            const int unit = types.unitOf(h);
            // Equal units are accepted, since one unit can register both a type class and its
            // element class for the pair. A smaller number would mean that a later unit came first
            // in the lookup. The XML name is passed as the message because a failure in the loop
            // would not show which pair it was.
            QVERIFY2(unit >= lastUnit, qPrintable(pair.second));
            lastUnit = unit;
            unitsOfPair.insert(unit);
            const TypeView v = types.view(h);
            // Element classes declare no properties of their own, so comparing them with the type
            // classes would fail.
            if (v.kind != QLatin1String("class"))
                continue;
            const QString p = describe(v.properties);
            if (properties.isNull())
                properties = p;
            // ReturnDataset's two classes in one unit have the same field too.
            QVERIFY2(p == properties, qPrintable(pair.first + QLatin1Char(' ') + pair.second));
        }
        // Adds one for a pair found in two or more units, however many there are. Of the 373 pairs
        // 157 are shared, and the other 216 belong to a single unit.
        shared += unitsOfPair.size() > 1;
    }
    QCOMPARE(shared, 157);
}

void TestRegistry::wrappersAndPages()
{
    const TypeRegistry &types = reg().types();
    const QString sgt = contract("SGT.WebService");
    // Sets are used because several units register the same wrappers. The totals at the end count
    // distinct XML names, while the checks in the loop run for each registration.
    QSet<QString> wrappers, pages;
    for (int c = 0; c < types.classCount(); ++c) {
        const TypeView v = types.view({true, c});
        if (v.kind != QLatin1String("class") || v.ns != sgt)
            continue;
        QStringList fields;
        for (const PropertyView &p : v.properties)
            fields << QStringLiteral("%1 %2 %3").arg(p.name, p.xmlType).arg(p.flags);
        if (v.xmlName.startsWith(QLatin1String("RetornoOf"))) {
            wrappers.insert(v.xmlName);
            // The size is checked before the fields are read by position. Four of the five are the
            // same in each wrapper; the one at index 3 carries the payload and is checked
            // separately below.
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields[0], QStringLiteral("CodigoMensagem int 1"));
            QCOMPARE(fields[1], QStringLiteral("DataRetorno string 5"));
            QCOMPARE(fields[2], QStringLiteral("Mensagem string 5"));
            QCOMPARE(fields[4], QStringLiteral("Status boolean 1"));
            const PropertyView &objeto = v.properties[3];
            QCOMPARE(objeto.name, QStringLiteral("Objeto"));
            // The payload has flags 1 when it is an int, a boolean or one of the two named types,
            // and 5 otherwise. The named ones are recognised by the declared type and not by the
            // XML type. A new wrapper around a plain value may need adding here.
            const bool optionalOnly = objeto.xmlType == QLatin1String("int") || objeto.xmlType == QLatin1String("boolean")
                                      || objeto.type == QLatin1String("RetornoSolicitacaoCancelamento")
                                      || objeto.type == QLatin1String("StatusMDFe");
            QCOMPARE(objeto.flags, optionalOnly ? 1 : 5);
        } else {
            // A class of this namespace that is not a RetornoOf wrapper must be a page, so a third
            // sort of class fails here instead of being passed over.
            QVERIFY(v.xmlName.startsWith(QLatin1String("PaginacaoOf")));
            pages.insert(v.xmlName);
            QCOMPARE(fields.size(), 2);
            QVERIFY(fields[0].startsWith(QLatin1String("Itens ArrayOf")));
            QVERIFY(fields[0].endsWith(QLatin1String(" 5")));
            QCOMPARE(fields[1], QStringLiteral("NumeroTotalDeRegistro int 1"));
        }
    }
    QCOMPARE(wrappers.size(), 49);
    QCOMPARE(pages.size(), 19);
}

void TestRegistry::propertyTotals()
{
    // Over every class registration of every unit (element classes declare nothing).
    const TypeRegistry &types = reg().types();
    std::map<int, int> flags;
    std::map<QString, int> kinds;
    // Properties are counted per registration, so a class that four units register counts four
    // times. Adding a field to a shared class changes these totals by the number of units that
    // have it.
    for (int c = 0; c < types.classCount(); ++c)
        for (const PropertyView &p : types.properties(c)) {
            ++flags[p.flags];
            // WideString is counted as string, so the 2491 below covers both. CepStruct in the
            // postal code unit has such a field.
            ++kinds[p.type == QLatin1String("WideString") ? QStringLiteral("string") : p.type];
        }
    // The whole map is compared, so a flags value not listed here fails even if the others still
    // match. The counts add up to 5480 properties. The extra parentheses keep the macro from
    // splitting its arguments at the commas in the braces.
    QCOMPARE(flags, (std::map<int, int>{{5, 3334}, {1, 1920}, {4, 82}, {9, 3}, {15, 1}, {128, 2}, {0, 138}}));
    // These five kinds cover 4212 of the 5480 properties. The remaining 1268 have other types and
    // are not counted by name here.
    QCOMPARE(kinds[QStringLiteral("string")], 2491);
    QCOMPARE(kinds[QStringLiteral("Integer")], 653);
    QCOMPARE(kinds[QStringLiteral("TXSDecimal")], 483);
    QCOMPARE(kinds[QStringLiteral("Boolean")], 455);
    QCOMPARE(kinds[QStringLiteral("TXSDateTime")], 130);
}

void TestRegistry::entries_data()
{
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");
    // The index starts at zero, while the numbers in the Booking tags start at one: "Booking 8"
    // reads index 7, the last of its 8 properties.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("property"); // name type xmlType flags [item]

    const QString carga = contract("Dominio.ObjetosDeValor.WebService.Carga");
    const QString embCte = contract("Dominio.ObjetosDeValor.Embarcador.CTe");
    const QString wsCte = contract("Dominio.ObjetosDeValor.WebService.CTe");
    const QString mdfe = contract("Dominio.ObjetosDeValor.MDFe");
    QTest::newRow("Booking 1") << carga << "Booking" << "WSCargas" << "Booking2" << 8 << 0 << "ProtocolReferenceIntegration string string 4";
    QTest::newRow("Booking 4") << carga << "Booking" << "WSCargas" << "Booking2" << 8 << 3 << "ModeOfTransport Integer int 0";
    // The declared type and the XML type are listed separately because they can differ, here
    // BookingContainer2 and BookingContainer.
    QTest::newRow("Booking 8") << carga << "Booking" << "WSCargas" << "Booking2" << 8 << 7 << "Container BookingContainer2 BookingContainer 4";
    // The loading and discharge locations keep the names the service declares, typos and all.
    QTest::newRow("Booking routing loading") << carga << "BookingPortageRoutingInformation" << "WSCargas"
                                             << "BookingPortageRoutingInformation2" << 5 << 3
                                             << "PortOfoadingLocation string string 4";
    QTest::newRow("Booking routing discharge") << carga << "BookingPortageRoutingInformation" << "WSCargas"
                                               << "BookingPortageRoutingInformation2" << 5 << 4
                                               << "PortOfDischargLocation string string 4";
    // One XML name stands for two classes, told apart by namespace: CTe3 with 67 properties and
    // CTe4 with 127. Some rows read the last index, 66 or 126, and some repeat the lookup in
    // WSCargas, where the same layout is expected.
    QTest::newRow("CTe Embarcador first") << embCte << "CTe" << "WSCTe" << "CTe3" << 67 << 0 << "CFOP Integer int 1";
    QTest::newRow("CTe Embarcador notes") << embCte << "CTe" << "WSCTe" << "CTe3" << 67 << 36
                                           << "NotasFiscais ArrayOfNotaFiscal ArrayOfNotaFiscal 5 NotaFiscal";
    QTest::newRow("CTe Embarcador in WSCargas") << embCte << "CTe" << "WSCargas" << "CTe3" << 67 << 66 << "Xml string string 5";
    QTest::newRow("CTe WebService") << wsCte << "CTe" << "WSCTe" << "CTe4" << 127 << 9
                                    << "CentroResultado CentroResultado2 CentroResultado 5";
    QTest::newRow("CTe WebService last") << wsCte << "CTe" << "WSCargas" << "CTe4" << 127 << 126 << "XMLCancelamento string string 5";
    QTest::newRow("ValePedagio Carga") << carga << "ValePedagio" << "WSCargas" << "ValePedagio2" << 8 << 6
                                       << "TipoIntegradora TipoIntegracao TipoIntegracao 1";
    QTest::newRow("ValePedagio Carga items") << carga << "ValePedagio" << "WSCargas" << "ValePedagio2" << 8 << 3
                                             << "PracasValePedagio ArrayOfPracaValePedagio ArrayOfPracaValePedagio 5 PracaValePedagio";
    // The class is called ValePedagio2 here as well as in the Carga namespace, but has 7
    // properties instead of 8. A class name alone does not identify a type; the namespace and the
    // unit have to go with it.
    QTest::newRow("ValePedagio MDFe") << mdfe << "ValePedagio" << "WSMDFe" << "ValePedagio2" << 7 << 5
                                      << "TipoCompra TipoCompraValePedagio TipoCompraValePedagio 5";
    QTest::newRow("ValePedagio MDFe value") << mdfe << "ValePedagio" << "WSNFe" << "ValePedagio2" << 7 << 6
                                            << "ValorValePedagio TXSDecimal decimal 1";
    const QString payment = defaults.vendors.value(QStringLiteral("payment"));
    QTest::newRow("freight request context") << payment << "requestTO" << "WS_PamCard" << "requestTO" << 2 << 0 << "context string string 9";
    QTest::newRow("freight request fields") << payment << "requestTO" << "WS_PamCard" << "requestTO" << 2 << 1
                                            << "fields responseTO responseTO 15 fields";
    QTest::newRow("postal code text") << "urn:ActionWebService" << "CepStruct" << "WS_CEP" << "CepStruct" << 6 << 1 << "cep WideString string 0";
    QTest::newRow("tracking schema") << defaults.vendors.value(QStringLiteral("tracking")) + "/sivirafull/Service.asmx"
                                     << "ReturnDataset" << "WSIntegracaoRavex" << "ReturnDataset" << 1 << 0 << "schema IXMLDocument schema 128";
}

void TestRegistry::entries()
{
    QFETCH(QString, ns);
    QFETCH(QString, xml);
    QFETCH(QString, unit);
    QFETCH(QString, className);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, property);
    const int entry = typeClass(ns, xml, unit);
    QVERIFY2(entry >= 0, qPrintable(xml));
    const TypeView v = reg().types().view({true, entry});
    QCOMPARE(v.name, className);
    // The size is compared before the property is read by index, so a shortened class fails here
    // and does not cause a read past the end.
    QCOMPARE(v.properties.size(), count);
    const PropertyView &p = v.properties[index];
    QString text = QStringLiteral("%1 %2 %3 %4").arg(p.name, p.type, p.xmlType).arg(p.flags);
    // The item name becomes a fifth word only where one is recorded, so the rows with four words
    // also check that there is none.
    if (p.itemName)
        text += QLatin1Char(' ') + *p.itemName;
    QCOMPARE(text, property);
}

void TestRegistry::lookups()
{
    const TypeRegistry &types = reg().types();
    // A class name shared by units: every registration, in unit order.
    const QList<int> protocolos = types.findClass(QStringLiteral("Protocolos4"));
    QCOMPARE(protocolos.size(), 2);
    QCOMPARE(types.view({true, protocolos[0]}).unit, QStringLiteral("WSCargas"));
    QCOMPARE(types.view({true, protocolos[1]}).unit, QStringLiteral("WSNFe"));

    // The XML name is recorded where it differs from the name; the look-up uses it either way.
    const QList<TypeHandle> um = types.find(contract("Dominio.Enumeradores"), QStringLiteral("UnidadeMedida"));
    QStringList names;
    // The three parts are unit, class name and recorded XML name. "WSNFe:UnidadeMedida:" ends in a
    // colon because nothing is recorded when the two names agree, and the rows must come in the
    // order of the units.
    for (const TypeHandle &h : um)
        names << types.view(h).unit + QLatin1Char(':') + types.view(h).name + QLatin1Char(':') + types.view(h).xmlNameArgument;
    QCOMPARE(names, QStringList({"WSCargas:UnidadeMedida2:UnidadeMedida", "WSNFe:UnidadeMedida:", "WSCTe:UnidadeMedida2:UnidadeMedida",
                                 "WSMDFe:UnidadeMedida:"}));

    const QList<TypeHandle> retorno = types.find(contract("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), QStringLiteral("TipoDocumentoRetorno"));
    QCOMPARE(retorno.size(), 2);
    // The literals must come in the declared order, not just be present. The entry number is
    // passed without the handle because literals belong to enumerations, not to classes.
    QCOMPARE(types.literals(retorno[0].entry), QStringList({"Nenhum", "PDF", "XML", "Todos"}));

    // Array-item names: the tracking service's three properties have none; Table's is Table1.
    const QString tracking = defaults.vendors.value(QStringLiteral("tracking")) + QStringLiteral("/sivirafull/Service.asmx");
    // A property without an item name gives an empty optional, which is a different answer from an
    // empty string.
    QCOMPARE(types.arrayItemName(typeClass(tracking, QStringLiteral("Viagem"), QStringLiteral("WSIntegracaoRavex")), QStringLiteral("Entregas")),
             std::nullopt);
    QCOMPARE(types.arrayItemName(typeClass(tracking, QStringLiteral("sgrRetornaReservasCliente"), QStringLiteral("WSIntegracaoRavex")),
                                 QStringLiteral("Table")),
             std::optional<QString>(QStringLiteral("Table1")));
    QCOMPARE(types.find(tracking, QStringLiteral("ReturnDataset")).size(), 2);

    // Inheritance in the risk-management units.
    const QList<int> derived = types.findClass(QStringLiteral("SMPPontoReprogramacaoModeloIntegracao2"));
    // Both risk-management units register the derived class. The base is compared by class name,
    // which carries the suffix 2 just as the derived one does.
    QCOMPARE(derived.size(), 2);
    QCOMPARE(types.view({true, derived[0]}).base, QStringLiteral("SMPPontoModeloIntegracao2"));

    // CepStruct does exist under urn:ActionWebService, so the empty answer shows that a lookup
    // needs the right namespace and does not fall back to the XML name. Unknown interface names
    // give an empty list as well.
    QVERIFY(types.find(QStringLiteral("urn:nowhere"), QStringLiteral("CepStruct")).isEmpty());
    QVERIFY(reg().interfaces().findByName(QStringLiteral("INowhere")).isEmpty());
}

// Supplies a main() with a QCoreApplication, so the test needs no display. The moc output has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"

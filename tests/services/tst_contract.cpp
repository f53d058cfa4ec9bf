// Contract objects: layout from the registered class, the specified mark of optional
// properties, type checks on assignment, ownership handed back, and the release order.

#include "services/Contract.h"

#include <QTest>

using namespace velto::services;

namespace {

// One call of the release hook. The owner is kept only as an address to compare, since the object
// is gone by the time the list is read; the property name is copied for the same reason.
struct Release {
    const Contract *owner;
    QString property;
    int item;
};
// Global because the hook is a plain function that cannot carry state. Tests clear it just before
// the release they measure.
std::vector<Release> g_released;

// Runs while the owner is being released, so it reads the property name at once. The item is the
// array index, or -1 for a property that is not an array.
void record(const Contract &owner, int property, int item)
{
    g_released.push_back({&owner, owner.property(property).name, item});
}

// Creates an object or aborts the whole run, so callers need no null check and a mistyped class
// name is reported by name.
ContractPtr make(const char *className, const char *unit)
{
    ContractPtr c = Contract::create(QLatin1String(className), QLatin1String(unit));
    if (!c)
        qFatal("no class %s in %s", className, unit);
    return c;
}

// Builds separate objects, each owned by its own Value, ready to be moved into an array property.
std::vector<Value> objects(const char *className, const char *unit, int count)
{
    std::vector<Value> items;
    for (int i = 0; i < count; ++i)
        items.push_back(Value::object(make(className, unit)));
    return items;
}

} // namespace

class TestContract : public QObject
{
    Q_OBJECT

private slots:
    // Classes are looked up by name in the tests, so the units must be registered before the first
    // of them runs.
    void initTestCase() { registerUnits(); }
    // Runs after a failed test or data row as well, so no later release is recorded by accident.
    void cleanup() { Internal::setReleaseHook(nullptr); }
    void layout();
    void specified_data();
    void specified();
    void refused_data();
    void refused();
    void assignmentHandsBack();
    void releaseOrder();
    void deepGraph();
};

// Base-class properties come first; an element class has its type class's properties.
void TestContract::layout()
{
    const ContractClass *element = ContractClass::find(QStringLiteral("RetornoReprogramaSMP"), QStringLiteral("ApisulLog"));
    QVERIFY(element);
    QVERIFY(element->isElement());
    QStringList names;
    for (int i = 0; i < element->propertyCount(); ++i)
        names << element->property(i).name;
    QCOMPARE(names, QStringList({"MensagensErro", "TransacaoOk", "MensagensAviso", "MensagensSucesso", "AnoSMP", "IdSMP", "NumeroSMP"}));
    // declaredBy names the class that introduced the property, here a base class and not the
    // element class that was asked.
    QCOMPARE(element->property(0).declaredBy->name(), QStringLiteral("RetornoModelo2"));
    // Indexes count from 0 over the inherited properties too: four Mensagens and Transacao
    // entries, then AnoSMP at 4 and IdSMP at 5. An unknown name gives -1.
    QCOMPARE(element->indexOf(u"IdSMP"), 5);
    QCOMPARE(element->indexOf(u"Nada"), -1);

    const ContractClass *cte = ContractClass::find(QStringLiteral("CTe4"), QStringLiteral("WSCTe"));
    QVERIFY(cte);
    QCOMPARE(cte->propertyCount(), 127);
    // The class name is unique in its unit while the XML name need not be, so CTe4 is written as
    // CTe.
    QCOMPARE(cte->xmlName(), QStringLiteral("CTe"));
    QCOMPARE(cte->ns(), QStringLiteral("http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.CTe"));
}

void TestContract::specified_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("kind"); // what is assigned: 0 empty/zero/false, 1 a holder, 2 nothing
    QTest::newRow("empty text") << "Chave" << 0;
    QTest::newRow("zero") << "CFOP" << 0;
    QTest::newRow("false") << "Afretamento" << 0;
    QTest::newRow("decimal holder") << "AliquotaPis" << 1;
    QTest::newRow("no object") << "CentroResultado" << 2;
    QTest::newRow("empty array") << "Containeres" << 0;
}

// Optional properties start unspecified; any write specifies them, whatever the value.
void TestContract::specified()
{
    QFETCH(QString, property);
    QFETCH(int, kind);
    ContractPtr cte = make("CTe4", "WSCTe");
    const int i = cte->indexOf(property);
    QVERIFY(i >= 0);
    QVERIFY(cte->property(i).optional());
    QVERIFY(!cte->specified(i));
    // Kind 0 takes the initial value of the property's own type, so one branch serves text,
    // number, boolean and array. Kind 2 assigns an empty Value, which must still count as
    // specified.
    Value v = kind == 2 ? Value() : kind == 1 ? Value::decimal(*XSDecimal::fromXml(u"0")) : initialValue(cte->property(i).type);
    const Result<Value> r = cte->set(i, std::move(v));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QVERIFY(cte->specified(i));
    // Checks that the mark went to index i alone. A neighbour that is not optional is exempt,
    // since only optional properties start unspecified.
    QVERIFY(!cte->specified(i + 1) || !cte->property(i + 1).optional());
}

void TestContract::refused_data()
{
    QTest::addColumn<QString>("property");
    // Selects the value built in refused(). Three rows share 0, the text "5102", which is refused
    // even for an int property: text is not converted.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("error");
    QTest::newRow("text for an int") << "CFOP" << 0 << "CTe4.CFOP: \"5102\" does not fit Integer";
    QTest::newRow("int beyond Integer") << "CFOP" << 1 << "CTe4.CFOP: qlonglong 4294967296 does not fit Integer";
    QTest::newRow("int for a boolean") << "Afretamento" << 2 << "CTe4.Afretamento: int 1 given where Boolean is expected";
    QTest::newRow("unregistered literal") << "TipoCTE" << 3 << "CTe4.TipoCTE: \"Nenhum\" is not a literal of the enumeration";
    QTest::newRow("object of another class") << "CentroResultado" << 4
                                             << "CTe4.CentroResultado: an object of class CTe4 given where CentroResultado";
    QTest::newRow("text for a decimal") << "AliquotaPis" << 0 << "CTe4.AliquotaPis: a non-decimal given where TXSDecimal is expected";
    QTest::newRow("unknown property") << "Nada" << 0 << "CTe4 has no property Nada";
}

// A value that does not fit is refused with a reason; the property keeps its value.
void TestContract::refused()
{
    QFETCH(QString, property);
    QFETCH(int, row);
    QFETCH(QString, error);
    ContractPtr cte = make("CTe4", "WSCTe");
    Value v;
    switch (row) {
    case 0: v = Value::plain(QStringLiteral("5102")); break;
    // 2 to the power of 32 is 4294967296, beyond the 32-bit maximum of 2147483647. The cast comes
    // first because shifting a 32-bit int by 32 is undefined.
    case 1: v = Value::plain(qint64(1) << 32); break;
    case 2: v = Value::plain(1); break;
    case 3: v = Value::plain(QStringLiteral("Nenhum")); break;
    case 4: v = Value::object(make("CTe4", "WSCTe")); break;
    }
    const Result<Value> r = cte->set(property, std::move(v));
    QVERIFY(!r.ok());
    // Only the start is compared, so an expected text may stop before the message does.
    QVERIFY2(r.error().startsWith(error), qPrintable(r.error()));
    // The row with the unknown property has no index, so there is no mark to check.
    if (cte->indexOf(property) >= 0)
        QVERIFY(!cte->specified(property));
}

// Assigning hands the new object over and gives the replaced one back, alive.
void TestContract::assignmentHandsBack()
{
    ContractPtr cte = make("CTe4", "WSCTe");
    ContractPtr first = make("CentroResultado", "WSCTe");
    // Taken before the move, which leaves first without its object. The address is how the test
    // recognises the object later.
    Contract *firstAddress = first.get();
    QVERIFY(cte->set(u"CentroResultado", Value::object(std::move(first))).ok());
    QCOMPARE(cte->get(u"CentroResultado").object(), firstAddress);

    Result<Value> previous = cte->set(u"CentroResultado", Value::object(make("CentroResultado", "WSCTe")));
    QVERIFY(previous.ok());
    // takeObject() moves ownership out of the returned Value, so the replaced object now lives
    // independently of cte.
    ContractPtr back = previous->takeObject();
    QCOMPARE(back.get(), firstAddress);
    QVERIFY(cte->get(u"CentroResultado").object() != firstAddress);
    QCOMPARE(back->contractClass().name(), QStringLiteral("CentroResultado"));

    const Result<Value> holder = cte->set(u"AliquotaPis", Value::decimal(*XSDecimal::fromXml(u"0.1")));
    // Nothing was assigned to this property before, so there is nothing to hand back.
    QVERIFY(holder.ok() && holder->isNothing());
}

// Level by level from the derived class to the base: array items first to last, array
// properties in declaration order, then object properties in declaration order.
void TestContract::releaseOrder()
{
    ContractPtr r = make("RetornoReprogramaSMP2", "ApisulLog");
    QVERIFY(r->set(u"MensagensErro", Value::array(objects("RetornoMensagem2", "ApisulLog", 2))).ok());
    QVERIFY(r->set(u"MensagensAviso", Value::array(objects("RetornoMensagem2", "ApisulLog", 1))).ok());
    QVERIFY(r->set(u"MensagensSucesso", Value::array(objects("RetornoMensagem2", "ApisulLog", 2))).ok());

    ContractPtr ponto = make("SMPPontoModeloIntegracao2", "ApisulLog");
    QVERIFY(ponto->set(u"PrevisaoChegada", Value::dateTime(*XSDateTime::fromXml(u"2026-01-01T00:00:00"))).ok());
    QVERIFY(ponto->set(u"JanelaFinal", Value::dateTime(*XSDateTime::fromXml(u"2026-01-01T00:00:00"))).ok());
    QVERIFY(ponto->set(u"Coordenadas", Value::array(objects("Coordenada2", "ApisulLog", 1))).ok());
    QVERIFY(ponto->set(u"Cargas", Value::array(objects("SMPPontoCargaModeloIntegracao2", "ApisulLog", 2))).ok());

    // Set only once both graphs are built, so the list holds just what the two resets release.
    Internal::setReleaseHook(&record);
    g_released.clear();
    const Contract *rAddress = r.get();
    r.reset();
    QStringList order;
    for (const Release &e : g_released)
        if (e.owner == rAddress)
            order << QStringLiteral("%1[%2]").arg(e.property).arg(e.item);
    // MensagensErro was assigned first yet is released last, because it is declared at a base
    // level. Assignment order plays no part.
    QCOMPARE(order, QStringList({"MensagensAviso[0]", "MensagensSucesso[0]", "MensagensSucesso[1]", "MensagensErro[0]", "MensagensErro[1]"}));

    g_released.clear();
    const Contract *pAddress = ponto.get();
    ponto.reset();
    order.clear();
    for (const Release &e : g_released)
        if (e.owner == pAddress)
            order << QStringLiteral("%1[%2]").arg(e.property).arg(e.item);
    // Arrays come before the date holders, and within both groups the order is the reverse of the
    // assignments above. The holders show -1 because they are not array items.
    QCOMPARE(order, QStringList({"Cargas[0]", "Cargas[1]", "Coordenadas[0]", "JanelaFinal[-1]", "PrevisaoChegada[-1]"}));
}

// A deep and wide graph is freed whole: every owned object exactly once (the sanitizer
// build reports any leak or double free).
void TestContract::deepGraph()
{
    // 200 levels of 3 items, each item and its decimal released once, make 200 * 3 * 2 = 1200
    // entries. The root has no owner and is not counted.
    const int depth = 200, width = 3;
    ContractPtr root = make("SMPPontoDocumentoSMPModeloIntegracao2", "ApisulLog");
    Contract *level = root.get();
    int expected = 0;
    for (int d = 0; d < depth; ++d) {
        std::vector<Value> items = objects("SMPPontoDocumentoSMPModeloIntegracao2", "ApisulLog", width);
        for (Value &item : items)
            QVERIFY(item.object()->set(u"Valor", Value::decimal(*XSDecimal::fromXml(u"1.5"))).ok());
        // Fetched before the vector is moved away. Moving a Value passes on ownership while the
        // object keeps its address, so the pointer stays valid.
        Contract *next = items.front().object();
        QVERIFY(level->set(u"ListDocumentoSMP", Value::array(std::move(items))).ok());
        expected += width * 2; // each item and its decimal
        // Only the first item of a level gets children; the other two stay leaves, so the graph
        // grows linearly with depth.
        level = next;
    }
    Internal::setReleaseHook(&record);
    g_released.clear();
    root.reset();
    // Fewer entries would mean an owned object was missed, more that one was released twice.
    QCOMPARE(int(g_released.size()), expected);
}

QTEST_GUILESS_MAIN(TestContract)
#include "tst_contract.moc"

// R206's data query, as the window and the batch export run it, on the seeded host database
// of both backends: which lots each branch of the union brings, the deboning-date and
// slaughter-date rules, the company filter and the order of the rows.

#include "hostdb/KitFixture.h"
#include "reports/RelatorioEmbarqueQuery.h"

#include "db/Database.h"
#include "db/Field.h"
#include "db/Query.h"

#include <QTest>

using velto::db::Dialect;
using velto::test::Kit;

namespace {

// Holds one kit, one database and one prepared query for a single test row. Members are destroyed
// in reverse order of declaration, so the query goes first and the kit, whose handle the other two
// work through, goes last. Keep that order when adding members.
struct Fixture {
    std::unique_ptr<Kit> kit;
    std::unique_ptr<velto::db::Database> database;
    velto::db::Query query;

    // The database adopts the kit's handle before the query is prepared, so a connection is in
    // place by the time run opens it.
    explicit Fixture(Dialect dialect) : kit(Kit::create(dialect))
    {
        database = std::make_unique<velto::db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(kit->handle());
        velto::reports::prepareRelatorioEmbarque(query);
    }
    ~Fixture()
    {
        // The query is closed while the database still holds the handle. The handle is then given
        // back before the members are destroyed, since it came from the kit and not from the
        // database.
        query.close();
        database->releaseHandle();
    }

    // Every row as "COLUMN=value" cells, dates as DD/MM/YYYY, numbers plain.
    QList<QMap<QString, QString>> run(double empresa, double romaneio)
    {
        // Opens the same prepared query again with new parameters, so one fixture can run several
        // lists in turn, as columnsAndFormat does.
        velto::reports::abreRelatorioEmbarque(query, empresa, romaneio);
        QList<QMap<QString, QString>> rows;
        // A result without rows ends the loop at once and gives an empty list, which the empty
        // cases of loadLists rely on.
        for (query.first(); !query.eof(); query.next()) {
            QMap<QString, QString> row;
            for (int c = 0; c < query.fieldCount(); ++c) {
                velto::db::Field &f = query.field(c);
                QString v;
                // Null is tested before the types, so it gets its own marker and cannot be
                // mistaken for an empty string or a zero. loadLists compares against this exact
                // text to tell the two branches apart.
                if (f.isNull())
                    v = QStringLiteral("<null>");
                else if (f.value().typeId() == QMetaType::QDate)
                    v = f.value().toDate().toString(QStringLiteral("dd/MM/yyyy"));
                else if (f.value().typeId() == QMetaType::QDateTime)
                    // A date at midnight reads as the date alone, as the backends differ there.
                    v = f.value().toDateTime().toString(f.value().toDateTime().time() == QTime(0, 0)
                                                            ? QStringLiteral("dd/MM/yyyy")
                                                            : QStringLiteral("dd/MM/yyyy hh:mm:ss"));
                else if (f.dataType() == velto::db::FieldType::Float || f.dataType() == velto::db::FieldType::Integer
                         || f.dataType() == velto::db::FieldType::LargeInt)
                    v = QString::number(f.asFloat(), 'f', 3);
                else
                    v = f.asString();
                // The map sorts its keys, so the column order is lost here; columnsAndFormat
                // checks it on the query itself.
                row.insert(f.fieldName(), v);
            }
            rows << row;
        }
        return rows;
    }
};

} // namespace

// Each data row builds its own Fixture, so no row depends on what an earlier one left open.
class TestDataQuery : public QObject
{
    Q_OBJECT
private slots:
    void loadLists_data();
    void loadLists();
    void dateRules_data();
    void dateRules();
    void columnsAndFormat_data() { velto::test::addBackendRows(); }
    void columnsAndFormat();
};

void TestDataQuery::loadLists_data()
{
    // The column names must match the QFETCH names in loadLists, and the values streamed into each
    // row must follow this order and these exact types, hence 1.0 rather than 1 for the doubles.
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<double>("empresa");
    QTest::addColumn<double>("romaneio");
    QTest::addColumn<QString>("produtos");   // CODIGO_PRODUTO of the rows, in order
    QTest::addColumn<int>("caixas");         // sum of QUANTIDADE_CAIXA
    QTest::addColumn<int>("rastreados");     // rows of the first branch (traced origin)
    QTest::addColumn<QString>("documento");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        // The traced lot of a reception without the slaughter flag (product 103) is in neither branch.
        QTest::addRow("%s: every lot kind", b) << d << 1.0 << 1001.0 << "101,101,102,104,107,108,201,202,301,302,401"
                                               << 29 << 4 << " 002345/FRIGOVALE/SIF4471";
        // Without a loading number the document text loses its whole first part, the leading space
        // and the slash included.
        QTest::addRow("%s: no loading number", b) << d << 1.0 << 1002.0 << "105,106,203" << 7 << 2 << "FRIGOVALE/SIF4471";
        QTest::addRow("%s: company 2", b) << d << 2.0 << 1004.0 << "101,102,204" << 7 << 2 << " 001187/SANTA CRUZ/SIF2583";
        // List 1004 has rows for company 2 in the case above, so an empty result here comes from
        // the company filter and not from a missing list.
        QTest::addRow("%s: another company's list", b) << d << 1.0 << 1004.0 << "" << 0 << 0 << "";
        QTest::addRow("%s: list without orders", b) << d << 1.0 << 1007.0 << "" << 0 << 0 << "";
        QTest::addRow("%s: no such list", b) << d << 1.0 << 424242.0 << "" << 0 << 0 << "";
        QTest::addRow("%s: list 0", b) << d << 1.0 << 0.0 << "" << 0 << 0 << "";
    }
}

void TestDataQuery::loadLists()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(double, empresa);
    QFETCH(double, romaneio);
    QFETCH(QString, produtos);
    QFETCH(int, caixas);
    QFETCH(int, rastreados);
    QFETCH(QString, documento);
    Fixture f(dialect);
    const auto rows = f.run(empresa, romaneio);
    QStringList codes;
    double boxes = 0;
    int traced = 0;
    for (const auto &row : rows) {
        // run writes numeric cells with three decimals, so "101.000" goes through a double to
        // become "101". The default format keeps six significant digits, so a seeded code of seven
        // digits could come out in exponent form.
        codes << QString::number(row.value(QStringLiteral("CODIGO_PRODUTO")).toDouble());
        boxes += row.value(QStringLiteral("QUANTIDADE_CAIXA")).toDouble();
        traced += row.value(QStringLiteral("ID_RASTREIO_ORIGEM")) != QLatin1String("<null>");
        // A failed QCOMPARE leaves the function, so the first wrong row ends the test. For an
        // empty list these row checks do not run and only the totals below count.
        QCOMPARE(row.value(QStringLiteral("NUMERACAO_DOCUMENTO")), documento);
        QCOMPARE(row.value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toDouble(), romaneio);
        QCOMPARE(row.value(QStringLiteral("NUMERO_PECAS")), QStringLiteral("NA"));
    }
    QCOMPARE(codes.join(QLatin1Char(',')), produtos);
    QCOMPARE(int(boxes), caixas);
    // The rows left over belong to the second branch: list 1001 has 11 rows and 4 traced, which
    // leaves 7. Every non-empty list must leave at least one.
    QCOMPARE(traced, rastreados);
    // The second branch: lots without a traced origin, filtered by the same two parameters.
    QCOMPARE(int(rows.size()) - traced > 0, !produtos.isEmpty());
}

// All cases read list 1001 of company 1. In each dated case the lot equals the slaughter date, and
// digits five to ten of the traceability code spell that date as ddMMyy: 30/11/2026 appears as
// 301126 in 447130112601.
void TestDataQuery::dateRules_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("produto");   // code, and "#n" for the n-th row of that product
    QTest::addColumn<QString>("desossa");
    QTest::addColumn<QString>("abate");
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("rastreabilidade");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        QTest::addRow("%s: traced, boneless", b) << d << "101#0" << "03/12/2026" << "01/12/2026" << "01/12/2026"
                                                 << "447101122601";
        // Lots come by lot descending within a product.
        QTest::addRow("%s: traced item without production date", b) << d << "101#1" << "02/12/2026" << "30/11/2026"
                                                                     << "30/11/2026" << "447130112601";
        // Offal has no deboning date, so the column carries the literal XXX while the slaughter
        // date is still given.
        QTest::addRow("%s: offal (origin M), traced", b) << d << "201#0" << "XXX" << "02/12/2026" << "02/12/2026"
                                                         << "447102122601";
        // 30/12/1899 is the zero of Delphi's date type. The case expects a real date in its place,
        // so that value must not reach the report as a slaughter date.
        QTest::addRow("%s: offal, slaughter 30/12/1899", b) << d << "202#0" << "XXX" << "03/12/2026" << "03/12/2026"
                                                            << "447103122601";
        // With no slaughter date the row still expects a date, the same one for deboning,
        // slaughter and lot.
        QTest::addRow("%s: no slaughter date", b) << d << "401#0" << "04/12/2026" << "04/12/2026" << "04/12/2026"
                                                  << "447104122601";
        // With no date to fall back on, all four columns are null, the traceability code too,
        // rather than a code with a gap in it.
        QTest::addRow("%s: neither slaughter nor printing date", b) << d << "107#0" << "<null>" << "<null>" << "<null>"
                                                                    << "<null>";
        QTest::addRow("%s: no traced origin, reception joined", b) << d << "104#0" << "27/11/2026" << "25/11/2026"
                                                                   << "25/11/2026" << "447125112601";
    }
}

void TestDataQuery::dateRules()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(QString, produto);
    QFETCH(QString, desossa);
    QFETCH(QString, abate);
    QFETCH(QString, lote);
    QFETCH(QString, rastreabilidade);
    Fixture f(dialect);
    // "101#1" splits into code 101 and index 1, the second row of that product in query order.
    const double code = produto.section(u'#', 0, 0).toDouble();
    const int nth = produto.section(u'#', 1, 1).toInt();
    QList<QMap<QString, QString>> matching;
    for (const auto &row : f.run(1, 1001)) {
        if (row.value(QStringLiteral("CODIGO_PRODUTO")).toDouble() == code)
            matching << row;
    }
    // Must come before at(), which needs a valid index; a missing row then fails the test instead
    // of stopping the program.
    QVERIFY(nth < matching.size());
    const auto &row = matching.at(nth);
    QCOMPARE(row.value(QStringLiteral("DATA_DESOSSA")), desossa);
    QCOMPARE(row.value(QStringLiteral("DATA_ABATE")), abate);
    QCOMPARE(row.value(QStringLiteral("LOTE")), lote);
    QCOMPARE(row.value(QStringLiteral("RASTREABILIDADE")), rastreabilidade);
}

void TestDataQuery::columnsAndFormat()
{
    VELTO_FETCH_DIALECT(dialect);
    Fixture f(dialect);
    // Checked before the first open, so the two parameters come from the preparation alone.
    QCOMPARE(f.query.paramCount(), 2);
    f.run(1, 1001);
    QCOMPARE(f.query.fieldNames(),
             (QStringList{"EMPRESA", "SEQUENCIAL_ROMANEIO", "NUMERACAO_DOCUMENTO", "DESCRICAO_PRODUTO", "CODIGO_PRODUTO",
                          "RASTREABILIDADE", "DATA_DESOSSA", "DATA_FINAL_CONGELAMENTO", "ESPECIE_VOLUME",
                          "QUANTIDADE_CAIXA", "PESO_BRUTO", "PESO", "TIPO_CERTIFICADO", "CERTIFICADO_SANITARIO",
                          "NUMERO_PECAS", "ESTABELECIMENTO_PRODUTOR", "NUMERO_NOTA_ENTRADA", "SERIE", "DATA_PRODUCAO",
                          "DATA_ABATE", "DATA_VALIDADE", "LOTE", "ID_RASTREIO_ORIGEM", "ID_ORDEM_RECEBIMENTO"}));
    // run has already walked to the end, so this reads the row the query still holds there.
    QCOMPARE(f.query.fieldByName(QStringLiteral("EMPRESA")).asString(),
             QStringLiteral("(1) Frigorífico Vale do Sepotuba Ltda"));
    // The after-open handler, again at every open.
    QCOMPARE(f.query.fieldByName(QStringLiteral("PESO")).displayFormat(), QStringLiteral("##,###,##0.00"));
    f.run(1, 1002);
    QCOMPARE(f.query.fieldByName(QStringLiteral("PESO")).displayFormat(), QStringLiteral("##,###,##0.00"));
}

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestDataQuery)
#include "tst_dataquery.moc"

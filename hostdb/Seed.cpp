/*
 * Fills a new database with a fixed set of master data and load lists, and can append one large
 * generated load list for volume tests. writeSeed() writes the master tables, describes the load
 * lists as Romaneio and Grupo values, and has writeRomaneio() expand these into orders, boxes,
 * entry lots and traced items. The expansion goes into memory buffers, because the sink may accept
 * only one open table at a time. writeGenerated() works by formula instead: it reads the highest
 * ids first and derives each row from the lot number, so its tables are streamed without being
 * held in memory.
 */
#include "HostDb.h"
#include "Schema.h"

#include <QHash>
#include <QSet>

#include <array>

// The seed: a meat-processing group with four companies, its customers, products and the
// load lists that R206 reports on. Everything is computed, never random, so that SQLite and
// PostgreSQL hold the same rows and a report can be compared across them.

namespace velto::hostdb::detail {

namespace {

// Stands for SQL NULL in a row. It returns a QVariant so that both arms of a conditional have the
// same type.
QVariant null() { return QVariant(); }

// The load lists name a product by codigo, while the rows written for orders and lots refer to it
// by sequencial. produtoIndex() leads from one to the other.
struct Produto {
    int sequencial;
    int codigo;
    const char *descricao;
    const char *certificado;
    int linha;   // 0: no product line
    const char *especie;
    int diasValidade;
    double pesoMedio;   // kg per box
    double tara;        // kg of packaging per box
};

// Product lines: 1 boneless cuts, 2 offal (origin "M", no deboning date), 3 bone-in cuts.
const std::array<Produto, 15> kProdutos = {{
    {11, 101, "Picanha bovina resfriada", "CARNE BOVINA SEM OSSO RESFRIADA - PICANHA", 1, "CAIXA", 60, 18.40, 0.95},
    {12, 102, "Contrafilé bovino congelado", "CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILE", 1, "CAIXA", 365, 24.30, 0.95},
    {13, 103, "Alcatra completa congelada", "CARNE BOVINA SEM OSSO CONGELADA - ALCATRA", 1, "CAIXA", 365, 25.10, 0.95},
    {14, 104, "Fraldinha bovina congelada", "CARNE BOVINA SEM OSSO CONGELADA - FRALDINHA", 1, "CAIXA", 365, 20.60, 0.95},
    {15, 105, "Patinho bovino congelado", "CARNE BOVINA SEM OSSO CONGELADA - PATINHO", 1, "CAIXA", 365, 26.00, 0.95},
    {16, 106, "Coxão mole congelado", "CARNE BOVINA SEM OSSO CONGELADA - COXAO MOLE", 1, "CAIXA", 365, 27.20, 0.95},
    {17, 107, "Acém bovino congelado", "CARNE BOVINA SEM OSSO CONGELADA - ACEM", 1, "CAIXA", 365, 26.80, 0.95},
    {18, 108, "Músculo traseiro congelado", "CARNE BOVINA SEM OSSO CONGELADA - MUSCULO", 1, "CAIXA", 365, 22.40, 0.95},
    {21, 201, "Fígado bovino congelado", "MIUDO BOVINO CONGELADO - FIGADO", 2, "CAIXA", 180, 19.80, 0.80},
    {22, 202, "Língua bovina congelada", "MIUDO BOVINO CONGELADO - LINGUA", 2, "CAIXA", 180, 16.50, 0.80},
    {23, 203, "Coração bovino congelado", "MIUDO BOVINO CONGELADO - CORACAO", 2, "CAIXA", 180, 18.90, 0.80},
    {24, 204, "Rabo bovino congelado", "MIUDO BOVINO CONGELADO - RABO", 2, "SACO", 180, 15.00, 0.30},
    {31, 301, "Costela bovina com osso congelada", "CARNE BOVINA COM OSSO CONGELADA - COSTELA", 3, "CAIXA", 365, 28.70, 1.10},
    {32, 302, "Ossobuco bovino congelado", "CARNE BOVINA COM OSSO CONGELADA - OSSOBUCO", 3, "CAIXA", 365, 21.30, 1.10},
    {41, 401, "Carne moída bovina congelada 1 kg", "CARNE BOVINA MOIDA CONGELADA", 0, "FARDO", 180, 12.00, 0.45},
}};

// Returns the position in kProdutos, not the code: 101 gives 0 and 401 gives 14. An unknown code
// throws, so a typing error in a load list stops the seed.
int produtoIndex(int codigo)
{
    for (size_t i = 0; i < kProdutos.size(); ++i) {
        if (kProdutos[i].codigo == codigo)
            return int(i);
    }
    throw Error(QStringLiteral("seed: no product %1").arg(codigo));
}

// A small deterministic mixer (splitmix64) for weights and box counts.
quint64 mix(quint64 x)
{
    // The arithmetic is unsigned and wraps at 64 bits, which the multiplications rely on. The same
    // key gives the same value on each platform.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Net weight of a box: the product's mean weight give or take 2 kg, in 10 g steps.
double pesoCaixa(const Produto &p, quint64 key)
{
    // The remainder runs from 0 to 400, so delta runs from -200 to +200 hundredths of a kilo.
    const int delta = int(mix(key) % 401) - 200;   // -2.00 .. +2.00 kg
    // The sum is made in whole hundredths and divided once at the end, so the weight carries no
    // accumulated error. For product 101, 1840 + delta gives 16.40 to 20.40 kg.
    return (qRound(p.pesoMedio * 100) + delta) / 100.0;
}

// The kind decides which origin and date columns writeRomaneio() fills and which stay null, so a
// new kind needs a look at each test of gr.kind there.
enum class Kind {
    Rastreado,             // origin: a traced reception item of a reception with slaughter traceability
    RastreadoSemFlag,      // traced item of a reception without the flag: in neither branch
    SemOrigemComRecepcao,  // no traced origin, reception joined
    SemOrigemSemRecepcao,  // no traced origin, no reception
    Abate1899,             // slaughter date 30/12/1899: the printing date stands in
    AbateNulo,             // no slaughter date: the printing date stands in
    SemLote,               // an order lot without an entry lot
};

struct Grupo {
    int produto;            // product code
    Kind kind;
    QDate abate;            // slaughter date (or the traced item's production date)
    int caixas;
    // Read only for traced groups, where it goes to the traced item, and for SemOrigemComRecepcao,
    // where it goes to the entry lot. With the other kinds it has no effect.
    int recepcao = 0;       // reception of the traced item or of origin
    bool riSemData = false; // traced item without production date
    int linhaProducao = 1;
    // 0 is written as null.
    int itemTabela = 0;
    QDate impressa;         // Abate1899 / AbateNulo: printing date (may stay null)
    QString certificado;    // lots without traced origin
};

// One order is written per entry in clientes, and the groups are dealt out over these orders.
// carregamento is a QVariant because it may be null.
struct Romaneio {
    qint64 numero;
    int empresa;
    int regiao;
    QDate saida;
    QVariant carregamento;
    const char *placa;
    const char *motorista;
    std::vector<int> clientes;
    std::vector<Grupo> grupos;
};

// The tables are filled side by side, box by box, so the five writers must accept interleaved
// rows. writeSeed() therefore passes buffers, not writers from the sink.
struct Writers {
    std::unique_ptr<TableWriter> pedido, itemPedido, itemLote, lote, rastreado;
};

// The counters run on from one load list to the next, which keeps the ids unique. Changing the
// start of itemLote also changes the box weights, since that id is the key for pesoCaixa().
struct Ids {
    qint64 pedido = 5001;
    qint64 itemPedido = 7001;
    qint64 itemLote = 100001;
    qint64 lote = 200001;
    qint64 rastreado = 3001;
    qint64 numeroPedido = 88001;
};

// Writes the orders, order lots, entry lots and traced items of one load list.
void writeRomaneio(const Romaneio &r, Writers &w, Ids &ids)
{
    struct ItemKey {
        qint64 pedido;
        int produto;
        bool operator==(const ItemKey &o) const { return pedido == o.pedido && produto == o.produto; }
    };
    std::vector<qint64> pedidos;
    // The first order is dated three days before departure and each further one a day earlier: for
    // a departure on 15/12 with two customers, 12/12 and 11/12.
    for (size_t c = 0; c < r.clientes.size(); ++c) {
        const qint64 id = ids.pedido++;
        pedidos.push_back(id);
        w.pedido->row({id, r.empresa, r.numero, r.clientes[c], ids.numeroPedido++, r.saida.addDays(-3 - qint64(c))});
    }
    // Without an order there is nothing to attach boxes to, and the remainder by pedidos.size()
    // below would divide by zero.
    if (pedidos.empty())
        return;

    // Items first, so that every order line exists once per product.
    QHash<QString, qint64> itens;
    // Boxes and net weight per order line id, added up while the boxes are written and read at the
    // end for the order lines.
    QHash<qint64, QPair<int, double>> totais;
    std::vector<qint64> itemOfGroup;
    for (size_t g = 0; g < r.grupos.size(); ++g) {
        const Grupo &gr = r.grupos[g];
        // Groups go round the orders in turn: with two orders, groups 0, 2, 4 belong to the first
        // and 1, 3, 5 to the second.
        const qint64 pedido = pedidos[g % pedidos.size()];
        // Order and product code, for example "5001/101". Groups with the same key share one order
        // line, and the closing loop splits the key again.
        const QString key = QStringLiteral("%1/%2").arg(pedido).arg(gr.produto);
        if (!itens.contains(key))
            itens.insert(key, ids.itemPedido++);
        itemOfGroup.push_back(itens.value(key));
    }

    for (size_t g = 0; g < r.grupos.size(); ++g) {
        const Grupo &gr = r.grupos[g];
        const Produto &p = kProdutos[size_t(produtoIndex(gr.produto))];
        const qint64 item = itemOfGroup[g];

        QVariant rastreio;
        // One traced item is written per group, not per box; the entry lots of the group all point
        // to it.
        if (gr.kind == Kind::Rastreado || gr.kind == Kind::RastreadoSemFlag) {
            const qint64 ri = ids.rastreado++;
            rastreio = ri;
            // Reception 2 is the one that writeSeed() enters with type CSI, so this number must
            // follow if the receptions are renumbered.
            const bool csi = gr.recepcao == 2;
            // The document number is computed from the id: 3001 * 7 + 1200 = 22207, which gives
            // "CSN 0022207/2026" for a slaughter in 2026.
            w.rastreado->row({ri, gr.recepcao, csi ? QStringLiteral("CSI") : QStringLiteral("CSN"),
                              QStringLiteral("%1 %2/%3").arg(csi ? QStringLiteral("CSI") : QStringLiteral("CSN"))
                                  .arg(ri * 7 + 1200, 7, 10, QLatin1Char('0')).arg(gr.abate.year()),
                              gr.riSemData ? null() : QVariant(gr.abate)});
        }

        for (int b = 0; b < gr.caixas; ++b) {
            const qint64 il = ids.itemLote++;
            // The box id is the key, so a box keeps its weight as long as its id stays the same.
            const double peso = pesoCaixa(p, quint64(il));
            // The offset is a multiple of three minutes from 0 to 237, so movements fall between
            // 14:00 and 17:57 on the day before departure. Box 100001 gets 300003 % 240 = 3, that
            // is 14:03.
            const QDateTime movimento(r.saida.addDays(-1), QTime(14, 0).addSecs(60 * ((il * 3) % 240)));
            w.itemLote->row({il, item, p.sequencial, peso, movimento});
            auto &t = totais[item];
            t.first += 1;
            t.second += peso;
            // The skip comes after the totals, so the box still counts in its order line although
            // it gets no entry lot and uses up no lot id.
            if (gr.kind == Kind::SemLote)
                continue;

            // Deboning two days after slaughter, one label every seven minutes from 06:00.
            QDate abate = gr.abate;
            QVariant dataAbate = abate;
            QVariant impressa;
            QVariant producao;
            // The fifth box (b = 4) is labelled at 06:28. Groups given without a slaughter date
            // have an invalid date here, and the switch below replaces the label time for them.
            QDateTime etiqueta(abate.addDays(2), QTime(6, 0).addSecs(7 * 60 * b));
            switch (gr.kind) {
            case Kind::Abate1899:
                // A real date, not a null: in SQLite it is stored as day number 0. producao stays
                // null for this kind.
                dataAbate = QDate(1899, 12, 30);
                impressa = gr.impressa;
                etiqueta = QDateTime(gr.impressa, QTime(7, 30).addSecs(5 * 60 * b));
                break;
            case Kind::AbateNulo:
                dataAbate = null();
                // Without a printing date the label time is null as well, so such a lot has no
                // date at all.
                impressa = gr.impressa.isValid() ? QVariant(gr.impressa) : null();
                etiqueta = gr.impressa.isValid() ? QDateTime(gr.impressa, QTime(8, 15).addSecs(5 * 60 * b)) : QDateTime();
                break;
            default:
                // The printing date is the day of the label, two days after slaughter, and
                // production falls on the day between.
                impressa = etiqueta.date();
                producao = abate.addDays(1);
                break;
            }
            QVariant origemRecepcao;
            // The other kinds leave the lot's own reception null; a traced lot reaches its
            // reception through the traced item.
            if (gr.kind == Kind::SemOrigemComRecepcao)
                origemRecepcao = gr.recepcao;
            const bool rastreado = gr.kind == Kind::Rastreado || gr.kind == Kind::RastreadoSemFlag;
            // Values follow the column order of lote_entrada. The tare cycles over three boxes,
            // for product 101 0.95, 1.00 and 1.05 kg. A traced lot gets no certificate of its own,
            // because the document stands on its traced item.
            w.lote->row({ids.lote++, r.empresa, p.sequencial, il, gr.itemTabela ? QVariant(gr.itemTabela) : null(),
                         gr.linhaProducao, p.diasValidade > 200 ? 2 : 1, rastreado ? rastreio : null(), origemRecepcao,
                         etiqueta.isValid() ? QVariant(etiqueta) : null(), dataAbate, impressa, producao, producao,
                         p.tara + (b % 3) * 0.05,
                         rastreado || gr.certificado.isEmpty() ? null() : QVariant(gr.certificado)});
        }
    }

    // Order lines: the boxes and weight that were loaded.
    for (auto it = itens.constBegin(); it != itens.constEnd(); ++it) {
        // Order id and product code come back out of the key. QHash yields the keys in no fixed
        // order, so these rows arrive unsorted and writeSeed() sorts them.
        const QStringList parts = it.key().split(QLatin1Char('/'));
        const Produto &p = kProdutos[size_t(produtoIndex(parts[1].toInt()))];
        const auto t = totais.value(it.value());
        // The sum of many doubles can end in stray digits, so it is rounded to 10 g steps again.
        w.itemPedido->row({it.value(), parts[0].toLongLong(), p.sequencial, t.first, qRound(t.second * 100) / 100.0});
    }
}

} // namespace

// Some load lists have fixed dates around December 2026 and others are counted back from today, so
// the rows depend on the date passed in. The ids are fixed, which is why the tables must be empty.
void writeSeed(Sink &sink, const QDate &today)
{
    // Opens, fills and finishes one table before returning, so two are never open at once. If a
    // row throws, the writer is destroyed without finish().
    auto write = [&sink](const char *schema, const char *name, const std::vector<QVariantList> &rows) {
        auto w = sink.open(table(schema, name));
        for (const QVariantList &r : rows)
            w->row(r);
        w->finish();
    };

    // Permissions, receptions and load lists refer to these company codes. The tables declare no
    // foreign keys, so a reference to a missing code would be accepted without an error.
    write("velto_fis", "empresa", {
        {1, QStringLiteral("Frigorífico Vale do Sepotuba Ltda"), QStringLiteral("FRIGOVALE"), 4471,
         QStringLiteral("03.512.334/0001-90"), QStringLiteral("Tangará da Serra"), QStringLiteral("MT")},
        {2, QStringLiteral("Frigorífico Santa Cruz Alimentos S.A."), QStringLiteral("SANTA CRUZ"), 2583,
         QStringLiteral("07.118.452/0001-07"), QStringLiteral("Santa Cruz do Sul"), QStringLiteral("RS")},
        {3, QStringLiteral("Cooperativa Agroindustrial Campos Gerais"), QStringLiteral("COOPERGERAIS"), 3120,
         QStringLiteral("80.245.910/0001-33"), QStringLiteral("Ponta Grossa"), QStringLiteral("PR")},
        {4, QStringLiteral("Frigorífico Boi Forte Ltda"), QStringLiteral("BOI FORTE"), 1876,
         QStringLiteral("11.904.227/0001-52"), QStringLiteral("Araguaína"), QStringLiteral("TO")},
    });
    // Company 3 belongs to the group but not to this user.
    write("velto_fis", "permissao_empresa", {{1, 1}, {2, 1}, {3, 0}, {4, 1}});

    const QString longo = QStringLiteral(
        "Lançamento contábil sem contrapartida: a nota fiscal de saída 000458712 série 1, emitida para "
        "Supermercados Bom Preço Ltda, tem o CFOP 5101 (venda de produção do estabelecimento) sem conta "
        "contábil de receita cadastrada para a natureza de operação 5101.01 na empresa 1. Cadastre a conta "
        "na tabela de naturezas de operação x contas contábeis e processe novamente a contabilização do "
        "período; enquanto isso, o documento permanece fora do razão e o balancete do mês fica desequilibrado.");
    // Only the source table is filled; inconsistencia_contabilizacao stays empty after the seed.
    write("velto_fis", "inconsistencia_origem", {
        {1, QDate(2026, 12, 10), 458712, QStringLiteral("NF Saída"), QStringLiteral("NF 000458712 série 1"), longo},
        {1, QDate(2026, 12, 10), 45871, QStringLiteral("NF Entrada"), QStringLiteral("NF 000045871 série 1"),
         QStringLiteral("Fornecedor Frigorífico Mataboi S.A. sem conta contábil de passivo.")},
        {1, QDate(2026, 12, 11), 88004, QStringLiteral("Duplicata"), QStringLiteral("DP 088004/1"),
         QStringLiteral("Histórico padrão 214 inexistente.")},
        {2, QDate(2026, 12, 9), 3301, QStringLiteral("NF Entrada"), QStringLiteral("NF 000003301 série U"),
         QStringLiteral("Centro de custo 4.02.001 inativo na data do lançamento.")},
    });

    // writeGenerated() picks a region from 1 to 5 by remainder, so these five rows must all stay.
    write("velto_fin", "regiao_venda", {
        {1, QStringLiteral("Sul - Grande Porto Alegre")},
        {2, QStringLiteral("Sudeste - São Paulo Capital")},
        {3, QStringLiteral("Centro-Oeste - Cuiabá e Várzea Grande")},
        {4, QStringLiteral("Nordeste - Recife e Região Metropolitana")},
        {5, QStringLiteral("Exportação - Porto de Santos")},
    });
    // The load lists and the customer array in writeGenerated() use these codes.
    write("velto_fin", "cliente", {
        {501, QStringLiteral("Supermercados Bom Preço Ltda"), QStringLiteral("BOM PREÇO"), QStringLiteral("12.345.678/0001-10"), QStringLiteral("Porto Alegre"), QStringLiteral("RS")},
        {502, QStringLiteral("Atacadão Distribuição de Alimentos Ltda"), QStringLiteral("ATACADÃO"), QStringLiteral("23.456.789/0001-21"), QStringLiteral("São Paulo"), QStringLiteral("SP")},
        {503, QStringLiteral("Churrascaria Gaúcha do Centro Ltda"), QStringLiteral("CHURRASCARIA GAÚCHA"), QStringLiteral("34.567.890/0001-32"), QStringLiteral("Cuiabá"), QStringLiteral("MT")},
        {504, QStringLiteral("Casa de Carnes Pampa Ltda ME"), QStringLiteral("CASA PAMPA"), QStringLiteral("45.678.901/0001-43"), QStringLiteral("Canoas"), QStringLiteral("RS")},
        {505, QStringLiteral("Rede Comper de Supermercados S.A."), QStringLiteral("COMPER"), QStringLiteral("56.789.012/0001-54"), QStringLiteral("Várzea Grande"), QStringLiteral("MT")},
        {506, QStringLiteral("Distribuidora de Frios do Sul Ltda"), QStringLiteral("FRIOS DO SUL"), QStringLiteral("67.890.123/0001-65"), QStringLiteral("Recife"), QStringLiteral("PE")},
        {507, QStringLiteral("Hipermercado Nacional S.A."), QStringLiteral("HIPER NACIONAL"), QStringLiteral("78.901.234/0001-76"), QStringLiteral("Guarulhos"), QStringLiteral("SP")},
        {508, QStringLiteral("Açougue e Mercearia São Jorge Ltda"), QStringLiteral("AÇOUGUE SÃO JORGE"), QStringLiteral("89.012.345/0001-87"), QStringLiteral("Santos"), QStringLiteral("SP")},
    });

    std::vector<QVariantList> materiais, produtos;
    // Both tables come from kProdutos, so they cannot disagree. The material code is the product
    // code plus 9000, 101 giving 9101, and the two lines below must use the same offset.
    for (const Produto &p : kProdutos) {
        materiais.push_back({p.codigo + 9000, QString::fromUtf8(p.descricao), QStringLiteral("KG")});
        produtos.push_back({p.sequencial, p.codigo, QString::fromUtf8(p.descricao), QString::fromUtf8(p.certificado),
                            p.codigo + 9000, p.linha ? QVariant(p.linha) : null(), QString::fromUtf8(p.especie),
                            p.diasValidade, p.pesoMedio});
    }
    write("velto_mat", "material", materiais);
    write("velto_mat", "fornecedor", {
        {801, QStringLiteral("Frigorífico Mataboi S.A."), QStringLiteral("02.916.265/0001-60"), QStringLiteral("Araguari"), QStringLiteral("MG")},
        {802, QStringLiteral("Agropecuária Três Marias Ltda"), QStringLiteral("14.220.371/0001-05"), QStringLiteral("Rondonópolis"), QStringLiteral("MT")},
        {803, QStringLiteral("Frigorífico Rio Maria Ltda"), QStringLiteral("05.376.911/0001-48"), QStringLiteral("Rio Maria"), QStringLiteral("PA")},
    });
    write("velto_ven", "linha", {
        {1, QStringLiteral("Cortes bovinos desossados"), QStringLiteral("D")},
        {2, QStringLiteral("Miúdos bovinos"), QStringLiteral("M")},
        {3, QStringLiteral("Cortes bovinos com osso"), QStringLiteral("O")},
    });
    write("velto_ven", "produto", produtos);
    // The last value is the flag for slaughter traceability. Groups of kind Rastreado must name
    // reception 1, 2 or 5, which have it, and RastreadoSemFlag one without it, here 3; otherwise
    // the data no longer shows the case its kind stands for.
    write("velto_ven", "recepcao_produto", {
        {1, 1, 801, QDate(2026, 12, 2), 45871, QStringLiteral("1"), QStringLiteral("CSN"), QStringLiteral("CSN 0458712/2026"), 1},
        {2, 1, 802, QDate(2026, 12, 5), 9823, QStringLiteral("2"), QStringLiteral("CSI"), QStringLiteral("CSI 0009823/2026"), 1},
        {3, 1, 803, QDate(2026, 12, 7), 120455, QStringLiteral("1"), QStringLiteral("CSN"), QStringLiteral("CSN 0120455/2026"), 0},
        {4, 1, 801, QDate(2026, 11, 28), 45790, QStringLiteral("1"), QStringLiteral("CSN"), QStringLiteral("CSN 0457900/2026"), 0},
        {5, 2, null(), QDate(2026, 12, 1), 3301, QStringLiteral("U"), QStringLiteral("GTA"), QStringLiteral("GTA 0003301/2026"), 1},
    });
    write("velto_pcp", "linha_producao", {
        {1, QStringLiteral("Desossa 1 - Unidade Tangará da Serra"), null()},
        {2, QStringLiteral("Desossa 2 - Unidade Barra do Bugres"), 3354},
        {3, QStringLiteral("Sala de miúdos"), null()},
    });
    write("velto_pcp", "parametro_lote", {
        {1, QStringLiteral("Lote padrão resfriado (0 a 4 °C)")},
        {2, QStringLiteral("Lote padrão congelado (-18 °C)")},
    });
    // Row 2 has no label date. The first load list uses both rows, one for product 104 and the
    // other for product 202.
    write("velto_pcp", "item_tabela_pcp", {
        {1, QStringLiteral("Tabela PCP dezembro - fraldinha"), QDate(2026, 11, 26), 365},
        {2, QStringLiteral("Tabela PCP dezembro - miúdos"), null(), 180},
    });

    // --- load lists -------------------------------------------------------------------------
    const QDate d15(2026, 12, 15);
    // Ids are handed out in the order of this list, so a load list added in the middle shifts the
    // ids, and with them the box weights, of those after it. Adding at the end leaves the existing
    // rows as they are.
    std::vector<Romaneio> romaneios;
    {
        // Contains each Kind at least once. Its 12 groups hold 32 boxes, numbered 100001 to
        // 100032; one of them is SemLote, so the entry lots run from 200001 to 200031.
        Romaneio r{seed::kRomaneioDemo, 1, 1, d15, 2345, "IAB4F21", "José Carlos Menezes", {501, 504}, {}};
        auto g = [&r](Grupo gr) { r.grupos.push_back(gr); };
        g({101, Kind::Rastreado, QDate(2026, 12, 1), 4, 1});
        // The traced item has no production date here, but the entry lot still gets its dates from
        // 30/11.
        g({101, Kind::Rastreado, QDate(2026, 11, 30), 3, 1, true});
        g({102, Kind::Rastreado, QDate(2026, 12, 3), 5, 2, false, 2});
        g({201, Kind::Rastreado, QDate(2026, 12, 2), 2, 1, false, 3});
        g({103, Kind::RastreadoSemFlag, QDate(2026, 12, 4), 3, 3});
        g({104, Kind::SemOrigemComRecepcao, QDate(2026, 11, 25), 4, 4, false, 1, 1, {}, QStringLiteral("CSN 0457900/2026")});
        g({301, Kind::SemOrigemSemRecepcao, QDate(2026, 11, 27), 3, 0, false, 1, 0, {}, QStringLiteral("CSN 0461200/2026")});
        // The empty braces leave the slaughter date invalid; for this kind and AbateNulo the
        // printing date is used in its place.
        g({202, Kind::Abate1899, {}, 2, 0, false, 3, 2, QDate(2026, 12, 3), QStringLiteral("CSN 0461877/2026")});
        g({401, Kind::AbateNulo, {}, 2, 0, false, 1, 0, QDate(2026, 12, 4)});
        // With no printing date either, label, slaughter, printing and production are all null.
        g({107, Kind::AbateNulo, {}, 1, 0, false, 1, 0, {}});
        g({302, Kind::SemLote, QDate(2026, 11, 29), 1});
        // Has neither origin nor reception nor certificate, but its dates are complete.
        g({108, Kind::SemOrigemSemRecepcao, QDate(2026, 11, 28), 2});
        romaneios.push_back(r);
    }
    {
        // carregamento is null here, and also in the empty load list further down.
        Romaneio r{seed::kRomaneioSemCarregamento, 1, 2, d15, null(), "MTZ7C04", "Paulo Roberto Siqueira", {502}, {}};
        r.grupos.push_back({105, Kind::Rastreado, QDate(2026, 12, 5), 3, 2});
        r.grupos.push_back({106, Kind::SemOrigemComRecepcao, QDate(2026, 11, 26), 2, 4, false, 1, 0, {}, QStringLiteral("CSN 0457901/2026")});
        r.grupos.push_back({203, Kind::Rastreado, QDate(2026, 12, 6), 2, 1, false, 3});
        romaneios.push_back(r);
    }
    {
        // Fifteen products over ten slaughter days: some 150 report lines, several pages.
        Romaneio r{seed::kRomaneioGrande, 1, 3, today, 2401, "QBR2E87", "Antônio Ferreira Lima", {503, 505, 507}, {}};
        // Counts the groups from 0 to 149 across products and days, and drives the choice of box
        // count, reception and kind.
        int n = 0;
        for (size_t p = 0; p < kProdutos.size(); ++p) {
            for (int d = 0; d < 10; ++d, ++n) {
                // Slaughter days lie 12 to 30 days before today in steps of two. The box count is
                // 1 to 6, taken from the mixer so that it is the same on each run, and the
                // reception alternates between 1 and 2.
                Grupo gr{kProdutos[p].codigo, Kind::Rastreado, today.addDays(-12 - 2 * d), 1 + int(mix(quint64(n)) % 6),
                         1 + (n % 2)};
                // The first test wins where both hold, as for n = 19. Of the 150 groups 37 take
                // this branch and 16 the next, which leaves 97 traced.
                if (n % 4 == 3) {
                    gr.kind = Kind::SemOrigemComRecepcao;
                    gr.recepcao = 4;
                    gr.certificado = QStringLiteral("CSN %1/%2").arg(460000 + n, 7, 10, QLatin1Char('0')).arg(today.year());
                } else if (n % 7 == 5) {
                    gr.kind = Kind::SemOrigemSemRecepcao;
                    gr.recepcao = 0;
                    gr.certificado = QStringLiteral("CSN %1/%2").arg(470000 + n, 7, 10, QLatin1Char('0')).arg(today.year());
                }
                gr.linhaProducao = kProdutos[p].linha == 2 ? 3 : 1 + d % 2;
                r.grupos.push_back(gr);
            }
        }
        romaneios.push_back(r);
    }
    {
        // Traced groups of company 2 use reception 5, the one entered for that company.
        Romaneio r{seed::kRomaneioOutraEmpresa, 2, 4, today, 1187, "IRS8B33", "Marcos Vinícius Prado", {506}, {}};
        r.grupos.push_back({101, Kind::Rastreado, today.addDays(-9), 3, 5});
        r.grupos.push_back({102, Kind::Rastreado, today.addDays(-10), 2, 5});
        r.grupos.push_back({204, Kind::SemOrigemSemRecepcao, today.addDays(-8), 2, 0, false, 3, 0, {}, QStringLiteral("CSN 0990012/2026")});
        romaneios.push_back(r);
    }
    {
        Romaneio r{1005, 2, 5, QDate(2026, 12, 16), 1190, "IRS8B33", "Marcos Vinícius Prado", {508}, {}};
        r.grupos.push_back({103, Kind::Rastreado, QDate(2026, 12, 4), 4, 5});
        r.grupos.push_back({301, Kind::SemOrigemComRecepcao, QDate(2026, 12, 1), 2, 4, false, 1, 0, {}, QStringLiteral("CSN 0990044/2026")});
        romaneios.push_back(r);
    }
    {
        // Belongs to company 3, for which permissao_empresa holds 0.
        Romaneio r{1006, 3, 1, d15, 77, "APR1D90", "Sérgio Luiz Kowalski", {504}, {}};
        r.grupos.push_back({101, Kind::Rastreado, QDate(2026, 12, 2), 2, 1});
        r.grupos.push_back({302, Kind::SemOrigemSemRecepcao, QDate(2026, 12, 3), 2});
        romaneios.push_back(r);
    }
    // Without customers and groups only the row in romaneio is written, so this is a load list
    // with no orders.
    romaneios.push_back({seed::kRomaneioVazio, 1, 2, QDate(2027, 1, 10), null(), "MTZ7C04", "Paulo Roberto Siqueira", {}, {}});
    {
        Romaneio r{1008, 4, 3, today, 512, "PAT3K18", "Raimundo Nonato Sousa", {503}, {}};
        r.grupos.push_back({105, Kind::SemOrigemSemRecepcao, today.addDays(-6), 3, 0, false, 1, 0, {}, QStringLiteral("CSN 0120001/2026")});
        romaneios.push_back(r);
    }
    {
        Romaneio r{1009, 2, 1, d15, 1191, "IRS4A12", "Luís Fernando Bauer", {501}, {}};
        r.grupos.push_back({104, Kind::Rastreado, QDate(2026, 12, 3), 2, 5});
        romaneios.push_back(r);
    }

    {
        auto w = sink.open(table("velto_ven", "romaneio"));
        // The text columns are converted from UTF-8 where accents occur; the plates are plain
        // ASCII, so Latin-1 reads them correctly.
        for (const Romaneio &r : romaneios)
            w->row({r.numero, r.empresa, r.regiao, QDateTime(r.saida.addDays(-1), QTime(16, 40)), r.saida,
                    r.carregamento, QString::fromLatin1(r.placa), QString::fromUtf8(r.motorista)});
        w->finish();
    }

    // COPY writes one table at a time: collect the rows per table, then write them in turn.
    struct Buffer : TableWriter {
        std::vector<QVariantList> rows;
        void row(const QVariantList &v) override { rows.push_back(v); }
        void finish() override {}
    };
    // w owns the buffers. The raw pointers below only give access to their rows and are valid as
    // long as w lives, that is to the end of the function.
    Writers w;
    auto pedido = new Buffer, itemPedido = new Buffer, itemLote = new Buffer, lote = new Buffer, rastreado = new Buffer;
    w.pedido.reset(pedido);
    w.itemPedido.reset(itemPedido);
    w.itemLote.reset(itemLote);
    w.lote.reset(lote);
    w.rastreado.reset(rastreado);
    Ids ids;
    for (const Romaneio &r : romaneios)
        writeRomaneio(r, w, ids);
    // The order lines come out of a QHash, whose order can differ between runs. Sorting by id
    // gives each database the same sequence and keeps kitFingerprint() stable.
    std::sort(itemPedido->rows.begin(), itemPedido->rows.end(),
              [](const QVariantList &a, const QVariantList &b) { return a[0].toLongLong() < b[0].toLongLong(); });
    // No table declares a foreign key, so the order of these five calls is free as far as the
    // database is concerned. It does enter the fingerprint.
    write("velto_ven", "pedido", pedido->rows);
    write("velto_ven", "item_pedido", itemPedido->rows);
    write("velto_ven", "item_pedido_lote", itemLote->rows);
    write("velto_pcp", "recepcao_item_rastreado", rastreado->rows);
    write("velto_pcp", "lote_entrada", lote->rows);
}

// Appends to a database that already holds the seed, whose products, customers and receptions 1, 2
// and 4 it refers to. romaneio and traced are results: the new id and the number of lots with a
// traced origin. With lots = 0 only the row in romaneio is written.
void writeGenerated(Sink &sink, qint64 lots, int empresa, const QDate &departure, qint64 &romaneio, qint64 &traced)
{
    // max() over an empty table is NULL, which converts to 0 and so gives 1. The conversion also
    // takes the text that PostgreSQL returns.
    auto next = [&sink](const char *sql) { return sink.scalar(QString::fromLatin1(sql)).toLongLong() + 1; };
    // Generated load lists start at 900001, well above the seed; a second run finds that id and
    // takes 900002. This and the look-ups below must come before the first open(), because a
    // running COPY blocks other queries.
    romaneio = qMax<qint64>(900001, next("select max(sequencial_romaneio) from velto_ven.romaneio"));
    const qint64 pedido0 = next("select max(sequencial_pedido) from velto_ven.pedido");
    const qint64 item0 = next("select max(sequencial_item_pedido) from velto_ven.item_pedido");
    const qint64 il0 = next("select max(id_item_pedido_lote) from velto_ven.item_pedido_lote");
    const qint64 lote0 = next("select max(id_lote_entrada) from velto_pcp.lote_entrada");
    const qint64 ri0 = next("select max(id_recepcao_item_rastreado) from velto_pcp.recepcao_item_rastreado");
    const qint64 numero0 = next("select max(numero_pedido) from velto_ven.pedido");

    constexpr int kProdutosN = int(kProdutos.size());
    constexpr int kDias = 20;
    // 15 products times 20 days make 300 groups. Being a multiple of 15 and of 5, this number
    // keeps product and traced state the same for all lots of a group.
    constexpr int kGrupos = kProdutosN * kDias;   // lot i belongs to group i % kGrupos
    constexpr qint64 kPorPedido = 1000;
    // Rounds up, so 2500 lots give three orders, the last one with 500 lots.
    const qint64 pedidos = (lots + kPorPedido - 1) / kPorPedido;
    const int clientes[] = {501, 502, 503, 505, 506, 507};
    // The remainder picks the product and the quotient the day: group 17 is the product at index
    // 2, slaughtered 11 days before departure. Days run from 10 to 29 before departure.
    auto grupoProduto = [](qint64 g) { return int(g % kProdutosN); };
    auto grupoDia = [departure](qint64 g) { return departure.addDays(-10 - int(g / kProdutosN)); };

    {
        auto w = sink.open(table("velto_ven", "romaneio"));
        // For 900001 the region is 1 + 1 = 2 and carregamento is 3001.
        w->row({romaneio, empresa, 1 + int(romaneio % 5), QDateTime(departure.addDays(-1), QTime(16, 40)), departure,
                3000 + romaneio % 1000, QStringLiteral("BEN0C00"), QStringLiteral("Carga de teste de desempenho")});
        w->finish();
    }
    {
        auto w = sink.open(table("velto_ven", "pedido"));
        for (qint64 p = 0; p < pedidos; ++p)
            w->row({pedido0 + p, empresa, romaneio, clientes[p % 6], numero0 + p, departure.addDays(-3)});
        w->finish();
    }
    {
        auto w = sink.open(table("velto_ven", "item_pedido"));
        for (qint64 p = 0; p < pedidos; ++p) {
            const qint64 inPedido = qMin(kPorPedido, lots - p * kPorPedido);
            // Each order gets 15 lines with consecutive ids, item0 + p * 15 + k; the lots below
            // compute the same id instead of looking it up. 1000 boxes split into ten lines of 67
            // and five of 66. The weight stays null.
            for (int k = 0; k < kProdutosN; ++k)
                w->row({item0 + p * kProdutosN + k, pedido0 + p, kProdutos[size_t(k)].sequencial,
                        inPedido / kProdutosN + (k < inPedido % kProdutosN ? 1 : 0), null()});
        }
        w->finish();
    }
    {
        auto w = sink.open(table("velto_pcp", "recepcao_item_rastreado"));
        // With fewer than 300 lots the later groups have no lot, so they get no traced item.
        for (qint64 g = 0; g < qMin<qint64>(kGrupos, lots); ++g)
            w->row({ri0 + g, 1 + int(g % 2), g % 2 ? QStringLiteral("CSI") : QStringLiteral("CSN"),
                    QStringLiteral("CSN %1/%2").arg(ri0 + g, 7, 10, QLatin1Char('0')).arg(departure.year()), grupoDia(g)});
        w->finish();
    }
    {
        auto w = sink.open(table("velto_ven", "item_pedido_lote"));
        for (qint64 i = 0; i < lots; ++i) {
            const qint64 g = i % kGrupos;
            const Produto &p = kProdutos[size_t(grupoProduto(g))];
            // Lot 1007 lies in order 1 and group 107, product index 2, so its line is item0 + 17.
            // The weight key is i, not the id, so a lot weighs the same whatever ids were free.
            // The offset stays under ten hours, which keeps the time before midnight.
            w->row({il0 + i, item0 + (i / kPorPedido) * kProdutosN + grupoProduto(g), p.sequencial,
                    pesoCaixa(p, quint64(i)), QDateTime(departure.addDays(-1), QTime(14, 0).addSecs(int(i % 36000)))});
        }
        w->finish();
    }
    // The caller's variable may hold anything, so counting starts from zero here.
    traced = 0;
    {
        auto w = sink.open(table("velto_pcp", "lote_entrada"));
        for (qint64 i = 0; i < lots; ++i) {
            // Must be the same formula as for item_pedido_lote above, or lot and box would name
            // different products.
            const qint64 g = i % kGrupos;
            const Produto &p = kProdutos[size_t(grupoProduto(g))];
            const QDate abate = grupoDia(g);
            // Four lots in five are traced, 800 of 1000. As 300 and 15 divide by 5, whole groups
            // and even whole products are traced or not: those at index 4, 9 and 14 never are.
            const bool rastreado = i % 5 != 4;
            traced += rastreado ? 1 : 0;
            // The lot pairs with box il0 + i, written above. Untraced lots of odd groups get
            // reception 4, those of even groups none. Label times move on one minute per 300 lots,
            // so lot 3000 is labelled at 06:10, and 600 steps end at 15:59. Untraced lots of a
            // group share a certificate, group 4 having "CSN 0000004/2027".
            w->row({lote0 + i, empresa, p.sequencial, il0 + i, null(), p.linha == 2 ? 3 : 1 + int(g % 2), 2,
                    rastreado ? QVariant(ri0 + g) : null(), !rastreado && g % 2 ? QVariant(4) : null(),
                    QDateTime(abate.addDays(2), QTime(6, 0).addSecs(int((i / kGrupos) % 600) * 60)), abate,
                    abate.addDays(2), abate.addDays(1), abate.addDays(1), p.tara,
                    rastreado ? null() : QVariant(QStringLiteral("CSN 0%1/2027").arg(g, 6, 10, QLatin1Char('0')))});
        }
        w->finish();
    }
}

} // namespace velto::hostdb::detail

/*
 * Checks the global field lists that initializeMaps() builds and finalizeMaps() tears down. The
 * tests compare entry order, keys, API names and JSON types against tables written out here, then
 * exercise a repeated setup and a teardown in which one entry throws. All tests read the same
 * global list pointers, so each one relies on a fresh set being built before it and released after
 * it. Positions matter as much as contents, since several checks use fixed indexes.
 */
#include "bankslip/UDeDadosParaJSON.h"

#include <QTest>

#include <iterator>
#include <stdexcept>

using namespace velto::bankslip;

class TestBankSlipMaps : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row, so a test may
    // alter or release the lists without affecting the next. The _data functions run before it and
    // therefore must not touch the lists.
    void init() { initializeMaps(); }
    // Runs even when a check has failed and returned early. After the teardown test it meets lists
    // that are already gone, so finalizeMaps() has to tolerate being called again.
    void cleanup() { finalizeMaps(); }

    void titulo_holdsEveryEntryInOrder();
    void titulo_emptyKeysFindTheFirst();
    void types_data();
    void types();
    void serviceLists_data();
    void serviceLists();
    void initializeTwice_keepsOneSetOfLists();
    void finalize_survivesAFailingEntry();
};

void TestBankSlipMaps::titulo_holdsEveryEntryInOrder()
{
    // One row per list entry, in list order: row i is compared with entry i, so adding a field
    // means inserting its row at the same position here and updating the fixed numbers 22, 25 and
    // 59 in the other tests.
    struct Expected {
        const char *column;
        const char *apiField;
        TJSONTipoCampo type;
    };
    // The service's documented order; an empty column is an entry without a dataset column.
    const Expected expected[] = {
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
        {"BAIRRO", "SacadoEnderecoBairro", tpString},
        {"CEP", "SacadoEnderecoCep", tpString},
        {"CIDADE", "SacadoEnderecoCidade", tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
        {"UF", "SacadoEnderecoUf", tpString},
        {"NOME_CLIENTE", "SacadoNome", tpString},
        {"SacadoTelefone", "SacadoTelefone", tpString},
        {"SacadoCelular", "SacadoCelular", tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
        {"VALOR", "TituloValor", tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", tpString},
        {"TituloDocEspecie", "TituloDocEspecie", tpString},
        {"", "TituloCodDesconto", tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", tpString},
        {"", "TituloCodDesconto2", tpString},
        {"", "TituloDataDesconto2", tpString},
        {"", "TituloValorDescontoTaxa2", tpString},
        {"", "TituloCodigoJuros", tpString},
        {"", "TituloDataJuros", tpString},
        {"", "TituloValorJuros", tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
        {"TituloDataMulta", "TituloDataMulta", tpString},
        {"MULTA", "TituloValorMultaTaxa", tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
        {"", "TituloCodBaixaDevolucao", tpString},
        {"", "TituloPrazoBaixa", tpString},
        {"", "TituloSacadorAvalista", tpString},
        {"", "TituloSacadorAvalistaEndereco", tpString},
        {"", "TituloSacadorAvalistaCidade", tpString},
        {"", "TituloSacadorAvalistaCEP", tpString},
        {"", "TituloSacadorAvalistaUF", tpString},
        {"", "TituloInscricaoSacadorAvalista", tpString},
        {"", "TituloEmissaoBoleto", tpString},
        {"", "TituloCategoria", tpString},
        {"", "TituloPostagemBoleto", tpString},
        {"", "TituloCodEmissaoBloqueto", tpString},
        {"", "TituloOutrosAcrescimos", tpString},
        {"", "TituloInformacoesAdicionais", tpString},
        {"", "TituloInstrucoes", tpString},
        {"", "TituloParcela", tpString},
        {"", "TituloVariacaoCarteira", tpString},
        {"", "TituloCodigoReferencia", tpString},
        {"", "TituloTipoCobranca", tpString},
        {"hibrido", "hibrido", tpBoolean}
    };
    // QVERIFY leaves the function on failure, so the dereferences below are not reached with a
    // null list.
    QVERIFY(ListaCamposTitulo);
    // Equal sizes are established before the loop because it runs to Count() and indexes expected;
    // a longer list would otherwise read past the array.
    QCOMPARE(ListaCamposTitulo->Count(), int(std::size(expected)));
    for (int i = 0; i < ListaCamposTitulo->Count(); ++i) {
        const TDeDadosParaJSON *e = ListaCamposTitulo->Objects(i);
        const QString column = QString::fromLatin1(expected[i].column);
        // The dataset column is held twice, as the list's key and inside the entry, and both must
        // agree. For the entries without a column both are empty.
        QCOMPARE(ListaCamposTitulo->Strings(i), column);
        QCOMPARE(e->NomeColunaDataSet(), column);
        QCOMPARE(e->NomeColunaAPI(), QString::fromLatin1(expected[i].apiField));
        QCOMPARE(e->TipoDoCampoJSON(), expected[i].type);
    }
}

void TestBankSlipMaps::titulo_emptyKeysFindTheFirst()
{
    // Many entries share the empty key, and the lookup must return the lowest position. The first
    // 25 rows (0 to 24) have a column, so the answer is 25; the next empty key is at 28. The null
    // QString passed here compares equal to an empty one.
    const int index = ListaCamposTitulo->IndexOf(QString());
    QCOMPARE(index, 25);
    QCOMPARE(ListaCamposTitulo->Objects(index)->NomeColunaAPI(), QStringLiteral("TituloCodDesconto"));
    QCOMPARE(ListaCamposTitulo->IndexOf(QStringLiteral("valor")), 22);   // keys compare without regard to case
    // A missing key gives -1, which callers must test before using the result as an index.
    QCOMPARE(ListaCamposTitulo->IndexOf(QStringLiteral("NO_SUCH_COLUMN")), -1);
}

void TestBankSlipMaps::types_data()
{
    // Enum values travel as int because the streamed type must match the declared column type
    // exactly; the test casts its side the same way.
    QTest::addColumn<int>("list");   // 0 titulo, 1 impressao
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("type");
    QTest::newRow("VALOR money") << 0 << "VALOR" << int(tpMoney);
    QTest::newRow("hibrido boolean") << 0 << "hibrido" << int(tpBoolean);
    QTest::newRow("CEP string") << 0 << "CEP" << int(tpString);
    QTest::newRow("TIPO_IMPRESSAO integer") << 1 << "TIPO_IMPRESSAO_PLUGBOLETO" << int(tpInteger);
}

void TestBankSlipMaps::types()
{
    QFETCH(int, list);
    QFETCH(QString, key);
    QFETCH(int, type);
    TListaCampos *l = list == 0 ? ListaCamposTitulo : ListaCamposImpressao;
    const int index = l->IndexOf(key);
    // Stops before Objects() would be called with -1 for a key that is not found.
    QVERIFY(index >= 0);
    QCOMPARE(int(l->Objects(index)->TipoDoCampoJSON()), type);
    // Only the VALOR row enters here. It walks the whole titulo list to show that no other field
    // is typed as money: the sum of the true comparisons must be exactly 1.
    if (type == tpMoney) {
        int money = 0;
        for (int i = 0; i < ListaCamposTitulo->Count(); ++i)
            money += ListaCamposTitulo->Objects(i)->TipoDoCampoJSON() == tpMoney;
        QCOMPARE(money, 1);
    }
    // These two checks do not depend on the row, so they repeat for all four.
    QCOMPARE(ListaCamposImpressao->Count(), 1);
    QCOMPARE(ListaCamposImpressao->Objects(0)->NomeColunaAPI(), QStringLiteral("TipoImpressao"));
}

void TestBankSlipMaps::serviceLists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("types");
    // Short aliases keep each type table readable beside its keys. They are int, matching the
    // QList<int> column.
    const int S = tpString, B = tpBoolean, I = tpInteger;
    // Keys and types are parallel lists: position n in one describes position n in the other. Here
    // 11 keys go with 11 types.
    QTest::newRow("cedente") << 0
                             << QStringList{"CedenteRazaoSocial", "CedenteNomeFantasia", "CedenteCPFCNPJ",
                                            "CedenteEnderecoLogradouro", "CedenteEnderecoNumero",
                                            "CedenteEnderecoComplemento", "CedenteEnderecoBairro",
                                            "CedenteEnderecoCEP", "CedenteEnderecoCidadeIBGE", "CedenteTelefone",
                                            "CedenteEmail"}
                             << QList<int>{S, S, S, S, S, S, S, S, S, S, S};
    QTest::newRow("conta") << 1
                           << QStringList{"ContaCodigoBanco", "ContaAgencia", "ContaAgenciaDV", "ContaNumero",
                                          "ContaNumeroDV", "ContaTipo", "ContaCodigoBeneficiario",
                                          "ContaCodigoEmpresa", "ContaValidacaoAtiva", "ContaImpressaoAtualizada"}
                           << QList<int>{S, S, S, S, S, S, S, S, B, B};
    // Types differ within this list, so order counts: position 5, ConvenioReiniciarDiariamente, is
    // boolean, while positions 8 and 9, Conta and ConvenioDensidaDeRemessa, are integers.
    QTest::newRow("convenio") << 2
                              << QStringList{"ConvenioNumero", "ConvenioDescricao", "ConvenioCarteira",
                                             "ConvenioEspecie", "ConvenioPadraoCNAB", "ConvenioReiniciarDiariamente",
                                             "ConvenioNumeroRemessa", "ConvenioUtilizaVan", "Conta",
                                             "ConvenioDensidaDeRemessa", "ConvenioApiId", "ConvenioApiKey",
                                             "ConvenioApiSecret", "ConvenioEstacao", "ConvenioNossoNumeroBanco"}
                              << QList<int>{S, S, S, S, S, B, S, B, I, I, S, S, S, S, B};
}

void TestBankSlipMaps::serviceLists()
{
    QFETCH(int, list);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, types);
    // 0 selects cedente, 1 conta, and any other value convenio, so a new list needs its own branch
    // as well as a row.
    TListaCampos *l = list == 0 ? ListaCamposCedente : list == 1 ? ListaCamposConta : ListaCamposConvenio;
    // Bounds keys.at(i) in the loop. The length of types is not compared, so a row must supply as
    // many types as keys.
    QCOMPARE(l->Count(), keys.size());
    for (int i = 0; i < l->Count(); ++i) {
        QCOMPARE(l->Strings(i), keys.at(i));
        QCOMPARE(int(l->Objects(i)->TipoDoCampoJSON()), types.at(i));
        // Entries in these three lists are identified by their key alone; both names inside the
        // entry stay empty, unlike titulo, where the key repeats the dataset column.
        QVERIFY(l->Objects(i)->NomeColunaDataSet().isEmpty());
        QVERIFY(l->Objects(i)->NomeColunaAPI().isEmpty());
    }
}

void TestBankSlipMaps::initializeTwice_keepsOneSetOfLists()
{
    // init() has already built the lists, so the call below is the second one.
    TListaCampos *before = ListaCamposTitulo;
    initializeMaps();
    QCOMPARE(ListaCamposTitulo, before);
    // The same pointer alone would not rule out entries appended again to the existing list; that
    // would give 118 instead of 59.
    QCOMPARE(ListaCamposTitulo->Count(), 59);
}

void TestBankSlipMaps::finalize_survivesAFailingEntry()
{
    // Counted before teardown, because the list pointers are null afterwards.
    const int total = ListaCamposTitulo->Count() + ListaCamposImpressao->Count() + ListaCamposCedente->Count()
                      + ListaCamposConta->Count() + ListaCamposConvenio->Count();
    QCOMPARE(total, 59 + 1 + 11 + 10 + 15);
    // Index 3 of 11 leaves entries after it in the same list, and further lists besides, so
    // stopping at the exception would show up as a smaller count. The pointer serves only for
    // comparison and is never dereferenced after teardown.
    const TDeDadosParaJSON *failing = ListaCamposCedente->Objects(3);
    int freed = 0;
    // The sanitizer pass shows that the failing entry is freed all the same.
    finalizeMaps([&](TDeDadosParaJSON *entry) {
        // Counts before throwing, so the failing entry is included and the expected number is the
        // full 96.
        ++freed;
        if (entry == failing)
            throw std::runtime_error("entry cannot be freed");
    });
    // Reaching this line also shows that the exception did not leave finalizeMaps(); the count
    // shows that the callback ran once per entry, 96 times in all.
    QCOMPARE(freed, total);
    // Null pointers are what lets a later initializeMaps() or finalizeMaps() tell that no lists
    // exist.
    QVERIFY(!ListaCamposTitulo);
    QVERIFY(!ListaCamposImpressao);
    QVERIFY(!ListaCamposCedente);
    QVERIFY(!ListaCamposConta);
    QVERIFY(!ListaCamposConvenio);
    finalizeMaps();   // nothing left: a no-op
}

// Supplies main() with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is declared in a source file rather than a header.
QTEST_GUILESS_MAIN(TestBankSlipMaps)
#include "tst_bankslip_maps.moc"

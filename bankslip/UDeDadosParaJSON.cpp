/*
 * Fills five in-memory lookup lists from constant tables compiled into the library, and tears them
 * down again. Each list pairs a string key with an owned entry holding a column name, a service
 * field name and a JSON type. Building goes from table to list: the bill table fills both names of
 * its entries, while the three service tables put the field name in the key alone. The lists are
 * reached through namespace-level raw pointers, and those pointers also record whether the maps
 * exist, so building and freeing can be repeated in turn.
 */
#include "UDeDadosParaJSON.h"

#include <QLoggingCategory>

// QtWarningMsg sets the default threshold: warnings and worse are printed, debug and info messages
// stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcBankSlip, "velto.bankslip", QtWarningMsg)

namespace velto::bankslip {

// These are constant-initialized, so they are null before any dynamic initializer runs and
// initializeMaps can rely on that test even at load time.
TListaCampos *ListaCamposTitulo = nullptr;
TListaCampos *ListaCamposImpressao = nullptr;
TListaCampos *ListaCamposCedente = nullptr;
TListaCampos *ListaCamposConta = nullptr;
TListaCampos *ListaCamposConvenio = nullptr;

// The type sits between the two names in the parameter list, unlike the member order, so check the
// argument order when adding a caller.
TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, TJSONTipoCampo ATipoDoCampoJSon,
                                   const QString &ANomeColunaAPI)
    : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI), FTipoDoCampoJSON(ATipoDoCampoJSon)
{
}

// Scans from the front and stops at the first match, so with duplicate keys the later ones are
// reachable by index alone. In ListaCamposTitulo, IndexOf("cep") returns 9, the position of "CEP"
// in kTitulo.
int TListaCampos::IndexOf(const QString &key) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

namespace {

// Holds plain literal pointers so that the whole table can be constexpr; the QString copies are
// made when initializeMaps runs.
struct TituloEntry {
    const char *column;   // dataset column, also the key; empty where the entry has none
    const char *apiField;
    TJSONTipoCampo type;
};

// Keys, service fields and types in the order the service's documentation lists them.
constexpr TituloEntry kTitulo[] = {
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
    {"hibrido", "hibrido", tpBoolean},
};

// Has no column member because these fields are not tied to a dataset column; buildServiceList
// turns each one into a list item.
struct ServiceEntry {
    const char *apiField;   // the key; the entry itself carries empty names
    TJSONTipoCampo type;
};

// Row order becomes list index, so inserting a row in the middle shifts the index of those after
// it.
constexpr ServiceEntry kCedente[] = {
    {"CedenteRazaoSocial", tpString},        {"CedenteNomeFantasia", tpString},
    {"CedenteCPFCNPJ", tpString},            {"CedenteEnderecoLogradouro", tpString},
    {"CedenteEnderecoNumero", tpString},     {"CedenteEnderecoComplemento", tpString},
    {"CedenteEnderecoBairro", tpString},     {"CedenteEnderecoCEP", tpString},
    {"CedenteEnderecoCidadeIBGE", tpString}, {"CedenteTelefone", tpString},
    {"CedenteEmail", tpString},
};

constexpr ServiceEntry kConta[] = {
    {"ContaCodigoBanco", tpString},       {"ContaAgencia", tpString},
    {"ContaAgenciaDV", tpString},         {"ContaNumero", tpString},
    {"ContaNumeroDV", tpString},          {"ContaTipo", tpString},
    {"ContaCodigoBeneficiario", tpString}, {"ContaCodigoEmpresa", tpString},
    {"ContaValidacaoAtiva", tpBoolean},   {"ContaImpressaoAtualizada", tpBoolean},
};

constexpr ServiceEntry kConvenio[] = {
    {"ConvenioNumero", tpString},
    {"ConvenioDescricao", tpString},
    {"ConvenioCarteira", tpString},
    {"ConvenioEspecie", tpString},
    {"ConvenioPadraoCNAB", tpString},
    {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa", tpString},
    {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},
    {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId", tpString},
    {"ConvenioApiKey", tpString},
    {"ConvenioApiSecret", tpString},
    {"ConvenioEstacao", tpString},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a separate
// count to maintain. The caller owns the returned list.
template <size_t N>
TListaCampos *buildServiceList(const ServiceEntry (&entries)[N])
{
    auto *list = new TListaCampos;
    // The field name goes into the key, so a reader gets it from Strings(i); NomeColunaAPI() of
    // the same entry is empty. For kConta, Strings(0) is "ContaCodigoBanco".
    for (const ServiceEntry &e : entries)
        list->AddObject(QString::fromLatin1(e.apiField), std::make_unique<TDeDadosParaJSON>(QString(), e.type, QString()));
    return list;
}

// Takes the pointer by reference so that it can null the global itself. A null global returns at
// once, which makes a second finalizeMaps harmless.
void freeList(TListaCampos *&global, const std::function<void(TDeDadosParaJSON *)> &beforeFree)
{
    TListaCampos *list = global;
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        // The try block sits inside the loop, so an exception costs one iteration rather than the
        // rest of the walk.
        try {
            // Ownership moves to this local before the callback runs, so if beforeFree throws,
            // unwinding still destroys the entry before the handler logs its index.
            const std::unique_ptr<TDeDadosParaJSON> entry = list->TakeObject(i);
            if (beforeFree)
                beforeFree(entry.get());
        } catch (...) {
            // One entry that cannot be freed must not keep the others alive.
            qCWarning(lcBankSlip) << "failed to free bank-slip map entry" << i;
        }
    }
    // Cleared before the delete so that the global does not point at a destroyed list. The list
    // now holds just its strings, since the loop has taken the objects out.
    global = nullptr;
    delete list;
}

} // namespace

void initializeMaps()
{
    // This one pointer stands for all five maps, so it must be set and cleared together with the
    // others.
    if (ListaCamposTitulo)
        return;
    ListaCamposTitulo = new TListaCampos;
    // The column is stored twice, as the list key and inside the entry. "VALOR", for example,
    // becomes a key whose entry holds "VALOR", "TituloValor" and tpMoney.
    for (const TituloEntry &e : kTitulo) {
        const QString column = QString::fromLatin1(e.column);
        ListaCamposTitulo->AddObject(column,
                                     std::make_unique<TDeDadosParaJSON>(column, e.type, QString::fromLatin1(e.apiField)));
    }
    ListaCamposImpressao = new TListaCampos;
    // A single pair needs no table; the key again repeats the column name held in the entry.
    ListaCamposImpressao->AddObject(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
                                    std::make_unique<TDeDadosParaJSON>(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
                                                                       tpInteger, QStringLiteral("TipoImpressao")));
    ListaCamposCedente = buildServiceList(kCedente);
    ListaCamposConta = buildServiceList(kConta);
    ListaCamposConvenio = buildServiceList(kConvenio);
}

// The same callback serves the five lists in turn, starting with the bill entries. Once this
// returns, the pointers are null and initializeMaps would build the maps afresh.
void finalizeMaps(const std::function<void(TDeDadosParaJSON *)> &beforeFree)
{
    freeList(ListaCamposTitulo, beforeFree);
    freeList(ListaCamposImpressao, beforeFree);
    freeList(ListaCamposCedente, beforeFree);
    freeList(ListaCamposConta, beforeFree);
    freeList(ListaCamposConvenio, beforeFree);
}

} // namespace velto::bankslip

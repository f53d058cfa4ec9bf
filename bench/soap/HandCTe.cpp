/*
 * Builds, writes and reads back one large flat record as XML, with a separate hand-written
 * statement or block for each field. makeHandCTe fills a record from an index, writeHandCTe emits
 * its fields as sibling elements, and readHandCTe walks the same sequence to fill a record again.
 * The writer and the reader depend on one shared field order, so a field added or moved in one has
 * to be added or moved in the other. Enumerated fields are held as small indexes into the name
 * tables at the top, which both directions use. The caller supplies the enclosing element on both
 * sides.
 */
#include "HandCTe.h"
#include "Values.h"

#include "services/Namespaces.h"

namespace velto::bench {

namespace {

// Namespace of the record's own field elements. It is built once during static initialization, so
// a later change to the environment does not reach it. The suffix is appended as it stands, so
// contractBase has to bring any separator the URI needs.
const QString ns = services::NamespaceSettings::fromEnvironment().contractBase + QStringLiteral("Dominio.ObjetosDeValor.WebService.CTe");
// Namespace of the Container and Motorista items. Their wrapper elements Containeres and
// Motoristas stay in ns, so the namespace changes between a wrapper and its content.
const QString ns0 = services::NamespaceSettings::fromEnvironment().contractBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Carga");
// Namespace of the ContaContabil items inside ContasContabeis.
const QString ns1 = services::NamespaceSettings::fromEnvironment().contractBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil");
// Namespace of the Observacao items inside ObservacoesContribuinte.
const QString ns3 = services::NamespaceSettings::fromEnvironment().contractBase + QStringLiteral("Dominio.ObjetosDeValor.CTe");
// Namespace of the int items inside ProtocolosDePedidos. This one is a complete setting of its own
// and is not derived from contractBase.
const QString ns4 = services::NamespaceSettings::fromEnvironment().arrays;

// Position in the table is the value stored in the record: "Autorizada" is 0 and
// "AnuladoGerencialmente" is 17. Reordering entries therefore changes the meaning of stored
// values, and the writer indexes the table without a range check, so a stored value has to stay
// below 18. The same rules hold for the five tables that follow.
const QString kSituacaoCTeSefaz[] = {QStringLiteral("Autorizada"), QStringLiteral("Cancelada"), QStringLiteral("Denegada"), QStringLiteral("Rejeitada"), QStringLiteral("Pendente"), QStringLiteral("Enviada"), QStringLiteral("Inutilizada"), QStringLiteral("EmDigitacao"), QStringLiteral("EmCancelamento"), QStringLiteral("EmInutilizacao"), QStringLiteral("Anulado"), QStringLiteral("AguardandoAssinatura"), QStringLiteral("AguardandoAssinaturaCancelamento"), QStringLiteral("AguardandoAssinaturaInutilizacao"), QStringLiteral("AguardandoEmissaoEmail"), QStringLiteral("AguardandoNFSe"), QStringLiteral("ContingenciaFSDA"), QStringLiteral("AnuladoGerencialmente")};
// Thirteen names, indexes 0 to 12. An index has meaning for its own table alone: "Autorizado" is 4
// here, while 4 in the table above is "Pendente".
const QString kStatusMDFe[] = {QStringLiteral("Todos"), QStringLiteral("EmDigitacao"), QStringLiteral("Pendente"), QStringLiteral("Enviado"), QStringLiteral("Autorizado"), QStringLiteral("EmEncerramento"), QStringLiteral("Encerrado"), QStringLiteral("EmCancelamento"), QStringLiteral("Cancelado"), QStringLiteral("Rejeicao"), QStringLiteral("EmitidoContingencia"), QStringLiteral("AguardandoCompraValePedagio"), QStringLiteral("EventoInclusaoMotoristaEnviado")};
const QString kTipoCTE[] = {QStringLiteral("Todos"), QStringLiteral("Normal"), QStringLiteral("Complemento"), QStringLiteral("Anulacao"), QStringLiteral("Substituto")};
const QString kTipoModal[] = {QStringLiteral("Todos"), QStringLiteral("Rodoviario"), QStringLiteral("Aereo"), QStringLiteral("Aquaviario"), QStringLiteral("Ferroviario"), QStringLiteral("Dutoviario"), QStringLiteral("Multimodal")};
// "Normal" is 0 in this table but 1 in kTipoCTE, so the two fields cannot share an index even
// where the text is the same.
const QString kTipoServico[] = {QStringLiteral("Normal"), QStringLiteral("SubContratacao"), QStringLiteral("Redespacho"), QStringLiteral("RedIntermediario"), QStringLiteral("ServVinculadoMultimodal"), QStringLiteral("TransporteDePessoas"), QStringLiteral("TransporteDeValores"), QStringLiteral("ExcessoDeBagagem")};
// Some of these names, such as "Remetente" and "Expedidor", are also names of field elements. They
// do not collide, because literalIndex compares element text while the reader's tests compare
// element names.
const QString kTipoTomador[] = {QStringLiteral("NaoInformado"), QStringLiteral("Remetente"), QStringLiteral("Expedidor"), QStringLiteral("Recebedor"), QStringLiteral("Destinatario"), QStringLiteral("Intermediario"), QStringLiteral("Outros")};

// Reads the text of the current element with `parse` and leaves the reader at its end.
template <typename Parse>
bool readText(QXmlStreamReader &r, Parse parse)
{
    // Steps off the start tag. An element with text gives a characters token next, while an empty
    // one gives its end tag at once, and the branch below tells the two apart.
    r.readNext();
    bool good;
    if (r.isCharacters()) {
        // The view returned by text() refers to the reader's current token, so the parser has to
        // finish with it before the next readNext moves on.
        good = parse(r.text());
        // Steps from the text to what should be the closing tag. For CFOP holding 5102 the tokens
        // are start, characters, end, and the reader now stands on the last.
        r.readNext();
    } else {
        // An empty element is still handed to the parser, as an empty view, so each type decides
        // whether that is acceptable. parseBool and the integer conversions refuse it. There is no
        // second readNext here because the reader is already past the start tag.
        good = parse(QStringView());
    }
    // A good value is not enough: the text must be followed directly by the end tag. A child
    // element or a comment after the text makes the result false even though the parser may
    // already have stored its value.
    return good && r.isEndElement();
}

// Converts the text of a boolean element and reports whether it was one of the four accepted
// spellings. On failure value is left untouched, so the record keeps what it held before.
bool parseBool(QStringView t, bool &value)
{
    // The comparison is exact: case matters and surrounding spaces are not trimmed, so "True" and
    // " true" are both refused. The digits are accepted on input although writeHandCTe writes the
    // words.
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        value = true;
    else if (t == QLatin1String("false") || t == QLatin1String("0"))
        value = false;
    else
        return false;
    return true;
}

// Turns a name from the XML into the index stored in the record, the reverse of the table lookup
// in writeHandCTe. N is deduced from the array argument, so a table can grow without any change
// here or at the calls in readHandCTe.
template <std::size_t N>
bool literalIndex(const QString (&literals)[N], QStringView t, quint8 &value)
{
    // A linear scan with an exact, case-sensitive match. "Redespacho" looked up in kTipoServico
    // fails at 0 and 1 and matches at 2, so 2 is stored.
    for (std::size_t i = 0; i < N; ++i)
        if (literals[i] == t) {
            // The narrowing to quint8 loses nothing for these tables, whose longest has 18
            // entries; a table of more than 256 would wrap.
            value = quint8(i);
            return true;
        }
    // An unknown or empty name ends here with value unchanged, and the caller turns the false into
    // a failed read.
    return false;
}

} // namespace

// Gives the namespaces that items inside list fields use beyond the record's own, in the order
// ns0, ns1, ns3, ns4. The DocumentosCTe and CTeAnterior items are written in ns itself, so they
// add nothing to this list.
QStringList handCTeItemNamespaces() { return {ns0, ns1, ns3, ns4}; }

// Builds the record for index i. The second argument of each value helper is the position of the
// field in the sequence, from 0 for Afretamento to 126 for XMLCancelamento. Fields that take a
// fixed value still use up their position, which is why the numbers have gaps. A field inserted in
// the middle shifts the positions of those after it if this numbering is to be kept.
HandCTe makeHandCTe(int i)
{
    HandCTe c;
    c.Afretamento = boolValue(i, 0);
    // The result of fromXml is dereferenced without a test, here and in the other decimal fields
    // of this function. This relies on decimalText producing text that fromXml accepts;
    // readHandCTe, which handles outside text, tests the result first.
    c.AliquotaCofins = *XSDecimal::fromXml(decimalText(i, 1));
    c.AliquotaISS = *XSDecimal::fromXml(decimalText(i, 2));
    c.AliquotaIcmsDestinatario = *XSDecimal::fromXml(decimalText(i, 3));
    c.AliquotaIcmsPobreza = *XSDecimal::fromXml(decimalText(i, 4));
    c.AliquotaIcmsRemetente = *XSDecimal::fromXml(decimalText(i, 5));
    c.AliquotaPis = *XSDecimal::fromXml(decimalText(i, 6));
    c.CFOP = intValue(i, 7);
    c.CTeFaturadoExclusivamente = boolValue(i, 8);
    // This field records merely that the element is present, with no content, so it is a plain
    // true. Positions 9, 10 and 11 belong to this group of three, and the numbering resumes at 12.
    c.CentroResultado = true;
    c.CentroResultadoDestinatario = true;
    c.CentroResultadoEscrituracao = true;
    c.Chave = textValue(i, 12);
    c.ChaveCTeVinculado = textValue(i, 13);
    // List fields such as this one hold a count of items and not the items themselves. One item
    // makes the writer produce the wrapper with a single empty child. Positions 14 and 15 are
    // taken by the two counts here.
    c.Containeres = 1;
    c.ContasContabeis = 1;
    // Date fields are carried as plain text through all three functions, so neither the writer nor
    // the reader checks or normalizes their format.
    c.DataAnulacao = textValue(i, 16);
    c.DataAutorizacao = textValue(i, 17);
    c.DataCancelamento = textValue(i, 18);
    c.DataColeta = textValue(i, 19);
    c.DataETA = textValue(i, 20);
    c.DataEmbarque = textValue(i, 21);
    c.DataEmissao = textValue(i, 22);
    c.DataEmissaoBoleto = textValue(i, 23);
    c.DataEmissaoFatura = textValue(i, 24);
    c.DataEmissaoMDFeVinculado = textValue(i, 25);
    c.DataEntrega = textValue(i, 26);
    c.DataPreviaVencimento = textValue(i, 27);
    c.DataPrevisaoEntrega = textValue(i, 28);
    c.Destinatario = true;
    c.DocumentoGlobalizado = boolValue(i, 30);
    // Two lists in a row with one item each, taking positions 31 and 32. Expedidor takes 33, so
    // FlagDebitoIcms continues at 34.
    c.Documentos = 1;
    c.DocumentosAnterior = 1;
    c.Expedidor = true;
    c.FlagDebitoIcms = boolValue(i, 34);
    c.FlagDebitoPisCofins = boolValue(i, 35);
    c.FlagIsendoContribuicoes = boolValue(i, 36);
    c.FlagIsentoIcms = boolValue(i, 37);
    c.FlagIsentoPisCofins = boolValue(i, 38);
    c.InticativoRetencaoIss = boolValue(i, 39);
    c.ItemServico = textValue(i, 40);
    c.LocalidadeFimPrestacao = true;
    c.LocalidadeInicioPrestacao = true;
    c.Lotacao = boolValue(i, 43);
    c.MensagemRetornoSefaz = textValue(i, 44);
    c.Modelo = textValue(i, 45);
    c.MotivoCancelamento = textValue(i, 46);
    // A count of one at position 47, between MotivoCancelamento at 46 and MunicipioColeta at 48.
    c.Motoristas = 1;
    c.MunicipioColeta = textValue(i, 48);
    c.MunicipioEntrega = textValue(i, 49);
    c.MunicipioRemetente = textValue(i, 50);
    c.NaturezaOperacao = textValue(i, 51);
    c.NaturezaServico = textValue(i, 52);
    c.Numero = intValue(i, 53);
    c.NumeroBoleto = textValue(i, 54);
    c.NumeroCEFEEDER = textValue(i, 55);
    c.NumeroCEMercante = textValue(i, 56);
    c.NumeroCTeAnulacao = textValue(i, 57);
    c.NumeroCTeComplementar = textValue(i, 58);
    c.NumeroCTeDuplicado = textValue(i, 59);
    c.NumeroCTeOriginal = textValue(i, 60);
    c.NumeroCTeSubstituto = textValue(i, 61);
    c.NumeroCarga = textValue(i, 62);
    c.NumeroControle = textValue(i, 63);
    c.NumeroControleCTeAnulacao = textValue(i, 64);
    c.NumeroControleCTeComplementar = textValue(i, 65);
    c.NumeroControleCTeDuplicado = textValue(i, 66);
    c.NumeroControleCTeOriginal = textValue(i, 67);
    c.NumeroControleCTeSubstituto = textValue(i, 68);
    c.NumeroMDFeVinculado = textValue(i, 69);
    c.NumeroManifesto = textValue(i, 70);
    c.NumeroManifestoFEEDER = textValue(i, 71);
    c.NumeroManifestoTransbordo = textValue(i, 72);
    c.NumeroNFSePrefeitura = textValue(i, 73);
    c.NumeroProtocoloANTAQ = textValue(i, 74);
    c.NumeroTitulo = intValue(i, 75);
    // Another item count, at position 76. Its item is written in ns3, a different namespace from
    // those of the earlier lists.
    c.ObservacoesContribuinte = 1;
    c.OcorreuSinistroAvaria = boolValue(i, 77);
    c.PDF = textValue(i, 78);
    c.PDFBoleto = textValue(i, 79);
    c.PercentualIcmsDestinatario = *XSDecimal::fromXml(decimalText(i, 80));
    c.PercentualIcmsRemetente = *XSDecimal::fromXml(decimalText(i, 81));
    c.Peso = *XSDecimal::fromXml(decimalText(i, 82));
    c.PesoCubado = *XSDecimal::fromXml(decimalText(i, 83));
    c.PesoFaturado = *XSDecimal::fromXml(decimalText(i, 84));
    c.PossuiCTeComplementar = boolValue(i, 85);
    c.PrazoPgtoCliente = textValue(i, 86);
    c.PrazoPgtoSacado = textValue(i, 87);
    c.ProdutoPredominante = textValue(i, 88);
    c.Protocolo = intValue(i, 89);
    c.ProtocoloAutorizacao = textValue(i, 90);
    c.ProtocoloCancelamentoInutilizacao = textValue(i, 91);
    c.ProtocoloCarga = intValue(i, 92);
    // The one list whose values are really kept: a single integer is stored and later written as
    // one int item, so a round trip can compare content and not just a count.
    c.ProtocolosDePedidos = {intValue(i, 93)};
    c.Recebedor = true;
    c.Remetente = true;
    c.SFCSacado = textValue(i, 96);
    c.Serie = intValue(i, 97);
    // The third argument is the length of kSituacaoCTeSefaz, 18. It has to follow the table by
    // hand: if it were larger than the table, an index past the end could reach the unchecked
    // lookup in writeHandCTe.
    c.SituacaoCTeSefaz = quint8(enumValue(i, 98, 18));
    // 13 is the length of kStatusMDFe. The four enumerated fields after this one pass 5, 7, 8 and
    // 7 for their own tables in the same way.
    c.StatusMDFeVinculado = quint8(enumValue(i, 99, 13));
    c.TipoCTE = quint8(enumValue(i, 100, 5));
    c.TipoDocumentoFiscal = textValue(i, 101);
    c.TipoIcms = textValue(i, 102);
    c.TipoModal = quint8(enumValue(i, 103, 7));
    c.TipoOperacao = true;
    c.TipoServico = quint8(enumValue(i, 105, 8));
    c.TipoTomador = quint8(enumValue(i, 106, 7));
    c.Tomador = true;
    c.TransportadoraEmitente = true;
    c.ValorBaseIcms = *XSDecimal::fromXml(decimalText(i, 109));
    c.ValorBaseIcmsDestinatario = *XSDecimal::fromXml(decimalText(i, 110));
    c.ValorBaseIcmsPobreza = *XSDecimal::fromXml(decimalText(i, 111));
    c.ValorBaseIcmsRemetente = *XSDecimal::fromXml(decimalText(i, 112));
    // ValorFrete is a presence flag in spite of standing among decimal amounts, so position 113 is
    // skipped between the decimals at 112 and 114.
    c.ValorFrete = true;
    c.ValorIcmsDestinatario = *XSDecimal::fromXml(decimalText(i, 114));
    c.ValorIcmsPobreza = *XSDecimal::fromXml(decimalText(i, 115));
    c.ValorIcmsReduzido = *XSDecimal::fromXml(decimalText(i, 116));
    c.ValorIcmsRemetente = *XSDecimal::fromXml(decimalText(i, 117));
    c.ValorIss = *XSDecimal::fromXml(decimalText(i, 118));
    c.ValorReducao = *XSDecimal::fromXml(decimalText(i, 119));
    c.ValorTaxaFeeder = *XSDecimal::fromXml(decimalText(i, 120));
    c.ValorTotalMercadoria = *XSDecimal::fromXml(decimalText(i, 121));
    c.Veiculo = true;
    c.VersaoCTE = textValue(i, 123);
    // The three XML fields are ordinary strings here. Whatever they contain is treated as text and
    // never as part of the record's own structure.
    c.XML = textValue(i, 124);
    c.XMLAutorizacao = textValue(i, 125);
    c.XMLCancelamento = textValue(i, 126);
    return c;
}

// Writes the fields of c as consecutive children of whatever element the caller has open; it
// neither opens nor closes that parent. The order of the statements is the contract with
// readHandCTe, which makes a single forward pass and cannot go back for an element that comes
// late. Scalars and strings are written even when zero or empty, while presence flags are left out
// when false.
void writeHandCTe(QXmlStreamWriter &w, const HandCTe &c)
{
    // Booleans are spelled as the words that parseBool accepts. A false value is still written, so
    // the reader can overwrite a true already held in its record.
    w.writeTextElement(ns, QStringLiteral("Afretamento"), c.Afretamento ? QStringLiteral("true") : QStringLiteral("false"));
    // Decimals go through XSDecimal's own text form in both directions, toXml here and fromXml in
    // the reader, so no binary floating-point conversion is made in this function.
    w.writeTextElement(ns, QStringLiteral("AliquotaCofins"), c.AliquotaCofins.toXml());
    w.writeTextElement(ns, QStringLiteral("AliquotaISS"), c.AliquotaISS.toXml());
    w.writeTextElement(ns, QStringLiteral("AliquotaIcmsDestinatario"), c.AliquotaIcmsDestinatario.toXml());
    w.writeTextElement(ns, QStringLiteral("AliquotaIcmsPobreza"), c.AliquotaIcmsPobreza.toXml());
    w.writeTextElement(ns, QStringLiteral("AliquotaIcmsRemetente"), c.AliquotaIcmsRemetente.toXml());
    w.writeTextElement(ns, QStringLiteral("AliquotaPis"), c.AliquotaPis.toXml());
    // QString::number gives plain decimal digits with no locale grouping, which is what toInt in
    // the reader expects.
    w.writeTextElement(ns, QStringLiteral("CFOP"), QString::number(c.CFOP));
    w.writeTextElement(ns, QStringLiteral("CTeFaturadoExclusivamente"), c.CTeFaturadoExclusivamente ? QStringLiteral("true") : QStringLiteral("false"));
    // A true flag gives an empty element and a false one gives nothing. Absence is thus how false
    // travels, and the reader leaves such a flag at whatever value it had on entry.
    if (c.CentroResultado)
        w.writeEmptyElement(ns, QStringLiteral("CentroResultado"));
    if (c.CentroResultadoDestinatario)
        w.writeEmptyElement(ns, QStringLiteral("CentroResultadoDestinatario"));
    if (c.CentroResultadoEscrituracao)
        w.writeEmptyElement(ns, QStringLiteral("CentroResultadoEscrituracao"));
    // Keys and other strings are written even when empty. The reader then finds an empty element
    // and stores an empty string instead of skipping the field.
    w.writeTextElement(ns, QStringLiteral("Chave"), c.Chave);
    w.writeTextElement(ns, QStringLiteral("ChaveCTeVinculado"), c.ChaveCTeVinculado);
    // The wrapper is written whatever the count, so an empty list still appears and makes the
    // reader reset its count to 0. Leaving it out would let an old count survive in a reused
    // record.
    w.writeStartElement(ns, QStringLiteral("Containeres"));
    // The items are empty elements in ns0. If that namespace has not been declared on an enclosing
    // element, QXmlStreamWriter adds a declaration where it is used, so the output grows with each
    // item.
    for (int n = 0; n < c.Containeres; ++n)
        w.writeEmptyElement(ns0, QStringLiteral("Container"));
    // Closes the wrapper opened by writeStartElement. Items made with writeEmptyElement need no
    // such call, and an extra one would close the caller's parent too early.
    w.writeEndElement();
    w.writeStartElement(ns, QStringLiteral("ContasContabeis"));
    for (int n = 0; n < c.ContasContabeis; ++n)
        w.writeEmptyElement(ns1, QStringLiteral("ContaContabil"));
    w.writeEndElement();
    w.writeTextElement(ns, QStringLiteral("DataAnulacao"), c.DataAnulacao);
    w.writeTextElement(ns, QStringLiteral("DataAutorizacao"), c.DataAutorizacao);
    w.writeTextElement(ns, QStringLiteral("DataCancelamento"), c.DataCancelamento);
    w.writeTextElement(ns, QStringLiteral("DataColeta"), c.DataColeta);
    w.writeTextElement(ns, QStringLiteral("DataETA"), c.DataETA);
    w.writeTextElement(ns, QStringLiteral("DataEmbarque"), c.DataEmbarque);
    w.writeTextElement(ns, QStringLiteral("DataEmissao"), c.DataEmissao);
    w.writeTextElement(ns, QStringLiteral("DataEmissaoBoleto"), c.DataEmissaoBoleto);
    w.writeTextElement(ns, QStringLiteral("DataEmissaoFatura"), c.DataEmissaoFatura);
    w.writeTextElement(ns, QStringLiteral("DataEmissaoMDFeVinculado"), c.DataEmissaoMDFeVinculado);
    w.writeTextElement(ns, QStringLiteral("DataEntrega"), c.DataEntrega);
    w.writeTextElement(ns, QStringLiteral("DataPreviaVencimento"), c.DataPreviaVencimento);
    w.writeTextElement(ns, QStringLiteral("DataPrevisaoEntrega"), c.DataPrevisaoEntrega);
    if (c.Destinatario)
        w.writeEmptyElement(ns, QStringLiteral("Destinatario"));
    w.writeTextElement(ns, QStringLiteral("DocumentoGlobalizado"), c.DocumentoGlobalizado ? QStringLiteral("true") : QStringLiteral("false"));
    // Unlike Containeres, the items of this list and the next share the namespace of their
    // wrapper, so no second namespace comes into play.
    w.writeStartElement(ns, QStringLiteral("Documentos"));
    for (int n = 0; n < c.Documentos; ++n)
        w.writeEmptyElement(ns, QStringLiteral("DocumentosCTe"));
    w.writeEndElement();
    w.writeStartElement(ns, QStringLiteral("DocumentosAnterior"));
    for (int n = 0; n < c.DocumentosAnterior; ++n)
        w.writeEmptyElement(ns, QStringLiteral("CTeAnterior"));
    w.writeEndElement();
    if (c.Expedidor)
        w.writeEmptyElement(ns, QStringLiteral("Expedidor"));
    w.writeTextElement(ns, QStringLiteral("FlagDebitoIcms"), c.FlagDebitoIcms ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("FlagDebitoPisCofins"), c.FlagDebitoPisCofins ? QStringLiteral("true") : QStringLiteral("false"));
    // The reader compares this name character by character, as it does the others. A change of
    // spelling on one side alone would leave the element unrecognised and make the read fail.
    w.writeTextElement(ns, QStringLiteral("FlagIsendoContribuicoes"), c.FlagIsendoContribuicoes ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("FlagIsentoIcms"), c.FlagIsentoIcms ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("FlagIsentoPisCofins"), c.FlagIsentoPisCofins ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("InticativoRetencaoIss"), c.InticativoRetencaoIss ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("ItemServico"), c.ItemServico);
    if (c.LocalidadeFimPrestacao)
        w.writeEmptyElement(ns, QStringLiteral("LocalidadeFimPrestacao"));
    if (c.LocalidadeInicioPrestacao)
        w.writeEmptyElement(ns, QStringLiteral("LocalidadeInicioPrestacao"));
    w.writeTextElement(ns, QStringLiteral("Lotacao"), c.Lotacao ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("MensagemRetornoSefaz"), c.MensagemRetornoSefaz);
    w.writeTextElement(ns, QStringLiteral("Modelo"), c.Modelo);
    w.writeTextElement(ns, QStringLiteral("MotivoCancelamento"), c.MotivoCancelamento);
    // A count of 2 would give two identical empty Motorista children, and a count of 0 or less
    // gives a wrapper with none.
    w.writeStartElement(ns, QStringLiteral("Motoristas"));
    for (int n = 0; n < c.Motoristas; ++n)
        w.writeEmptyElement(ns0, QStringLiteral("Motorista"));
    w.writeEndElement();
    w.writeTextElement(ns, QStringLiteral("MunicipioColeta"), c.MunicipioColeta);
    w.writeTextElement(ns, QStringLiteral("MunicipioEntrega"), c.MunicipioEntrega);
    w.writeTextElement(ns, QStringLiteral("MunicipioRemetente"), c.MunicipioRemetente);
    w.writeTextElement(ns, QStringLiteral("NaturezaOperacao"), c.NaturezaOperacao);
    w.writeTextElement(ns, QStringLiteral("NaturezaServico"), c.NaturezaServico);
    w.writeTextElement(ns, QStringLiteral("Numero"), QString::number(c.Numero));
    w.writeTextElement(ns, QStringLiteral("NumeroBoleto"), c.NumeroBoleto);
    w.writeTextElement(ns, QStringLiteral("NumeroCEFEEDER"), c.NumeroCEFEEDER);
    w.writeTextElement(ns, QStringLiteral("NumeroCEMercante"), c.NumeroCEMercante);
    w.writeTextElement(ns, QStringLiteral("NumeroCTeAnulacao"), c.NumeroCTeAnulacao);
    w.writeTextElement(ns, QStringLiteral("NumeroCTeComplementar"), c.NumeroCTeComplementar);
    w.writeTextElement(ns, QStringLiteral("NumeroCTeDuplicado"), c.NumeroCTeDuplicado);
    w.writeTextElement(ns, QStringLiteral("NumeroCTeOriginal"), c.NumeroCTeOriginal);
    w.writeTextElement(ns, QStringLiteral("NumeroCTeSubstituto"), c.NumeroCTeSubstituto);
    w.writeTextElement(ns, QStringLiteral("NumeroCarga"), c.NumeroCarga);
    w.writeTextElement(ns, QStringLiteral("NumeroControle"), c.NumeroControle);
    w.writeTextElement(ns, QStringLiteral("NumeroControleCTeAnulacao"), c.NumeroControleCTeAnulacao);
    w.writeTextElement(ns, QStringLiteral("NumeroControleCTeComplementar"), c.NumeroControleCTeComplementar);
    w.writeTextElement(ns, QStringLiteral("NumeroControleCTeDuplicado"), c.NumeroControleCTeDuplicado);
    w.writeTextElement(ns, QStringLiteral("NumeroControleCTeOriginal"), c.NumeroControleCTeOriginal);
    w.writeTextElement(ns, QStringLiteral("NumeroControleCTeSubstituto"), c.NumeroControleCTeSubstituto);
    w.writeTextElement(ns, QStringLiteral("NumeroMDFeVinculado"), c.NumeroMDFeVinculado);
    w.writeTextElement(ns, QStringLiteral("NumeroManifesto"), c.NumeroManifesto);
    w.writeTextElement(ns, QStringLiteral("NumeroManifestoFEEDER"), c.NumeroManifestoFEEDER);
    w.writeTextElement(ns, QStringLiteral("NumeroManifestoTransbordo"), c.NumeroManifestoTransbordo);
    w.writeTextElement(ns, QStringLiteral("NumeroNFSePrefeitura"), c.NumeroNFSePrefeitura);
    w.writeTextElement(ns, QStringLiteral("NumeroProtocoloANTAQ"), c.NumeroProtocoloANTAQ);
    w.writeTextElement(ns, QStringLiteral("NumeroTitulo"), QString::number(c.NumeroTitulo));
    // With a count of 1 this gives ObservacoesContribuinte in ns with one Observacao child in ns3,
    // followed by the closing tag.
    w.writeStartElement(ns, QStringLiteral("ObservacoesContribuinte"));
    for (int n = 0; n < c.ObservacoesContribuinte; ++n)
        w.writeEmptyElement(ns3, QStringLiteral("Observacao"));
    w.writeEndElement();
    w.writeTextElement(ns, QStringLiteral("OcorreuSinistroAvaria"), c.OcorreuSinistroAvaria ? QStringLiteral("true") : QStringLiteral("false"));
    // The PDF fields are strings, written as they are held; no encoding such as base64 is applied
    // at this point.
    w.writeTextElement(ns, QStringLiteral("PDF"), c.PDF);
    w.writeTextElement(ns, QStringLiteral("PDFBoleto"), c.PDFBoleto);
    w.writeTextElement(ns, QStringLiteral("PercentualIcmsDestinatario"), c.PercentualIcmsDestinatario.toXml());
    w.writeTextElement(ns, QStringLiteral("PercentualIcmsRemetente"), c.PercentualIcmsRemetente.toXml());
    w.writeTextElement(ns, QStringLiteral("Peso"), c.Peso.toXml());
    w.writeTextElement(ns, QStringLiteral("PesoCubado"), c.PesoCubado.toXml());
    w.writeTextElement(ns, QStringLiteral("PesoFaturado"), c.PesoFaturado.toXml());
    w.writeTextElement(ns, QStringLiteral("PossuiCTeComplementar"), c.PossuiCTeComplementar ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeTextElement(ns, QStringLiteral("PrazoPgtoCliente"), c.PrazoPgtoCliente);
    w.writeTextElement(ns, QStringLiteral("PrazoPgtoSacado"), c.PrazoPgtoSacado);
    w.writeTextElement(ns, QStringLiteral("ProdutoPredominante"), c.ProdutoPredominante);
    w.writeTextElement(ns, QStringLiteral("Protocolo"), QString::number(c.Protocolo));
    w.writeTextElement(ns, QStringLiteral("ProtocoloAutorizacao"), c.ProtocoloAutorizacao);
    w.writeTextElement(ns, QStringLiteral("ProtocoloCancelamentoInutilizacao"), c.ProtocoloCancelamentoInutilizacao);
    w.writeTextElement(ns, QStringLiteral("ProtocoloCarga"), QString::number(c.ProtocoloCarga));
    // This wrapper is also written for an empty list, so the reader clears the list it already
    // holds.
    w.writeStartElement(ns, QStringLiteral("ProtocolosDePedidos"));
    // Order and duplicates are kept: a list of 7, 7, 3 gives three int items in that order, and
    // the reader appends them in the same order.
    for (int v : c.ProtocolosDePedidos)
        w.writeTextElement(ns4, QStringLiteral("int"), QString::number(v));
    w.writeEndElement();
    if (c.Recebedor)
        w.writeEmptyElement(ns, QStringLiteral("Recebedor"));
    if (c.Remetente)
        w.writeEmptyElement(ns, QStringLiteral("Remetente"));
    w.writeTextElement(ns, QStringLiteral("SFCSacado"), c.SFCSacado);
    w.writeTextElement(ns, QStringLiteral("Serie"), QString::number(c.Serie));
    // The stored index selects the name directly, so 0 writes "Autorizada". The index must be
    // within the table, which holds for values set by literalIndex; a value placed in the record
    // by other means has to respect the same limit.
    w.writeTextElement(ns, QStringLiteral("SituacaoCTeSefaz"), kSituacaoCTeSefaz[c.SituacaoCTeSefaz]);
    w.writeTextElement(ns, QStringLiteral("StatusMDFeVinculado"), kStatusMDFe[c.StatusMDFeVinculado]);
    // Each enumerated field must be paired with its own table. The fields are all quint8, so the
    // compiler would accept the wrong table without complaint.
    w.writeTextElement(ns, QStringLiteral("TipoCTE"), kTipoCTE[c.TipoCTE]);
    w.writeTextElement(ns, QStringLiteral("TipoDocumentoFiscal"), c.TipoDocumentoFiscal);
    w.writeTextElement(ns, QStringLiteral("TipoIcms"), c.TipoIcms);
    w.writeTextElement(ns, QStringLiteral("TipoModal"), kTipoModal[c.TipoModal]);
    // The presence flag sits between two enumerated fields, and it must stay there: the reader
    // looks for TipoOperacao after TipoModal and before TipoServico.
    if (c.TipoOperacao)
        w.writeEmptyElement(ns, QStringLiteral("TipoOperacao"));
    w.writeTextElement(ns, QStringLiteral("TipoServico"), kTipoServico[c.TipoServico]);
    w.writeTextElement(ns, QStringLiteral("TipoTomador"), kTipoTomador[c.TipoTomador]);
    if (c.Tomador)
        w.writeEmptyElement(ns, QStringLiteral("Tomador"));
    if (c.TransportadoraEmitente)
        w.writeEmptyElement(ns, QStringLiteral("TransportadoraEmitente"));
    w.writeTextElement(ns, QStringLiteral("ValorBaseIcms"), c.ValorBaseIcms.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorBaseIcmsDestinatario"), c.ValorBaseIcmsDestinatario.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorBaseIcmsPobreza"), c.ValorBaseIcmsPobreza.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorBaseIcmsRemetente"), c.ValorBaseIcmsRemetente.toXml());
    // ValorFrete has no amount in this record, so it goes out as an empty element between the
    // decimal ones.
    if (c.ValorFrete)
        w.writeEmptyElement(ns, QStringLiteral("ValorFrete"));
    w.writeTextElement(ns, QStringLiteral("ValorIcmsDestinatario"), c.ValorIcmsDestinatario.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorIcmsPobreza"), c.ValorIcmsPobreza.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorIcmsReduzido"), c.ValorIcmsReduzido.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorIcmsRemetente"), c.ValorIcmsRemetente.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorIss"), c.ValorIss.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorReducao"), c.ValorReducao.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorTaxaFeeder"), c.ValorTaxaFeeder.toXml());
    w.writeTextElement(ns, QStringLiteral("ValorTotalMercadoria"), c.ValorTotalMercadoria.toXml());
    if (c.Veiculo)
        w.writeEmptyElement(ns, QStringLiteral("Veiculo"));
    w.writeTextElement(ns, QStringLiteral("VersaoCTE"), c.VersaoCTE);
    // writeTextElement escapes markup characters, so a whole XML document held in this string
    // stays the text of one element. readElementText undoes the escaping and gives back the same
    // characters.
    w.writeTextElement(ns, QStringLiteral("XML"), c.XML);
    w.writeTextElement(ns, QStringLiteral("XMLAutorizacao"), c.XMLAutorizacao);
    w.writeTextElement(ns, QStringLiteral("XMLCancelamento"), c.XMLCancelamento);
}

// Fills c from the children of the element the reader stands on, in one forward pass, and reports
// whether the whole content was understood. The caller must have moved to the parent's start tag;
// on success the reader is left on its end tag. Fields whose elements are absent keep the values c
// came in with, so a fresh record is needed if absence is to mean a default. Elements are matched
// by local name, without looking at the namespace.
bool readHandCTe(QXmlStreamReader &r, HandCTe &c)
{
    // Collects failed conversions of typed values. Reading goes on after one, so the later fields
    // are still filled, but the result can no longer become true. Errors in strings and in the XML
    // structure are held by the reader itself and join in at the return.
    bool ok = true;
    // The elements come in the order of the sequence; each may be absent.
    r.readNextStartElement();
    // The start-element test comes first because a reader on an end tag also has a name. Once the
    // parent's end tag is reached, this condition fails for the remaining fields and nothing more
    // is consumed. An empty parent therefore falls straight through and gives true with c
    // unchanged.
    if (r.isStartElement() && r.name() == QLatin1String("Afretamento")) {
        // readText stands on the left of the && on purpose. With ok first, an earlier failure
        // would skip the call, leave this element unread and put the reader out of step with the
        // blocks below.
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.Afretamento); }) && ok;
        // The reader is on the end tag of the field just read. This moves it to the next sibling's
        // start tag, or to the parent's end tag when there is none, which is the state the next
        // block expects.
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaCofins")) {
        // The record is changed only if the conversion succeeds, so a malformed decimal leaves the
        // earlier value in place and makes ok false. The other decimal fields follow the same
        // pattern.
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaCofins = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaISS")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaISS = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaIcmsDestinatario")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaIcmsDestinatario = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaIcmsPobreza")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaIcmsPobreza = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaIcmsRemetente")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaIcmsRemetente = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("AliquotaPis")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.AliquotaPis = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("CFOP")) {
        // Integers differ from decimals on failure: toInt returns 0 for bad text and that 0 is
        // assigned before good is looked at. Text such as "12a", an empty element or 2147483648,
        // which is one above the int range, thus stores 0 and makes ok false.
        ok = readText(r, [&](QStringView t) { bool good; c.CFOP = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("CTeFaturadoExclusivamente")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.CTeFaturadoExclusivamente); }) && ok;
        r.readNextStartElement();
    }
    // Presence alone sets the flag. There is no branch that clears it, so a true already in c
    // stays true when the element is missing.
    if (r.isStartElement() && r.name() == QLatin1String("CentroResultado")) {
        c.CentroResultado = true;
        // Moves to the matching end tag over any content the element has. Without it, the next
        // readNextStartElement would step into a child instead of going on to the sibling.
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("CentroResultadoDestinatario")) {
        c.CentroResultadoDestinatario = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("CentroResultadoEscrituracao")) {
        c.CentroResultadoEscrituracao = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Chave")) {
        // readElementText stops on the end tag, so it fits the same step to the next sibling as
        // readText does. A child element inside makes it raise an error on the reader, which is
        // why the result need not be joined to ok here.
        c.Chave = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ChaveCTeVinculado")) {
        c.ChaveCTeVinculado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Containeres")) {
        // Counting starts from zero so that items are not added to a count already in c, such as
        // the one set by makeHandCTe.
        c.Containeres = 0;
        // Runs until the wrapper's end tag. With two items the call gives true, true and then
        // false, leaving a count of 2. The names of the items are not checked, so any child is
        // counted.
        while (r.readNextStartElement()) {
            ++c.Containeres;
            // Skips the whole item, so elements nested inside it are not counted as further items.
            // It also brings the reader to the item's end tag, from where the loop looks for the
            // next one.
            r.skipCurrentElement();
        }
        // The loop has stopped on the wrapper's end tag, so one more step is needed to reach the
        // field after it.
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ContasContabeis")) {
        c.ContasContabeis = 0;
        while (r.readNextStartElement()) {
            ++c.ContasContabeis;
            r.skipCurrentElement();
        }
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataAnulacao")) {
        // The text is stored without being read as a date, so an invalid or empty date does not
        // make the function fail.
        c.DataAnulacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataAutorizacao")) {
        c.DataAutorizacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataCancelamento")) {
        c.DataCancelamento = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataColeta")) {
        c.DataColeta = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataETA")) {
        c.DataETA = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEmbarque")) {
        c.DataEmbarque = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEmissao")) {
        c.DataEmissao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEmissaoBoleto")) {
        c.DataEmissaoBoleto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEmissaoFatura")) {
        c.DataEmissaoFatura = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEmissaoMDFeVinculado")) {
        c.DataEmissaoMDFeVinculado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataEntrega")) {
        c.DataEntrega = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataPreviaVencimento")) {
        c.DataPreviaVencimento = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DataPrevisaoEntrega")) {
        c.DataPrevisaoEntrega = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Destinatario")) {
        // A Destinatario with child elements gives the same result as an empty one: the flag is
        // set and the content is dropped.
        c.Destinatario = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DocumentoGlobalizado")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.DocumentoGlobalizado); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Documentos")) {
        // An empty Documentos wrapper leaves the count at 0, while a missing wrapper leaves the
        // former count untouched, because this line is then not reached.
        c.Documentos = 0;
        while (r.readNextStartElement()) {
            ++c.Documentos;
            r.skipCurrentElement();
        }
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("DocumentosAnterior")) {
        // Kept apart from Documentos although the loop is the same, since the two wrappers are
        // separate fields and either may appear without the other.
        c.DocumentosAnterior = 0;
        while (r.readNextStartElement()) {
            ++c.DocumentosAnterior;
            r.skipCurrentElement();
        }
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Expedidor")) {
        c.Expedidor = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("FlagDebitoIcms")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.FlagDebitoIcms); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("FlagDebitoPisCofins")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.FlagDebitoPisCofins); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("FlagIsendoContribuicoes")) {
        // Text other than the four accepted spellings leaves this flag as it was and makes ok
        // false; an empty element has the same effect.
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.FlagIsendoContribuicoes); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("FlagIsentoIcms")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.FlagIsentoIcms); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("FlagIsentoPisCofins")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.FlagIsentoPisCofins); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("InticativoRetencaoIss")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.InticativoRetencaoIss); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ItemServico")) {
        c.ItemServico = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("LocalidadeFimPrestacao")) {
        c.LocalidadeFimPrestacao = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("LocalidadeInicioPrestacao")) {
        c.LocalidadeInicioPrestacao = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Lotacao")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.Lotacao); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("MensagemRetornoSefaz")) {
        c.MensagemRetornoSefaz = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Modelo")) {
        c.Modelo = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("MotivoCancelamento")) {
        c.MotivoCancelamento = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Motoristas")) {
        // The writer puts these items in ns0, but the count does not depend on it, since the loop
        // accepts a child from whatever namespace.
        c.Motoristas = 0;
        while (r.readNextStartElement()) {
            ++c.Motoristas;
            r.skipCurrentElement();
        }
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("MunicipioColeta")) {
        c.MunicipioColeta = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("MunicipioEntrega")) {
        c.MunicipioEntrega = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("MunicipioRemetente")) {
        c.MunicipioRemetente = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NaturezaOperacao")) {
        c.NaturezaOperacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NaturezaServico")) {
        c.NaturezaServico = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Numero")) {
        // A number with leading zeros, such as 007, is read as 7, since toInt uses base 10 by
        // default. The number fields held as strings below keep their zeros.
        ok = readText(r, [&](QStringView t) { bool good; c.Numero = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroBoleto")) {
        c.NumeroBoleto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCEFEEDER")) {
        c.NumeroCEFEEDER = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCEMercante")) {
        c.NumeroCEMercante = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCTeAnulacao")) {
        c.NumeroCTeAnulacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCTeComplementar")) {
        c.NumeroCTeComplementar = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCTeDuplicado")) {
        c.NumeroCTeDuplicado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCTeOriginal")) {
        c.NumeroCTeOriginal = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCTeSubstituto")) {
        c.NumeroCTeSubstituto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroCarga")) {
        c.NumeroCarga = r.readElementText();
        r.readNextStartElement();
    }
    // Whole names are compared, so NumeroControle does not match the longer
    // NumeroControleCTeAnulacao that follows it. When NumeroControle is absent, the longer name
    // passes this test by and is taken by the next block.
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControle")) {
        c.NumeroControle = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControleCTeAnulacao")) {
        c.NumeroControleCTeAnulacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControleCTeComplementar")) {
        c.NumeroControleCTeComplementar = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControleCTeDuplicado")) {
        c.NumeroControleCTeDuplicado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControleCTeOriginal")) {
        c.NumeroControleCTeOriginal = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroControleCTeSubstituto")) {
        c.NumeroControleCTeSubstituto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroMDFeVinculado")) {
        c.NumeroMDFeVinculado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroManifesto")) {
        c.NumeroManifesto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroManifestoFEEDER")) {
        c.NumeroManifestoFEEDER = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroManifestoTransbordo")) {
        c.NumeroManifestoTransbordo = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroNFSePrefeitura")) {
        c.NumeroNFSePrefeitura = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroProtocoloANTAQ")) {
        c.NumeroProtocoloANTAQ = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("NumeroTitulo")) {
        ok = readText(r, [&](QStringView t) { bool good; c.NumeroTitulo = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ObservacoesContribuinte")) {
        // A wrapper holding three children leaves 3 here, whatever those children contain, as
        // their content is skipped.
        c.ObservacoesContribuinte = 0;
        while (r.readNextStartElement()) {
            ++c.ObservacoesContribuinte;
            r.skipCurrentElement();
        }
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("OcorreuSinistroAvaria")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.OcorreuSinistroAvaria); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PDF")) {
        // The complete text is gathered into one string, so the size of the document carried here
        // directly sets the memory used for the field.
        c.PDF = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PDFBoleto")) {
        c.PDFBoleto = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PercentualIcmsDestinatario")) {
        // The parsed value lives just within this call, so it is copied into the record before the
        // function given to readText returns.
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.PercentualIcmsDestinatario = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PercentualIcmsRemetente")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.PercentualIcmsRemetente = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Peso")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.Peso = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PesoCubado")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.PesoCubado = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PesoFaturado")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.PesoFaturado = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PossuiCTeComplementar")) {
        ok = readText(r, [&](QStringView t) { return parseBool(t, c.PossuiCTeComplementar); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PrazoPgtoCliente")) {
        c.PrazoPgtoCliente = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("PrazoPgtoSacado")) {
        c.PrazoPgtoSacado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ProdutoPredominante")) {
        c.ProdutoPredominante = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Protocolo")) {
        // An overflowing or non-numeric number is seen as a failed conversion, and the fields
        // after it are still read. The caller learns that something failed but not which field it
        // was.
        ok = readText(r, [&](QStringView t) { bool good; c.Protocolo = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ProtocoloAutorizacao")) {
        c.ProtocoloAutorizacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ProtocoloCancelamentoInutilizacao")) {
        c.ProtocoloCancelamentoInutilizacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ProtocoloCarga")) {
        ok = readText(r, [&](QStringView t) { bool good; c.ProtocoloCarga = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ProtocolosDePedidos")) {
        // Cleared first because the items below are appended; a reused record would otherwise keep
        // its old numbers in front of the new ones.
        c.ProtocolosDePedidos.clear();
        // Each item is read as an integer, and the number is appended before the conversion flag
        // is returned. Items 7 and x therefore leave 7 and 0 in the list and make ok false. An
        // item is never dropped, so positions still agree with the XML.
        while (r.readNextStartElement())
            ok = readText(r, [&](QStringView t) { bool good; c.ProtocolosDePedidos.push_back(t.toInt(&good)); return good; }) && ok;
        // readText leaves the reader on each item's end tag, so the loop above ends on the
        // wrapper's end tag and this steps past it.
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Recebedor")) {
        c.Recebedor = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Remetente")) {
        c.Remetente = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("SFCSacado")) {
        c.SFCSacado = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Serie")) {
        ok = readText(r, [&](QStringView t) { bool good; c.Serie = t.toInt(&good); return good; }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("SituacaoCTeSefaz")) {
        // The text is turned back into its table position: "Denegada" gives 2, which the writer
        // would turn into "Denegada" again. An unknown name leaves the field as it was and makes
        // ok false.
        ok = readText(r, [&](QStringView t) { return literalIndex(kSituacaoCTeSefaz, t, c.SituacaoCTeSefaz); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("StatusMDFeVinculado")) {
        ok = readText(r, [&](QStringView t) { return literalIndex(kStatusMDFe, t, c.StatusMDFeVinculado); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoCTE")) {
        // The table decides the number, so "Normal" is stored as 1 here but as 0 for TipoServico
        // below.
        ok = readText(r, [&](QStringView t) { return literalIndex(kTipoCTE, t, c.TipoCTE); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoDocumentoFiscal")) {
        c.TipoDocumentoFiscal = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoIcms")) {
        c.TipoIcms = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoModal")) {
        ok = readText(r, [&](QStringView t) { return literalIndex(kTipoModal, t, c.TipoModal); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoOperacao")) {
        // The kind of operation is not looked at; any content of the element is discarded and its
        // presence alone is recorded.
        c.TipoOperacao = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoServico")) {
        ok = readText(r, [&](QStringView t) { return literalIndex(kTipoServico, t, c.TipoServico); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TipoTomador")) {
        // "Outros", the last name in the table, gives 6. The element holding this text is separate
        // from Tomador, which comes next and is a mere presence flag.
        ok = readText(r, [&](QStringView t) { return literalIndex(kTipoTomador, t, c.TipoTomador); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Tomador")) {
        c.Tomador = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("TransportadoraEmitente")) {
        c.TransportadoraEmitente = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorBaseIcms")) {
        // ValorBaseIcms is tested before its longer variants because that is the order in which
        // the writer emits them. The full-name comparison means none of the variants can be taken
        // for it.
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorBaseIcms = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorBaseIcmsDestinatario")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorBaseIcmsDestinatario = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorBaseIcmsPobreza")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorBaseIcmsPobreza = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorBaseIcmsRemetente")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorBaseIcmsRemetente = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorFrete")) {
        // Should this element hold an amount, it is skipped along with the rest of the content,
        // since the record has room for a flag alone.
        c.ValorFrete = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorIcmsDestinatario")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorIcmsDestinatario = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorIcmsPobreza")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorIcmsPobreza = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorIcmsReduzido")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorIcmsReduzido = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorIcmsRemetente")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorIcmsRemetente = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorIss")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorIss = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorReducao")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorReducao = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorTaxaFeeder")) {
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorTaxaFeeder = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("ValorTotalMercadoria")) {
        // An amount that fails to parse does not stop the pass: the reader still moves on to
        // Veiculo and the strings after it, and the failure shows in the final result.
        ok = readText(r, [&](QStringView t) { auto v = XSDecimal::fromXml(t); if (v) c.ValorTotalMercadoria = *v; return bool(v); }) && ok;
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("Veiculo")) {
        c.Veiculo = true;
        r.skipCurrentElement();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("VersaoCTE")) {
        c.VersaoCTE = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("XML")) {
        // Escaped markup in the text comes back as ordinary characters. Markup that was not
        // escaped would be child elements, which readElementText reports as an error.
        c.XML = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("XMLAutorizacao")) {
        c.XMLAutorizacao = r.readElementText();
        r.readNextStartElement();
    }
    if (r.isStartElement() && r.name() == QLatin1String("XMLCancelamento")) {
        c.XMLCancelamento = r.readElementText();
        // After the last known field this should arrive at the parent's end tag. If it finds
        // another start tag instead, no block is left to take it and the check below fails.
        r.readNextStartElement();
    }
    // Three conditions must hold: the typed values converted, the reader reached the parent's end
    // tag, and the XML had no error. The middle one catches unknown, repeated and misplaced
    // elements. If AliquotaCofins comes after AliquotaISS, its block has already been passed, so
    // no later test matches, the reader stays on that start tag and the result is false. On false,
    // c may be partly filled.
    return ok && r.isEndElement() && !r.hasError();
}

} // namespace velto::bench

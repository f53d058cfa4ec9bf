#pragma once

// The limit of bench_soap: the contract WebService.CTe (127 fields) spelled out field by field,
// written with QXmlStreamWriter and read back with QXmlStreamReader the way one contract is
// coded by hand. Field k of object i holds the value that Values.h gives for (i, k); object
// fields hold an empty object, array fields one item.

#include "services/XSValues.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace velto::bench {

using services::XSDateTime;
using services::XSDecimal;

struct HandCTe {
    bool Afretamento = false;
    XSDecimal AliquotaCofins;
    XSDecimal AliquotaISS;
    XSDecimal AliquotaIcmsDestinatario;
    XSDecimal AliquotaIcmsPobreza;
    XSDecimal AliquotaIcmsRemetente;
    XSDecimal AliquotaPis;
    int CFOP = 0;
    bool CTeFaturadoExclusivamente = false;
    bool CentroResultado = false; // an empty CentroResultado2
    bool CentroResultadoDestinatario = false; // an empty CentroResultado2
    bool CentroResultadoEscrituracao = false; // an empty CentroResultado2
    QString Chave;
    QString ChaveCTeVinculado;
    int Containeres = 0; // items, each an empty Container
    int ContasContabeis = 0; // items, each an empty ContaContabil
    QString DataAnulacao;
    QString DataAutorizacao;
    QString DataCancelamento;
    QString DataColeta;
    QString DataETA;
    QString DataEmbarque;
    QString DataEmissao;
    QString DataEmissaoBoleto;
    QString DataEmissaoFatura;
    QString DataEmissaoMDFeVinculado;
    QString DataEntrega;
    QString DataPreviaVencimento;
    QString DataPrevisaoEntrega;
    bool Destinatario = false; // an empty Pessoa2
    bool DocumentoGlobalizado = false;
    int Documentos = 0; // items, each an empty DocumentosCTe
    int DocumentosAnterior = 0; // items, each an empty CTeAnterior
    bool Expedidor = false; // an empty Pessoa2
    bool FlagDebitoIcms = false;
    bool FlagDebitoPisCofins = false;
    bool FlagIsendoContribuicoes = false;
    bool FlagIsentoIcms = false;
    bool FlagIsentoPisCofins = false;
    bool InticativoRetencaoIss = false;
    QString ItemServico;
    bool LocalidadeFimPrestacao = false; // an empty Localidade2
    bool LocalidadeInicioPrestacao = false; // an empty Localidade2
    bool Lotacao = false;
    QString MensagemRetornoSefaz;
    QString Modelo;
    QString MotivoCancelamento;
    int Motoristas = 0; // items, each an empty Motorista
    QString MunicipioColeta;
    QString MunicipioEntrega;
    QString MunicipioRemetente;
    QString NaturezaOperacao;
    QString NaturezaServico;
    int Numero = 0;
    QString NumeroBoleto;
    QString NumeroCEFEEDER;
    QString NumeroCEMercante;
    QString NumeroCTeAnulacao;
    QString NumeroCTeComplementar;
    QString NumeroCTeDuplicado;
    QString NumeroCTeOriginal;
    QString NumeroCTeSubstituto;
    QString NumeroCarga;
    QString NumeroControle;
    QString NumeroControleCTeAnulacao;
    QString NumeroControleCTeComplementar;
    QString NumeroControleCTeDuplicado;
    QString NumeroControleCTeOriginal;
    QString NumeroControleCTeSubstituto;
    QString NumeroMDFeVinculado;
    QString NumeroManifesto;
    QString NumeroManifestoFEEDER;
    QString NumeroManifestoTransbordo;
    QString NumeroNFSePrefeitura;
    QString NumeroProtocoloANTAQ;
    int NumeroTitulo = 0;
    int ObservacoesContribuinte = 0; // items, each an empty Observacao
    bool OcorreuSinistroAvaria = false;
    QString PDF;
    QString PDFBoleto;
    XSDecimal PercentualIcmsDestinatario;
    XSDecimal PercentualIcmsRemetente;
    XSDecimal Peso;
    XSDecimal PesoCubado;
    XSDecimal PesoFaturado;
    bool PossuiCTeComplementar = false;
    QString PrazoPgtoCliente;
    QString PrazoPgtoSacado;
    QString ProdutoPredominante;
    int Protocolo = 0;
    QString ProtocoloAutorizacao;
    QString ProtocoloCancelamentoInutilizacao;
    int ProtocoloCarga = 0;
    std::vector<int> ProtocolosDePedidos;
    bool Recebedor = false; // an empty Pessoa2
    bool Remetente = false; // an empty Pessoa2
    QString SFCSacado;
    int Serie = 0;
    quint8 SituacaoCTeSefaz = 0; // index into kSituacaoCTeSefaz
    quint8 StatusMDFeVinculado = 0; // index into kStatusMDFe
    quint8 TipoCTE = 0; // index into kTipoCTE
    QString TipoDocumentoFiscal;
    QString TipoIcms;
    quint8 TipoModal = 0; // index into kTipoModal
    bool TipoOperacao = false; // an empty TipoOperacao2
    quint8 TipoServico = 0; // index into kTipoServico
    quint8 TipoTomador = 0; // index into kTipoTomador
    bool Tomador = false; // an empty Pessoa2
    bool TransportadoraEmitente = false; // an empty Empresa2
    XSDecimal ValorBaseIcms;
    XSDecimal ValorBaseIcmsDestinatario;
    XSDecimal ValorBaseIcmsPobreza;
    XSDecimal ValorBaseIcmsRemetente;
    bool ValorFrete = false; // an empty FreteValor2
    XSDecimal ValorIcmsDestinatario;
    XSDecimal ValorIcmsPobreza;
    XSDecimal ValorIcmsReduzido;
    XSDecimal ValorIcmsRemetente;
    XSDecimal ValorIss;
    XSDecimal ValorReducao;
    XSDecimal ValorTaxaFeeder;
    XSDecimal ValorTotalMercadoria;
    bool Veiculo = false; // an empty Veiculo2
    QString VersaoCTE;
    QString XML;
    QString XMLAutorizacao;
    QString XMLCancelamento;
};

HandCTe makeHandCTe(int i);
// The namespaces of the array items, for the envelope to declare once.
QStringList handCTeItemNamespaces();
// The CTe's child elements (the caller writes the CTe element itself).
void writeHandCTe(QXmlStreamWriter &w, const HandCTe &c);
// From the CTe's start element to its end element; false on a value that does not parse.
bool readHandCTe(QXmlStreamReader &r, HandCTe &c);

} // namespace velto::bench

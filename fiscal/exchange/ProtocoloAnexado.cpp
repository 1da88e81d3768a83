/*
 * Compares the digest in the authority's protocol with that of the signed document, then wraps
 * both in an nfeProc. The comparison comes first, so a protocol for different content throws
 * before anything is assembled. The pieces are joined as text, which leaves the signed NFe
 * unaltered.
 */
#include "fiscal/exchange/ProtocoloAnexado.h"

#include <algorithm>
#include <cctype>

#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

namespace {

std::string semCaixa(std::string s) {
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void conferirDigest(const ProtocoloNFe& prot, const std::string& digestValue, const std::string& chave,
                    ConferenciaDigest conferencia) {
    // A protocol without a digest passes in every mode, since there is nothing to compare.
    if (conferencia == ConferenciaDigest::Nenhuma || prot.digVal.empty()) return;
    // SemCaixa treats "aB=" and "Ab=" as equal, although Base64 gives them different bytes.
    const bool igual = conferencia == ConferenciaDigest::SemCaixa ? semCaixa(prot.digVal) == semCaixa(digestValue)
                                                                  : prot.digVal == digestValue;
    if (!igual) throw ErroFiscal("DigestValue do documento " + chave + " não confere.");
}

std::string anexarProtocolo(const std::string& documentoAssinado, const std::string& digestValue,
                            const std::string& chave, const ProtocoloNFe& prot, const std::string& protTexto,
                            const std::string& versao, ConferenciaDigest conferencia) {
    conferirDigest(prot, digestValue, chave, conferencia);
    const std::string nfe = recortar(documentoAssinado, "NFe xmlns", "NFe");
    if (nfe.empty()) throw ErroFiscal("NFe não encontrada no XML");
    return std::string(kDeclaracaoUtf8) + "<nfeProc versao=\"" + versao + "\" xmlns=\"" + kNamespaceNFe + "\">" + nfe +
           protTexto + "</nfeProc>";
}

}  // namespace tkavlo::fiscal::exchange

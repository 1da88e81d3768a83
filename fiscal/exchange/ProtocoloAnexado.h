#pragma once
// The authorised document (nfeProc): the signed NFe with the authority's protocol attached.
#include <string>

namespace tkavlo::fiscal::exchange {

// The protocol group (protNFe/infProt) of an answer.
struct ProtocoloNFe {
    int tpAmb = 0;
    std::string verAplic, chNFe, dhRecbto, nProt, digVal;
    int cStat = 0;
    std::string xMotivo, cMsg, xMsg, versao;
};

// How the protocol's digVal is compared with the signed document's digest.
enum class ConferenciaDigest { Exata, SemCaixa, Nenhuma };

// Raises ErroFiscal ("DigestValue do documento <key> não confere.") when the protocol carries a
// digest other than `digestValue`.
void conferirDigest(const ProtocoloNFe& protocolo, const std::string& digestValue, const std::string& chave,
                    ConferenciaDigest conferencia);

// The nfeProc of layout `versao` holding the NFe element of `documentoAssinado` and `protTexto`
// (the protNFe element as the answer carried it). Raises ErroFiscal when the protocol carries
// a digest other than `digestValue` ("DigestValue do documento <key> não confere.") or the text
// holds no NFe element.
std::string anexarProtocolo(const std::string& documentoAssinado, const std::string& digestValue,
                            const std::string& chave, const ProtocoloNFe& protocolo, const std::string& protTexto,
                            const std::string& versao, ConferenciaDigest conferencia);

}  // namespace tkavlo::fiscal::exchange

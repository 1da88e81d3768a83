/*
 * Builds the QR-code text of an NFC-e and looks up its consultation address. GetURLQRCode settles
 * the version and the base address for the state and environment, then either calls MontarV2 or
 * assembles the older parameter list itself. Both forms end in a SHA-1 over the parameters, the
 * identifier and the token. The token enters only the hash and is not written into the address,
 * and the hash depends on the exact order and spelling of the parameters.
 */
#include "qrcode/qrcode.hpp"

#include <openssl/evp.h>

#include <cstdio>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "core/uf.hpp"
#include "key/chave.hpp"

namespace tkavlo::fiscal {

int AjustarVersaoQRCode(VersaoQRCode configurada, double versaoLayout) {
    // The small margin lets a double that falls just short of 4.00 count as 4.00.
    if (versaoLayout < 4.00 - 1e-9) return 0;
    int v = static_cast<int>(configurada);
    return v < 1 ? 1 : v;
}

std::string TokenReserva(std::string_view chave44, std::string_view idCSC6) {
    std::string chave = ChaveDe(chave44);
    // Padding guarantees 44 characters, so the substr calls below stay in range even for an empty
    // key.
    chave = PadEsquerda(chave, 44);
    std::string id = PadEsquerda(SomenteNumeros(idCSC6), 6);
    // A key starting 35240512345678 with identifier 000001 gives "12345678TK240001".
    return chave.substr(6, 8) + "TK" + chave.substr(2, 2) + id.substr(id.size() - 4);
}

std::string DigestHex(std::string_view digestValue, int cUF) {
    const char* dig = (cUF == 35 || cUF == 41 || cUF == 50) ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string r;
    r.reserve(digestValue.size() * 2);
    // Encodes the characters of the text, not decoded base64: "a1" becomes "6131". The unsigned
    // type keeps the table index from going negative.
    for (unsigned char c : digestValue) {
        r += dig[c >> 4];
        r += dig[c & 0x0F];
    }
    return r;
}

std::string SHA1Hex(std::string_view texto) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(texto.data(), texto.size(), md, &n, EVP_sha1(), nullptr) != 1)
        throw EFiscalError("Erro ao calcular o hash SHA-1 do QR-Code");
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned int i = 0; i < n; ++i) {
        r += hex[md[i] >> 4];
        r += hex[md[i] & 0x0F];
    }
    return r;
}

std::string QrCodeNfce::Token(std::string_view chave44) const {
    return geral_.CSC().empty() ? TokenReserva(chave44, geral_.IdCSC()) : geral_.CSC();
}

std::string QrCodeNfce::MontarV2(std::string base, std::string_view chave, TpAmb ambiente, const DataHora& dhEmi,
                                 Decimal4 vNF, std::string_view digestValue, int cUF) const {
    std::string c = ChaveDe(chave);
    std::string p = c + "|2|" + TpAmbTexto(ambiente) + "|";
    // The 35th digit of the key is the emission type, and 9 is offline contingency. Only then do
    // the day, the total and the digest join the parameters. A key of another length skips this
    // test.
    if (c.size() == 44 && c[34] == '9') {
        char dia[8];
        std::snprintf(dia, sizeof dia, "%02d", dhEmi.dia);
        p += std::string(dia) + "|" + vNF.Formatar(2) + "|" + DigestHex(digestValue, cUF) + "|";
    }
    // Going through an integer drops leading zeros: "000001" becomes "1".
    std::string idToken = std::to_string(StrToInt64Def(geral_.IdCSC(), 0));
    // The token follows the identifier without a separator, while the address below puts "|"
    // between identifier and hash.
    std::string hash = SHA1Hex(p + idToken + Token(c));
    // The base address may already carry the parameter name, which must not appear twice.
    if (!ContemTexto(base, "?p=")) base += "?p=";
    return base + p + idToken + "|" + hash;
}

std::string QrCodeNfce::GetURLQRCode(int cUF, TpAmb ambiente, std::string_view chave, std::string_view destinatario,
                                     const DataHora& dhEmi, Decimal4 vNF, Decimal4 vICMS,
                                     std::string_view digestValue, double versaoLayout) const {
    int versao = AjustarVersaoQRCode(geral_.versaoQRCode, versaoLayout);
    std::string uf = UFparaSigla(cUF);
    if (uf.empty()) throw EFiscalError("Código de UF inválido: " + std::to_string(cUF));
    // The table is asked for 2.00 for every version from 2 up, and for 1.00 below that.
    std::string base = servicos_.LerURLDeParams("NFCe", uf, ambiente, "URL-QRCode", versao >= 2 ? 2.00 : 1.00);
    if (versao >= 2) return MontarV2(base, chave, ambiente, dhEmi, vNF, digestValue, cUF);

    std::string c = ChaveDe(chave);
    std::string idToken = geral_.IdCSC();
    DataHora d = dhEmi;
    std::string p = "chNFe=" + c + "&nVersao=100&tpAmb=" + TpAmbTexto(ambiente);
    if (!Trim(destinatario).empty()) p += "&cDest=" + Trim(destinatario);
    // The date is encoded as the hex of its formatted text. The list stops after "&cIdToken=" so
    // that the identifier, here with its leading zeros kept, follows as its value in both the hash
    // and the address.
    p += "&dhEmi=" + DigestHex(d.FormatarDataHoraTZ(), cUF) + "&vNF=" + vNF.Formatar(2) + "&vICMS=" +
         vICMS.Formatar(2) + "&digVal=" + DigestHex(digestValue, cUF) + "&cIdToken=";
    std::string hash = SHA1Hex(p + idToken + Token(c));
    // A base address that already has a query is continued with "&".
    return base + (ContemTexto(base, "?") ? "&" : "?") + p + idToken + "&cHashQRCode=" + hash;
}

std::string QrCodeNfce::GetURLConsultaNFCe(int cUF, TpAmb ambiente, double versaoLayout) const {
    int versao = AjustarVersaoQRCode(geral_.versaoQRCode, versaoLayout);
    std::string uf = UFparaSigla(cUF);
    if (uf.empty()) throw EFiscalError("Código de UF inválido: " + std::to_string(cUF));
    // Unlike the QR-code lookup, this one passes the adjusted version itself, which is 0 for
    // layouts before 4.00.
    return servicos_.LerURLDeParams("NFCe", uf, ambiente, "URL-ConsultaNFCe", versao);
}

}  // namespace tkavlo::fiscal

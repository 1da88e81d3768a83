#pragma once
// QR-code text and consultation address of an NFC-e (infNFeSupl).
#include <string>
#include <string_view>

#include "core/datahora.hpp"
#include "core/decimal.hpp"
#include "core/tipos.hpp"
#include "model/configuracoes.hpp"
#include "services/nfe_servicos.hpp"

namespace tkavlo::fiscal {

// QR version for a layout: the larger of the configured version and 1 for layout 4.00
// and later; 0 for older layouts.
int AjustarVersaoQRCode(VersaoQRCode configurada, double versaoLayout);

// Token used when no CSC is configured: CNPJ digits 1-8 of the key, "TK", the key's year,
// the last four digits of the six-digit identifier (16 characters).
std::string TokenReserva(std::string_view chave44, std::string_view idCSC6);

// Each character of the digest text as two hex digits; lower case for states 35, 41, 50.
std::string DigestHex(std::string_view digestValue, int cUF);

// SHA-1 of a text as 40 upper-case hex digits.
std::string SHA1Hex(std::string_view texto);

class QrCodeNfce {
public:
    QrCodeNfce(NFeServicos& servicos, const ConfigGeral& geral) : servicos_(servicos), geral_(geral) {}

    // Full QR-code text. `chave` may carry the "NFe" prefix; `destinatario` is the recipient's
    // foreign id or CPF/CNPJ (version 1 only); `digestValue` the signature's base64 digest.
    std::string GetURLQRCode(int cUF, TpAmb ambiente, std::string_view chave, std::string_view destinatario,
                             const DataHora& dhEmi, Decimal4 vNF, Decimal4 vICMS, std::string_view digestValue,
                             double versaoLayout) const;
    // Consultation address (urlChave), as stored in the service table.
    std::string GetURLConsultaNFCe(int cUF, TpAmb ambiente, double versaoLayout) const;

    // Version 2 text from a known base address (no table lookup).
    std::string MontarV2(std::string base, std::string_view chave44, TpAmb ambiente, const DataHora& dhEmi,
                         Decimal4 vNF, std::string_view digestValue, int cUF) const;

private:
    std::string Token(std::string_view chave44) const;
    NFeServicos& servicos_;
    const ConfigGeral& geral_;
};

}  // namespace tkavlo::fiscal

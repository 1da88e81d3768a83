#pragma once
#include <QString>

#include <functional>
#include <memory>

namespace tkavlo {

class TfrmCadNfeFinaliza;

// The NFC-e road of "Finalizar" for a company with TIPO_CUPOM 1 (checkout/NfceIssue runs it):
// fiscal records from the sale (actCriarNFCE), engine configuration (actConfiguraNFe),
// document (actGeraNfce), key stored, send and status query with the progress lines in the
// window's MemoResp; on status 100 or 150 the authorisation recorded together with the stock and
// the cash flow; only then the DANFE NFC-e printed and its PDF written.
// The window clears MemoResp before and resets both windows after a return.
class EstradaNFCe {
public:
    virtual ~EstradaNFCe() = default;
    // Throws (Portuguese message) when the NFC-e was not issued; rows already stored stay.
    // Returns the printing or PDF failure that came after the outcome was recorded, empty
    // when there was none. A rejection, a denial or an unknown outcome throws.
    virtual QString emite(TfrmCadNfeFinaliza &janela) = 0;
};

using FabricaEstradaNFCe = std::function<std::unique_ptr<EstradaNFCe>()>;

// The module that issues NFC-e plugs itself in here (at start-up, next to its forms).
// Until then the road refuses with "A emissão de NFC-e não está configurada ...".
void setEstradaNFCe(FabricaEstradaNFCe fabrica);
std::unique_ptr<EstradaNFCe> criaEstradaNFCe();

} // namespace tkavlo

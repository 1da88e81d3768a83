#pragma once
#include "checkout/NfceIssue.h"
#include "sale/VendaFechada.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace tkavlo {

// Where the road reports its progress (the finalisation window's MemoResp; nothing headless).
struct ProgressoNfce {
    std::function<void(const QString &line)> appendLine;
    std::function<void(const QString &text)> replaceText;
};

// The NFC-e road of "Finalizar" for a company with TIPO_CUPOM 1 (checkout/NfceIssue runs it):
// fiscal records from the sale (actCriarNFCE), engine configuration (actConfiguraNFe),
// document (actGeraNfce), key stored, send and status query with the progress lines; on
// status 100 or 150 the authorisation recorded together with the stock and the cash flow; only
// then the DANFE NFC-e printed (when the road prints) and its PDF written.
class EstradaNfce {
public:
    virtual ~EstradaNfce() = default;
    // Throws (Portuguese message) when the NFC-e was not issued; rows already stored stay.
    // A printing or PDF failure that came after the outcome was recorded comes back in the
    // outcome's erroImpressao (any status other than 100 is not an error).
    virtual checkout::NfceOutcome emite(QSqlDatabase db, const VendaFechada &venda, const ProgressoNfce &progresso) = 0;
};

using FabricaEstradaNfce = std::function<std::unique_ptr<EstradaNfce>()>;

// The module that issues NFC-e plugs itself in here (at start-up, next to its forms).
// Until then the road refuses with "A emissão de NFC-e não está configurada ...".
void setEstradaNfce(FabricaEstradaNfce fabrica);
std::unique_ptr<EstradaNfce> criaEstradaNfce();

} // namespace tkavlo

#pragma once
#include <functional>
#include <memory>

namespace tkavlo {

class TfrmCadNfeFinaliza;

// The NFC-e road of "Finalizar" for a company with TIPO_CUPOM 1. The finalisation
// window runs the steps in this order and owns what comes after them:
//   MemoResp cleared -> actCriarNFCE -> actConfiguraNFe -> actGeraNfce -> transmite
//   -> when transmite returns 100: stock lowered from the NFCE_PRODUTOS rows of
//      that NFC-e and the cash-flow entry of NFCE.VALOR_TOTAL_NFCE / NFCE.COD_CUPOM
//   -> geraPdfDanfe (whatever the status) -> reset of both windows.
// Any step throws (Portuguese message) to stop "Finalizar"; rows already stored stay.
// Each step receives the window: cod_cupom(), MemoResp, and through frmCadNFCe the
// sale screen's CUPOM row and items.
class EstradaNFCe {
public:
    virtual ~EstradaNFCe() = default;
    // Creates the NFCE row and one NFCE_PRODUTOS row per sale item; returns COD_NFCE.
    virtual int actCriarNFCE(TfrmCadNfeFinaliza &janela) = 0;
    // Configures the fiscal engine from the company record and local settings.
    virtual void actConfiguraNFe(TfrmCadNfeFinaliza &janela) = 0;
    // Builds the NFC-e document in the engine.
    virtual void actGeraNfce(TfrmCadNfeFinaliza &janela) = 0;
    // Signs, sends (printing the DANFE NFC-e when processed), queries the status by
    // key and marks the NFCE row authorised on 100; returns the status query's cStat
    // (any value other than 100, or 0 when the query could not run, is not an error).
    virtual int transmite(TfrmCadNfeFinaliza &janela) = 0;
    // Writes the DANFE NFC-e as PDF (consumer copy).
    virtual void geraPdfDanfe(TfrmCadNfeFinaliza &janela) = 0;
};

using FabricaEstradaNFCe = std::function<std::unique_ptr<EstradaNFCe>()>;

// The module that issues NFC-e plugs itself in here (at start-up, next to its forms).
// Until then the road refuses with "A emissão de NFC-e não está configurada ...".
void setEstradaNFCe(FabricaEstradaNFCe fabrica);
std::unique_ptr<EstradaNFCe> criaEstradaNFCe();

} // namespace tkavlo

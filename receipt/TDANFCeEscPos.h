#pragma once
// The DANFE NFC-e on a thermal receipt printer: the same rows as TDANFCeReport, laid out in
// the printer's columns and sent as its own commands (TPosPrinter), the QR code by the
// printer's QR command, then the cut.
//
//   TDANFCeEscPos danfe;                        // DANFE settings at their defaults
//   ConfiguracaoDanfePos::ler(travekIni).aplicar(danfe.PosPrinter);  // model, port, columns
//   danfe.SetNFeEngine(&engine);
//   danfe.ImprimirDANFE(&nf.NFe);               // throws tef::TefError / reports::ReportError
#include "DANFCeSettings.h"

#include "model/nfe.hpp"
#include "device/TPosPrinter.h"

#include <QString>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::receipt {

class TDANFCeEscPos : public DANFCeSettings {
public:
    tef::TPosPrinter PosPrinter;

    void SetNFeEngine(fiscal::NFeEngine *engine) { engine_ = engine; }

    void ImprimirDANFE(const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFEResumido(const fiscal::NFe *nfe = nullptr);
    void ImprimirDANFECancelado(const fiscal::NFe *nfe = nullptr);

    // The receipt in the printer's tag language, from the reset to the cut.
    QString TextoDANFE(const fiscal::NFe &nfe, bool resumido = false) const;
    QString TextoDANFECancelado(const fiscal::NFe &nfe) const;

private:
    enum class Layout { Venda, Cancelamento };
    QString Texto(const fiscal::NFe &nfe, Layout layout, bool resumido) const;
    void Enviar(const QString &texto);

    fiscal::NFeEngine *engine_ = nullptr;
};

// What one print of a document asks besides the printer.
struct ImpressaoDanfe {
    bool cancelado = false;             // the layout of a cancelled document
    bool viaConsumidor = true;          // else "Via do Estabelecimento" (contingency)
    CancelamentoDanfe cancelamento;     // the cancellation's protocol and time
};

// Prints the DANFE of `nfe` (else the engine's first document) on the thermal printer that
// the [DANFE_POS] section of `arquivoIni` names, and returns true; returns false, printing
// nothing, when the section names no port (the DANFE then goes to the system printer).
bool imprimirDanfeEscPos(const QString &arquivoIni, fiscal::NFeEngine *engine, const fiscal::NFe *nfe = nullptr,
                         const ImpressaoDanfe &impressao = {});

} // namespace tkavlo::receipt

#pragma once
#include "sale/SaleEntry.h"

#include <QString>

#include <functional>
#include <memory>

namespace tkavlo {

class TfrmCadNFCe2;
class WindowSession;

// The second sale screen as its finalisation sees it: the open NFC-e (an NFCE row kept by the
// sale-entry core) and what the cashier chose around it.
class TelaVendaNfce {
public:
    virtual ~TelaVendaNfce() = default;

    // Null when the screen has closed meanwhile.
    virtual SaleEntry *venda() = 0;
    // "Tipo Atendimento": 0 not in person, 1 in person (card console), 2 in person without PIN pad.
    virtual int tipoAtendimento() const = 0;
    // The customer's name ("Nome"), the buyer label (the CPF or "Sem Identificação").
    virtual QString nomeCliente() const = 0;
    virtual QString comprador() const = 0;
    // After the NFC-e was concluded: no NFC-e open, the screen cleared for the next sale.
    virtual void reiniciaVenda() = 0;
    // When the finalisation closes: the screen in front again, its message cleared.
    virtual void retoma() = 0;
};

// The screen the finalisation window finalises; the sale screen's module plugs itself in.
using FonteTelaVendaNfce = std::function<std::unique_ptr<TelaVendaNfce>(WindowSession &)>;
void setTelaVendaNfce(FonteTelaVendaNfce fonte);
// Throws "A tela de venda não está aberta." when none is plugged in or no NFC-e is open.
std::unique_ptr<TelaVendaNfce> telaVendaNfce(WindowSession &principal);
// The second sale screen `tela` handing its open NFC-e over; throws as above when none is open.
std::unique_ptr<TelaVendaNfce> telaVendaNfce(TfrmCadNFCe2 &tela);

} // namespace tkavlo

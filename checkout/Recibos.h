#pragma once
#include "reports/Report.h"
#include "reports/cupom/CupomDados.h"
#include "sale/VendaFechada.h"

#include <functional>

namespace tkavlo {

// What the non-fiscal receipts print: the company record, the sale's CUPOM row
// and its items (in the sale screen's order), the change as the finalisation shows it,
// and the buyer identification of the sale screen.
using DadosRecibo = reports::CupomDados;

// The receipt data of a closed sale.
DadosRecibo dadosRecibo(const VendaFechada &venda);

// The two non-fiscal receipts of "Finalizar": the 80 mm roll receipt printed at once
// on the default printer, or shown in the preview when there is none (pprCupom,
// TIPO_CUPOM 0) and the A4 receipt shown in a
// preview window (pprCupomA4, TIPO_CUPOM 2). Both throw with a Portuguese message
// when they cannot print (an unreadable logo, no printer).
class ImpressoraRecibos {
public:
    virtual ~ImpressoraRecibos() = default;
    virtual void pprCupom(const DadosRecibo &dados) = 0;
    virtual void pprCupomA4(const DadosRecibo &dados) = 0;
};

// The receipts of the report engine (reports/cupom). The output takes the built report;
// by default the one the windows register (setSaidaPadraoRecibos): where its template says
// (roll: the default printer, no dialog; A4: the maximised preview). Replace it to write a PDF
// instead, for example. Without either, a receipt fails with a message.
class RecibosDoRelatorio : public ImpressoraRecibos {
public:
    using Saida = std::function<void(const reports::Report &)>;
    explicit RecibosDoRelatorio(Saida saida = {}, reports::Clock relogio = {});
    void pprCupom(const DadosRecibo &dados) override;
    void pprCupomA4(const DadosRecibo &dados) override;

private:
    void entrega(const reports::Report &relatorio) const;
    Saida m_saida;
    reports::Clock m_relogio;
};

// Runs a receipt's printing after its document was booked: a failure comes back as the
// cashier's message (empty when none) and never undoes what was booked.
QString imprimeRecibo(const std::function<void()> &imprime);

// The receipts in force (the report engine's unless others were put in place), and a way
// to put others in place (tests; nullptr restores).
ImpressoraRecibos &recibos();
void setRecibos(ImpressoraRecibos *impressora);

// The default output of RecibosDoRelatorio (printing and the preview are the windows' part).
void setSaidaPadraoRecibos(RecibosDoRelatorio::Saida saida);

} // namespace tkavlo

#pragma once
#include "checkout/EstradaNFCe.h"
#include "checkout/NfceIssue.h"
#include "checkout/Recibos.h"
#include "sale/VendaFechada.h"

#include <QSqlDatabase>

#include <optional>

namespace tkavlo {

// What concluding a closed sale produced.
struct ResultadoConclusao {
    std::optional<checkout::NfceOutcome> nfce;  // when the company issues NFC-e (TIPO_CUPOM 1)
    QString erroImpressao;                      // printing or PDF failure after the sale was booked
};

// The closing steps of a closed sale, as the company's TIPO_CUPOM says: the change written
// to the hand-off file first; then 0: stock and cash flow (together, all or none), then the
// roll receipt (after the booking; its failure is reported in erroImpressao: the sale is
// concluded); 1: the NFC-e road (which books stock and cash flow with the authorisation);
// 2: the A4 receipt; any other value: nothing more. An NFC-e entered directly (the second
// layout, TIPO_CUPOM 3) always takes the NFC-e road. The finalisation windows and the
// headless sale run exactly this.
class ConclusaoVenda {
public:
    ConclusaoVenda(QSqlDatabase db, ImpressoraRecibos &recibos) : m_db(db), m_recibos(recibos) {}

    // Throws with the Portuguese reason when the sale was not concluded (it could not be
    // booked, an NFC-e that was not issued); the sale then stays open. A receipt that could
    // not be printed after the booking comes back in erroImpressao.
    ResultadoConclusao conclui(const VendaFechada &venda, const ProgressoNfce &progresso = {});
    // Whether concluding the sale issues its NFC-e.
    static bool emiteNfce(const VendaFechada &venda);

private:
    QSqlDatabase m_db;
    ImpressoraRecibos &m_recibos;
};

} // namespace tkavlo

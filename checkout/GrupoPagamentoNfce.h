#pragma once
// The payment group (pag) of the NFC-e of a sale.
#include "checkout/NfceIssue.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <functional>

namespace tkavlo::fiscal {
struct Pag;
}

namespace tkavlo::checkout {

// The description of the payment form behind a code outside the NF-e table (xPag of tPag 99).
using DescricaoDaForma = std::function<QString(int formaPagamento)>;

// The first layout: one entry per means tendered in the boxes (cash 01, cheque 02, credit 03,
// debit 04), cards not integrated with the till (tpIntegra 2); nothing tendered: all in cash.
// The second layout (venda.leiaute.tipoAtendimento set): one entry per NFCE_PAGAMENTOS row in
// the order given:
//   1 cash: indPag 0, tPag 01;  2 cheque: indPag 0, tPag 02;  6 bank deposit: indPag 1, tPag 16;
//   3 credit: indPag 1, tPag 03 / 4 debit: indPag 0, tPag 04, with the card group (tpIntegra 1 at the card
//     console, attendance type 1; else 2), brand "01".."09" or "99", processor CNPJ, cAut;
//   5 instant payment: indPag 0, tPag 17, the card group with cAut only at the card console;
//   any other code: tPag 99 with xPag from the form's description.
// vTroco is the sale's change in both.
void pagamentosDaVenda(fiscal::Pag &pag, const NfceSale &venda, const DescricaoDaForma &descricao);

} // namespace tkavlo::checkout

#pragma once
// Which forms of payment (tPag) go with the `card` group of detPag (NT 2023.004 / NT 2025.001):
// cards and instant payment (PIX) must carry it (rule YA04-10, rejection 391); only the card,
// voucher, bank-slip, instant-payment and digital-wallet forms may carry it (YA04-20, 963).
#include <string_view>

namespace tkavlo::fiscal {

// 03 credit card, 04 debit card, 17 instant payment (PIX).
bool PagamentoExigeGrupoCartao(std::string_view tPag);
// 03, 04, 10, 11, 12, 13, 15, 17, 18.
bool PagamentoAceitaGrupoCartao(std::string_view tPag);

}  // namespace tkavlo::fiscal

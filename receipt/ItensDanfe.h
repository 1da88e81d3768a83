#pragma once
// The item division of the DANFE NFC-e (legend, one block per item with its discount and
// additions), shared by the sale and the cancellation layouts.
#include "DANFCeSettings.h"
#include "DanfeSaida.h"

#include "model/nfe.hpp"

namespace tkavlo::receipt {

void montarItens(const fiscal::NFe &n, const DANFCeSettings &cfg, DanfeSaida &b);

} // namespace tkavlo::receipt

#pragma once
// The DANFE NFC-e of the till on paper: apart from the NFC-e road, which the command-line
// programs run without printers.
#include "checkout/EmissaoNfce.h"

namespace tkavlo {

// A thermal printer named in travek.ini [DANFE_POS] takes the receipt in ESC/POS; otherwise the
// pages go through `imprimir` (none: nothing is printed).
ImpressoraDanfe impressaoNoPapel(SaidaDanfe imprimir);

} // namespace tkavlo

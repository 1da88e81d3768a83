#pragma once
// The non-fiscal sale receipts.
//
//   CupomDados dados{gerenciadorRow, cupomRow, itemRows, edtTroco->text(), lblCpf->text()};
//   pprCupom(dados).print();     // TIPO_CUPOM 0: straight to the default printer
//   pprCupomA4(dados).print();   // TIPO_CUPOM 2: maximised preview (print / save from there)
//   pprCupom(dados).exportPdf(fileName);
//
// print() throws ReportError (Portuguese message) when the logo does not load or the
// printer fails; nothing is printed then.
#include "../Report.h"
#include "CupomDados.h"

namespace tkavlo::reports {

Report pprCupom(const CupomDados &dados, Clock clock = {});
Report pprCupomA4(const CupomDados &dados, Clock clock = {});

} // namespace tkavlo::reports

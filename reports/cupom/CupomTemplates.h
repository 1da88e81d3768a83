#pragma once
#include "../ReportTemplate.h"

// The layouts of the two non-fiscal sale receipts. Pipelines: "Cupom" (the sale),
// "CupomItens" (its items, the detail rows), "Gerenciador" (the company). Elements the
// before-print step fills are named (imgLogo, lblEndereco, lblCep, lblCnpj, lblFone,
// lblLocalDia, lblIdentificacao, lblTroco, lblTributos).
namespace tkavlo::reports::cupom {

ReportTemplate rollTemplate();  // pprCupom: 80 mm roll, printer
ReportTemplate a4Template();    // pprCupomA4: A4, preview window

} // namespace tkavlo::reports::cupom

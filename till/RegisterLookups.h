#pragma once
#include "ui/LookupRequest.h"

namespace tkavlo {

class WindowSession;
class TfrmPesquisaProdutos;
class TfrmPesquisaEmpresas;
class TfrmPesquisaFormasDePagamento;
class TfrmConsultaDePrecos;

// Registers the look-up windows with the main window's opener: "frmPesquisaProdutos",
// "frmConsultaDePrecos", "frmPesquisaEmpresas", "frmPesquisaFormasDePagamento".
void registerLookupForms();

// Open a search through the main window (one instance; an open one is brought
// forward) and hand it the caller's request. Return nullptr when the window could
// not be opened.
TfrmPesquisaProdutos *pesquisaProdutos(WindowSession &principal, LookupRequest request);
// tipoEmpresa: 0 customers, 3 sales representatives.
TfrmPesquisaEmpresas *pesquisaEmpresas(WindowSession &principal, int tipoEmpresa, LookupRequest request);
TfrmPesquisaFormasDePagamento *pesquisaFormasDePagamento(WindowSession &principal, LookupRequest request);
TfrmConsultaDePrecos *consultaDePrecos(WindowSession &principal);

} // namespace tkavlo

#pragma once
#include "ui/LookupRequest.h"

#include <functional>

namespace tkavlo {

class WindowSession;

// Kinds of company a company search lists.
namespace TipoEmpresaPesquisa {
constexpr int kClientes = 0;
constexpr int kRepresentantes = 3;
} // namespace TipoEmpresaPesquisa

// How the window pieces open the till's searches without knowing their windows: the till
// registers its openers once at start-up (with its look-up windows); before that, or when a
// search could not be opened, asking one does nothing.
namespace AberturaPesquisas {
struct Aberturas {
    std::function<void(WindowSession &principal, LookupRequest request)> produtos;
    // tipoEmpresa: TipoEmpresaPesquisa::kClientes or kRepresentantes.
    std::function<void(WindowSession &principal, int tipoEmpresa, LookupRequest request)> empresas;
    std::function<void(WindowSession &principal)> consultaDePrecos;
};
void registra(Aberturas aberturas);

void pesquisaProdutos(WindowSession &principal, LookupRequest request);
void pesquisaEmpresas(WindowSession &principal, int tipoEmpresa, LookupRequest request);
void consultaDePrecos(WindowSession &principal);
} // namespace AberturaPesquisas

} // namespace tkavlo

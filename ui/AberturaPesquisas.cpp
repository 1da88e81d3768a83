/*
 * Keeps one set of openers in a function-local static and forwards each request to the matching
 * one, testing it first because calling an empty std::function throws.
 */
#include "ui/AberturaPesquisas.h"

namespace tkavlo::AberturaPesquisas {

namespace {
Aberturas &registradas()
{
    static Aberturas aberturas;
    return aberturas;
}
} // namespace

// Replaces the whole set: a member left empty switches that search off, even if it was registered
// before.
void registra(Aberturas aberturas)
{
    registradas() = std::move(aberturas);
}

void pesquisaProdutos(WindowSession &principal, LookupRequest request)
{
    if (registradas().produtos)
        registradas().produtos(principal, std::move(request));
}

void pesquisaEmpresas(WindowSession &principal, int tipoEmpresa, LookupRequest request)
{
    if (registradas().empresas)
        registradas().empresas(principal, tipoEmpresa, std::move(request));
}

void consultaDePrecos(WindowSession &principal)
{
    if (registradas().consultaDePrecos)
        registradas().consultaDePrecos(principal);
}

} // namespace tkavlo::AberturaPesquisas

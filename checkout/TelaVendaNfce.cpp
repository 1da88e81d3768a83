/*
 * Keeps one process-wide factory for the sale screen and hands out only a screen whose sale is
 * open, throwing otherwise.
 */
#include "checkout/TelaVendaNfce.h"

#include <stdexcept>

namespace tkavlo {

namespace {
FonteTelaVendaNfce &fonte()
{
    // Built on first use, so initialisation order does not matter.
    static FonteTelaVendaNfce f;
    return f;
}
} // namespace

void setTelaVendaNfce(FonteTelaVendaNfce f) { fonte() = std::move(f); }

std::unique_ptr<TelaVendaNfce> telaVendaNfce(TfrmPrincipal &principal)
{
    std::unique_ptr<TelaVendaNfce> tela = fonte() ? fonte()(principal) : nullptr;
    if (!tela || !tela->venda() || !tela->venda()->aberta())
        throw std::runtime_error("A tela de venda não está aberta.");
    return tela;
}

} // namespace tkavlo

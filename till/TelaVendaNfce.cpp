/*
 * Hands the open NFC-e of a sale screen to its finalisation through an adapter that forwards each
 * call to the window. The screen comes from the function set with setTelaVendaNfce, or from
 * frmCadNFCe2 when none is set. Both telaVendaNfce overloads pass through aberta, so a caller gets
 * a screen with an open sale or an exception.
 */
#include "till/TelaVendaNfce.h"

#include "ui/WindowSession.h"
#include "till/CadNFCe2.h"


#include <stdexcept>

namespace tkavlo {

namespace {

// The second sale screen of the till (frmCadNFCe2).
class TelaCadNFCe2 : public TelaVendaNfce {
public:
    explicit TelaCadNFCe2(TfrmCadNFCe2 *tela) : m_tela(tela) {}

    SaleEntry *venda() override { return m_tela ? &m_tela->venda() : nullptr; }
    int tipoAtendimento() const override { return m_tela ? m_tela->tipoAtendimento() : 1; }
    QString nomeCliente() const override { return m_tela ? m_tela->nomeCliente() : QString(); }
    QString comprador() const override { return m_tela ? m_tela->comprador() : QString(); }
    void reiniciaVenda() override
    {
        if (m_tela)
            m_tela->reiniciaVenda();
    }
    void retoma() override
    {
        if (m_tela)
            m_tela->retoma();
    }

private:
    // Becomes null by itself when the window is destroyed, which is why each method tests it
    // before forwarding.
    QPointer<TfrmCadNFCe2> m_tela;
};

FonteTelaVendaNfce &fonte()
{
    static FonteTelaVendaNfce f;
    return f;
}

} // namespace

void setTelaVendaNfce(FonteTelaVendaNfce f) { fonte() = std::move(f); }

namespace {

std::unique_ptr<TelaVendaNfce> aberta(std::unique_ptr<TelaVendaNfce> tela)
{
    // The order matters: each test guards the dereference in the next.
    if (!tela || !tela->venda() || !tela->venda()->aberta())
        throw std::runtime_error("A tela de venda não está aberta.");
    return tela;
}

} // namespace

std::unique_ptr<TelaVendaNfce> telaVendaNfce(WindowSession &principal)
{
    return aberta(fonte() ? fonte()(principal) : std::make_unique<TelaCadNFCe2>(frmCadNFCe2.data()));
}

std::unique_ptr<TelaVendaNfce> telaVendaNfce(TfrmCadNFCe2 &tela)
{
    return aberta(std::make_unique<TelaCadNFCe2>(&tela));
}

} // namespace tkavlo

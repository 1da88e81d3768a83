#include "till/TelaVendaNfce.h"

#include "ui/WindowSession.h"
#include "till/CadNFCe2.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

#include <stdexcept>

namespace tkavlo {

namespace {

// The second sale screen of the till (frmCadNFCe2).
class TelaCadNFCe2 : public TelaVendaNfce {
public:
    TelaCadNFCe2(WindowSession &principal, TfrmCadNFCe2 *tela) : m_principal(principal), m_tela(tela) {}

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
        if (!m_tela)
            return;
        m_tela->Label7->clear();
        m_principal.CriaForm(QStringLiteral("frmCadNFCe2"));
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_tela->parentWidget()); sub && !sub->isMaximized())
            sub->showMaximized();
        m_tela->edtCodigoBarras->setFocus();
    }

private:
    WindowSession &m_principal;
    QPointer<TfrmCadNFCe2> m_tela;
};

FonteTelaVendaNfce &fonte()
{
    static FonteTelaVendaNfce f;
    return f;
}

} // namespace

void setTelaVendaNfce(FonteTelaVendaNfce f) { fonte() = std::move(f); }

std::unique_ptr<TelaVendaNfce> telaVendaNfce(WindowSession &principal)
{
    std::unique_ptr<TelaVendaNfce> tela =
        fonte() ? fonte()(principal) : std::make_unique<TelaCadNFCe2>(principal, frmCadNFCe2.data());
    if (!tela || !tela->venda() || !tela->venda()->aberta())
        throw std::runtime_error("A tela de venda não está aberta.");
    return tela;
}

} // namespace tkavlo

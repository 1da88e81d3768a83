#include "checkout/Recibos.h"

#include "reports/DisplayFormat.h"
#include "reports/cupom/Cupom.h"

#include <QApplication>

namespace tkavlo {

namespace {

ImpressoraRecibos *g_recibos = nullptr;

} // namespace

DadosRecibo dadosRecibo(const VendaFechada &venda)
{
    return {venda.gerenciador, venda.documento, venda.itens,
            reports::formatNumber(venda.troco, QStringLiteral("######0.00")), venda.comprador};
}

RecibosDoRelatorio::RecibosDoRelatorio(Saida saida, reports::Clock relogio)
    : m_saida(std::move(saida)), m_relogio(std::move(relogio))
{
}

void RecibosDoRelatorio::pprCupom(const DadosRecibo &dados) { entrega(reports::pprCupom(dados, m_relogio)); }

void RecibosDoRelatorio::pprCupomA4(const DadosRecibo &dados) { entrega(reports::pprCupomA4(dados, m_relogio)); }

void RecibosDoRelatorio::entrega(const reports::Report &relatorio) const
{
    if (m_saida)
        m_saida(relatorio);
    else
        relatorio.print(QApplication::activeWindow());
}

QString imprimeRecibo(const std::function<void()> &imprime)
{
    try {
        imprime();
        return {};
    } catch (const std::exception &e) {
        return QStringLiteral("Erro na impressão do recibo: ") + QString::fromUtf8(e.what());
    }
}

ImpressoraRecibos &recibos()
{
    static RecibosDoRelatorio padrao;
    return g_recibos ? *g_recibos : padrao;
}

void setRecibos(ImpressoraRecibos *impressora) { g_recibos = impressora; }

} // namespace tkavlo

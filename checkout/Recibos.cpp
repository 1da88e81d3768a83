/*
 * Turns a closed sale into a printed or previewed receipt. The sale becomes receipt data, the
 * report functions build a report from it, and the report goes to an output function. Two
 * process-wide settings steer this: the printer object in force and the default output.
 */
#include "checkout/Recibos.h"

#include "reports/DisplayFormat.h"
#include "reports/ReportError.h"
#include "reports/cupom/Cupom.h"

namespace tkavlo {

namespace {

ImpressoraRecibos *g_recibos = nullptr;

RecibosDoRelatorio::Saida &saidaPadrao()
{
    static RecibosDoRelatorio::Saida saida;
    return saida;
}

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
    // The instance's own output wins; the default is looked up at delivery, so one registered
    // after construction still counts.
    if (m_saida)
        m_saida(relatorio);
    else if (saidaPadrao())
        saidaPadrao()(relatorio);
    else
        throw reports::ReportError(QStringLiteral("Este programa não imprime recibos."));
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

// The pointer is borrowed: the object must stay alive for as long as it is in force.
void setRecibos(ImpressoraRecibos *impressora) { g_recibos = impressora; }

void setSaidaPadraoRecibos(RecibosDoRelatorio::Saida saida) { saidaPadrao() = std::move(saida); }

} // namespace tkavlo

/*
 * Closes an order or quotation in two steps: the bookings are made as one unit, then the receipt
 * is built and sent to the printer or to the replacement set through setSaida. That replacement is
 * a single static function shared by all ConclusaoPedido objects.
 */
#include "orders/ConclusaoPedido.h"

#include "checkout/Recibos.h"
#include "checkout/SaleBookkeeping.h"
#include "reports/cupom/CupomPedido.h"
#include "ui/Formats.h"
#include "data/UnitOfWork.h"

#include <cmath>

namespace tkavlo {

namespace {

ConclusaoPedido::Saida &saida()
{
    static ConclusaoPedido::Saida s;
    return s;
}

double pago(const VendaFechada &v)
{
    long long centavos = 0;
    for (const Pagamento &p : v.pagamentos)
        centavos += std::llround(p.valor * 100.0);
    return centavos / 100.0;
}

} // namespace

void ConclusaoPedido::setSaida(Saida s)
{
    saida() = std::move(s);
}

reports::Report reciboDoPedido(const VendaFechada &v, reports::Clock relogio)
{
    const double recebido = pago(v);
    // The difference is also taken in cents and may be negative: 50.00 paid on 37.45 gives 5000 -
    // 3745 = 1255, so 12.55, while 30.00 paid gives -7.45.
    reports::CupomPedidoDados d{v.gerenciador, v.documento, v.itens, formatoValor(recebido),
                                formatoValor((std::llround(recebido * 100.0) - std::llround(v.totalAPagar * 100.0)) / 100.0),
                                v.tipo == TipoDocumento::Orcamento};
    return reports::pprCupomPedido(d, std::move(relogio));
}

QString ConclusaoPedido::conclui(const VendaFechada &v) const
{
    // Booked first; the receipt is printed after, and a printing failure never undoes it.
    lanca(v);
    return imprimeRecibo([&] {
        const reports::Report recibo = reciboDoPedido(v);
        if (saida())
            saida()(recibo);
        else
            recibo.print();
    });
}

void ConclusaoPedido::lanca(const VendaFechada &v) const
{
    const bool orcamento = v.tipo == TipoDocumento::Orcamento;
    // A null setting reads as 0, so the order is booked; with 1 or 2 nothing is booked, yet
    // conclui still prints the receipt.
    const int finalizaEstoque = v.gerenciador.value(QStringLiteral("FINALIZA_ESTOQUE")).toInt();
    if (!orcamento && finalizaEstoque != 0 && finalizaEstoque != 3)
        return;
    checkout::SaleBookkeeping livros(m_db);
    const RegrasDocumento &regras = regrasDo(v.tipo);
    tudoOuNada(m_db, [&] {
        if (!orcamento)
            livros.lancarFluxoDeCaixa(v.codGerenciador, v.documento.value(QStringLiteral("TOTAL_PEDIDO")).toDouble(),
                                      v.numero);
        // Last: the product rows are held the shortest time.
        livros.baixarEstoque(regras.itens, regras.numero, v.codGerenciador, v.numero);
    });
}

} // namespace tkavlo

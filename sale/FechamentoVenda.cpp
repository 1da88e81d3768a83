/*
 * Takes an open sale through closing. prepara() stores the current totals and returns the amount
 * due, identificaComprador() records the buyer's CPF, and fecha() checks the payments before
 * gathering the result. Closing reads the header as it stands, so prepara() has to run after the
 * last item change.
 */
#include "sale/FechamentoVenda.h"

#include <cmath>
#include <stdexcept>

namespace tkavlo {

double FechamentoVenda::prepara()
{
    // With no open sale this returns 0, whereas the other methods throw.
    if (!m_venda.aberta())
        return m_totalAPagar = 0;
    const TotaisDocumento t = m_venda.totais();
    sql::Row &row = m_venda.cabecalho();
    // Only a Cupom has its header totals written here. A total of 17.91 with a discount of 1.99
    // gives a SUBTOTAL of 19.90, and rounding to cents removes floating-point residue.
    if (m_venda.regras().tipo == TipoDocumento::Cupom) {
        row["VALOR_TOTAL"] = t.total;
        row["DESCONTO"] = t.desconto;
        // Item totals are net of their discounts: the subtotal is the gross amount.
        row["SUBTOTAL"] = double(std::llround((t.total + t.desconto) * 100.0)) / 100.0;
        row["STATUS"] = 0;
    }
    m_venda.grava();
    return m_totalAPagar = t.total;
}

void FechamentoVenda::identificaComprador(const QString &cpf)
{
    if (!m_venda.aberta())
        throw std::runtime_error(kNaoInicializada.toStdString());
    m_venda.cabecalho()["CPF"] = cpf;
    m_venda.grava();
}

VendaFechada FechamentoVenda::fecha(const Pagamentos &pagamentos, const QString &comprador) const
{
    if (!m_venda.aberta())
        throw std::runtime_error(kNaoInicializada.toStdString());
    // Both checks return a message, empty when there is no objection, and it becomes the exception
    // text.
    if (const QString recusa = pagamentos.recusa(); !recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    if (const QString excesso = pagamentos.recusaPorExcesso(); !excesso.isEmpty())
        throw std::runtime_error(excesso.toStdString());
    return fechaComoEsta(pagamentos, comprador);
}

// Skips the payment checks made by fecha() but still requires an open sale.
VendaFechada FechamentoVenda::fechaComoEsta(const Pagamentos &pagamentos, const QString &comprador) const
{
    if (!m_venda.aberta())
        throw std::runtime_error(kNaoInicializada.toStdString());
    VendaFechada v;
    v.gerenciador = m_venda.sessao().gerenciador;
    v.tipo = m_venda.regras().tipo;
    v.codGerenciador = m_venda.codGerenciador();
    v.numero = m_venda.numero();
    v.documento = m_venda.cabecalho();
    v.itens = m_venda.itens();
    // The amount due comes from the payments, not from m_totalAPagar, so it matches the change
    // taken from the same object.
    v.totalAPagar = pagamentos.devido();
    v.pagamentos = pagamentos.lista();
    v.troco = pagamentos.troco();
    v.comprador = comprador;
    return v;
}

} // namespace tkavlo

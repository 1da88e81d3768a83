#include "sale/VendaDeixadaAberta.h"

namespace tkavlo {

std::optional<sql::Row> vendaDeixadaAberta(const Sessao &sessao)
{
    if (!sessao.caixaValido)
        return std::nullopt;  // without a till number no sale is this till's
    // Only the newest: a sale started after it means the cashier already went on.
    const sql::Row ultima = sql::select(sessao.db,
                                        QStringLiteral("select first 1 * from CUPOM where COD_GERENCIADOR = ? and CAIXA = ? "
                                                       "order by SEQUENCIAL desc"),
                                        {sessao.codGerenciador(), sessao.caixa})
                                .value(0);
    if (ultima.isEmpty() || !ultima.value(QStringLiteral("STATUS")).isNull())
        return std::nullopt;  // none, or it reached the finalisation (STATUS set there)
    const QVariant identidade = ultima.value(QStringLiteral("ID_VENDA"));
    if (!identidade.isNull()
        && sql::scalar(sessao.db, QStringLiteral("select count(*) from NFCE where ID_VENDA = ?"), {identidade}).toInt() > 0)
        return std::nullopt;  // an NFC-e was issued for it: the reconciliation settles it, never a cancel
    return ultima;
}

} // namespace tkavlo

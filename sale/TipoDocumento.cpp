/*
 * Holds the per-kind tables that let the shared sale rules work on four pairs of header and item
 * tables without branching on the kind for names. A caller passes the kind and gets a reference to
 * a constant record, from which it takes table and column names, rounding places and two switches.
 * The records are built on the first call and live until the program ends, so a reference such as
 * the one SaleEntry keeps stays valid.
 */
#include "sale/TipoDocumento.h"

namespace tkavlo {

// The initialisers are positional: a field added to or moved in RegrasDocumento must be moved in
// all four records too, since neighbouring QStrings swap without a compile error.
const RegrasDocumento &regrasDo(TipoDocumento tipo)
{
    // VALOR_TOTAL appears twice on purpose: first as the item's net amount, then as the header's
    // total.
    static const RegrasDocumento cupom{TipoDocumento::Cupom,
                                       QStringLiteral("CUPOM"), QStringLiteral("CUPOM_ITENS"),
                                       QStringLiteral("COD_CUPOM"), QStringLiteral("COD_ITEM"), 2,
                                       QStringLiteral("DESCRICAO"), QString(), QStringLiteral("VALOR_TOTAL"),
                                       QStringLiteral("VLR_APROX_IMPOSTOS"), QString(),
                                       QStringLiteral("VALOR_TOTAL"), false, true};
    // The one kind with an expenses column; the empty string elsewhere means the item has none.
    static const RegrasDocumento nfce{TipoDocumento::Nfce,
                                      QStringLiteral("NFCE"), QStringLiteral("NFCE_PRODUTOS"),
                                      QStringLiteral("COD_NFCE"), QStringLiteral("COD_ITEM"), 3,
                                      QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("VALOR_TOTAL_PRODUTOS"),
                                      QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("VALOR_APROX_TRIBUTOS"),
                                      QStringLiteral("DESPESAS_ACESSORIAS"), QStringLiteral("VALOR_TOTAL_NFCE"), true,
                                      false};
    static const RegrasDocumento pedido{TipoDocumento::Pedido,
                                        QStringLiteral("PEDIDOS"), QStringLiteral("PEDIDOS_PRODUTOS"),
                                        QStringLiteral("COD_PEDIDO"), QStringLiteral("NRO_ITEM"), 4,
                                        QStringLiteral("DESCRICAO"), QStringLiteral("VALOR_PRODUTOS"),
                                        QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR_APROX_TRIBUTOS"),
                                        QString(), QStringLiteral("TOTAL_PEDIDO"), true, false};
    static const RegrasDocumento orcamento{TipoDocumento::Orcamento,
                                           QStringLiteral("ORCAMENTOS"), QStringLiteral("ORCAMENTOS_PRODUTOS"),
                                           QStringLiteral("COD_ORCAMENTO"), QStringLiteral("NRO_ITEM"), 2,
                                           QStringLiteral("DESCRICAO"), QStringLiteral("VALOR_PRODUTOS"),
                                           QStringLiteral("VALOR_TOTAL"), QString(), QString(),
                                           QStringLiteral("TOTAL_ORCAMENTO"), true, false};
    switch (tipo) {
    case TipoDocumento::Nfce: return nfce;
    case TipoDocumento::Pedido: return pedido;
    case TipoDocumento::Orcamento: return orcamento;
    // Cupom leaves the switch for the final return, so a value outside the enum gets its rules as
    // well.
    case TipoDocumento::Cupom: break;
    }
    return cupom;
}

} // namespace tkavlo

/*
 * Books a sale as one FLUXO_DE_CAIXA credit through insertNumbered, dated with the machine's local
 * day; a null sale number leaves COMPLEMENTO with its prefix only.
 */
#include "FluxoDeCaixa.h"

#include "data/NumberedInsert.h"

#include <QDate>

namespace tkavlo {

sql::Row lancaVendaNoFluxoDeCaixa(QSqlDatabase db, int codGerenciador, double valor, const QVariant &numeroVenda)
{
    return insertNumbered(db, QStringLiteral("FLUXO_DE_CAIXA"),
                          {{"COD_GERENCIADOR", codGerenciador},
                           {"CREDITO", valor},
                           {"COMPLEMENTO", QStringLiteral("Venda Cupom Nº:") + numeroVenda.toString()},
                           {"DATA", QDate::currentDate()}},
                          {wholeTable(QStringLiteral("COD_FLUXO_DE_CAIXA"))});
}

} // namespace tkavlo

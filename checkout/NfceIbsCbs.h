#pragma once
// IBS/CBS of the NFC-e items (consumption-tax reform): the classification of each product and
// the rates of the year of emission, as the till finds them.
#include "data/Sql.h"
#include "reforma/grupo_ibscbs.hpp"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tkavlo::checkout {

// The product's own PRODUTOS.CST_IBSCBS / CCLASSTRIB when it has a classification, else the
// company's GERENCIADOR columns, else CST 000 / cClassTrib 000001; checked against the tables
// for model 65 (recusa set when it cannot be declared).
fiscal::reforma::ClassificacaoDoItem classificacaoIbsCbs(const QVariant &cstProduto, const QVariant &classProduto,
                                                         const sql::Row &gerenciador);

// The refusal of a product's classification as the cashier reads it: "Produto N - DESCRIÇÃO: reason."
QString recusaIbsCbs(const QVariant &codProduto, const QString &descricao,
                     const fiscal::reforma::ClassificacaoDoItem &classificacao);

// Before a number is drawn, for an issuer in the regime normal: one Portuguese line per product
// of the sale (CUPOM_ITENS of `codCupom`) whose classification cannot be declared in an NFC-e,
// naming the product. Empty for other regimes or when every product is accepted.
QStringList preflightIbsCbs(QSqlDatabase db, const sql::Row &gerenciador, int codCupom);

// The rates of a year of emission: those the law published, each missing one from travek.ini
// [IBSCBS] IBS_UF_<ano>, IBS_MUN_<ano>, CBS_<ano> (percent, decimal comma or point). A value that
// is not a number counts as missing.
fiscal::reforma::AliquotasIbsCbs aliquotasIbsCbs(const QString &settingsFile, int ano);

// The administrator's warning after login: which rate of `ano` is still missing for a company in
// the regime normal, and that its NFC-e go without the IBS/CBS group until it is set. Empty when
// nothing is missing or the company is in another regime.
QString avisoAliquotasIbsCbs(const sql::Row &gerenciador, const QString &settingsFile, int ano);

} // namespace tkavlo::checkout

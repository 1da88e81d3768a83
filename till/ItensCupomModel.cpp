/*
 * Turns the receipt item rows held by the base model into grid text. The Coluna enum ties
 * everything together: its order fixes the column positions, the field read by data and the title
 * given by headerData.
 */
#include "ItensCupomModel.h"
#include "ui/Formats.h"

namespace tkavlo {

int ItensCupomModel::columnCount(const QModelIndex &parent) const
{
    // A table has no child items, so a valid parent has no columns.
    return parent.isValid() ? 0 : NumColunas;
}

QVariant ItensCupomModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const sql::Row &r = rows().at(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() == Descricao ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Item: return r.value("COD_ITEM").toString();
    case Descricao: return r.value("DESCRICAO").toString();
    case Qtde: return formatoQuantidade(r.value("QUANTIDADE").toDouble());
    // Unit prices use the quantity format to keep three decimals: 2.599 shows as "2,599", where
    // formatoValor would show "2,60".
    case VlrUnit: return formatoQuantidade(r.value("VALOR_UNITARIO").toDouble());
    case Desconto: return formatoValor(r.value("DESCONTO").toDouble());
    case VlrTotal: return formatoValor(r.value("VALOR_TOTAL").toDouble());
    default: return {};
    }
}

QVariant ItensCupomModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Must follow the order of Coluna, one title for each column before NumColunas.
    static const char *const titulos[] = {"Item", "Descrição", "Qtde", "Vlr.Unit.", "Desconto", "Vlr Total"};
    return section >= 0 && section < NumColunas ? QString::fromUtf8(titulos[section]) : QString();
}

} // namespace tkavlo

#pragma once
#include "ui/ModeloItens.h"

namespace tkavlo {

// The item grid of the sale screen: one CUPOM_ITENS row per line, columns
// "Item", "Descrição", "Qtde", "Vlr.Unit.", "Desconto", "Vlr Total".
class ItensCupomModel : public ModeloItens {
    Q_OBJECT
public:
    enum Coluna { Item, Descricao, Qtde, VlrUnit, Desconto, VlrTotal, NumColunas };
    using ModeloItens::ModeloItens;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace tkavlo

#pragma once
#include "data/Sql.h"

#include <QAbstractTableModel>

namespace tkavlo {

// The item grid of the sale screen: one CUPOM_ITENS row per line, columns
// "Item", "Descrição", "Qtde", "Vlr.Unit.", "Desconto", "Vlr Total".
class ItensCupomModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { Item, Descricao, Qtde, VlrUnit, Desconto, VlrTotal, NumColunas };
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<sql::Row> rows);
    void append(const sql::Row &row);
    void clear() { setRows({}); }
    const QList<sql::Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<sql::Row> m_rows;
};

} // namespace tkavlo

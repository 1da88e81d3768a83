/*
 * Stores the item rows and announces each change to the attached views.
 */
#include "ui/ModeloItens.h"

namespace tkavlo {

void ModeloItens::setRows(QList<sql::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ModeloItens::append(const sql::Row &row)
{
    // Announced before the change: with three rows stored, the new one is number 3.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()));
    m_rows.append(row);
    endInsertRows();
}

int ModeloItens::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

} // namespace tkavlo

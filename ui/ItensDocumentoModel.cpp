/*
 * Turns the item rows kept by the base class into grid cells through a column list fixed at
 * construction. A cell's column supplies the field name, the row supplies the value under that
 * name, and the column's format decides between plain text and a formatted number.
 */
#include "ui/ItensDocumentoModel.h"

#include "reports/DisplayFormat.h"

namespace tkavlo {

ItensDocumentoModel::ItensDocumentoModel(QList<Coluna> colunas, QObject *parent)
    : ModeloItens(parent), m_colunas(std::move(colunas))
{
}

QList<int> ItensDocumentoModel::larguras() const
{
    QList<int> l;
    for (const Coluna &c : m_colunas)
        l << c.largura;
    return l;
}

int ItensDocumentoModel::colunaDe(const QString &campo) const
{
    // Exact name comparison; the first match wins, and -1 tells that no column shows the field.
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].campo == campo)
            return i;
    return -1;
}

int ItensDocumentoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ItensDocumentoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size() || index.column() >= m_colunas.size())
        return {};
    const Coluna &c = m_colunas.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant(c.alinhamento | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QVariant v = rows().at(index.row()).value(c.campo);
    return c.formato.isEmpty() ? v.toString() : reports::formatNumber(v.toDouble(), c.formato);
}

QVariant ItensDocumentoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles keep Qt's defaults, which number the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_colunas.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_colunas.at(section).titulo;
}

} // namespace tkavlo

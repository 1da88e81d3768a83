/*
 * Shows database rows in a read-only table, where each ColunaGrade says where a cell's text comes
 * from and how it is formatted. The columns are given at construction and setRows swaps the whole
 * content. The view then asks data(), which takes its text from texto() and its colours from the
 * optional corTexto and corFundo functions.
 */
#include "ui/GradeModel.h"

#include "reports/DisplayFormat.h"

#include <QBrush>
#include <QDate>
#include <QHeaderView>
#include <QTableView>

namespace tkavlo::history {

GradeModel::GradeModel(QList<ColunaGrade> colunas, QObject *parent)
    : QAbstractTableModel(parent), m_colunas(std::move(colunas))
{
}

void GradeModel::setRows(QList<sql::Row> rows)
{
    // The reset pair tells attached views to drop their indexes and selection, which would
    // otherwise point into the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A valid parent is a cell, and cells have no children in a flat table.
int GradeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int GradeModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_colunas.size(); }

QString GradeModel::texto(int row, int column) const
{
    const ColunaGrade &c = m_colunas.at(column);
    const sql::Row &r = m_rows.at(row);
    if (c.texto)
        return c.texto(r);
    const QVariant v = r.value(c.campo);
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (!c.formato.isEmpty())
        return reports::formatNumber(v.toDouble(), c.formato);
    return v.toString();
}

QVariant GradeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const sql::Row &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return texto(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Having a format is what right-aligns a column, even one whose text comes from its own
        // function.
        return m_colunas.at(index.column()).formato.isEmpty() ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                              : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (corTexto)
            if (const std::optional<QColor> c = corTexto(r))
                return QBrush(*c);
        return {};
    case Qt::BackgroundRole:
        if (corFundo)
            if (const std::optional<QColor> c = corFundo(r))
                return QBrush(*c);
        return {};
    default:
        return {};
    }
}

QVariant GradeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_colunas.size())
        return {};
    return m_colunas.at(section).titulo;
}

void GradeModel::instala(QTableView *view)
{
    // Comes first: until the view has the model, the header has no sections to measure or size.
    view->setModel(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->hide();
    // Every caption whole; the widest column takes the room the window gains when maximised.
    QHeaderView *cabecalho = view->horizontalHeader();
    int larga = -1;
    for (int i = 0; i < m_colunas.size(); ++i) {
        if (m_colunas.at(i).largura > 0)
            view->setColumnWidth(i, qMax(m_colunas.at(i).largura, cabecalho->sectionSizeHint(i)));
        // The strict comparison keeps the first of equal widths: with 80, 200 and 200, column 1 is
        // stretched.
        if (larga < 0 || m_colunas.at(i).largura > m_colunas.at(larga).largura)
            larga = i;
    }
    if (larga >= 0)
        cabecalho->setSectionResizeMode(larga, QHeaderView::Stretch);
}

} // namespace tkavlo::history

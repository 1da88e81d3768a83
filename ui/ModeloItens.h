#pragma once
#include "data/Sql.h"

#include <QAbstractTableModel>

namespace tkavlo {

// The item grid of a sale-entry window: one stored item row per line. The rows are kept here;
// each grid says which columns it shows and how.
class ModeloItens : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<sql::Row> rows);
    // One more line at the end (the item just stored), without reading the others again.
    void append(const sql::Row &row);
    void clear() { setRows({}); }
    const QList<sql::Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

private:
    QList<sql::Row> m_rows;
};

} // namespace tkavlo

#pragma once
#include "data/Sql.h"

#include <QAbstractTableModel>

namespace tkavlo {

// The item grid of the orders, quotations and NFC-e screens: one column per item field, with its title,
// alignment and display format.
class ItensDocumentoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;
        QString titulo;
        QString formato;  // empty: the value as text
        Qt::Alignment alinhamento = Qt::AlignRight;
        int largura = 60;
    };
    explicit ItensDocumentoModel(QList<Coluna> colunas, QObject *parent = nullptr);

    void setRows(QList<sql::Row> rows);
    void clear() { setRows({}); }
    const QList<sql::Row> &rows() const { return m_rows; }
    const QList<Coluna> &colunas() const { return m_colunas; }
    // The columns' designed widths, in order.
    QList<int> larguras() const;
    int colunaDe(const QString &campo) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Coluna> m_colunas;
    QList<sql::Row> m_rows;
};

} // namespace tkavlo

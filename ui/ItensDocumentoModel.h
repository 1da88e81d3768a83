#pragma once
#include "ui/ModeloItens.h"

namespace tkavlo {

// The item grid of the orders, quotations and NFC-e screens: one column per item field, with its title,
// alignment and display format.
class ItensDocumentoModel : public ModeloItens {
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

    const QList<Coluna> &colunas() const { return m_colunas; }
    // The columns' designed widths, in order.
    QList<int> larguras() const;
    int colunaDe(const QString &campo) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Coluna> m_colunas;
};

} // namespace tkavlo

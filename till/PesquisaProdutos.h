#pragma once
#include "PesquisaBase.h"

#include <QPointer>

namespace tkavlo {

// Hand-over values of the product search: the chosen product code for the
// first and second sale screens, the orders and the quotations windows.
extern QString produtoSemCodigo;
extern QString produtoSemCodigo2;
extern QString produtoSemCodigoPe;
extern QString produtoSemCodigoOr;

// "TRAVEK - Pesquisa Produtos": the chosen company's active products of kind 1 by code (contains),
// description (starts with) or NCM (contains). Confirming hands the product code
// over (produtoSemCodigo…) and runs the caller's add-item action.
class TfrmPesquisaProdutos : public TfrmPesquisaBase {
    Q_OBJECT
public:
    enum Criterio { Codigo = 0, Descricao = 1, ClasFiscal = 2 };
    explicit TfrmPesquisaProdutos(WindowSession &principal);

    static QList<sql::Row> busca(QSqlDatabase db, const QString &codGerenciador, int criterio, const QString &texto);

protected:
    QString rotulo(int criterio) const override;
    QList<sql::Row> consulta(int criterio, const QString &texto) const override;
    void entrega(const sql::Row &linha, const LookupRequest &request) override;
    void showEvent(QShowEvent *event) override;
};

extern QPointer<TfrmPesquisaProdutos> frmPesquisaProdutos;

} // namespace tkavlo

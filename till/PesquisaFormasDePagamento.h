#pragma once
#include "PesquisaBase.h"

#include <QPointer>

namespace tkavlo {

// "TRAVEK - Pesquisa Formas de Pagamento": the chosen company's payment forms whose
// description starts with the text. Confirming a row hands it to the caller's follow-up.
class TfrmPesquisaFormasDePagamento : public TfrmPesquisaBase {
    Q_OBJECT
public:
    explicit TfrmPesquisaFormasDePagamento(WindowSession &principal);

    static QList<sql::Row> busca(QSqlDatabase db, const QString &codGerenciador, const QString &texto);

protected:
    QString rotulo(int criterio) const override;
    QList<sql::Row> consulta(int criterio, const QString &texto) const override;
    void entrega(const sql::Row &linha, const LookupRequest &request) override;
};

extern QPointer<TfrmPesquisaFormasDePagamento> frmPesquisaFormasDePagamento;

} // namespace tkavlo

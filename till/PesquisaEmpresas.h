#pragma once
#include "PesquisaBase.h"
#include "ui/AberturaPesquisas.h"

#include <QPointer>

namespace tkavlo {

// "TRAVEK - Pesquisa Empresas": active customers (tipoEmpresa 0) or sales
// representatives (3) by name or trade name (starts with) or CPF/CNPJ (exact).
// Confirming a row hands it to the caller's follow-up.
class TfrmPesquisaEmpresas : public TfrmPesquisaBase {
    Q_OBJECT
public:
    enum Criterio { Nome = 0, Cnpj = 1, Fantasia = 2 };
    static constexpr int kClientes = TipoEmpresaPesquisa::kClientes;
    static constexpr int kRepresentantes = TipoEmpresaPesquisa::kRepresentantes;

    explicit TfrmPesquisaEmpresas(WindowSession &principal);

    void setTipoEmpresa(int tipo) { m_tipoEmpresa = tipo; }
    int tipoEmpresa() const { return m_tipoEmpresa; }

    static QList<sql::Row> busca(QSqlDatabase db, int tipoEmpresa, int criterio, const QString &texto);

protected:
    QString rotulo(int criterio) const override;
    QList<sql::Row> consulta(int criterio, const QString &texto) const override;
    void entrega(const sql::Row &linha, const LookupRequest &request) override;

private:
    int m_tipoEmpresa = kClientes;
};

extern QPointer<TfrmPesquisaEmpresas> frmPesquisaEmpresas;

} // namespace tkavlo

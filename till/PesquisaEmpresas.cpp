/*
 * Finds companies by name, CNPJ or trade name and gives the confirmed row to the caller waiting
 * for it. The base class holds the widgets, the rows and the request, and reaches this code
 * through rotulo, consulta and entrega. The query itself sits in the static busca, which gets
 * connection and company type as arguments and so needs no window. consulta passes on the type
 * last set with setTipoEmpresa, so that has to be set before the search runs.
 */
#include "PesquisaEmpresas.h"

#include <QLabel>

namespace tkavlo {

QPointer<TfrmPesquisaEmpresas> frmPesquisaEmpresas;

TfrmPesquisaEmpresas::TfrmPesquisaEmpresas(WindowSession &principal)
    : TfrmPesquisaBase(principal, QStringLiteral("frmPesquisaEmpresas"), QStringLiteral("TRAVEK - Pesquisa Empresas"),
                       {QStringLiteral("Nome"), QStringLiteral("CNPJ"), QStringLiteral("Fantasia")}, Nome,
                       {{QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), false, true},
                        {QStringLiteral("FANTASIA"), QStringLiteral("Fantasia")},
                        {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF/CNPJ")}})
{
    lblPesquisa->setText(QStringLiteral("Pesquisar por Descrição"));
}

QString TfrmPesquisaEmpresas::rotulo(int criterio) const
{
    switch (criterio) {
    case Cnpj: return QStringLiteral("Pesquisar por CNPJ");
    case Fantasia: return QStringLiteral("Pesquisar por Fantasia");
    default: return QStringLiteral("Pesquisar por Nome");
    }
}

QList<sql::Row> TfrmPesquisaEmpresas::busca(QSqlDatabase db, int tipoEmpresa, int criterio, const QString &texto)
{
    QString where, order;
    int largura = 100;
    // An index outside the enum falls to the name search, as it does in rotulo, so label and query
    // stay in step.
    switch (criterio) {
    case Cnpj:
        where = QStringLiteral("CPF_CNPJ = cast(? as varchar(14))");
        // COD_EMPRESA as second key gives rows with equal values a fixed order.
        order = QStringLiteral("CPF_CNPJ, COD_EMPRESA");
        largura = 14;
        break;
    case Fantasia:
        where = QStringLiteral("FANTASIA starting with cast(? as varchar(100))");
        order = QStringLiteral("FANTASIA, COD_EMPRESA");
        break;
    default:
        where = QStringLiteral("RAZAO_SOCIAL starting with cast(? as varchar(100))");
        order = QStringLiteral("RAZAO_SOCIAL, COD_EMPRESA");
        break;
    }
    if (!pesquisa::cabe(texto, largura))
        return {};
    // CNPJs are kept in capitals: an alphanumeric one is found however its letters were typed.
    const QString valor = criterio == Cnpj ? texto.toUpper() : texto;
    // Every type other than kRepresentantes searches customers.
    const QString tipo = tipoEmpresa == kRepresentantes ? QStringLiteral("TIPO_REPRESENTANTE = 1")
                                                        : QStringLiteral("TIPO_CLIENTE = 1");
    // Only the fixed fragments chosen above are put into the statement; the typed text goes in as
    // the bound parameter.
    return sql::select(db,
                       QStringLiteral("select * from EMPRESAS where %1 and STATUS = 0 and %2 order by %3")
                           .arg(tipo, where, order),
                       {valor});
}

QList<sql::Row> TfrmPesquisaEmpresas::consulta(int criterio, const QString &texto) const
{
    return busca(db(), m_tipoEmpresa, criterio, texto);
}

void TfrmPesquisaEmpresas::entrega(const sql::Row &linha, const LookupRequest &request)
{
    // With no row or no raised request nothing is called, so the caller hears only of a real
    // choice.
    if (!linha.isEmpty() && request.isRaised())
        request.followUp(linha);
}

} // namespace tkavlo

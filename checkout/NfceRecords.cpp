#include "checkout/NfceRecords.h"

#include "checkout/NfceTaxRules.h"
#include "checkout/SaleNfceState.h"
#include "data/NumberedInsert.h"

#include <stdexcept>

namespace tkavlo::checkout {

using sql::Row;

namespace {

const QString kNfce = QStringLiteral("NFCE");
const QString kNfceProdutos = QStringLiteral("NFCE_PRODUTOS");

QVariant r2(const Row &r, const char *column) { return arredonda(2, r.value(QLatin1String(column))); }

} // namespace

Row NfceRecords::criarNfce(int codGerenciador, int codCupom)
{
    const QList<Row> cupons = sql::select(
        m_db, QStringLiteral("select * from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = ?"), {codCupom, codGerenciador});
    if (cupons.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(codCupom).toStdString());
    const Row &c = cupons.first();

    Row nfce{
        {"COD_GERENCIADOR", c.value("COD_GERENCIADOR")},
        {"COD_CUPOM", c.value("COD_CUPOM")},
        {"MODELO", 65},
        {"SERIE", 1},
        {"DATA_LANCAMENTO", c.value("DATA_EMISSAO")},
        {"CAIXA", c.value("CAIXA")},
        {"VALOR_TOTAL_PRODUTOS", r2(c, "SUBTOTAL")},
        {"VALOR_DESCONTO", r2(c, "DESCONTO")},
        {"VALOR_TOTAL_NFCE", r2(c, "VALOR_TOTAL")},
        {"BASE_CALCULO_ICMS", r2(c, "BASE_CALCULO_ICMS")},
        {"TOTAL_ICMS", r2(c, "TOTAL_ICMS")},
        {"VLR_APROX_TRIBUTOS", r2(c, "VLR_APROX_IMPOSTOS")},
        {"CPF", c.value("CPF")},
        {"STATUS", nfcestatus::kCriada},
        {"ID_VENDA", c.value("ID_VENDA")},
    };
    // The NFC-e and its items are stored together (one commit instead of one per row).
    const bool propria = m_db.transaction();
    try {
    nfce = insertNumbered(m_db, kNfce, nfce, {wholeTable(QStringLiteral("SEQUENCIAL")), perCompany(QStringLiteral("COD_NFCE"))});

    const QList<Row> itensCupom = sql::select(
        m_db, QStringLiteral("select * from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ?"),
        {codCupom, codGerenciador});
    for (const Row &i : itensCupom) {
        Row p{
            {"COD_GERENCIADOR", i.value("COD_GERENCIADOR")},
            {"COD_CUPOM", i.value("COD_CUPOM")},
            {"COD_ITEM", i.value("COD_ITEM")},
            {"COD_PRODUTO", i.value("COD_PRODUTO")},
            {"COD_NFCE", nfce.value("COD_NFCE")},
            {"DESCRICAO_PRODUTO", i.value("DESCRICAO")},
            {"NCM", i.value("NCM")},
            {"UNIDADE", i.value("UNIDADE_MEDIDA")},
            {"PRODUTO_EAN", i.value("COD_BARRAS")},
            {"QUANTIDADE", arredonda(3, i.value("QUANTIDADE"))},
            {"VALOR_TOTAL_PRODUTOS",
             arredonda(2, i.value("VALOR_TOTAL").toDouble() + i.value("DESCONTO").toDouble())},
            {"VALOR_LIQUIDO", r2(i, "VALOR_TOTAL")},
            {"VALOR_APROX_TRIBUTOS", r2(i, "VLR_APROX_IMPOSTOS")},
        };
        for (const char *col : {"VALOR_UNITARIO", "DESCONTO", "BASE_CALCULO_ICMS", "VALOR_ICMS", "PIS_VALOR_BASE",
                                "PIS_VALOR_IMPOSTO", "COFINS_VALOR_BASE", "COFINS_VALOR_IMPOSTO",
                                "ICMS_SUBST_VALOR_BASE", "ICMS_SUBST_VALOR_IMPOSTO"})
            p.insert(QLatin1String(col), r2(i, col));
        for (const char *col : {"ALIQ_ICMS", "PIS_PERCENTUAL", "COFINS_PERCENTUAL", "ICMS_MODALIDADE_BASE",
                                "ICMS_SUBST_MODALIDADE_BASE", "ICMS_SUBST_PCT_MARGEM_ADIC", "ICMS_SUBST_PC_REDUCAO",
                                "ICMS_SUBST_PERCENTUAL", "SUBST_TRIB", "IPI_ST", "ORIGEM", "ICMS_MODALIDADE", "PIS_ST",
                                "COFINS_ST", "CEST", "CSOSN", "INCIDE_FATURAMENTO", "CST"})
            p.insert(QLatin1String(col), i.value(QLatin1String(col)));
        insertNumbered(m_db, kNfceProdutos, p, {wholeTable(QStringLiteral("SEQUENCIAL"))});
    }
    if (propria && !m_db.commit())
        throw std::runtime_error("Não foi possível gravar a NFC-e da venda.");
    } catch (...) {
        if (propria)
            m_db.rollback();
        throw;
    }
    return nfce;
}

QList<Row> NfceRecords::itens(int codGerenciador, int codNfce) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                      "order by COD_ITEM"),
                       {codNfce, codGerenciador});
}

QList<Row> NfceRecords::indefinidas(int codGerenciador) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and STATUS = ? and CSTAT is null "
                                      "and coalesce(NOTA_FISCAL_CHAVE, '') <> '' order by SEQUENCIAL"),
                       {codGerenciador, nfcestatus::kCriada});
}

QList<int> NfceRecords::empresasComIndefinidas() const
{
    QList<int> empresas;
    for (const Row &r : sql::select(m_db, QStringLiteral("select distinct COD_GERENCIADOR from NFCE where STATUS = ? and "
                                                         "CSTAT is null and coalesce(NOTA_FISCAL_CHAVE, '') <> '' order by 1"),
                                    {nfcestatus::kCriada}))
        empresas << r.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    return empresas;
}

void NfceRecords::gravarChave(int sequencial, const QString &chave)
{
    sql::updateRows(m_db, kNfce, {{"NOTA_FISCAL_CHAVE", chave}}, {{"SEQUENCIAL", sequencial}});
}

bool NfceRecords::marcarAutorizada(int sequencial, const QString &chave, const QString &protocolo, int cStat)
{
    return sql::updateRows(m_db, kNfce,
                           {{"NOTA_FISCAL_CHAVE", chave}, {"NOTA_FISCAL_PROTOCOLO", protocolo}, {"CSTAT", cStat},
                            {"STATUS", nfcestatus::kAutorizada}},
                           {{"SEQUENCIAL", sequencial}, {"STATUS", nfcestatus::kCriada}})
           == 1;
}

void NfceRecords::marcarDenegada(int sequencial, const QString &protocolo, int cStat)
{
    sql::updateRows(m_db, kNfce, {{"NOTA_FISCAL_PROTOCOLO", protocolo}, {"CSTAT", cStat}, {"STATUS", nfcestatus::kDenegada}},
                    {{"SEQUENCIAL", sequencial}, {"STATUS", nfcestatus::kCriada}});
}

void NfceRecords::marcarRejeitada(int sequencial, int cStat)
{
    sql::updateRows(m_db, kNfce, {{"CSTAT", cStat}}, {{"SEQUENCIAL", sequencial}, {"STATUS", nfcestatus::kCriada}});
}

} // namespace tkavlo::checkout

/*
 * Decides how a product is classified for IBS/CBS and which rates apply in a year, and words what
 * is wrong or missing. preflightIbsCbs() runs classificacaoIbsCbs() over the products of a sale
 * and turns each refusal into a line through recusaIbsCbs(). avisoAliquotasIbsCbs() does the same
 * for the rates, over the result of aliquotasIbsCbs(). Only the preflight and the warning look at
 * the company's tax regime; the classification and the rates are worked out for whoever asks.
 */
#include "checkout/NfceIbsCbs.h"

#include "checkout/NfceTaxRules.h"
#include "core/tipos.hpp"
#include "settings/IniFile.h"

namespace tkavlo::checkout {

using fiscal::Decimal4;
using fiscal::reforma::AliquotasIbsCbs;

namespace {

// NULL, blank and padded columns come out alike, so the callers need only test for an empty
// string.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

bool regimeNormal(const sql::Row &g)
{
    return crtDaEmpresa(g.value(QStringLiteral("ENQUADRAMENTO_FEDERAL"))) == fiscal::CRT::crtRegimeNormal;
}

std::optional<Decimal4> percentual(const IniFile &ini, const QString &chave)
{
    QString valor = ini.readString(QStringLiteral("IBSCBS"), chave).trimmed();
    // "0,1" is read as "0.1".
    valor.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto d = Decimal4::Ler(valor.toStdString());
    // Zero is a valid rate and is kept; a negative one counts as missing.
    return d && *d >= Decimal4() ? d : std::nullopt;
}

} // namespace

fiscal::reforma::ClassificacaoDoItem classificacaoIbsCbs(const QVariant &cstProduto, const QVariant &classProduto,
                                                         const sql::Row &g)
{
    QString cst = texto(cstProduto), classificacao = texto(classProduto);
    // CST and cClassTrib are taken as a pair from one source, and the cClassTrib alone decides
    // which. A product with CST "200" and no cClassTrib loses its "200": with a company holding
    // "0" and "1" the result is "000" and "000001".
    if (classificacao.isEmpty()) {
        cst = texto(g.value(QStringLiteral("CST_IBSCBS")));
        classificacao = texto(g.value(QStringLiteral("CCLASSTRIB")));
    }
    if (classificacao.isEmpty()) {
        cst = QStringLiteral("000");
        classificacao = QStringLiteral("000001");
    }
    // Codes kept as numbers lose their leading zeros ("0", "1"): the tables write them in full.
    const auto completo = [](const QString &codigo, int digitos) {
        // toInt() only tells whether the code is numeric; the digits themselves are padded, so "1"
        // becomes "000001" for 6 digits. A longer code is not cut, and one that is not a number
        // goes on unchanged.
        bool numero = false;
        codigo.toInt(&numero);
        return (numero ? codigo.rightJustified(digitos, QLatin1Char('0')) : codigo).toStdString();
    };
    return fiscal::reforma::ClassificarParaNfce(completo(cst, 3), completo(classificacao, 6));
}

QString recusaIbsCbs(const QVariant &codProduto, const QString &descricao,
                     const fiscal::reforma::ClassificacaoDoItem &classificacao)
{
    // The three values are replaced in one pass, so a description that contains something like
    // "%3" is printed as it stands.
    return QStringLiteral("Produto %1 - %2: %3.")
        .arg(codProduto.toString(), descricao.trimmed(), QString::fromStdString(classificacao.recusa));
}

QStringList preflightIbsCbs(QSqlDatabase db, const sql::Row &g, int codCupom)
{
    QStringList recusas;
    if (!regimeNormal(g))
        return recusas;
    // distinct gives one row per product, so a product sold on five lines of the sale is refused
    // once.
    const QList<sql::Row> produtos = sql::select(
        db,
        QStringLiteral("select distinct p.COD_PRODUTO, p.DESCRICAO, p.CST_IBSCBS, p.CCLASSTRIB from CUPOM_ITENS i "
                       "join PRODUTOS p on p.COD_PRODUTO = i.COD_PRODUTO "
                       "where i.COD_CUPOM = ? and i.COD_GERENCIADOR = ? order by p.COD_PRODUTO"),
        {codCupom, g.value(QStringLiteral("COD_GERENCIADOR"))});
    for (const sql::Row &p : produtos) {
        const auto c = classificacaoIbsCbs(p.value(QStringLiteral("CST_IBSCBS")), p.value(QStringLiteral("CCLASSTRIB")), g);
        if (!c.recusa.empty())
            recusas << recusaIbsCbs(p.value(QStringLiteral("COD_PRODUTO")), p.value(QStringLiteral("DESCRICAO")).toString(), c);
    }
    return recusas;
}

AliquotasIbsCbs aliquotasIbsCbs(const QString &settingsFile, int ano)
{
    AliquotasIbsCbs configuradas;
    // With no settings file the rates rest on the published table alone.
    if (!settingsFile.isEmpty()) {
        const IniFile ini(settingsFile);
        configuradas.ibsUF = percentual(ini, QStringLiteral("IBS_UF_%1").arg(ano));
        configuradas.ibsMun = percentual(ini, QStringLiteral("IBS_MUN_%1").arg(ano));
        configuradas.cbs = percentual(ini, QStringLiteral("CBS_%1").arg(ano));
    }
    return fiscal::reforma::AliquotasDoAno(ano, configuradas);
}

QString avisoAliquotasIbsCbs(const sql::Row &g, const QString &settingsFile, int ano)
{
    if (!regimeNormal(g))
        return {};
    const AliquotasIbsCbs a = aliquotasIbsCbs(settingsFile, ano);
    QStringList faltam;
    // The names listed are the very keys aliquotasIbsCbs() reads, so a change of key must be made
    // in both places. If only the CBS of 2027 were known, the warning would list IBS_UF_2027 and
    // IBS_MUN_2027.
    if (!a.ibsUF)
        faltam << QStringLiteral("IBS_UF_%1 (IBS da UF)").arg(ano);
    if (!a.ibsMun)
        faltam << QStringLiteral("IBS_MUN_%1 (IBS do município)").arg(ano);
    if (!a.cbs)
        faltam << QStringLiteral("CBS_%1 (CBS)").arg(ano);
    if (faltam.isEmpty())
        return {};
    return QStringLiteral("Alíquota do IBS/CBS de %1 ainda não publicada na tabela do caixa: %2. Enquanto não for "
                          "informada em travek.ini, seção [IBSCBS], as NFC-e saem sem o grupo IBS/CBS.")
        .arg(ano)
        .arg(faltam.join(QStringLiteral(", ")));
}

} // namespace tkavlo::checkout

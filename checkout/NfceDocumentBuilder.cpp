/*
 * Fills one document in the engine's list from the company record, the NFCE row, the item rows and
 * the sale. gerar() works top down: identification, issuer and recipient first, then one Det per
 * item row, then the payments, and last the totals, which are summed from the finished items
 * rather than read from the database. The emission time is fixed early because its year later
 * picks the IBS/CBS rates. The sale's leiaute switches the parts that differ between layouts, and
 * the company's tax regime decides whether IBS/CBS is declared. The database is only read here,
 * for downloaders, product data and payment descriptions.
 */
#include "checkout/NfceDocumentBuilder.h"

#include "checkout/NfceIbsCbs.h"
#include "checkout/GrupoPagamentoNfce.h"
#include "checkout/NfceTaxRules.h"
#include "core/fuso_horario.hpp"
#include "core/gtin.hpp"
#include "core/texto.hpp"
#include "engine.hpp"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <stdexcept>

namespace tkavlo::checkout {

using namespace tkavlo::fiscal;
using sql::Row;

namespace {

// A NULL column comes out as an empty string, so text fields need no separate null check.
std::string str(const Row &r, const char *column) { return r.value(QLatin1String(column)).toString().toStdString(); }

// Now, in the legal time of the issuer (the machine's zone only for an unknown state).
DataHora agoraNoFuso(const std::string &fuso)
{
    // One UTC instant feeds both the offset and the timestamp, so the two cannot disagree around a
    // change of offset.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const QTimeZone zona(QByteArray::fromStdString(fuso));
    const int offset = zona.isValid() ? zona.offsetFromUtc(agora) : agora.toLocalTime().offsetFromUtc();
    // Qt gives the offset in seconds and it is passed on in minutes: -10800 becomes -180 for
    // UTC-3.
    return DataHora::DoInstante(agora.toSecsSinceEpoch(), offset / 60);
}

std::string digitos(const QVariant &v) { return SomenteNumeros(v.toString().toStdString()); }

} // namespace

// The document is added to the engine's list first and filled in place, so the returned reference
// points into that list and must not be used after the list is cleared. Problems in the data, such
// as a refused IBS/CBS classification, leave as exceptions.
NotaFiscal &NfceDocumentBuilder::gerar(NFeEngine &engine, const Row &g, const Row &nfce, const QList<Row> &itens,
                                       const NfceSale &venda) const
{
    NotaFiscal &nf = engine.NotasFiscais.Add();
    NFe &d = nf.NFe;
    // The seven-digit municipality code also supplies the state: "3550308" gives cUF 35 from its
    // first two digits and cMunFG 3550308 from the whole.
    const QString codCidade = g.value(QStringLiteral("COD_CIDADE")).toString().trimmed();

    // Identification.
    d.ide.cUF = codCidade.left(2).toInt();
    d.ide.cNF = 0;  // drawn by the engine for every document, avoiding the forbidden codes
    d.ide.natOp = "VENDA DE MERCADORIAS";
    d.ide.indPag = 0;
    d.ide.modelo = 65;
    d.ide.serie = 1;
    d.ide.nNF = nfce.value(QStringLiteral("COD_NFCE")).toLongLong();
    d.ide.dEmi = agoraNoFuso(FusoHorarioDaUF(str(g, "UF"), codCidade.toInt()));
    d.ide.dSaiEnt = d.ide.dEmi;
    d.ide.tpNF = 1;
    d.ide.tpEmis = TpEmis::teNormal;
    d.ide.tpAmb = engine.Configuracoes.Geral.ambiente;
    const LeiauteNfce &leiaute = venda.leiaute;
    d.ide.verProc = leiaute.verProc;
    d.ide.cMunFG = codCidade.toInt();
    d.ide.finNFe = 1;
    d.ide.tpImp = 4;
    d.ide.idDest = 1;
    d.ide.indFinal = 1;
    d.ide.indPres = 1;

    // Issuer.
    d.emit.CNPJCPF = str(g, "CNPJ");
    d.emit.IE = str(g, "INSCRICAO_ESTADUAL");
    d.emit.xNome = str(g, "RAZAO_SOCIAL");
    d.emit.xFant = str(g, "FANTASIA");
    auto &e = d.emit.EnderEmit;
    e.fone = str(g, "FONE1");
    // The postcode goes through a number and is padded back to eight digits, so a stored 1310100
    // becomes "01310100". Text that is not purely numeric would convert to 0, which is why
    // preflight() insists on digits.
    e.CEP = QStringLiteral("%1").arg(g.value(QStringLiteral("CEP")).toString().trimmed().toLongLong(), 8, 10,
                                     QLatin1Char('0')).toStdString();
    e.xLgr = str(g, "ENDERECO");
    e.nro = str(g, "NUMERO");
    e.xCpl = str(g, "COMPLEMENTO");
    e.xBairro = str(g, "BAIRRO");
    e.cMun = codCidade.toInt();
    e.xMun = str(g, "CIDADE");
    e.UF = str(g, "UF");
    e.cPais = 1058;
    e.xPais = "BRASIL";
    d.emit.IEST.clear();
    d.emit.crt = crtDaEmpresa(g.value(QStringLiteral("ENQUADRAMENTO_FEDERAL")));

    // Recipient: not a taxpayer; the CPF as stored (empty for an unidentified consumer).
    d.dest.indIEDest = IndIEDest::inNaoContribuinte;
    d.dest.CNPJCPF = str(nfce, "CPF");

    // Authorised XML downloaders: every row of NFE_AUTORIZADOS, except for the buyer the
    // settings exempt from it.
    if (m_cpfSemAutorizados.empty() || digitos(nfce.value(QStringLiteral("CPF"))) != m_cpfSemAutorizados)
        for (const Row &a : sql::select(m_db, QStringLiteral("select CPF_CNPJ from NFE_AUTORIZADOS order by SEQUENCIAL")))
            d.autXML.push_back({str(a, "CPF_CNPJ")});

    // Items.
    const QVariant enquadramento = g.value(QStringLiteral("ENQUADRAMENTO_FEDERAL"));
    const QVariant cfopSt = g.value(QStringLiteral("CFOP_ST"));
    // Substitution flag, kind and IBS/CBS classification of every product of the items, read once
    // (by product code only).
    QHash<QString, Row> produtos;
    // One query serves the whole sale. The map is keyed by the product code as text, the same form
    // used for the lookup inside the item loop.
    for (const Row &r : sql::select(m_db, QStringLiteral("select p.COD_PRODUTO, p.SUBST_TRIB, p.TIPO_PRODUTO, p.CST_IBSCBS, "
                                                         "p.CCLASSTRIB from PRODUTOS p where "
                                                         "p.COD_PRODUTO in (select i.COD_PRODUTO from NFCE_PRODUTOS i "
                                                         "where i.COD_NFCE = ? and i.COD_GERENCIADOR = ?)"),
                                    {nfce.value(QStringLiteral("COD_NFCE")), nfce.value(QStringLiteral("COD_GERENCIADOR"))}))
        produtos.insert(r.value(QStringLiteral("COD_PRODUTO")).toString(), r);
    // The year comes from the document's own emission date, so a sale near New Year gets the rates
    // of the date it declares in the issuer's local time.
    const reforma::AliquotasIbsCbs aliquotas = aliquotasIbsCbs(m_settingsFile, d.ide.dEmi.ano);
    // The document numbers its items 1..n in their order; the rows keep their own numbers,
    // which have gaps where an item was cancelled.
    int nItem = 0;
    for (const Row &i : itens) {
        Det det;
        Prod &p = det.prod;
        // Rows numbered 1, 2 and 4 are declared as 1, 2 and 3.
        p.nItem = ++nItem;
        p.cProd = str(i, "COD_PRODUTO");
        // A product absent from the map yields an empty Row, so the rules below then receive null
        // values.
        const Row produto = produtos.value(i.value(QStringLiteral("COD_PRODUTO")).toString());
        p.cEAN = p.cEANTrib = GtinDeclarado(str(i, "PRODUTO_EAN"));
        const QString descricao = i.value(QStringLiteral("DESCRICAO_PRODUTO")).toString();
        // A width of zero or less means no cut. The uncut text stays in descricao for the refusal
        // message further down.
        p.xProd = (leiaute.larguraDescricao > 0 ? descricao.left(leiaute.larguraDescricao) : descricao).toStdString();
        p.NCM = ncmDoItem(i.value(QStringLiteral("NCM")), produto.value(QStringLiteral("TIPO_PRODUTO")));
        p.EXTIPI.clear();
        p.CFOP = cfopDoItem(produto.value(QStringLiteral("SUBST_TRIB")), cfopSt);
        p.uCom = p.uTrib = str(i, "UNIDADE");
        // The tributable unit is the commercial one: same quantity, same unit value.
        p.qCom = p.qTrib = valorMotor(3, i.value(QStringLiteral("QUANTIDADE")));
        p.vUnCom = p.vUnTrib = arredonda(leiaute.casasValorUnitario, i.value(QStringLiteral("VALOR_UNITARIO")));
        p.vProd = valorMotor(2, i.value(QStringLiteral("VALOR_TOTAL_PRODUTOS")));
        p.vDesc = valorMotor(2, i.value(QStringLiteral("DESCONTO")));
        p.vFrete = p.vSeg = Decimal4();
        // When the layout leaves these expenses out, the zero set here also keeps them out of
        // vOutro and vNF in the totals.
        p.vOutro = leiaute.despesasAcessorias ? valorMotor(2, i.value(QStringLiteral("DESPESAS_ACESSORIAS"))) : Decimal4();
        const std::string cest = str(i, "CEST");
        if (!cest.empty())
            p.CEST = cest;
        det.imposto.vTotTrib = valorMotor(2, i.value(QStringLiteral("VALOR_APROX_TRIBUTOS")));
        icmsDoItem(i, enquadramento, det.imposto.icms, leiaute.csosnDaSubstituicao);
        if (leiaute.pisCofins) {
            pisCofinsDoItem(i, QStringLiteral("PIS"), det.imposto.PIS);
            pisCofinsDoItem(i, QStringLiteral("COFINS"), det.imposto.COFINS);
        }
        // The base passed on is the line value less its discount, so 100.00 with 10.00 off gives
        // 90.00. It runs after icmsDoItem(), which receives the same ICMS group first.
        calcularIcmsProprio(det.imposto.icms, p.vProd - p.vDesc, aliquotaIcms(i, g.value(QStringLiteral("ALIQ_ICMS"))));
        if (d.emit.crt == CRT::crtRegimeNormal) {
            const auto classificacao = classificacaoIbsCbs(produto.value(QStringLiteral("CST_IBSCBS")),
                                                           produto.value(QStringLiteral("CCLASSTRIB")), g);
            // One refused product stops the whole document, and the exception names the product by
            // code and description.
            if (!classificacao.recusa.empty())
                throw std::runtime_error(
                    recusaIbsCbs(QString::fromStdString(p.cProd), descricao, classificacao).toStdString());
            reforma::PreencherIbsCbs(det, d.emit.crt, classificacao, aliquotas);
        }
        d.det.push_back(std::move(det));
    }

    d.transp.modFrete = ModFrete::mfSemFrete;
    pagamentosDaVenda(d.pag, venda, [this, &nfce](int forma) { return descricaoDaForma(forma, nfce); });

    // Totals: the sums of the items.
    auto &t = d.total.icmsTot;
    // Starting from a fresh ICMSTot makes the += below sum this document's items only.
    t = ICMSTot();
    for (const Det &det : d.det) {
        if (!det.imposto.icms.CST.empty()) {  // Simples Nacional items declare no ICMS of their own
            t.vBC += det.imposto.icms.vBC;
            t.vICMS += det.imposto.icms.vICMS;
        }
        t.vProd += det.prod.vProd;
        t.vDesc += det.prod.vDesc;
        t.vOutro += det.prod.vOutro;
        t.vPIS += det.imposto.PIS.v;
        t.vCOFINS += det.imposto.COFINS.v;
        t.vTotTrib += det.imposto.vTotTrib;
    }
    // With products of 100.00, a discount of 10.00 and expenses of 5.00, the document is worth
    // 95.00.
    t.vNF = t.vProd - t.vDesc + t.vOutro;
    t.vBCST = t.vST = t.vFrete = t.vSeg = t.vIPI = Decimal4();
    t.vFCPUFDest = t.vICMSUFDest = t.vICMSUFRemet = Decimal4();
    reforma::TotalizarIbsCbs(d);
    // Withheld taxes (retTrib) are not part of the model: a model-65 document carries none.
    d.infAdic.infCpl = leiaute.informacaoComplementar.toStdString();
    return nf;
}

// Code 1 is searched as "01" against the first two characters of FORMA_PAGAMENTO. The sort puts
// the rows of the NFCE row's company first and then the lowest SEQUENCIAL, so the choice is stable
// when several rows share a code.
QString NfceDocumentBuilder::descricaoDaForma(int formaPagamento, const Row &nfce) const
{
    // The company's form whose code text starts with this code, else any company's.
    return sql::scalar(m_db,
                       QStringLiteral("select first 1 DESCRICAO from FORMAS_PAGAMENTO where "
                                      "substring(FORMA_PAGAMENTO from 1 for 2) = ? "
                                      "order by case when COD_GERENCIADOR = ? then 0 else 1 end, SEQUENCIAL"),
                       {QStringLiteral("%1").arg(formaPagamento, 2, 10, QLatin1Char('0')),
                        nfce.value(QStringLiteral("COD_GERENCIADOR"))})
        .toString();
}

} // namespace tkavlo::checkout

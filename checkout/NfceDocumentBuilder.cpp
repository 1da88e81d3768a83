#include "checkout/NfceDocumentBuilder.h"

#include "checkout/NfceTaxRules.h"
#include "engine.hpp"

#include <QHash>

namespace tkavlo::checkout {

using namespace tkavlo::fiscal;
using sql::Row;

namespace {

std::string str(const Row &r, const char *column) { return r.value(QLatin1String(column)).toString().toStdString(); }

} // namespace

NotaFiscal &NfceDocumentBuilder::gerar(NFeEngine &engine, const Row &g, const Row &nfce, const QList<Row> &itens,
                                       double valorPago) const
{
    NotaFiscal &nf = engine.NotasFiscais.Add();
    NFe &d = nf.NFe;
    const QString codCidade = g.value(QStringLiteral("COD_CIDADE")).toString().trimmed();

    // Identification.
    d.ide.cUF = codCidade.left(2).toInt();
    d.ide.cNF = 0;  // drawn by the engine for every document, avoiding the forbidden codes
    d.ide.natOp = "VENDA DE MERCADORIAS";
    d.ide.indPag = 0;
    d.ide.modelo = 65;
    d.ide.serie = 1;
    d.ide.nNF = nfce.value(QStringLiteral("COD_NFCE")).toLongLong();
    d.ide.dEmi = DataHora::Agora();
    d.ide.dSaiEnt = DataHora::Agora();
    d.ide.tpNF = 1;
    d.ide.tpEmis = TpEmis::teNormal;
    d.ide.tpAmb = engine.Configuracoes.Geral.ambiente;
    d.ide.verProc = "2018.3.0.0.8";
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

    // Authorised XML downloaders: every row of NFE_AUTORIZADOS.
    for (const Row &a : sql::select(m_db, QStringLiteral("select CPF_CNPJ from NFE_AUTORIZADOS order by SEQUENCIAL")))
        d.autXML.push_back({str(a, "CPF_CNPJ")});

    // Items.
    const QVariant enquadramento = g.value(QStringLiteral("ENQUADRAMENTO_FEDERAL"));
    const QVariant cfopSt = g.value(QStringLiteral("CFOP_ST"));
    // Substitution flag of every product of the items, read once (by product code only).
    QHash<QString, QVariant> substituicao;
    for (const Row &r : sql::select(m_db, QStringLiteral("select p.COD_PRODUTO, p.SUBST_TRIB from PRODUTOS p where "
                                                         "p.COD_PRODUTO in (select i.COD_PRODUTO from NFCE_PRODUTOS i "
                                                         "where i.COD_NFCE = ? and i.COD_GERENCIADOR = ?)"),
                                    {nfce.value(QStringLiteral("COD_NFCE")), nfce.value(QStringLiteral("COD_GERENCIADOR"))}))
        substituicao.insert(r.value(QStringLiteral("COD_PRODUTO")).toString(), r.value(QStringLiteral("SUBST_TRIB")));
    for (const Row &i : itens) {
        Det det;
        Prod &p = det.prod;
        p.nItem = i.value(QStringLiteral("COD_ITEM")).toInt();
        p.cProd = str(i, "COD_PRODUTO");
        p.cEAN = p.cEANTrib = str(i, "PRODUTO_EAN");
        p.xProd = str(i, "DESCRICAO_PRODUTO");
        p.NCM = str(i, "NCM");
        p.EXTIPI.clear();
        p.CFOP = cfopDoItem(substituicao.value(i.value(QStringLiteral("COD_PRODUTO")).toString()), cfopSt);
        p.uCom = p.uTrib = str(i, "UNIDADE");
        p.qCom = valorMotor(3, i.value(QStringLiteral("QUANTIDADE")));
        p.qTrib = valorMotor(2, i.value(QStringLiteral("QUANTIDADE")));
        p.vUnCom = p.vUnTrib = arredonda(2, i.value(QStringLiteral("VALOR_UNITARIO")));
        p.vProd = valorMotor(2, i.value(QStringLiteral("VALOR_TOTAL_PRODUTOS")));
        p.vDesc = valorMotor(2, i.value(QStringLiteral("DESCONTO")));
        p.vFrete = p.vSeg = p.vOutro = Decimal4();
        const std::string cest = str(i, "CEST");
        if (!cest.empty())
            p.CEST = cest;
        det.imposto.vTotTrib = paraDecimal4(i.value(QStringLiteral("VALOR_APROX_TRIBUTOS")).toDouble());
        icmsDoItem(i, enquadramento, det.imposto.icms);
        d.det.push_back(std::move(det));
    }

    // Transport and payment: one cash payment of the amount due.
    d.transp.modFrete = ModFrete::mfSemFrete;
    DetPag pag;
    pag.tPag = "01";
    pag.vPag = paraDecimal4(valorPago);
    d.pag.detPag.push_back(pag);

    // Totals, from the NFCE row (not recomputed from the items).
    auto &t = d.total.icmsTot;
    t.vBC = paraDecimal4(nfce.value(QStringLiteral("BASE_CALCULO_ICMS")).toDouble());
    t.vICMS = paraDecimal4(nfce.value(QStringLiteral("TOTAL_ICMS")).toDouble());
    t.vProd = paraDecimal4(nfce.value(QStringLiteral("VALOR_TOTAL_PRODUTOS")).toDouble());
    t.vDesc = paraDecimal4(nfce.value(QStringLiteral("VALOR_DESCONTO")).toDouble());
    t.vNF = paraDecimal4(nfce.value(QStringLiteral("VALOR_TOTAL_NFCE")).toDouble());
    t.vTotTrib = paraDecimal4(nfce.value(QStringLiteral("VLR_APROX_TRIBUTOS")).toDouble());
    t.vBCST = t.vST = t.vFrete = t.vSeg = t.vIPI = t.vOutro = Decimal4();
    t.vFCPUFDest = t.vICMSUFDest = t.vICMSUFRemet = Decimal4();
    // Withheld taxes (retTrib) are not part of the model: a model-65 document carries none.
    return nf;
}

} // namespace tkavlo::checkout

/*
 * Fills an NFe in memory with one coherent sale, from which a test can generate XML. The regime
 * argument decides the ICMS side: crtSimplesNacional gives the items a CSOSN and no ICMS values,
 * and another regime gives CST 00 at 17 % with its base and tax summed into the totals. Items come
 * first because the totals, the card payment and the change derive from their sums. Start from a
 * fresh NFe, since items are appended and the ICMS totals are added to.
 */
#pragma once
// A rich NFC-e for the writer tests: CPF recipient, 3 items with discounts, CEST, two
// payments, production environment, emission 2023-01-15 10:20:30 at -03:00.
#include "model/nota_fiscal.hpp"

namespace tkavlo::fiscal::teste {

inline void PreencherNfceRica(NFe& n, CRT regime = CRT::crtSimplesNacional) {
    // State, month, issuer, series, number and cNF match the example in test_chave.cpp whose key
    // ends in check digit 7.
    n.ide.cUF = 43;
    n.ide.cNF = 12345;
    n.ide.natOp = "VENDA AO CONSUMIDOR";
    n.ide.serie = 1;
    n.ide.nNF = 124;
    n.ide.dEmi = DataHora::De(2023, 1, 15, 10, 20, 30);
    n.ide.dEmi.offsetMinutos = -180;
    n.ide.cMunFG = 4314902;
    n.ide.tpAmb = TpAmb::taProducao;
    n.ide.verProc = "tKavlo 0.1";
    n.emit.CNPJCPF = "11.222.333/0001-81";
    n.emit.xNome = "LOJA EXEMPLO LTDA";
    n.emit.xFant = "LOJA EXEMPLO";
    n.emit.EnderEmit.xLgr = "RUA DOS ANDRADAS";
    n.emit.EnderEmit.nro = "100";
    n.emit.EnderEmit.xBairro = "CENTRO";
    n.emit.EnderEmit.cMun = 4314902;
    n.emit.EnderEmit.xMun = "PORTO ALEGRE";
    n.emit.EnderEmit.UF = "RS";
    n.emit.EnderEmit.CEP = "90020-000";
    n.emit.EnderEmit.fone = "(51) 3333-4444";
    n.emit.IE = "096/0000010";
    n.emit.crt = regime;
    n.dest.CNPJCPF = "123.456.789-09";
    n.dest.xNome = "CONSUMIDOR TESTE";
    n.dest.indIEDest = IndIEDest::inNaoContribuinte;

    struct Item { const char* cod; const char* ean; const char* desc; const char* ncm; const char* cest; double q; double vu; double desconto; };
    const Item itens[] = {{"1", "7891000315507", "CAFÉ TORRADO 500G", "09012100", "", 2, 12.5, 1.00},
                          {"2", "", "REFRIGERANTE 2L", "22021000", "0300700", 1, 8.99, 0.50},
                          {"3", "", "PÃO FRANCÊS KG", "19059090", "", 0.75, 14.9, 0}};
    Decimal4 vProd, vDesc;
    for (const Item& it : itens) {
        Det d;
        d.prod.cProd = it.cod;
        d.prod.cEAN = it.ean;
        d.prod.cEANTrib = it.ean;
        d.prod.xProd = it.desc;
        d.prod.NCM = it.ncm;
        d.prod.CEST = it.cest;
        d.prod.CFOP = "5102";
        d.prod.uCom = d.prod.uTrib = "UN";
        d.prod.qCom = d.prod.qTrib = it.q;
        d.prod.vUnCom = d.prod.vUnTrib = it.vu;
        // The third item gives 0.75 x 14.9 = 11.175, so totals built on it carry a third decimal.
        d.prod.vProd = Decimal4(it.q * it.vu);
        d.prod.vDesc = it.desconto;
        d.imposto.vTotTrib = Decimal4(1.23);
        if (regime == CRT::crtSimplesNacional) {
            d.imposto.icms.CSOSN = "102";
        } else {
            d.imposto.icms.CST = "00";
            // ICMS is charged on the value after discount: the first item has base 25.00 - 1.00 =
            // 24.00 and tax 4.08.
            d.imposto.icms.vBC = d.prod.vProd - d.prod.vDesc;
            d.imposto.icms.pICMS = 17;
            d.imposto.icms.vICMS = Decimal4((d.prod.vProd - d.prod.vDesc).ComoDouble() * 0.17);
            n.total.icmsTot.vBC += d.imposto.icms.vBC;
            n.total.icmsTot.vICMS += d.imposto.icms.vICMS;
        }
        d.imposto.PIS.CST = "49";
        d.imposto.COFINS.CST = "49";
        vProd += d.prod.vProd;
        vDesc += d.prod.vDesc;
        n.det.push_back(d);
    }
    n.total.icmsTot.vProd = vProd;
    n.total.icmsTot.vDesc = vDesc;
    n.total.icmsTot.vNF = vProd - vDesc;
    n.total.icmsTot.vTotTrib = Decimal4(3.69);
    DetPag dinheiro;
    dinheiro.tPag = "01";
    dinheiro.vPag = 20;
    DetPag cartao;
    cartao.tPag = "03";
    // The card covers what the cash leaves, plus the change of 5: 43.665 - 20 + 5 = 28.665. Both
    // payments less vTroco then equal vNF.
    cartao.vPag = n.total.icmsTot.vNF - Decimal4(20) + Decimal4(5);
    cartao.tpIntegra = 2;
    cartao.tBand = "01";
    cartao.cAut = "123456";
    n.pag.detPag = {dinheiro, cartao};
    n.pag.vTroco = 5;
    n.infAdic.infCpl = "Obrigado pela preferência";
    n.infRespTec.CNPJ = "11222333000181";
    n.infRespTec.xContato = "SUPORTE TRAVEK";
    n.infRespTec.email = "suporte@travek.com.br";
    n.infRespTec.fone = "5133334444";
}

}  // namespace tkavlo::fiscal::teste

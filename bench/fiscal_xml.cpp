// Writing and reading the XML of a 50-item NFC-e.
#include <benchmark/benchmark.h>

#include "model/nota_fiscal.hpp"

using namespace tkavlo::fiscal;

namespace {

// Each item's vProd less its vDesc goes into a running total, which then serves as vProd and vNF
// of the note and as its one payment, so the three agree. Item 5, for example, has quantity 1 + 5
// % 4 = 2 at 8.49: vProd 16.98, vDesc 0.5, and 16.48 is added.
void Preencher(NFe& n, int itens) {
    n.ide.cUF = 43;
    n.ide.cNF = 12345;
    n.ide.natOp = "VENDA AO CONSUMIDOR";
    n.ide.serie = 1;
    n.ide.nNF = 124;
    n.ide.dEmi = DataHora::De(2023, 1, 15, 10, 20, 30);
    n.ide.cMunFG = 4314902;
    n.ide.tpAmb = TpAmb::taProducao;
    n.emit.CNPJCPF = "11222333000181";
    n.emit.xNome = "LOJA EXEMPLO LTDA";
    n.emit.EnderEmit = {"RUA DOS ANDRADAS", "100", "", "CENTRO", 4314902, "PORTO ALEGRE", "RS", "90020000", 1058, "BRASIL", ""};
    n.emit.IE = "0960000010";
    n.dest.CNPJCPF = "12345678909";
    Decimal4 total;
    for (int i = 0; i < itens; ++i) {
        Det d;
        d.prod.cProd = std::to_string(1000 + i);
        d.prod.xProd = "PRODUTO DE TESTE COM DESCRIÇÃO MÉDIA Nº " + std::to_string(i);
        d.prod.NCM = "22021000";
        // Items 0, 3, 6 and so on get a CEST, 17 of 50, so both the filled and the empty field are
        // exercised.
        d.prod.CEST = i % 3 ? "" : "0300700";
        d.prod.CFOP = "5102";
        d.prod.uCom = d.prod.uTrib = "UN";
        d.prod.qCom = d.prod.qTrib = 1 + i % 4;
        d.prod.vUnCom = d.prod.vUnTrib = 3.49 + i;
        d.prod.vProd = Decimal4((1 + i % 4) * (3.49 + i));
        d.prod.vDesc = i % 5 ? Decimal4(0) : Decimal4(0.5);
        d.imposto.vTotTrib = 0.85;
        d.imposto.icms.CSOSN = "102";
        d.imposto.PIS.CST = d.imposto.COFINS.CST = "49";
        total += d.prod.vProd - d.prod.vDesc;
        // The move comes last because the total above still reads d.
        n.det.push_back(std::move(d));
    }
    n.total.icmsTot.vProd = total;
    n.total.icmsTot.vNF = total;
    DetPag p;
    p.tPag = "01";
    p.vPag = total;
    n.pag.detPag.push_back(p);
    n.infNFeSupl.qrCode = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123457"
                          "|2|1|1|955868888A368E31B14DA2E004D32B3483F9CF44";
    n.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
}

void BM_MontarEGerarXML_50Itens(benchmark::State& state) {
    Configuracoes cfg;
    // The timing covers filling the 50 items as well as generating the XML.
    for (auto _ : state) {
        NotasFiscais notas(cfg);
        NotaFiscal& nf = notas.Add();
        Preencher(nf.NFe, 50);
        benchmark::DoNotOptimize(nf.GerarXML());
    }
}
BENCHMARK(BM_MontarEGerarXML_50Itens)->Unit(benchmark::kMicrosecond);

void BM_LerXML_50Itens(benchmark::State& state) {
    Configuracoes cfg;
    NotasFiscais origem(cfg);
    NotaFiscal& nf = origem.Add();
    Preencher(nf.NFe, 50);
    // Generated once, outside the timed loop, so that building the note does not count as reading.
    const std::string xml = nf.GerarXML();
    state.counters["bytes"] = static_cast<double>(xml.size());
    for (auto _ : state) {
        // A fresh collection for each pass, so no pass starts with the notes of the one before.
        NotasFiscais notas(cfg);
        benchmark::DoNotOptimize(notas.LoadFromString(xml));
    }
}
BENCHMARK(BM_LerXML_50Itens)->Unit(benchmark::kMicrosecond);

}  // namespace

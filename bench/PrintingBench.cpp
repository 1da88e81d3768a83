// Receipt rendering: the non-fiscal roll receipt of a 100-item sale and the DANFE NFC-e of
// a 50-item sale, each laid out and written as a PDF into memory.
#include "receipt/TDANFCeReport.h"
#include "reports/ReportOutput.h"
#include "reports/cupom/Cupom.h"
#include "tests/fiscal/exemplo_nfce.hpp"

#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks prepare their sale before the timed loop, so the time reported covers layout and
// PDF writing but not the building of the data. The roll receipt passes from plain field maps
// through a report built anew in each iteration, while the DANFE is drawn from the fiscal document
// model by one report object that serves the whole run.
tkavlo::reports::CupomDados vendaDeCemItens()
{
    tkavlo::reports::CupomDados d;
    d.gerenciador = {{"RAZAO_SOCIAL", "MERCADINHO BOA VISTA LTDA"}, {"ENDERECO", "AVENIDA IPIRANGA"},
                     {"NUMERO", "1250"}, {"BAIRRO", "AZENHA"}, {"CIDADE", "PORTO ALEGRE"}, {"UF", "RS"},
                     {"CEP", "90160093"}, {"CNPJ", "11222333000181"}, {"INSCRICAO_ESTADUAL", "0961234563"},
                     {"FONE1", "5132234455"}, {"OBSERVACAO_NFCE", "Obrigado pela preferência!"}};
    d.cupom = {{"COD_CUPOM", 1}, {"DATA_EMISSAO", QDate(2024, 6, 15)}, {"SUBTOTAL", 1234.5}, {"DESCONTO", 0.0},
               {"VALOR_TOTAL", 1234.5}, {"VLR_APROX_IMPOSTOS", 123.4}};
    for (int i = 1; i <= 100; ++i)
        d.itens.append({{"COD_PRODUTO", i}, {"DESCRICAO", QStringLiteral("PRODUTO DE DEMONSTRACAO %1").arg(i)},
                        {"VALOR_UNITARIO", 12.34}, {"QUANTIDADE", 1.0}, {"VALOR_TOTAL", 12.34}});
    d.troco = QStringLiteral("0,00");
    d.identificacao = QStringLiteral("Sem Identificação");
    return d;
}

void BM_CupomBobinaPdf100Itens(benchmark::State &state)
{
    const tkavlo::reports::CupomDados dados = vendaDeCemItens();
    for (auto _ : state) {
        // A new buffer per iteration starts empty, so its size is that of one PDF and no earlier
        // output piles up in it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        tkavlo::reports::writePdf(tkavlo::reports::pprCupom(dados).render(), buffer);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_CupomBobinaPdf100Itens)->Unit(benchmark::kMillisecond);

void BM_DanfePdf50Itens(benchmark::State &state)
{
    using namespace tkavlo::fiscal;
    NFe n;
    teste::PreencherNfceRica(n);
    // This has to be a copy: the clear() below destroys the element, and a reference to it would
    // dangle.
    const Det modelo = n.det[0];
    n.det.clear();
    for (int i = 1; i <= 50; ++i) {
        Det d = modelo;
        // Number and code differ per line, from 1 and 1001 up to 50 and 1050; the other fields
        // repeat the model item.
        d.prod.nItem = i;
        d.prod.cProd = std::to_string(1000 + i);
        n.det.push_back(d);
    }
    // The ID is the prefix NFe plus the 44-digit access key, and the QR code text below carries
    // the same 44 digits.
    n.infNFe.ID = "NFe43230111222333000181650010000001241000123453";
    n.infNFeSupl.qrCode = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123453|2|1|1|3C5A7D1F2E9B8A6C4D3E2F1A0B9C8D7E6F5A4B3C";
    n.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
    // Status 100 is the tax authority's code for an authorised document, which goes together with
    // a protocol number.
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "143230000012345";
    tkavlo::receipt::TDANFCeReport danfe;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        danfe.ImprimirDANFEPDF(buffer, &n);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_DanfePdf50Itens)->Unit(benchmark::kMillisecond);

} // namespace

// The local part of "Finalizar" (TIPO_CUPOM 1) for a 20-item sale: fiscal records from the
// sale, engine configuration, document, key stored, XML, signature, QR code, schema
// validation, saved file, and the authorisation recorded (row, stock, cash flow). Everything
// except the exchange with the tax authority. Reports figures; asserts nothing.
#include "NfceFixture.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceDocumentBuilder.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/SaleBookkeeping.h"
#include "data/DemoData.h"
#include "engine.hpp"

#include <benchmark/benchmark.h>

using namespace tkavlo;
using namespace tkavlo::checkout;

static void BM_FinalizarParteLocal20Itens(benchmark::State &state)
{
    test::NfceInstallation inst("100");
    const sql::Row g = inst.gerenciador();
    const NfceLocalSettings local = inst.local();
    QList<test::ItemVenda> itens;
    for (int i = 0; i < 20; ++i)
        itens << test::ItemVenda{1 + i % 6, 1.5 + i, 3.25};
    fiscal::NFeEngine engine;
    NfceConfigurator::applyFixedSettings(engine);
    const NfceConfigurator configurator;
    auto cert = NfceTransmitter::abrirCertificado(configurator.configure(engine, g, QDate::currentDate(), local));
    for (auto _ : state) {
        state.PauseTiming();
        const int cupom = inst.novaVenda(itens);
        state.ResumeTiming();
        NfceRecords records(inst.db());
        const sql::Row nfce = records.criarNfce(demo::kEmpresaSimples, cupom);
        const NfceEngineSettings s = configurator.configure(engine, g, nfce.value("DATA_LANCAMENTO").toDate(), local);
        const auto linhas = records.itens(demo::kEmpresaSimples, nfce.value("COD_NFCE").toInt());
        NfceSale venda;
        venda.codGerenciador = demo::kEmpresaSimples;
        venda.codCupom = cupom;
        venda.totalAPagar = 100.0;
        fiscal::NotaFiscal &nf = NfceDocumentBuilder(inst.db()).gerar(engine, g, nfce, linhas, venda);
        nf.GerarXML();
        nf.GravarXML();
        records.gravarChave(nfce.value("SEQUENCIAL").toInt(), QString::fromStdString(nf.NFe.infNFe.ID).mid(3));
        NfceTransmitter(engine, s, cert).preparar(nf);
        inst.db().transaction();
        records.marcarAutorizada(nfce.value("SEQUENCIAL").toInt(), QString::fromStdString(nf.NFe.infNFe.ID).mid(3),
                                 "143000000000001");
        SaleBookkeeping contas(inst.db());
        contas.baixarEstoque(linhas);
        contas.lancarFluxoDeCaixa(demo::kEmpresaSimples, 100.0, cupom);
        inst.db().commit();
    }
}
BENCHMARK(BM_FinalizarParteLocal20Itens)->Unit(benchmark::kMillisecond)->Iterations(30);

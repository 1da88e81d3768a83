// The local part of "Finalizar" (TIPO_CUPOM 1): fiscal records from the sale (NFC-e and its
// items), engine configuration, document, key stored, XML, signature, QR code, schema
// validation, saved file, and the authorisation recorded (row, stock, cash flow). Everything
// except the exchange with the tax authority. Arguments: items in the sale (100, 990);
// database: 0 the demo database, 1 the history database. Forced writes on.
#include "HistoryDatabase.h"
#include "NfceFixture.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceDocumentBuilder.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/SaleBookkeeping.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "engine.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tkavlo;
using namespace tkavlo::checkout;

static void BM_FinalizarParteLocal(benchmark::State &state)
{
    const int quantos = int(state.range(0));
    test::TestInstallation base(state.range(1) ? test::TestInstallation::Database::None : test::TestInstallation::Database::Demo);
    if (state.range(1))
        bench::useDatabase(base.path(), base.settingsFile(), bench::historyDatabase());
    setForcedWrites(base.databaseFile(), true);
    test::NfceInstallation inst(base, "100");
    const sql::Row g = inst.gerenciador();
    const NfceLocalSettings local = inst.local();
    QList<test::ItemVenda> itens;
    for (int i = 0; i < quantos; ++i)
        itens << test::ItemVenda{1 + i % 6, 1.5 + i % 7, 3.25};
    fiscal::NFeEngine engine;
    NfceConfigurator::applyFixedSettings(engine);
    const NfceConfigurator configurator;
    auto cert = NfceTransmitter::abrirCertificado(configurator.configure(engine, g, QDate::currentDate(), local));
    // The data layer's share: the NFC-e with its items, reading them back, the authorisation.
    double bancoMs = 0;
    const auto medeBanco = [&bancoMs](auto &&passo) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = passo();
        bancoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return r;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const int cupom = inst.novaVenda(itens);
        state.ResumeTiming();
        NfceRecords records(inst.db());
        const sql::Row nfce = medeBanco([&] { return records.criarNfce(demo::kEmpresaSimples, cupom); });
        const NfceEngineSettings s = configurator.configure(engine, g, nfce.value("DATA_LANCAMENTO").toDate(), local);
        const auto linhas = medeBanco([&] { return records.itens(demo::kEmpresaSimples, nfce.value("COD_NFCE").toInt()); });
        NfceSale venda;
        venda.codGerenciador = demo::kEmpresaSimples;
        venda.codCupom = cupom;
        venda.totalAPagar = 100.0;
        fiscal::NotaFiscal &nf = NfceDocumentBuilder(inst.db()).gerar(engine, g, nfce, linhas, venda);
        nf.GerarXML();
        nf.GravarXML();
        const QString chave = QString::fromStdString(nf.NFe.infNFe.ID).mid(3);
        NfceTransmitter(engine, s, cert).preparar(nf);
        records.gravarChave(nfce.value("SEQUENCIAL").toInt(), chave, QString::fromStdString(nf.XMLAssinado()));
        medeBanco([&] {
            SaleBookkeeping(inst.db()).registrarAutorizacao(nfce, chave, "143000000000001", 100);
            return 0;
        });
    }
    state.counters["db_ms"] = bancoMs / double(state.iterations());
}
BENCHMARK(BM_FinalizarParteLocal)
    ->ArgNames({"items", "history"})
    ->ArgsProduct({{100, 990}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Scan-to-totals latency of the sale screen: each iteration scans one barcode through the
// screen's add-item action (product look-up, item + totals unit of work, grid, totals
// shown). The item is then cancelled (not timed), so the sale keeps the size given.
// Arguments: items in the sale after the scan (1, 100, 990: an NFC-e's limit); database: 0 the demo database,
// 1 the history database (1,000,000 stored item rows of each kind); forced writes: 1 on, as
// a shop's database should run, 0 off, to tell the program's work from the disk's.
// Reports p50 and p99.
#include "HistoryDatabase.h"

#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "data/Sql.h"
#include "shell/Principal.h"
#include "ui/ProcessValues.h"
#include "ui/ScriptedDialogs.h"
#include "tests/support/TestInstallation.h"
#include "till/CadNFCe.h"
#include "sale/ItemCupom.h"
#include "till/RegisterSale.h"

#include <QAction>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace tkavlo;

namespace {

double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void BM_ScanToTotals(benchmark::State &state)
{
    const int itensNaVenda = int(state.range(0));
    const bool historico = state.range(1) != 0;
    test::TestInstallation inst(historico ? test::TestInstallation::Database::None : test::TestInstallation::Database::Demo);
    if (historico)
        bench::useDatabase(inst.path(), inst.settingsFile(), bench::historyDatabase());
    setForcedWrites(inst.databaseFile(), state.range(2) != 0);
    setDmConecta(&inst.module());
    codigo_gerenciador = QStringLiteral("1");
    ScriptedDialogs dlg;
    registerSaleForms();
    QSqlDatabase db = inst.module().Connection();
    const sql::Row admin = sql::select(db, QStringLiteral("select * from USUARIOS where COD_USUARIO = 1")).value(0);
    auto principal = std::make_unique<TfrmPrincipal>(db, admin);
    principal->show();
    principal->actNFCe->trigger();
    TfrmCadNFCe *tela = frmCadNFCe;
    dlg.answerInput(QString());
    tela->actIniciarVenda();

    // The sale already holds itensNaVenda - 1 items; each scan adds the last one.
    const sql::Row cafe = sql::select(db, QStringLiteral("select * from PRODUTOS where COD_PRODUTO = 1")).value(0);
    for (int i = 1; i < itensNaVenda; ++i) {
        tela->venda().adicionaItem(cafe, 1, 18.9);
    }
    const QStringList codigos{"7891000000014", "7891000000021", "7891000000045", "7891000000120", "7891000001202"};
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        tela->edtCodigoBarras->setText(codigos[n++ % codigos.size()]);
        const auto t0 = std::chrono::steady_clock::now();
        tela->codigoDeBarrasLido();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        if (!tela->venda().cancelaItem(tela->itens().last().value("COD_ITEM").toInt()))
            state.SkipWithError("a scan was not stored");
        tela->venda().quantidadeDeItens(); // the sums read again after the cancellation, untimed
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
    principal.reset();
    setDmConecta(nullptr);
}

BENCHMARK(BM_ScanToTotals)
    ->ArgNames({"items", "history", "fw"})
    ->ArgsProduct({{1, 100, 990}, {0, 1}, {1, 0}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Scan-to-totals latency of the sale screen: each iteration scans one barcode through the
// screen's add-item action (product look-up, item + totals unit of work, grid, totals
// shown). The item is then cancelled (not timed), so the sale keeps the size given.
// Arguments: items in the sale after the scan (1, 100, 990: an NFC-e's limit); database: 0 the demo database,
// 1 the history database (1,000,000 stored item rows of each kind); forced writes: 1 on, as
// a shop's database should run, 0 off, to tell the program's work from the disk's.
// Reports p50 and p99.
// BM_ScanGrowingSale is the cashier's own pattern: no cancellation between scans, the sale
// grows by one item per scan up to `items` (the last 200 scans of the sale are timed). The
// cancellation of the first benchmark makes every scan reuse the room the last one freed,
// which rewrites the table's pointer page in each commit: a cost a real sale does not have.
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

// The sale screen with a started sale of `itens` items, on the benchmark's database.
struct TelaComVenda {
    TelaComVenda(benchmark::State &state, int itens)
        : historico(state.range(1) != 0),
          inst(historico ? test::TestInstallation::Database::None : test::TestInstallation::Database::Demo)
    {
        if (historico)
            bench::useDatabase(inst.path(), inst.settingsFile(), bench::historyDatabase());
        setForcedWrites(inst.databaseFile(), state.range(2) != 0);
        setDmConecta(&inst.module());
        codigo_gerenciador = QStringLiteral("1");
        registerSaleForms();
        db = inst.module().Connection();
        const sql::Row admin = sql::select(db, QStringLiteral("select * from USUARIOS where COD_USUARIO = 1")).value(0);
        principal = std::make_unique<TfrmPrincipal>(db, admin);
        principal->show();
        principal->actNFCe->trigger();
        tela = frmCadNFCe;
        dlg.answerInput(QString());
        tela->actIniciarVenda();
        const sql::Row cafe = sql::select(db, QStringLiteral("select * from PRODUTOS where COD_PRODUTO = 1")).value(0);
        for (int i = 0; i < itens; ++i)
            tela->venda().adicionaItem(cafe, 1, 18.9);
    }
    ~TelaComVenda()
    {
        principal.reset();
        setDmConecta(nullptr);
    }
    // One scan through the screen's add-item action; its wall time in ms.
    double escaneia(const QString &codigo)
    {
        tela->edtCodigoBarras->setText(codigo);
        const auto t0 = std::chrono::steady_clock::now();
        tela->codigoDeBarrasLido();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    bool historico;
    test::TestInstallation inst;
    ScriptedDialogs dlg;
    QSqlDatabase db;
    std::unique_ptr<TfrmPrincipal> principal;
    TfrmCadNFCe *tela = nullptr;
};

const QStringList kCodigos{"7891000000014", "7891000000021", "7891000000045", "7891000000120", "7891000001202"};
constexpr int kVarreduras = 200;

void BM_ScanToTotals(benchmark::State &state)
{
    // The sale already holds items - 1 items; each scan adds the last one.
    TelaComVenda t(state, int(state.range(0)) - 1);
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        ms.push_back(t.escaneia(kCodigos[n++ % kCodigos.size()]));
        state.PauseTiming();
        if (!t.tela->venda().cancelaItem(t.tela->itens().last().value("COD_ITEM").toInt()))
            state.SkipWithError("a scan was not stored");
        t.tela->venda().quantidadeDeItens(); // the sums read again after the cancellation, untimed
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
}

void BM_ScanGrowingSale(benchmark::State &state)
{
    TelaComVenda t(state, int(state.range(0)) - kVarreduras);
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state)
        ms.push_back(t.escaneia(kCodigos[n++ % kCodigos.size()]));
    if (t.tela->venda().quantidadeDeItens() != int(state.range(0)))
        state.SkipWithError("a scan was not stored");
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
}

BENCHMARK(BM_ScanToTotals)
    ->ArgNames({"items", "history", "fw"})
    ->ArgsProduct({{1, 100, 990}, {0, 1}, {1, 0}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ScanGrowingSale)
    ->ArgNames({"items", "history", "fw"})
    ->ArgsProduct({{990}, {0, 1}, {1, 0}})
    ->Iterations(kVarreduras)
    ->Unit(benchmark::kMillisecond);

} // namespace

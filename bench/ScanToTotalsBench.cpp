// Scan-to-totals latency of the sale screen on the embedded demo database: each
// iteration scans one barcode through the screen's add-item action (product look-up,
// numbered item insert, grid, totals recomputed on the server and shown) until the
// sale holds 500 items. Reports p50/p99 over the 500 scans and p99 of the last 100,
// with the database's forced writes on (1) and off (0).
#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "data/Sql.h"
#include "shell/Principal.h"
#include "shell/ProcessValues.h"
#include "shell/ScriptedDialogs.h"
#include "tests/support/TestInstallation.h"
#include "till/CadNFCe.h"
#include "till/RegisterSale.h"

#include <QAction>
#include <QLabel>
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
    test::TestInstallation inst;
    // Argument 1: forced writes (every commit waits for the disk, as a shop's database
    // should); 0: without, to tell the program's work from the disk's.
    setForcedWrites(inst.databaseFile(), state.range(0) != 0);
    setDmConecta(&inst.module());
    codigo_gerenciador = QStringLiteral("1");
    ScriptedDialogs dlg;
    registerSaleForms();
    const sql::Row admin =
        sql::select(inst.module().Connection(), QStringLiteral("select * from USUARIOS where COD_USUARIO = 1")).value(0);
    auto principal = std::make_unique<TfrmPrincipal>(inst.module().Connection(), admin);
    principal->show();
    principal->actNFCe->trigger();
    TfrmCadNFCe *tela = frmCadNFCe;
    dlg.answerInput(QString());
    tela->actIniciarVenda();

    const QStringList codigos{"7891000000014", "7891000000021", "7891000000045", "7891000000120", "7891000001202"};
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        tela->edtCodigoBarras->setText(codigos[n++ % codigos.size()]);
        const auto t0 = std::chrono::steady_clock::now();
        tela->codigoDeBarrasLido();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (int(tela->itens().size()) != n || !dlg.shown().value(1).text.isEmpty())
        state.SkipWithError("a scan was not stored");
    state.counters["items"] = double(tela->itens().size());
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
    state.counters["p99_last100_ms"] = percentil(std::vector<double>(ms.end() - std::min<size_t>(100, ms.size()), ms.end()), 0.99);
    principal.reset();
    setDmConecta(nullptr);
}

BENCHMARK(BM_ScanToTotals)->Arg(1)->Arg(0)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace

// Latency of ringing up one item on the embedded database: take the next numbers,
// insert the item row, recompute the sale's totals on the server. Reports p50 and
// p99 per sale size (items already in the sale).
#include "data/DatabaseFile.h"
#include "data/NumberedInsert.h"
#include "data/SaleTotals.h"
#include "data/SchemaBuilder.h"
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace tkavlo;

namespace {

// One database with forced writes (every commit waits for the disk, as a shop's
// database should) and one without, to tell the engine's work from the disk's.
QSqlDatabase database(bool forcedWrites)
{
    static QTemporaryDir dir;
    const QString name = forcedWrites ? "bench_fw" : "bench_async";
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    {
        const QString file = dir.path() + "/" + name + ".fdb";
        createDatabaseFile(file);
        setForcedWrites(file, forcedWrites);
        QSqlDatabase d = QSqlDatabase::addDatabase("QIBASE", name);
        d.setDatabaseName(file);
        d.setUserName("SYSDBA");
        d.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        d.open();
        applySchema(d);
    }
    return QSqlDatabase::database(name);
}

const QList<NumberRule> kItemRules{wholeTable("SEQUENCIAL"), {"COD_ITEM", {"COD_GERENCIADOR", "COD_CUPOM"}}};

sql::Row itemFor(int cupom)
{
    return {{"COD_GERENCIADOR", 1}, {"COD_CUPOM", cupom}, {"COD_PRODUTO", 1}, {"QUANTIDADE", 1.0},
            {"VALOR_UNITARIO", 18.9}, {"VALOR_TOTAL", 18.9}, {"VLR_APROX_IMPOSTOS", 2.89},
            {"DESCRICAO", QStringLiteral("CAFE TORRADO E MOIDO 500G")}, {"NCM", QStringLiteral("09012100")}};
}

void BM_RingUpItem(benchmark::State &state)
{
    QSqlDatabase db = database(state.range(1) != 0);
    const int items = int(state.range(0));
    const int cupom = 1000 + items;
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", cupom}, {"COD_CUPOM", cupom}, {"COD_GERENCIADOR", 1}});
    // The sale already holds items - 1 items; each iteration adds the last one.
    for (int i = 1; i < items; ++i)
        insertNumbered(db, "CUPOM_ITENS", itemFor(cupom), kItemRules);

    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const sql::Row row = insertNumbered(db, "CUPOM_ITENS", itemFor(cupom), kItemRules);
        const CupomTotals totals = sumCupomItens(db, 1, cupom);
        benchmark::DoNotOptimize(totals.valorTotal);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        sql::deleteRows(db, "CUPOM_ITENS", {{"SEQUENCIAL", row.value("SEQUENCIAL")}});
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    sql::deleteRows(db, "CUPOM", {{"SEQUENCIAL", cupom}});
}

// Arguments: items in the sale, forced writes (1) or not (0).
BENCHMARK(BM_RingUpItem)->ArgsProduct({{1, 100, 1000}, {1, 0}})->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace

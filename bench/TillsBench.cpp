// Eight tills selling at once against one Firebird server on loopback (the till_worker of
// the contention test), forced writes on; one and two tills (one per company) as the floor the
// machine gives a unit that meets no other till. Reports the p50 and p99 of the units of work that
// draw numbers (sale started, item + totals, NFC-e + items, authorisation + stock + cash
// flow), on a database holding only the demo data (history 0) and on the history database
// (history 1), back to back (pause 0) and with a cashier's pause before each scan (pause in
// ms), and how many units were run again after meeting another till (retried_units).
// Needs root and firebird3.0-server, like the contention test.
#include "HistoryDatabase.h"

#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "tests/support/FirebirdServer.h"

#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <cstdio>

using namespace tkavlo;

namespace {

constexpr int kSales = 20, kItems = 5;

double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void BM_Tills(benchmark::State &state)
{
    QString why;
    if (!test::FirebirdServer::available(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    const QString historico = state.range(0) ? bench::historyDatabase(false) : QString();
    const int caixas = int(state.range(2));
    test::FirebirdServer server;
    QString settings;
    if (historico.isEmpty()) {
        settings = server.createDatabase(true, true);
    } else {
        setForcedWrites(historico, true);
        settings = server.settingsFor(QFileInfo(historico).absolutePath());
        TdmConecta dados(settings);
        QString erro;
        if (!dados.open(&erro)) {
            state.SkipWithError(erro.toUtf8().constData());
            return;
        }
        bench::upgradeSchema(dados.Connection());
    }
    std::vector<double> ms;
    std::map<std::string, std::vector<double>> porUnidade; // venda, item, nfce, autorizacao
    int falhas = 0, repetidas = 0;
    for (auto _ : state) {
        QList<QProcess *> tills;
        for (int i = 0; i < caixas; ++i) {
            auto *p = new QProcess;
            p->start(TKAVLO_WORKER, {settings, QString::number(1 + i % 2), QString::number(kSales), QString::number(kItems),
                                     QString::number(state.range(1))});
            tills << p;
        }
        for (QProcess *p : tills) {
            p->waitForFinished(600000);
            if (p->exitCode() != 0) {
                ++falhas;
                std::fprintf(stderr, "%s\n", p->readAllStandardError().constData());
            }
            for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
                if (line.startsWith("ms ")) {
                    const QList<QByteArray> campos = line.split(' ');
                    ms.push_back(campos.value(1).toDouble());
                    porUnidade[campos.value(2).toStdString()].push_back(campos.value(1).toDouble());
                }
                else if (line.startsWith("repetidas "))
                    repetidas += line.mid(10).toInt();
            delete p;
        }
    }
    state.counters["units"] = double(ms.size());
    state.counters["failed_tills"] = falhas;
    state.counters["retried_units"] = repetidas;
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
    for (const auto &[unidade, tempos] : porUnidade)
        state.counters["p99_" + unidade] = percentil(tempos, 0.99);
}

BENCHMARK(BM_Tills)
    ->ArgNames({"history", "pause", "tills"})
    ->ArgsProduct({{0, 1}, {0, 100}, {8}})
    ->Args({0, 0, 1})
    ->Args({0, 0, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

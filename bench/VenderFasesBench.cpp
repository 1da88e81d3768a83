// One sale through the program, `tkavlo --vender`, as an integration runs it: a private
// Firebird server, sefaz-sim authorising, company 1 issuing NFC-e; a sale of 1 and of 990
// items. The program writes the start of each phase to the file named by TKAVLO_FASES;
// the wall and CPU time of each phase are reported (medians over the iterations, ms):
//   start-up  process start to the login (start-up checks, script, database opened)
//   login     user and company read, password checked
//   entry     the sale started and each item rung up, payments and closing
//   document  NFC-e rows, XML, signature, QR code, schema validation, file saved, key stored
//   exchange  the send to the authority and its answer
//   recording the verdict, stock and cash flow booked
//   pdf       the DANFE NFC-e written
//   exit      the answer written and the process ended
// and cpu_total_ms, the whole process's CPU (user + system, from the kernel).
#include "NfceFixture.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

using namespace tkavlo;

namespace {

const char *const kFases[] = {"inicio", "login", "lancamento", "documento", "troca", "registro", "pdf", "fim"};
const char *const kNomes[] = {"startup", "login", "entry", "document", "exchange", "recording", "pdf", "exit"};
constexpr int kNumFases = 8;

long long monotonicoNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray roteiro(int itens)
{
    // Product 1 costs 18,90: the payment is the total in cash, the change below R$ 200,00.
    const long long centavos = 1890LL * itens;
    QByteArray r = R"({"empresa": 1, "usuario": "CAIXA", "cpf": "12345678909", "itens": [)";
    for (int i = 0; i < itens; ++i)
        r += QByteArray(i ? "," : "") + R"({"produto": 1, "quantidade": "1"})";
    r += R"(], "pagamentos": [{"forma": "dinheiro", "valor": ")" + QByteArray::number(centavos / 100) + ","
       + QByteArray::number(centavos % 100).rightJustified(2, '0') + R"("}]})";
    return r;
}

struct Execucao {
    bool ok = false;
    long long inicio = 0, fim = 0;  // monotonic ns around the process
    double cpuTotalMs = 0;
    std::map<std::string, std::pair<long long, long long>> marcas;  // phase -> (monotonic, CPU) ns
};

Execucao executa(const QString &script, const QString &fases)
{
    Execucao e;
    QFile::remove(fases);
    // TKAVLO_BENCH_PROGRAMA runs another build of the program (before/after on one machine).
    const QByteArray programa = qEnvironmentVariableIsSet("TKAVLO_BENCH_PROGRAMA")
                                    ? qgetenv("TKAVLO_BENCH_PROGRAMA")
                                    : QByteArray(TKAVLO_PROGRAMA),
                     arq = script.toLocal8Bit();
    char *argv[] = {const_cast<char *>(programa.constData()), const_cast<char *>("--vender"),
                    const_cast<char *>(arq.constData()), nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    e.inicio = monotonicoNs();
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv, environ) != 0)
        return e;
    int status = 0;
    rusage uso{};
    wait4(pid, &status, 0, &uso);
    e.fim = monotonicoNs();
    posix_spawn_file_actions_destroy(&acoes);
    e.cpuTotalMs = (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e3 + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e3;
    QFile f(fases);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : f.readAll().split('\n')) {
            const QList<QByteArray> c = linha.split(' ');
            if (c.size() == 3)
                e.marcas[c[0].toStdString()] = {c[1].toLongLong(), c[2].toLongLong()};
        }
    e.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return e;
}

void BM_VenderPorFases(benchmark::State &state)
{
    QString why;
    if (!test::FirebirdServer::available(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    const int itens = int(state.range(0));
    std::unique_ptr<test::TestInstallation> base = test::instalacaoNoServidor();
    test::NfceInstallation inst(*base, "100");
    const QString script = base->path() + QStringLiteral("/roteiro.json");
    const QString fases = base->path() + QStringLiteral("/fases.txt");
    QFile s(script);
    s.open(QIODevice::WriteOnly);
    s.write(roteiro(itens));
    s.close();
    qputenv("TKAVLO_SENHA", "caixa");
    qputenv("TKAVLO_FASES", fases.toLocal8Bit());
    qunsetenv("QT_QPA_PLATFORM"); // the program chooses, as when an integration runs it

    std::vector<double> parede[kNumFases], cpu[kNumFases], cpuTotal;
    for (auto _ : state) {
        const Execucao e = executa(script, fases);
        if (!e.ok || e.marcas.size() != kNumFases - 1) {
            state.SkipWithError("a venda não terminou autorizada com todas as fases marcadas");
            break;
        }
        long long antesParede = e.inicio, antesCpu = 0;
        for (int i = 1; i <= kNumFases; ++i) {
            const auto [agora, cpuAgora] =
                i < kNumFases ? e.marcas.at(kFases[i]) : std::pair{e.fim, static_cast<long long>(e.cpuTotalMs * 1e6)};
            parede[i - 1].push_back((agora - antesParede) / 1e6);
            cpu[i - 1].push_back((cpuAgora - antesCpu) / 1e6);
            antesParede = agora;
            antesCpu = cpuAgora;
        }
        cpuTotal.push_back(e.cpuTotalMs);
    }
    for (int i = 0; i < kNumFases; ++i) {
        state.counters[std::string(kNomes[i]) + "_ms"] = mediana(parede[i]);
        state.counters[std::string(kNomes[i]) + "_cpu_ms"] = mediana(cpu[i]);
    }
    state.counters["cpu_total_ms"] = mediana(cpuTotal);
    qunsetenv("TKAVLO_FASES");
}

} // namespace

BENCHMARK(BM_VenderPorFases)->ArgName("items")->Arg(1)->Arg(990)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

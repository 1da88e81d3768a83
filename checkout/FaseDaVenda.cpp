/*
 * Appends timing marks to a file named by an environment variable, and does nothing when it is
 * unset or empty.
 */
#include "checkout/FaseDaVenda.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tkavlo::checkout {

namespace {

const char *arquivoDeFases()
{
    // Read once per process, so changing the variable after the first call has no effect.
    static const char *const arquivo = std::getenv("TKAVLO_FASES");
    return arquivo && *arquivo ? arquivo : nullptr;
}

long long nanossegundos(clockid_t relogio)
{
    timespec t{};
    clock_gettime(relogio, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

bool medindoFases()
{
    return arquivoDeFases() != nullptr;
}

void marcaFase(const char *fase)
{
    const char *arquivo = arquivoDeFases();
    if (!arquivo)
        return;
    // Both clocks are read before the file is opened, so a mark does not include its own write.
    const long long agora = nanossegundos(CLOCK_MONOTONIC), cpu = nanossegundos(CLOCK_PROCESS_CPUTIME_ID);
    if (FILE *f = std::fopen(arquivo, "a")) {
        std::fprintf(f, "%s %lld %lld\n", fase, agora, cpu);
        std::fclose(f);
    }
}

} // namespace tkavlo::checkout

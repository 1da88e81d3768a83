// The heap reserve of the command-line processes: the blocks allocated after it must come from
// the range advised for huge pages (a block below the first 2 MiB boundary, or a reserve the
// compiler optimised away, would leave the process on small pages without any other sign).
#include "app/HeapPaginasGrandes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kPaginaGrande = std::uintptr_t(2) << 20;

// The VmFlags line of the mapping of /proc/self/smaps that holds the address.
std::string flagsDoMapeamento(std::uintptr_t endereco)
{
    std::ifstream smaps("/proc/self/smaps");
    bool dentro = false;
    for (std::string linha; std::getline(smaps, linha);) {
        std::uintptr_t de = 0, ate = 0;
        char traco = 0;
        if (std::istringstream(linha) >> std::hex >> de >> traco >> ate && traco == '-') {
            dentro = de <= endereco && endereco < ate;
            continue;
        }
        if (dentro && linha.rfind("VmFlags:", 0) == 0)
            return linha;
    }
    return {};
}

// Runs in a child process (a fresh reserve each case); exits 0 when every check holds, else
// the number of the first check that failed.
[[noreturn]] void reservaEAloca(std::size_t reserva, std::size_t tamanhoBloco, int blocos)
{
    const auto quebra = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t advertidos = tkavlo::reservaHeapEmPaginasGrandes(reserva);
    if (advertidos < reserva - kPaginaGrande)
        std::_Exit(1);
    const std::uintptr_t inicio = (quebra + kPaginaGrande - 1 + 64) & ~(kPaginaGrande - 1), fim = inicio + advertidos;
    if (flagsDoMapeamento(inicio).find(" hg") == std::string::npos)
        std::_Exit(2);
    // Blocks freed before the reserve (below the old break, memory already touched) are used
    // first; a block between the old break and the boundary (untouched small pages), past the
    // reserve, or mapped on its own is memory outside the advised range.
    std::vector<void *> guardados(blocos);
    int naFaixa = 0;
    for (void *&g : guardados) {
        const auto bloco = reinterpret_cast<std::uintptr_t>(g = std::malloc(tamanhoBloco));
        if (bloco >= inicio && bloco + tamanhoBloco <= fim)
            ++naFaixa;
        else if (bloco >= quebra)
            std::_Exit(3);
    }
    if (naFaixa < blocos / 2)
        std::_Exit(4);
    if (tkavlo::reservaHeapEmPaginasGrandes(reserva) != 0)  // one reserve per process
        std::_Exit(5);
    std::_Exit(0);
}

struct Caso {
    const char *nome;
    std::size_t reserva, tamanhoBloco;
    int blocos;
};

class ReservaHeap : public ::testing::TestWithParam<Caso> {};

TEST_P(ReservaHeap, BlocosSeguintesVemDaFaixaAdvertida)
{
    const Caso c = GetParam();
    EXPECT_EXIT(reservaEAloca(c.reserva, c.tamanhoBloco, c.blocos), ::testing::ExitedWithCode(0), "");
}

// Small blocks as the parsers make them, blocks above glibc's default mapping threshold
// (128 KiB) that must stay on the heap, and blocks filling most of a small reserve.
INSTANTIATE_TEST_SUITE_P(Casos, ReservaHeap,
                         ::testing::Values(Caso{"pequenos", std::size_t(32) << 20, 48, 20000},
                                           Caso{"acimaDoLimiteDeMapeamento", std::size_t(32) << 20, 512 << 10, 40},
                                           Caso{"reservaQuaseCheia", std::size_t(8) << 20, 4000, 1000}),
                         [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nome); });

} // namespace

#include "app/HeapPaginasGrandes.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tkavlo {

namespace {

constexpr std::uintptr_t kPaginaGrande = std::uintptr_t(2) << 20;

// Below this size a block is carved from the heap, not mapped on its own: glibc's default
// (128 KiB, raised as blocks are freed) would give each larger block its own small pages.
constexpr int kLimiteMapeamento = 4 << 20;

} // namespace

std::size_t reservaHeapEmPaginasGrandes(std::size_t bytes)
{
    // The heap grows by the reserve at once: one mapping the advice below can cover, instead
    // of the many small steps that would each come without it.
    if (mallopt(M_MMAP_THRESHOLD, kLimiteMapeamento) == 0 || mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0)
        return 0;
    const auto inicio = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Through a volatile pointer: the compiler may drop an allocation freed unused.
    void *volatile bloco = std::malloc(kLimiteMapeamento / 2);
    std::free(bloco);
    const auto fim = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t de = (inicio + kPaginaGrande - 1) & ~(kPaginaGrande - 1), ate = fim & ~(kPaginaGrande - 1);
    if (ate <= de || madvise(reinterpret_cast<void *>(de), ate - de, MADV_HUGEPAGE) != 0)
        return 0;
    return ate - de;
}

} // namespace tkavlo

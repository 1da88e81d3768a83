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

// glibc keeps 16 bytes of header before each block and asks 8 of them from the request: a
// request this much shorter than the distance to the boundary ends its block where the header
// of the next one begins, and that next block on the boundary itself.
constexpr std::uintptr_t kPedidoMenor = 24;

// Room past the program break before the boundary: the block must not fit the free top.
constexpr std::uintptr_t kFolga = 64;

std::uintptr_t acima(std::uintptr_t endereco) { return (endereco + kPaginaGrande - 1) & ~(kPaginaGrande - 1); }
std::uintptr_t abaixo(std::uintptr_t endereco) { return endereco & ~(kPaginaGrande - 1); }

} // namespace

std::size_t reservaHeapEmPaginasGrandes(std::size_t bytes)
{
    // The heap grows by the reserve at once, in one mapping the advice below covers.
    if (mallopt(M_MMAP_THRESHOLD, kLimiteMapeamento) == 0 || mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0)
        return 0;
    // A 2 MiB page is only given to a range no byte of which was touched. The free top of the
    // heap runs up to the program break: one block from its start up to the first boundary
    // past the break makes the heap grow and leaves every later block above the boundary.
    // It is never freed (freeing it would bring the next blocks back below the boundary) and
    // never written: it costs address space only.
    static void *enchimento = nullptr;
    if (enchimento)
        return 0;
    const auto quebra = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t topo = quebra - mallinfo2().keepcost, de = acima(quebra + kFolga);
    enchimento = std::malloc(de - topo - kPedidoMenor);
    const std::uintptr_t ate = abaixo(reinterpret_cast<std::uintptr_t>(sbrk(0)));
    if (!enchimento || ate <= de || madvise(reinterpret_cast<void *>(de), ate - de, MADV_HUGEPAGE) != 0)
        return 0;
    return ate - de;
}

} // namespace tkavlo

#pragma once

#include <cstddef>

namespace tkavlo {

// Gives the heap of a short command-line process one large reserve backed by transparent huge
// pages: the first touch of each 2 MiB then costs one page fault instead of 512. Returns the
// bytes advised (0 where the system offers no huge pages or the heap could not grow).
std::size_t reservaHeapEmPaginasGrandes(std::size_t bytes);

} // namespace tkavlo

#pragma once
// Phase marks of one sale, for the benchmark of `tkavlo --vender` (bench/VenderFasesBench):
// with TKAVLO_FASES naming a file, each mark appends "<phase> <monotonic ns> <process CPU ns>"
// to it, the start of that phase; without the variable a mark costs one test of a flag.

namespace tkavlo::checkout {

void marcaFase(const char *fase);
// Whether marks are being written.
bool medindoFases();

} // namespace tkavlo::checkout

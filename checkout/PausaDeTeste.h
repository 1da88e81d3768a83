#pragma once
// Pause points the fault tests use to widen a race deterministically: with TKAVLO_PAUSA set
// to "<name>:<path>", the process reaching point <name> creates <path>.aqui and waits until
// <path>.siga exists. Compiled only into builds with TKAVLO_PONTOS_DE_PAUSA (the test build);
// elsewhere a point costs nothing.

namespace tkavlo::checkout {

#ifdef TKAVLO_PONTOS_DE_PAUSA
void pausaDeTeste(const char *nome);
#else
inline void pausaDeTeste(const char *) {}
#endif

} // namespace tkavlo::checkout

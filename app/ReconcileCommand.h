#pragma once

namespace tkavlo {

// "tkavlo --reconciliar": settles every NFC-e left with an unknown outcome, without windows.
// One line per document on standard output: key, state before, state after. Exit code 0 when
// nothing is left unresolved, 1 otherwise (or when the database cannot be opened).
int runReconcileCommand(int argc, char *argv[]);

} // namespace tkavlo

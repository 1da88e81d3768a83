#pragma once
#include <QString>

namespace tkavlo {

// What the till verifies before any window: the temporary files of a run killed while writing
// are removed from the installation folder (every folder the till writes to), and the NFC-e
// settings of travek.ini are unambiguous.
// Returns the Portuguese message that refuses the start, or an empty text.
QString startUpProblem();

} // namespace tkavlo

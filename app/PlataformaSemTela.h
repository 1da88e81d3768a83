#pragma once

namespace tkavlo {

// Chooses the Qt platform of a command-line process before its application object exists: it
// draws PDFs and shows no window. An explicit QT_QPA_PLATFORM is kept.
void preparaPlataformaSemTela();

} // namespace tkavlo

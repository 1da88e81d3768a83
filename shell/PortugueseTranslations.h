#pragma once
#include <QCoreApplication>

namespace tkavlo {

// Loads Qt's own Brazilian Portuguese translations (standard buttons, file and print
// dialogs) into `app`. Returns false when the system has none installed; the till then
// still runs, with Qt's built-in English texts.
bool installPortugueseTranslations(QCoreApplication &app);

} // namespace tkavlo

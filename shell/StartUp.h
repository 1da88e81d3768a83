#pragma once

namespace tkavlo {

// The till's start-up sequence: look and feel, title, data module, the login
// window shown modally, the main window after a successful login, the message
// loop. Returns the process exit code; cancelling the login ends with 0 and no
// main window. Needs the QApplication to exist.
int runTill();

// The till's look and feel (a cool, light "iceberg" palette on the Fusion style).
void applyTillStyle();

} // namespace tkavlo

#pragma once
#include <functional>

namespace tkavlo {

class TfrmPrincipal;

// Work to do once the main window is shown after a successful login (a module plugs itself
// in at start-up, next to its forms). Errors it raises are shown like those of any action.
void setAfterLogin(std::function<void(TfrmPrincipal &)> hook);
// One more piece of such work, run after what was set before it.
void addAfterLogin(std::function<void(TfrmPrincipal &)> hook);
// Runs that work for the main window just shown; an error it raises is shown to the operator.
void runAfterLogin(TfrmPrincipal &principal);

// The till's start-up sequence: look and feel, title, data module, the login
// window shown modally, the main window after a successful login, the message
// loop. Returns the process exit code; cancelling the login ends with 0 and no
// main window. Needs the QApplication to exist.
int runTill();

// The till's look and feel (a cool, light "iceberg" palette on the Fusion style).
void applyTillStyle();

} // namespace tkavlo

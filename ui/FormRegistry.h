#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace tkavlo {

class WindowSession;

// Creates one working window. A factory returns the new window (already stored
// in its module's global reference) or nullptr / throws when it cannot be made.
// A window created without the Qt::Window flag becomes a child window of the
// main window; one created as its own top-level window is shown on its own.
using FormFactory = std::function<QWidget *(WindowSession &principal)>;

// Window name (as the main window's commands use it, e.g. "frmCadNFCe") -> factory.
// Each module registers its windows once at start-up; names compare ignoring case.
namespace FormRegistry {
void add(const QString &windowName, FormFactory factory);
void remove(const QString &windowName);
bool contains(const QString &windowName);
// The factory, or an empty function when none is registered.
FormFactory find(const QString &windowName);
} // namespace FormRegistry

} // namespace tkavlo

/*
 * Holds the window factories in one shared table; every access goes through keyOf, so "frmCadNFCe"
 * and "FRMCADNFCE" reach the same entry.
 */
#include "FormRegistry.h"

#include <QHash>

namespace tkavlo::FormRegistry {

namespace {
QHash<QString, FormFactory> &table()
{
    static QHash<QString, FormFactory> t;
    return t;
}
QString keyOf(const QString &name) { return name.toLower(); }
} // namespace

// Adding a name again replaces its earlier factory.
void add(const QString &windowName, FormFactory factory) { table().insert(keyOf(windowName), std::move(factory)); }
void remove(const QString &windowName) { table().remove(keyOf(windowName)); }
bool contains(const QString &windowName) { return table().contains(keyOf(windowName)); }
FormFactory find(const QString &windowName) { return table().value(keyOf(windowName)); }

} // namespace tkavlo::FormRegistry

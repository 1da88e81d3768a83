#pragma once
#include <QString>

// The suite's installation folder ("C:\TRAVEK\tKavlo" on the original platform).
// Every path of the till is derived from here: settings files, month folders,
// schemas, certificates, the demo database.
namespace tkavlo {

class InstallFolder {
public:
    // TKAVLO_HOME when set, else ~/.local/share/travek/tKavlo.
    static QString path();
    // A file or folder inside the installation folder.
    static QString file(const QString &relative);
    // "travek.ini", the machine-local settings file.
    static QString settingsFile();
    // "NFCe.ini", the finalisation hand-off file.
    static QString handOffFile();
    // Creates the folder when missing; false when it cannot be created.
    static bool ensureExists();
};

} // namespace tkavlo

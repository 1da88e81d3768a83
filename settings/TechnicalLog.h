#pragma once
// The till's technical log: what the cashier's messages leave out (transport codes, the
// authority's raw answers, database errors) for support staff. One file in the installation
// folder, Logs/tkavlo.log, rotated by size. Callers never pass a secret (PIN, CSC, password).
#include <QString>

namespace tkavlo {

class TechnicalLog {
public:
    static constexpr qint64 kTamanhoMaximo = 1024 * 1024;  // bytes before the file is rotated
    static constexpr int kArquivosAntigos = 3;              // tkavlo.log.1 .. tkavlo.log.3

    // Appends "date time [area] text" (line breaks of the text kept as " | ").
    // Never throws: a log that cannot be written must not stop a sale.
    static void write(const QString &area, const QString &text);
    // The current file: <installation folder>/Logs/tkavlo.log.
    static QString filePath();
};

} // namespace tkavlo

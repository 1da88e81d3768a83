#pragma once
// The "NFeServicos.ini" override of a demo or test installation: the compiled-in service
// table with the web services of one state and environment sent to a local tax authority.
#include <QString>

namespace tkavlo::checkout {

// The table text with every "<Service>_4.00" address of section NFCe_<uf>_<H|P> replaced by
// `baseUrl` + "/" + service (e.g. https://127.0.0.1:8443/ws/NFeAutorizacao). QR-code and
// consultation addresses stay the state's public ones.
QString servicosComAutoridadeLocal(const QString &uf, bool homologacao, const QString &baseUrl);

// Writes that table as <installFolder>/NFeServicos.ini; false when it cannot be written.
bool gravarServicosComAutoridadeLocal(const QString &installFolder, const QString &uf, bool homologacao,
                                      const QString &baseUrl);

} // namespace tkavlo::checkout

#pragma once
// The status query of one NFC-e through the fiscal engine: the engine configured from the
// company record and the till's local settings (its environment included), the query by
// key or of a loaded document, and the DANFE of a document found authorised.
#include "checkout/NfceSettings.h"
#include "data/Sql.h"
#include "fiscal/exchange/StatusSefaz.h"

#include <QDate>
#include <QString>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::history {

// What the authority answered.
struct RespostaConsulta {
    int cStat = 0;
    QString xMotivo;
    QString protocolo;
    // 100 or 150: the document is authorised and may be printed.
    bool autorizada() const { return fiscal::exchange::statusAutorizado(cStat); }
    // "100 - Autorizado o uso da NF-e\nProtocolo: 143..." for the operator.
    QString texto() const;
};

// Applies the status query's settings for the month of `hoje`: certificate, folders, state,
// the till's environment ([NFCE] AMBIENTE), CSC, the authority's CA, time-out and TLS 1.2.
checkout::NfceEngineSettings configuraConsulta(fiscal::NFeEngine &engine, const sql::Row &gerenciador,
                                               const checkout::NfceLocalSettings &local, const QDate &hoje);

// Consults the key alone (the collection is emptied). An invalid key raises the engine's
// message before any request.
RespostaConsulta consultaChave(fiscal::NFeEngine &engine, const QString &chave);
// Loads the document file and consults it; an authorised answer is attached to the held
// document and saved into its file. Raises when the file cannot be read.
RespostaConsulta consultaArquivo(fiscal::NFeEngine &engine, const QString &arquivo);

} // namespace tkavlo::history

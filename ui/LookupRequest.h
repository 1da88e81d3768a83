#pragma once
#include "data/Sql.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tkavlo {

// Which kind of window asked a search for a record (the caller flags of the till).
enum class Solicitante { Nenhum, ch_cadNfe, ch_cadNfe2, ch_pedidos, ch_orcamentos, ch_Historico_Vendas };

// A caller's request to one search window: who asked, and the follow-up action that
// receives the chosen row. The request belongs to the search it was handed to: a
// confirmation answers exactly this caller, and cancelling or closing the search
// drops it, so nothing stays raised for a later search to answer wrongly.
struct LookupRequest {
    Solicitante solicitante = Solicitante::Nenhum;
    // The window that asked; no answer goes to a caller that has closed meanwhile.
    QPointer<QObject> caller;
    // Runs before the search closes, with the chosen row (the product search also
    // answers with an empty row when nothing was found).
    std::function<void(const sql::Row &escolha)> followUp;

    bool isRaised() const { return solicitante != Solicitante::Nenhum && followUp && !caller.isNull(); }
};

} // namespace tkavlo

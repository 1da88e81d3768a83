#pragma once
// Settles the NFC-e left with an unknown outcome (a kill after the send, the database down
// while the authorisation was recorded, a closed program): each row with a key and no verdict
// is consulted, and the same signed document sent again when the authority does not know it.
// No number is ever drawn here.
#include "checkout/NfceIssue.h"

#include <QList>
#include <QSqlDatabase>

#include <memory>
#include <optional>

namespace tkavlo::checkout {

struct NfceReconciliada {
    int codGerenciador = 0;
    int codNfce = 0;
    QString chave;
    SituacaoNfce antes = SituacaoNfce::Indefinida;
    SituacaoNfce depois = SituacaoNfce::Indefinida;
    QString mensagem;  // why it stays unknown, or the printing/PDF failure
    // Authorised, but no till nor the database holds its authorised procNFe: not done.
    bool semXmlAutorizado = false;
};

class NfceReconciliation {
public:
    // `callbacks`: the DANFE PDF writer; reconciliation never prints on paper.
    NfceReconciliation(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks = {});

    // The rows of one company, or of every company when none is given, oldest first; then
    // the authorised rows whose authorised procNFe the database lacks, completed from the
    // till's file or the authority's protocol.
    QList<NfceReconciliada> executar(std::optional<int> codGerenciador = std::nullopt);
    // One document (COD_NFCE) of one company; nothing when its outcome is not unknown.
    std::optional<NfceReconciliada> executar(int codGerenciador, int codNfce);

    static bool restaIndefinida(const QList<NfceReconciliada> &resultado);
    // "chave antes depois", one line per document.
    static QString linha(const NfceReconciliada &r);
    // "NFC-e nº 7: autorizada e registrada." for the operator.
    static QString texto(const NfceReconciliada &r);
    // The cashier's short list; empty when nothing was found.
    static QString resumo(const QList<NfceReconciliada> &resultado);

private:
    std::unique_ptr<NfceIssue> emissor(int codGerenciador) const;
    NfceReconciliada reconcilia(NfceIssue *issue, int codGerenciador, const sql::Row &nfce) const;

    QSqlDatabase m_db;
    NfceLocalSettings m_local;
    NfceCallbacks m_cb;
};

} // namespace tkavlo::checkout

#pragma once
// Sends the NFC-e issued in offline contingency once the authority answers again: its status
// service is asked first (107 leaves contingency; 108, 109 or no connection keeps it), then each
// pending document is consulted or sent. What the authority rejects is flagged for correction.
// Documents still pending near the end of the 24 hours the law gives to send them are named.
#include "checkout/ModoContingencia.h"
#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

namespace tkavlo::checkout {

// Hours a contingency NFC-e may wait for its transmission, and from when the operator is warned.
constexpr int kPrazoContingenciaHoras = 24;
constexpr int kAvisoContingenciaHoras = 20;

struct ResultadoContingencia {
    QList<NfceReconciliada> documentos;  // each pending document tried: contingencia -> autorizada/contingencia
    QStringList rejeitadas;              // the operator's message for each rejected now
    QStringList avisosDePrazo;           // documents still pending near or past the deadline
    // Documents refused at an earlier transmission and still flagged for correction
    // (CONTINGENCIA 3): contingencia -> contingencia, the authority's refusal in `mensagem`.
    QList<NfceReconciliada> aCorrigir;
    bool servicoNoAr = true;             // false: the authority could not be reached or is paused
};

class TransmissorContingencia {
public:
    // `callbacks`: the DANFE PDF writer of an authorised document; nothing is printed.
    TransmissorContingencia(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks = {},
                            Relogio relogio = relogioDoSistema());

    // One company, or every company with pending documents or documents to correct. A company
    // in contingency without pending documents is still asked, to return to normal issuing.
    ResultadoContingencia executar(std::optional<int> codGerenciador = std::nullopt);

    // The deadline warnings for pending rows (CONTINGENCIA_DATA in UTC) at `agoraUtc`.
    static QStringList avisosDePrazo(const QList<sql::Row> &pendentes, const QDateTime &agoraUtc);
    // What to tell the operator; empty when there is nothing to say.
    static QString resumo(const ResultadoContingencia &r);
    // Whether a document is left unsent or refused (to correct).
    static bool restaPendente(const ResultadoContingencia &r);

private:
    void transmitirEmpresa(int empresa, ResultadoContingencia &r);

    QSqlDatabase m_db;
    NfceLocalSettings m_local;
    NfceCallbacks m_cb;
    Relogio m_relogio;
};

} // namespace tkavlo::checkout

#pragma once
// Cancellation of an authorised NFC-e (event 110111): the justification and the state's
// deadline checked, the event signed and sent, and once the authority registers it the
// procEventoNFe stored next to the document, the row marked cancelled with its stock and cash
// flow reversed in one unit of work, and the DANFE of the cancelled document printed.
#include "checkout/NfceIssue.h"
#include "checkout/NfceSettings.h"
#include "data/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace tkavlo::checkout {

struct CancelamentoNfce {
    enum class Resultado {
        Cancelada,  // registered now, or found registered at the authority and recorded
        Recusada,   // by the authority (cStat) or by a rule checked before sending
        Falha,      // no answer from the authority, or the record could not be written
    };
    Resultado resultado = Resultado::Falha;
    int codNfce = 0;
    QString chave;
    int cStat = 0;        // the event's cStat (0 when refused before sending)
    QString mensagem;     // for the operator, in Portuguese
    QString protocolo;    // the cancellation's protocol
    QString arquivoEvento, arquivoPdf;
    QString erroImpressao;  // printing or PDF failure after the cancellation was recorded
};

class NfceCancelamento {
public:
    NfceCancelamento(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks = {});
    ~NfceCancelamento();

    // The deadline in minutes after the authorisation: [NFCE] PRAZO_CANCELAMENTO of travek.ini
    // (the state's rule), 30 when absent or not a positive number.
    static int prazoConfigurado(const QString &settingsFile);
    // The NFCE row of a key, if any.
    static std::optional<sql::Row> nfceDaChave(QSqlDatabase db, const QString &chave);

    // Cancels the authorised NFC-e of `chave`. Never raises: the outcome says what happened.
    CancelamentoNfce cancelar(const QString &chave, const QString &justificativa);

    int prazoMinutos = 30;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

private:
    void enviar(const sql::Row &nfce, const QString &justificativa, CancelamentoNfce &c);

    QSqlDatabase m_db;
    NfceLocalSettings m_local;
    NfceCallbacks m_cb;
};

} // namespace tkavlo::checkout

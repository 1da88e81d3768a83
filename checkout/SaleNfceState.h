#pragma once
// Which NFC-e a sale has and what the till may still do with the sale because of it.
// A sale is tied to its NFCE rows by CUPOM.ID_VENDA, an identity that is never given again
// (COD_CUPOM is: a cancelled last sale gives its number to the next one).
#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tkavlo::checkout {

// NFCE.STATUS values written by the till.
namespace nfcestatus {
constexpr int kCriada = 0;      // not authorised (yet); CSTAT tells a rejection from an open outcome
constexpr int kAutorizada = 1;  // CSTAT 100 or 150
constexpr int kCancelada = 2;   // CSTAT 101: cancelled by an event after its authorisation
constexpr int kDenegada = 3;    // CSTAT 110, 301, 302 or 303: the number is spent, the sale stays unsold
} // namespace nfcestatus

// NFCE.CONTINGENCIA of a document issued offline (tpEmis 9); null for one issued normally.
// Such a row has STATUS 1 from its issue: the sale is concluded, its stock and cash flow booked.
namespace nfcecontingencia {
constexpr int kPendente = 1;    // not yet transmitted (or no verdict yet)
constexpr int kAutorizada = 2;  // transmitted and authorised (CSTAT, protocol)
constexpr int kRejeitada = 3;   // rejected at transmission (CSTAT, CONTINGENCIA_MENSAGEM): to be corrected
} // namespace nfcecontingencia

// What became of an NFCE row: the one classification of the till, the history and the reports.
enum class SituacaoNfce {
    NaoEnviada,  // no key stored: nothing left the till
    Indefinida,  // key stored, no verdict recorded: the authority may have authorised it
    Rejeitada,   // a definite rejection recorded in CSTAT
    Autorizada,
    Denegada,    // a denial recorded (CSTAT 110, 301-303): the number is spent
    Contingencia,           // issued offline, not transmitted yet (or no verdict yet)
    ContingenciaRejeitada,  // issued offline and rejected at transmission: to be corrected and sent again
    Cancelada,
};
SituacaoNfce situacaoDaLinha(const sql::Row &nfce);
// Issued offline and not authorised yet, pending or rejected at transmission: the sale is concluded.
inline bool emContingencia(SituacaoNfce s)
{
    return s == SituacaoNfce::Contingencia || s == SituacaoNfce::ContingenciaRejeitada;
}
// "autorizada", "indefinida"...; an offline document is "contingencia", rejected at transmission or not.
QString nomeDaSituacao(SituacaoNfce s);

// The sale's identity, assigned to its CUPOM row on first use. Throws when the sale is missing.
// `conhecida`: the identity the caller's copy of the row already holds (it never changes once given).
QString identidadeDaVenda(QSqlDatabase db, int codGerenciador, int codCupom, const QString &conhecida = {});
// NFCE rows issued for a sale identity, newest first (none for an empty identity).
QList<sql::Row> nfcesDaVenda(QSqlDatabase db, const QString &identidade);

// Why the open sale cannot be cancelled or changed now (an NFC-e authorised or with an unknown
// outcome; a denied sale may be cancelled, never issued again), in words for the cashier; empty when it can.
QString bloqueioDaVenda(QSqlDatabase db, int codGerenciador, int codCupom);
// The sale screen's check before it cancels or changes its open sale: throws
// std::runtime_error with bloqueioDaVenda's text.
void exigirVendaAlteravel(QSqlDatabase db, int codGerenciador, int codCupom);

// The same for a sale entered directly as its NFC-e (second layout): its NFCE row is the fiscal
// record itself, so a denied or cancelled one is not changed or deleted either. Empty when the
// row may still change (never sent, or rejected: it is sent again under its number).
QString bloqueioDaNfce(QSqlDatabase db, int codGerenciador, int codNfce);
void exigirNfceAlteravel(QSqlDatabase db, int codGerenciador, int codNfce);

} // namespace tkavlo::checkout

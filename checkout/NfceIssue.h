#pragma once
// The NFC-e road of "Finalizar" (TIPO_CUPOM 1): fiscal records from the sale, engine
// configuration, document, key stored before the send, send, status query, reload from the
// authorised file, the authorisation recorded (row, stock, cash flow) and only then the
// DANFE printed and its PDF written.
#include "checkout/ModoContingencia.h"
#include "checkout/LeiauteNfce.h"
#include "checkout/NfceSettings.h"
#include "checkout/SaleNfceState.h"
#include "data/Sql.h"
#include "model/nfe.hpp"
#include "sale/VendaFechada.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
namespace exchange {
class Certificado;
}
}

namespace tkavlo::checkout {

class NfceTransmitter;
class FalhaTransmissao;

// The authority's answer for a document whose number was voided: "NF-e já está inutilizada".
constexpr int kNumeroInutilizadoNaSefaz = 206;

// One DANFE NFC-e to print or to write as PDF.
struct NfceDanfeJob {
    fiscal::NFeEngine &engine;
    const fiscal::NFe &documento;  // read back from the signed (authorised) XML: what the DANFE prints
    QString printerName;
    QString pdfFolder;
    bool viaConsumidor = true;  // false: the establishment's copy of a contingency document
    bool cancelada = false;     // the cancellation layout ("NFC-e CANCELADA")
    std::string procEventoNFe;  // the registered cancellation (its protocol and time are printed)
};

// What the road reports to the window.
struct NfceCallbacks {
    std::function<void(const QString &line)> appendLine;   // MemoResp progress line
    std::function<void(const QString &text)> replaceText;  // MemoResp := document text
    // Prints on the configured printer, no preview. Raises on failure. Not set: nothing printed.
    std::function<void(const NfceDanfeJob &)> printDanfe;
    // Writes the PDF and returns its path. Raises on failure. Not set: no PDF.
    std::function<QString(const NfceDanfeJob &)> writePdf;
};

using tkavlo::MeioPagamento;
using tkavlo::Pagamento;

struct NfceSale {
    int codGerenciador = 0;
    int codCupom = 0;
    double totalAPagar = 0;  // the finalisation window's amount due
    QList<Pagamento> pagamentos{};  // each means used, in the window's order; none: all in cash
    double troco = 0;             // amount tendered minus amount due
    // The NFC-e the second sale screen entered directly (0: the first layout's, made from the
    // CUPOM by the road), and its NFCE_PAGAMENTOS rows in ITEM order.
    int codNfce = 0;
    QList<sql::Row> linhasPagamento{};
    LeiauteNfce leiaute{};
    // The first layout's CUPOM row as the closed sale carries it; empty: the road reads it once.
    sql::Row cupom{};
};

struct NfceOutcome {
    int codNfce = 0;
    QString chave;
    int cStat = 0;            // the verdict: of the status query, else of the send
    QString protocolo;
    QString xMotivo;
    bool autorizada = false;  // recorded STATUS 1 (cStat 100 or 150)
    bool denegada = false;    // recorded STATUS 3
    bool reaproveitada = false;  // an earlier send of the sale was settled instead of a new NFC-e
    bool contingencia = false;   // issued offline (tpEmis 9): the sale is concluded, the NFC-e pending
    QString arquivoXml, arquivoPdf;
    QString erroImpressao;    // printing or PDF failure after the outcome was recorded
};

// Prints (when `imprimir` and the callback is set) and writes as PDF the DANFE of the engine's
// first document, drawn from its signed XML. The consumer's copy is printed and written; a
// document issued offline and not yet authorised also prints the establishment's copy.
// `procEventoNFe`: the cancellation registered, for the cancelled layout. Returns the failures,
// one line each (empty when none); `arquivoPdf` gets the PDF written.
QString imprimirEGravarDanfe(const NfceCallbacks &cb, fiscal::NFeEngine &engine, const NfceEngineSettings &settings,
                             bool imprimir, bool cancelada, QString &arquivoPdf, const std::string &procEventoNFe = {});

class NfceIssue {
public:
    NfceIssue(QSqlDatabase db, sql::Row gerenciador, NfceLocalSettings local, NfceCallbacks callbacks = {},
              Relogio relogio = relogioDoSistema());
    ~NfceIssue();

    // The engine the window owns (its fixed settings applied once).
    fiscal::NFeEngine &engine() { return *m_engine; }

    // Runs the road for a sale, which has at most one NFC-e: an earlier one whose outcome is
    // unknown is settled first (resolver), and a new number is drawn only when there is none
    // or it was definitely rejected. Raises with the Portuguese reason when the document was
    // not issued: a plain error for a bad company record or settings (nothing written),
    // FalhaNfce for the rest (rejection, denial, unreachable authority, unknown outcome, lost
    // database, a sale already authorised). A printing failure after the outcome was recorded
    // does not raise: it comes back in erroImpressao.
    NfceOutcome emitir(const NfceSale &venda);
    // The road for a closed sale, as the finalisation window and the headless sale give it.
    NfceOutcome emitir(const VendaFechada &venda);

    // Settles one NFCE row whose outcome is unknown without drawing a number: the status query,
    // and when the authority has no verdict the same signed document sent again. An authorised
    // or denied verdict is recorded (authorised: row, stock and cash flow once) and the DANFE
    // printed (authorised only) and written as PDF. Returns Autorizada, Denegada or Rejeitada
    // (recorded in CSTAT); raises FalhaNfce when it stays unknown. It acts under the row's
    // claim (ReservaNfce) and on the row as it is then: one another process settled meanwhile
    // is returned as that process recorded it. An authorised row without its authorised procNFe
    // gets it (from this till's file, or its signed document consulted); nothing else changes.
    SituacaoNfce resolver(const sql::Row &nfce, NfceOutcome &out);

    // NFeStatusServico4 for the company: 107 in operation, 108/109 paused. Raises
    // FalhaTransmissao when the authority cannot be asked.
    int statusDoServico();

    // Sends a document issued offline (CONTINGENCIA 1): its protocol consulted first, else the
    // same signed document sent. Authorised: recorded (no stock or cash flow again) and the
    // authorised file kept; rejected: flagged for correction (CONTINGENCIA 3). Returns the
    // situation after it; raises FalhaNfce when the authority gave no verdict.
    SituacaoNfce transmitirContingencia(const sql::Row &nfce, NfceOutcome &out);

private:
    NfceEngineSettings configurar(const QDate &lancamento);
    // The first layout: a new NFCE row from the sale's CUPOM, then sent.
    NfceOutcome emitirNova(const NfceSale &venda);
    // The row's NFC-e issued offline (tpEmis 9) under the same number, and the sale concluded.
    NfceOutcome emitirEmContingencia(const sql::Row &nfce, const NfceSale &venda, const NfceEngineSettings &settings);
    // The status service asked when the last sends failed: paused or unreachable enters contingency.
    void verificarServico(const NfceEngineSettings &settings);
    int empresa() const;
    // The second layout: the NFC-e row already written, issued under its own number (again
    // after a rejection, settled first when its outcome is unknown).
    NfceOutcome emitirDigitada(const NfceSale &venda);
    // Builds, signs, sends and records one NFCE row's document, under the row's claim.
    // `pronto`: the engine already holds this row's document, signed and validated with these
    // settings (emitirNova made it when it drew the number).
    NfceOutcome emitirLinha(const sql::Row &nfce, const NfceSale &venda, const NfceEngineSettings *pronto = nullptr);
    // emitirLinha() once the key is stored: the send, the query, the verdict recorded.
    NfceOutcome transmitirComChave(const sql::Row &nfce, const NfceSale &venda, const NfceEngineSettings &settings,
                                   NfceTransmitter &transmissor, fiscal::NotaFiscal &nf, NfceOutcome &out);
    // Raises FalhaNfce (Recusada) when the signed document would not fit in the authority's
    // batch message: the cashier is told to split the sale.
    void exigirTamanhoAceito(const fiscal::NotaFiscal &nf);
    // The authority holds the row's number as voided (206): recorded so; the first layout's
    // sale goes on under the next number (emitirNova draws it), the second's is refused.
    [[noreturn]] void numeroInutilizado(const sql::Row &nfce, const NfceSale &venda, const FalhaTransmissao &f,
                                        const QString &chave);
    void registrarVeredito(const sql::Row &nfce, NfceOutcome &out);
    // After a write that was to record an outcome: when it changed no row, the row as it is now
    // decides; unless `jaRegistrado` finds that very outcome there, raises falhaDeRegistro.
    void conferir(bool alterou, const sql::Row &nfce, const QString &chave,
                  const std::function<bool(const sql::Row &)> &jaRegistrado);
    // The row as it is now, read once this process holds its claim.
    sql::Row linhaReservada(const sql::Row &lida);
    void imprimirEGravarPdf(const NfceEngineSettings &settings, bool imprimir, NfceOutcome &out);
    // The signed normal document of a number that goes out in contingency never reached the
    // authority: renamed <key>-nfe-nao-enviada.xml.
    void separarNaoEnviado(const NfceEngineSettings &settings, const QString &chave);
    void linha(const QString &texto);

    QSqlDatabase m_db;
    sql::Row m_gerenciador;
    NfceLocalSettings m_local;
    NfceCallbacks m_cb;
    std::unique_ptr<fiscal::NFeEngine> m_engine;
    std::shared_ptr<fiscal::exchange::Certificado> m_certificado;
    Relogio m_relogio;
    int m_numerosSaltados = 0;  // numbers of this sale the authority answered as voided
};

} // namespace tkavlo::checkout

#pragma once
// The NFC-e road of "Finalizar" (TIPO_CUPOM 1): fiscal records from the sale, engine
// configuration, document, key stored before the send, send, status query, reload from the
// authorised file, the authorisation recorded (row, stock, cash flow) and only then the
// DANFE printed and its PDF written.
#include "checkout/NfceSettings.h"
#include "data/Sql.h"
#include "sale/VendaFechada.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
namespace exchange {
class Certificado;
}
}

namespace tkavlo::checkout {

class NfceTransmitter;

// One DANFE NFC-e to print or to write as PDF.
struct NfceDanfeJob {
    fiscal::NFeEngine &engine;
    const fiscal::NotaFiscal &nota;
    QString printerName;
    QString pdfFolder;
    bool viaConsumidor = false;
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

struct NfceSale {
    int codGerenciador = 0;
    int codCupom = 0;
    double totalAPagar = 0;  // the finalisation window's amount due
};

struct NfceOutcome {
    int codNfce = 0;
    QString chave;
    int cStat = 0;            // of the status query; 0 when it was not executed
    QString protocolo;
    bool autorizada = false;  // recorded STATUS 1
    bool reaproveitada = false;  // an earlier send of the sale turned out authorised
    QString arquivoXml, arquivoPdf;
    QString erroImpressao;    // printing or PDF failure after the outcome was recorded
};

class NfceIssue {
public:
    NfceIssue(QSqlDatabase db, sql::Row gerenciador, NfceLocalSettings local, NfceCallbacks callbacks = {});
    ~NfceIssue();

    // The engine the window owns (its fixed settings applied once).
    fiscal::NFeEngine &engine() { return *m_engine; }

    // Runs the road. Raises with the Portuguese reason when the document was not issued
    // (bad company record or settings before anything is written; rejection, unreachable
    // authority, invalid document after the rows and the key are stored). A printing failure
    // after the outcome was recorded does not raise: it comes back in erroImpressao.
    NfceOutcome emitir(const NfceSale &venda);
    // The road for a closed sale, as the finalisation window and the headless sale give it.
    NfceOutcome emitir(const VendaFechada &venda)
    {
        return emitir(NfceSale{venda.codGerenciador, venda.numero, venda.totalAPagar});
    }

private:
    bool concluirAnterior(const sql::Row &anterior, const NfceEngineSettings &settings,
                          const std::shared_ptr<fiscal::exchange::Certificado> &certificado, NfceOutcome &out);
    void registrarAutorizacao(const sql::Row &nfce, const QString &chave, const QString &protocolo);
    void imprimirEGravarPdf(const NfceEngineSettings &settings, bool imprimir, NfceOutcome &out);
    void linha(const QString &texto);

    QSqlDatabase m_db;
    sql::Row m_gerenciador;
    NfceLocalSettings m_local;
    NfceCallbacks m_cb;
    std::unique_ptr<fiscal::NFeEngine> m_engine;
};

} // namespace tkavlo::checkout

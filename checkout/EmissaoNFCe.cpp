#include "checkout/EmissaoNFCe.h"
#include "checkout/EstradaNFCe.h"

#include "checkout/NfceIssue.h"
#include "checkout/NfceReconciliation.h"
#include "shell/Dialogs.h"
#include "shell/StartUp.h"
#include "engine.hpp"
#include "receipt/TDANFCeEscPos.h"
#include "receipt/TDANFCeReport.h"
#include "shell/Principal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include "settings/InstallFolder.h"

namespace tkavlo {

namespace {

// The DANFE component as the first finalisation layout sets it: the engine's document, the
// company's printer, no preview, the month's PDF folder, margins top/bottom 0.8, left 1.5,
// right 0.5; decimals, masks and the item font keep the component's defaults (2, ",0.00",
// "Lucida Console").
receipt::TDANFCeReport danfeDo(const checkout::NfceDanfeJob &job)
{
    receipt::TDANFCeReport danfe;
    danfe.SetNFeEngine(&job.engine);
    danfe.Impressora = job.printerName;
    danfe.MostraPreview = false;
    danfe.PathPDF = job.pdfFolder;
    danfe.ViaConsumidor = job.viaConsumidor;
    danfe.MargemSuperior = danfe.MargemInferior = 0.8;
    danfe.MargemEsquerda = 1.5;
    danfe.MargemDireita = 0.5;
    return danfe;
}

QString gravaPdfDanfe(const checkout::NfceDanfeJob &job)
{
    receipt::TDANFCeReport danfe = danfeDo(job);
    danfe.ImprimirDANFEPDF(&job.nota.NFe);
    return danfe.ArquivoPDF();
}

class EstradaNfceIssue : public EstradaNFCe {
public:
    explicit EstradaNfceIssue(SaidaDanfe imprimir) : m_imprimir(std::move(imprimir)) {}

    checkout::NfceOutcome emite(QSqlDatabase db, const VendaFechada &venda, const ProgressoNfce &progresso) override
    {
        checkout::NfceCallbacks cb;
        cb.appendLine = progresso.appendLine;
        cb.replaceText = progresso.replaceText;
        if (m_imprimir) {
            cb.printDanfe = [this](const checkout::NfceDanfeJob &job) {
                // A thermal printer named in travek.ini [DANFE_POS] takes the receipt in ESC/POS.
                if (receipt::imprimirDanfeEscPos(InstallFolder::settingsFile(), &job.engine, &job.nota.NFe))
                    return;
                receipt::TDANFCeReport danfe = danfeDo(job);
                danfe.Imprimir = m_imprimir;
                danfe.ImprimirDANFE(&job.nota.NFe);
            };
        }
        cb.writePdf = gravaPdfDanfe;
        checkout::NfceIssue issue(db, venda.gerenciador,
                                  checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()),
                                  std::move(cb));
        return issue.emitir(venda);
    }

private:
    SaidaDanfe m_imprimir;
};

} // namespace

QList<checkout::NfceReconciliada> reconciliaNfce(QSqlDatabase db, std::optional<int> codGerenciador)
{
    checkout::NfceCallbacks cb;
    cb.writePdf = gravaPdfDanfe;
    checkout::NfceReconciliation r(db, checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()),
                                   std::move(cb));
    return r.executar(codGerenciador);
}

void registerNfceRoad(SaidaDanfe imprimir)
{
    setEstradaNFCe([imprimir] { return std::make_unique<EstradaNfceIssue>(imprimir); });
    // After login the company's NFC-e left without an answer are settled before any new sale.
    setAfterLogin([](TfrmPrincipal &principal) {
        const QString resumo = checkout::NfceReconciliation::resumo(
            reconciliaNfce(principal.qryTemp(), principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt()));
        if (!resumo.isEmpty())
            dialogs().information(resumo, QStringLiteral("TRAVEK - NFC-e pendentes"));
    });
}

} // namespace tkavlo

/*
 * Settles documents in two passes over one connection: reconciliaNfce first, for those without a
 * known outcome, then transmiteContingencias for those issued offline. Result lines go to standard
 * output and explanations to standard error, so a script can read the first without filtering. The
 * exit code is worked out from both passes at the end.
 */
#include "ReconcileCommand.h"
#include "app/PlataformaSemTela.h"
#include "app/StartUpChecks.h"

#include "checkout/EmissaoNfce.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/TransmissorContingencia.h"
#include "data/Conecta.h"

#include <QGuiApplication>
#include <QTextStream>

namespace tkavlo {

int runReconcileCommand(int argc, char *argv[])
{
    // Qt picks its platform while the application object is built, so this call has to stay above
    // it.
    preparaPlataformaSemTela(); // receipts and the DANFE are drawn without a screen
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The same refusals as the till's start: a settings problem is named as such, before the
    // database named by those settings is opened.
    if (const QString problema = startUpProblem(); !problema.isEmpty()) {
        err << problema << Qt::endl;
        return 1;
    }
    TdmConecta data;
    QString erro;
    if (!data.open(&erro)) {
        err << erro << Qt::endl;
        return 1;
    }
    // An exception in either pass ends the run with 1. Lines already written stay visible, since
    // Qt::endl flushes each one.
    try {
        const QList<checkout::NfceReconciliada> resultado = reconciliaNfce(data.Connection());
        for (const checkout::NfceReconciliada &r : resultado) {
            out << checkout::NfceReconciliation::linha(r) << Qt::endl;
            if (!r.mensagem.isEmpty())
                err << r.chave << ": " << r.mensagem << Qt::endl;
        }
        // Then what was issued in contingency, once the authority answers.
        const checkout::ResultadoContingencia contingencia = transmiteContingencias(data.Connection());
        for (const checkout::NfceReconciliada &r : contingencia.documentos) {
            out << checkout::NfceReconciliation::linha(r) << Qt::endl;
            if (!r.mensagem.isEmpty())
                err << r.chave << ": " << r.mensagem << Qt::endl;
        }
        for (const checkout::NfceReconciliada &r : contingencia.aCorrigir) {
            out << checkout::NfceReconciliation::linha(r) << Qt::endl;
            err << r.chave << ": " << r.mensagem << Qt::endl;
        }
        for (const QString &aviso : contingencia.rejeitadas + contingencia.avisosDePrazo)
            err << aviso << Qt::endl;
        // Either pass alone is enough for 1: if the first leaves nothing undefined but a
        // contingency document is still pending, the command exits 1.
        return checkout::NfceReconciliation::restaIndefinida(resultado)
                       || checkout::TransmissorContingencia::restaPendente(contingencia)
                   ? 1
                   : 0;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

} // namespace tkavlo

/*
 * Builds the function that prints one DANFE: ESC/POS is tried first, and the page report goes
 * through imprimir only when that returns false.
 */
#include "checkout/ImpressoraDanfe.h"
#include "checkout/DanfeDaTarefa.h"

#include "receipt/TDANFCeEscPos.h"
#include "settings/InstallFolder.h"

namespace tkavlo {

ImpressoraDanfe impressaoNoPapel(SaidaDanfe imprimir)
{
    // The empty function tells the caller that nothing prints, so ESC/POS is not tried either.
    if (!imprimir)
        return {};
    return [imprimir](const checkout::NfceDanfeJob &job) {
        const receipt::ImpressaoDanfe impressao{job.cancelada, job.viaConsumidor,
                                                receipt::cancelamentoDoXml(job.procEventoNFe)};
        if (receipt::imprimirDanfeEscPos(InstallFolder::settingsFile(), &job.engine, &job.documento, impressao))
            return;
        receipt::TDANFCeReport danfe = danfeDaTarefa(job);
        danfe.Imprimir = imprimir;
        if (job.cancelada)
            danfe.ImprimirDANFECancelado(&job.documento);
        else
            danfe.ImprimirDANFE(&job.documento);
    };
}

} // namespace tkavlo

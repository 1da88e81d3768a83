/*
 * Concludes a sale with a text box as its progress display: two callbacks write into the box while
 * conclui works, and a printing failure is shown once it has returned.
 */
#include "till/ConclusaoComProgresso.h"

#include "till/ConclusaoVenda.h"
#include "ui/Dialogs.h"

#include <QPlainTextEdit>

namespace tkavlo {

void concluiComProgresso(QSqlDatabase db, const VendaFechada &venda, QPlainTextEdit *memo)
{
    if (ConclusaoVenda::emiteNfce(venda))
        memo->clear();
    ProgressoNfce progresso;
    // The callbacks keep the bare memo pointer, so the box must stay alive until conclui returns.
    progresso.appendLine = [memo](const QString &linha) {
        memo->appendPlainText(linha);
        memo->repaint(); // the road blocks the event loop while it waits for the authority
    };
    progresso.replaceText = [memo](const QString &texto) {
        memo->setPlainText(texto);
        memo->repaint();
    };
    const ResultadoConclusao r = ConclusaoVenda(db, recibos()).conclui(venda, progresso);
    if (!r.erroImpressao.isEmpty())
        dialogs().error(r.erroImpressao);
}

} // namespace tkavlo

#pragma once
#include "checkout/Recibos.h"
#include "sale/FechamentoVenda.h"
#include "sale/Pagamentos.h"
#include "till/CadNFCe.h"
#include "ui/JanelaFinalizacao.h"
#include "ui/PainelPagamentos.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tkavlo {

class WindowSession;

// "TRAVEK - Finaliza Venda": closes the sale of the first sale screen. At show the
// sale's totals are recomputed from its items and stored; the four payment boxes
// give the paid total and the change ("Troco:") or what is missing ("Falta:");
// "Finalizar" is refused while something is missing; otherwise the closing core writes
// the change to the hand-off file and concludes the sale as the company's TIPO_CUPOM
// says (0 roll receipt + stock + cash flow, 1 NFC-e, 2 A4 receipt), then both windows
// are reset and this one closes. "Voltar" closes and keeps the sale.
class TfrmCadNfeFinaliza : public JanelaFinalizacao, public CaixasPadrao {
    Q_OBJECT
public:
    // The sale open on `tela`, handed over by the sale screen.
    TfrmCadNfeFinaliza(WindowSession &principal, TfrmCadNFCe &tela);

    void actAtualizaTotais();
    void btnFinalizarClick();
    // The sale number, as shown by the sale screen when this window was shown.
    const QString &cod_cupom() const { return m_codCupom; }
    WindowSession &principal() { return m_principal; }
    TfrmCadNFCe &telaVenda() { return *m_venda; }

    PainelPagamentos *painel;

protected:
    void primeiraExibicao() override;

private:
    void montaTela();
    void finaliza();
    void reinicia();

    QPointer<TfrmCadNFCe> m_venda;
    FechamentoVenda m_fechamento;
    QString m_codCupom;
};

extern QPointer<TfrmCadNfeFinaliza> frmCadNfeFinaliza;

} // namespace tkavlo

#pragma once
#include "checkout/Recibos.h"
#include "sale/FechamentoVenda.h"
#include "sale/Pagamentos.h"
#include "till/CadNFCe.h"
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
class TfrmCadNfeFinaliza : public QWidget, public CaixasPadrao {
    Q_OBJECT
public:
    // Throws when the sale screen is not open.
    explicit TfrmCadNfeFinaliza(WindowSession &principal);

    void actAtualizaTotais();
    void btnFinalizarClick();
    // The sale number, as shown by the sale screen when this window was shown.
    const QString &cod_cupom() const { return m_codCupom; }
    WindowSession &principal() { return m_principal; }
    TfrmCadNFCe &telaVenda() { return *m_venda; }

    PainelPagamentos *painel;
    QPushButton *btnVoltar;
    QPushButton *btnFinalizar;
    QPlainTextEdit *MemoResp;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaTela();
    void FormShow();
    void finaliza();
    void reinicia();
    bool protegido(const std::function<void()> &acao);

    WindowSession &m_principal;
    QPointer<TfrmCadNFCe> m_venda;
    FechamentoVenda m_fechamento;
    QString m_codCupom;
    bool m_mostrada = false;
};

extern QPointer<TfrmCadNfeFinaliza> frmCadNfeFinaliza;

} // namespace tkavlo

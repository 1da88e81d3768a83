#pragma once
#include "ui/ItensDocumentoModel.h"
#include "ui/TelaEntradaVenda.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tkavlo {

// What the order and quotation windows share over the sale-entry window base: the customer,
// representative, "Observações" and "Frete" panel, the nine function keys (F2 start, F3 to
// F10 as in every sale-entry window) and the hand-over to the finalisation window.
class TelaPedido : public TelaEntradaVenda {
    Q_OBJECT
public:
    TelaPedido(WindowSession &principal, TipoDocumento tipo, const QString &nomeFinalizacao);


    // Read by the finalisation: the typed header fields reach the open header.
    void passaCamposAoCabecalho();
    // After the finalisation: nothing open, displays cleared.
    void reinicia();
    const QList<sql::Row> &itens() const { return m_itens.rows(); }

    QLabel *lblCupom;
    QLineEdit *edtCliente;
    QPushButton *btnCliente;
    QLineEdit *edtNome;
    QLineEdit *edtRepresentante;
    QLineEdit *edtNomeRepresentante;
    QPushButton *btnRepresentante;
    QPlainTextEdit *memObservacoes;
    QLineEdit *edtFrete;
    QLabel *lblUsuario;
    QLabel *lblSair;
    QPushButton *btnIniciarVenda;
    QPushButton *btnFinalizar;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void abreFinalizacao() override;
    // The searches answer the orders or the quotations window, as the document is.
    Solicitante solicitante() const override;
    // F5 and F8 with nothing open say so.
    void semDocumentoAberto() override;
    void documentoCancelado() override;
    // Nothing chosen in the search adds nothing.
    void produtoPesquisado(const sql::Row &produto) override;
    // Starts a document and fills the panel; false when it could not start.
    bool iniciaVenda() override;
    void mostraRepresentante();
    // Room under the command buttons for a window's own controls.
    QVBoxLayout *lateral() const { return m_lateral; }

    ItensDocumentoModel m_itens;

private:
    void montaTela(const QString &titulo);
    void freteLido();

    QString m_nomeFinalizacao;
    QVBoxLayout *m_lateral = nullptr;
};

} // namespace tkavlo

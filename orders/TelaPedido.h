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

// What the order and quotation windows share over the sale-entry core of their kind: the
// customer, representative, "Observações" and "Frete" panel, the nine function keys (F2
// start, F3 price check, F4 quantity, F5 cancel line, F6 product search, F7 cancel, F8
// discount, F9 finalisation, F10 description) and the hand-over to the finalisation window.
class TelaPedido : public TelaEntradaVenda {
    Q_OBJECT
public:
    TelaPedido(WindowSession &principal, TipoDocumento tipo, const QString &nomeFinalizacao);

    void actIniciar();           // F2
    void actConsultaProdutos();  // F3
    void actAlteraQuantidade();  // F4
    void actCancelaItem();       // F5
    void actProdutoSemCodigo();  // F6
    void actCancelar();          // F7
    void actDesconto();          // F8
    void actFinalizar();         // F9
    void actAlteraDescricao();   // F10
    void codigoDeBarrasLido() override;
    void fecha() override;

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
    QLabel *Label7;
    QLabel *lblSair;
    QPushButton *btnIniciarVenda;
    QPushButton *btnFinalizar;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool teclaDeFuncao(int key) override;
    void showEvent(QShowEvent *event) override;
    // Starts a document and fills the panel; false when it could not start.
    bool inicia();
    void recarregaItens();
    void mostraRepresentante();
    // Room under the command buttons for a window's own controls.
    QVBoxLayout *lateral() const { return m_lateral; }

    ItensDocumentoModel m_itens;

private:
    void montaTela(const QString &titulo);
    void adicionaItem(const QString &codigoDeBarras, const QString &codProduto);
    void clienteLido();
    void representanteLido();
    void freteLido();
    QString nomeDaEmpresa(const QVariant &codigo) const;

    QString m_nomeFinalizacao;
    QVBoxLayout *m_lateral = nullptr;
    bool m_lendo = false;
};

} // namespace tkavlo

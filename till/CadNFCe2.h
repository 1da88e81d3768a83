#pragma once
#include "ui/ItensDocumentoModel.h"
#include "till/TelaVenda.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tkavlo {

class WindowSession;

// "TRAVEK - NFC-e", second layout (TIPO_CUPOM 3): the sale is entered directly as an NFC-e.
// F2 inserts the NFCE row (refused while one is open), every product rung up is an
// NFCE_PRODUTOS row stored at once; the customer (code, search, "Nome"), the representative
// (remembered in travek.ini), the buyer-presence choice "Tipo Atendimento" and F10
// "&Altera Nome" complete it; an imported order spreads its freight over the lines.
// F9 hands the open NFC-e to the finalisation "frmCadNfeFinaliza2". Closing destroys the
// window; an open NFC-e stays stored as it is.
class TfrmCadNFCe2 : public TelaVenda {
    Q_OBJECT
public:
    explicit TfrmCadNFCe2(WindowSession &principal);
    ~TfrmCadNFCe2() override;

    // ---- Read and reset by the finalisation --------------------------------------------
    // Whether an NFC-e is open on this screen.
    bool vendaAberta() const { return m_venda.aberta(); }
    // The open NFC-e's keys (0 / null when none is open). Its NFCE row, as kept in memory
    // until it is posted, is venda().cabecalho(); venda().grava() posts it.
    int codNfce() const { return m_venda.numero(); }
    int codGerenciador() const { return m_venda.codGerenciador(); }
    QVariant sequencial() const { return m_venda.cabecalho().value(QStringLiteral("SEQUENCIAL")); }
    // Buyer presence: the index of "Tipo Atendimento" (0 não presencial, 1 presencial,
    // 2 presencial sem PIN pad).
    int tipoAtendimento() const;
    // The customer: the NFCE row's COD_CLIENTE (null when none) and the "Nome" display.
    QVariant codCliente() const;
    QString nomeCliente() const;
    QString nomeRepresentante() const;
    // The buyer label: the CPF, or "Sem Identificação".
    QString comprador() const;
    // The NFC-e's items as last loaded, in item order.
    const QList<sql::Row> &itens() const { return m_itens.rows(); }
    // After the finalisation: no NFC-e open, displays, customer and representative cleared.
    void reiniciaVenda();

    QLineEdit *edtCliente;
    QPushButton *btnCliente;
    QLineEdit *edtNomeCliente;
    QLineEdit *edtRepresentante;
    QPushButton *btnRepresentante;
    QLineEdit *edtNomeRepresentante;
    QComboBox *cbTipoAtendimento;
    QPushButton *btnIniciarVenda;
    QPushButton *btnFinalizar;
    QPushButton *btnAlteraNome;

protected:
    bool iniciaVenda() override;
    void pedidoImportado() override;
    void showEvent(QShowEvent *event) override;
    void abreFinalizacao() override;
    Solicitante solicitante() const override { return Solicitante::ch_cadNfe2; }
    void documentoCancelado() override;
    void compradorMudou(const QString &cpf) override { mostraComprador(cpf); }
    void cabecalhoMudou() override;

private:
    void montaTela();
    void mostraComprador(const QString &cpf);

    ItensDocumentoModel m_itens;
    bool m_mostrada = false;
};

// The open second-layout sale screen (null when closed).
extern QPointer<TfrmCadNFCe2> frmCadNFCe2;

} // namespace tkavlo

#pragma once
#include "ui/TelaEntradaVenda.h"

class QLayout;

namespace tkavlo {

// The frame the two sale screens share over the window base: the header ("Cupom" with the
// document number, the buyer label), the item grid beside the logo, the command buttons and
// the order import, the entry line and the status line ("Usuário:", the NFC-e picture, the
// message label, "Sair (ESC)"). A click on "Sair (ESC)" leaves; a double click on the logo
// changes it.
class TelaVenda : public TelaEntradaVenda {
    Q_OBJECT
public:
    void actImportarPedido(); // "&Importar"

    QLabel *lblCupom;
    QLabel *lblCPF;
    QLabel *lblUsuario;
    QLabel *imgStatusNFCe;
    QLabel *imgLogo;
    QLabel *lblSair;
    QLineEdit *edtPedido;
    QPushButton *btnImportar;

protected:
    TelaVenda(WindowSession &principal, TipoDocumento tipo);

    // Lays the frame out with the window's command buttons (two per row) and, under the
    // header, the window's own line of fields (none when null).
    void montaMoldura(const QList<QPushButton *> &botoes, QLayout *linhaPropria);
    // After "&Importar" copied an order's lines (grid and totals shown again): the window's own
    // displays of what the order brought (the customer, the buyer).
    virtual void pedidoImportado() = 0;
    // "&Importar": the order number typed ("Insira um pedido."), the import confirmed and the
    // order found ("Pedido não cadastrado."), a sale started by `iniciaVenda` (as F2 does; when
    // none is started the lines go to the open sale) and the order's lines copied into it ("Pedido
    // sem produtos"). False when any of these fails.
    bool importaPedido();
    // Shows the NFC-e picture (17 or 18) and the logged-in user.
    void mostraStatus(int imagem);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tkavlo

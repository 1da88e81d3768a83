/*
 * Builds the frame shared by two sale screens, brings a stored order into the sale and answers
 * clicks on the exit label and the logo. The constructor creates and names widgets without placing
 * them; the derived window has to call montaMoldura, which arranges and styles them and installs
 * the event filter the mouse actions depend on. An import runs from the button through
 * importaPedido, which checks and copies, and back to actImportarPedido, which refreshes the
 * screen.
 */
#include "till/TelaVenda.h"

#include "ui/Dialogs.h"
#include "ui/WindowSession.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

TelaVenda::TelaVenda(WindowSession &principal, TipoDocumento tipo) : TelaEntradaVenda(principal, tipo)
{
    setProperty("maximizada", true);
    lblCupom = new QLabel(this);
    lblCPF = new QLabel(this);
    lblUsuario = new QLabel(this);
    imgStatusNFCe = new QLabel(this);
    imgLogo = new QLabel(this);
    lblSair = new QLabel(QStringLiteral("Sair (ESC)"), this);
    edtPedido = new QLineEdit(this);
    btnImportar = new QPushButton(QStringLiteral("&Importar"), this);
    const QList<QPair<QWidget *, const char *>> nomes{
        {lblCupom, "lblCupom"}, {lblCPF, "lblCPF"}, {lblUsuario, "lblUsuario"}, {imgStatusNFCe, "imgStatusNFCe"},
        {imgLogo, "imgLogo"}, {lblSair, "lblSair"}, {edtPedido, "edtPedido"},
        {btnImportar, "btnImportar"}};
    // The style sheet in montaMoldura selects on these names (`#lblCupom`, `#imgLogo`), so
    // renaming one here drops its styling there.
    for (const auto &[w, nome] : nomes)
        w->setObjectName(QString::fromLatin1(nome));
}

// Call it once, after the window's object name is set: the name goes into the style sheet's first
// selector, and Qt refuses a second root layout on the same window.
void TelaVenda::montaMoldura(const QList<QPushButton *> &botoes, QLayout *linhaPropria)
{
    setStyleSheet(QStringLiteral(
        "#%1 { background: #eef2f6; }"
        "#pnlCabecalho { background: #1f4e79; border-radius: 4px; }"
        "#pnlCabecalho QLabel { color: white; }"
        "#lblTituloCupom { font-size: 12pt; }"
        "#lblCupom { font-size: 22pt; font-weight: bold; }"
        "#lblCPF { font-size: 13pt; }"
        "#edtCodigoBarras, #edtQuantidade { font-size: 20pt; padding: 4px; }"
        "#lblQuantidade { font-size: 18pt; font-weight: bold; color: #1f4e79; }"
        "#lblTotal { font-size: 30pt; font-weight: bold; color: #0b6e2e; background: white;"
        "            border: 1px solid #b8c4d0; border-radius: 4px; padding: 2px 10px; }"
        "QTableView { background: white; font-size: 12pt; }"
        "QPushButton { font-size: 11pt; font-weight: bold; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"
        "#btnCancelarVenda { color: #a01010; }"
        "#lblSair { color: #1f4e79; text-decoration: underline; font-weight: bold; }"
        "#Label7 { color: #a01010; font-weight: bold; }"
        "#imgLogo { background: white; border: 1px solid #b8c4d0; }").arg(objectName()));

    // Header: the document number and the buyer.
    auto *cabecalho = new QWidget(this);
    cabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    cabecalho->setAttribute(Qt::WA_StyledBackground);
    auto *tituloCupom = new QLabel(QStringLiteral("Cupom"), cabecalho);
    tituloCupom->setObjectName(QStringLiteral("lblTituloCupom"));
    lblCupom->setParent(cabecalho);
    lblCupom->setMinimumWidth(120);
    lblCPF->setParent(cabecalho);
    auto *cab = new QHBoxLayout(cabecalho);
    cab->setContentsMargins(14, 8, 14, 8);
    cab->addWidget(tituloCupom);
    cab->addWidget(lblCupom);
    cab->addSpacing(30);
    cab->addWidget(lblCPF, 1);

    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->setAlternatingRowColors(true);
    grdItens->verticalHeader()->hide();
    // Neither a click nor Tab moves the keyboard focus to the grid, so typing stays with the
    // fields.
    grdItens->setFocusPolicy(Qt::NoFocus);

    imgLogo->setFixedSize(220, 90);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setToolTip(QStringLiteral("Duplo clique para trocar o logotipo"));
    carregaLogo(imgLogo, m_principal.campoGerenciador(QStringLiteral("CAMINHO_LOGOTIPO_NFCE")).toString());

    auto *comandos = new QGridLayout;
    comandos->setSpacing(6);
    // Fills row by row: button 4 lands in row 2, column 0, and button 5 beside it in column 1.
    for (int i = 0; i < botoes.size(); ++i)
        comandos->addWidget(botoes[i], i / 2, i % 2);

    edtPedido->setMaxLength(10);
    edtPedido->setMaximumWidth(110);
    connect(btnImportar, &QPushButton::clicked, this, &TelaVenda::actImportarPedido);
    auto *importa = new QHBoxLayout;
    importa->addWidget(new QLabel(QStringLiteral("Importar Pedido"), this));
    importa->addWidget(edtPedido);
    importa->addWidget(btnImportar);
    importa->addStretch();

    auto *lateral = new QVBoxLayout;
    lateral->addWidget(imgLogo, 0, Qt::AlignHCenter);
    lateral->addLayout(comandos);
    lateral->addSpacing(8);
    lateral->addLayout(importa);
    lateral->addStretch();

    lblSair->setCursor(Qt::PointingHandCursor);
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    status->addWidget(lblUsuario);
    status->addSpacing(24);
    status->addWidget(new QLabel(QStringLiteral("NFCe:"), this));
    status->addWidget(imgStatusNFCe);
    status->addSpacing(24);
    status->addWidget(Label7, 1);
    status->addWidget(lblSair);

    auto *centro = new QHBoxLayout;
    centro->addWidget(grdItens, 1);
    centro->addLayout(lateral);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(10, 10, 10, 6);
    raiz->addWidget(cabecalho);
    if (linhaPropria)
        raiz->addLayout(linhaPropria);
    raiz->addLayout(centro, 1);
    raiz->addLayout(linhaDeEntrada());
    raiz->addLayout(status);

    // The window sees every key before its fields.
    installEventFilter(this);
    // Runs after the layouts are in place, because adding them to the window makes their widgets
    // its children, where findChildren reaches them. A widget created later needs the filter
    // installed separately, or its events do not pass through eventFilter first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// The number is checked before iniciaVenda is called, so an empty field, a declined confirmation
// or an unknown order starts no sale.
bool TelaVenda::importaPedido()
{
    const QString numero = edtPedido->text().trimmed();
    if (numero.isEmpty()) {
        dialogs().information(QStringLiteral("Insira um pedido."));
        edtPedido->setFocus();
        return false;
    }
    if (!dialogs().confirm(QStringLiteral("Deseja importar esse Pedido?")))
        return false;
    bool ok = false;
    // Text that is no int fails here: `12a`, or 9999999999, which the ten-character field accepts
    // but which exceeds 2147483647. Both get the same message as an unknown order, without calling
    // existePedido.
    const int codPedido = numero.toInt(&ok);
    if (!ok || !m_venda.existePedido(codPedido)) {
        dialogs().information(QStringLiteral("Pedido não cadastrado."));
        return false;
    }
    // Starts a sale as F2 does; when none is started the lines go to the open sale.
    if (!iniciaVenda() && !documentoAberto())
        return false;
    if (m_venda.importaPedido(codPedido) == 0) {
        dialogs().error(QStringLiteral("Pedido sem produtos"));
        return false;
    }
    return true;
}

void TelaVenda::actImportarPedido()
{
    // Inside protegido an error from one of these steps ends in an error box. The grid and totals
    // are refreshed before pedidoImportado, which is meant to find both already shown.
    protegido([this] {
        if (!importaPedido())
            return;
        recarregaItens();
        atualizaTotais();
        pedidoImportado();
        edtCodigoBarras->setFocus();
    });
}

void TelaVenda::mostraStatus(int imagem)
{
    imgStatusNFCe->setPixmap(imagemStatus(imagem));
    // A pixmap does not tell which picture it is, so its number is kept beside it for reading
    // back.
    imgStatusNFCe->setProperty("imagem", imagem);
    lblUsuario->setText(m_principal.FUsuario);
}

bool TelaVenda::eventFilter(QObject *watched, QEvent *event)
{
    // QLabel has no clicked signal, so its mouse events are caught here; returning true keeps them
    // from the label itself.
    if (event->type() == QEvent::MouseButtonRelease && watched == lblSair) {
        pedeSaida();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == imgLogo) {
        // protegido catches errors here because Qt does not support exceptions leaving an event
        // handler.
        protegido([this] { trocaLogo(imgLogo); });
        return true;
    }
    return TelaEntradaVenda::eventFilter(watched, event);
}

} // namespace tkavlo

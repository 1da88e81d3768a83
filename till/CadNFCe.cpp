#include "till/CadNFCe.h"
#include "till/LookupRequest.h"
#include "till/RegisterLookups.h"

#include "sale/NumeroDigitado.h"

#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/DbError.h"
#include "data/Funcoes.h"
#include "shell/Dialogs.h"
#include "shell/Principal.h"
#include "shell/ProcessValues.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmCadNFCe> frmCadNFCe;
QString statusVenda = QStringLiteral("N");
QString produtoComCodigo;
QString idCSC;

namespace {

const QString kNaoInicializada = QStringLiteral("Venda não inicializada!");

} // namespace

TfrmCadNFCe::TfrmCadNFCe(TfrmPrincipal &principal)
    : TelaEntradaVenda(principal, TipoDocumento::Cupom)
{
    setObjectName(QStringLiteral("frmCadNFCe"));
    setWindowTitle(QStringLiteral("TRAVEK - NFC-e"));
    setProperty("maximizada", true);
    montaTela();

    // Creation.
    produtoComCodigo.clear();
    produtoSemCodigo.clear();
    carregaLogo(imgLogo, principal.campoGerenciador(QStringLiteral("CAMINHO_LOGOTIPO_NFCE")).toString());
    idCSC = IniFile(InstallFolder::settingsFile()).readString(ini::Csc, ini::IdCsc);
}

TfrmCadNFCe::~TfrmCadNFCe() = default;

void TfrmCadNFCe::montaTela()
{
    setStyleSheet(QStringLiteral(
        "#frmCadNFCe { background: #eef2f6; }"
        "#pnlCabecalho { background: #1f4e79; border-radius: 4px; }"
        "#pnlCabecalho QLabel { color: white; }"
        "#lblTituloCupom { font-size: 12pt; }"
        "#lblCupom { font-size: 22pt; font-weight: bold; }"
        "#lblCPF { font-size: 13pt; }"
        "#edtCodigoBarras { font-size: 20pt; padding: 4px; }"
        "#edtQuantidade { font-size: 20pt; padding: 4px; }"
        "#lblQuantidade { font-size: 18pt; font-weight: bold; color: #1f4e79; }"
        "#lblTotal { font-size: 30pt; font-weight: bold; color: #0b6e2e; background: white;"
        "            border: 1px solid #b8c4d0; border-radius: 4px; padding: 2px 10px; }"
        "QTableView { background: white; font-size: 12pt; }"
        "QPushButton { font-size: 11pt; font-weight: bold; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"
        "#btnCancelarVenda { color: #a01010; }"
        "#lblSair { color: #1f4e79; text-decoration: underline; font-weight: bold; }"
        "#Label7 { color: #a01010; font-weight: bold; }"
        "#imgLogo { background: white; border: 1px solid #b8c4d0; }"));

    // Sale header: number, buyer, logo.
    auto *cabecalho = new QWidget(this);
    cabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    cabecalho->setAttribute(Qt::WA_StyledBackground);
    auto *tituloCupom = new QLabel(QStringLiteral("Cupom"), cabecalho);
    tituloCupom->setObjectName(QStringLiteral("lblTituloCupom"));
    lblCupom = new QLabel(cabecalho);
    lblCupom->setObjectName(QStringLiteral("lblCupom"));
    lblCupom->setMinimumWidth(120);
    lblCPF = new QLabel(cabecalho);
    lblCPF->setObjectName(QStringLiteral("lblCPF"));
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(220, 90);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setToolTip(QStringLiteral("Duplo clique para trocar o logotipo"));
    imgLogo->installEventFilter(this);
    auto *cab = new QHBoxLayout(cabecalho);
    cab->setContentsMargins(14, 8, 14, 8);
    cab->addWidget(tituloCupom);
    cab->addWidget(lblCupom);
    cab->addSpacing(30);
    cab->addWidget(lblCPF, 1);

    // Item grid.
    grdItens->setModel(&m_itens);
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->setAlternatingRowColors(true);
    grdItens->verticalHeader()->hide();
    grdItens->horizontalHeader()->setStretchLastSection(true);
    grdItens->setFocusPolicy(Qt::NoFocus);
    const int larguras[] = {60, 356, 110, 110, 100, 120};
    for (int c = 0; c < ItensCupomModel::NumColunas; ++c)
        grdItens->setColumnWidth(c, larguras[c]);

    // Command buttons.
    btnIniciarVenda = botaoDeComando("btnIniciarVenda", QStringLiteral("&Iniciar Venda"), QStringLiteral("(F2)"));
    btnConsProdutos = botaoDeComando("btnConsProdutos", QStringLiteral("&Cons. Produtos"), QStringLiteral("(F3)"));
    btnAlteraQtde = botaoDeComando("btnAlteraQtde", QStringLiteral("&Altera Qtde"), QStringLiteral("(F4)"));
    btnCancelaItem = botaoDeComando("btnCancelaItem", QStringLiteral("&Cancela Item"), QStringLiteral("(F5)"));
    btnProdSemCodigo = botaoDeComando("btnProdSemCodigo", QStringLiteral("&Prod Sem Código"), QStringLiteral("(F6)"));
    btnCancelarVenda = botaoDeComando("btnCancelarVenda", QStringLiteral("&Cancelar Venda"), QStringLiteral("(F7)"));
    btnDesconto = botaoDeComando("btnDesconto", QStringLiteral("&Desconto"), QStringLiteral("(F8)"));
    btnFinalizar = botaoDeComando("btnFinalizar", QStringLiteral("&Finalizar"), QStringLiteral("(F9)"));
    connect(btnIniciarVenda, &QPushButton::clicked, this, &TfrmCadNFCe::actIniciarVenda);
    connect(btnConsProdutos, &QPushButton::clicked, this, &TfrmCadNFCe::actConsultaProdutos);
    connect(btnAlteraQtde, &QPushButton::clicked, this, &TfrmCadNFCe::actAlteraQuantidade);
    connect(btnCancelaItem, &QPushButton::clicked, this, &TfrmCadNFCe::actCancelaItem);
    connect(btnProdSemCodigo, &QPushButton::clicked, this, &TfrmCadNFCe::actProdutoSemCodigo);
    connect(btnCancelarVenda, &QPushButton::clicked, this, &TfrmCadNFCe::actCancelarVenda);
    connect(btnDesconto, &QPushButton::clicked, this, &TfrmCadNFCe::actDesconto);
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNFCe::actFinalizar);
    auto *comandos = new QGridLayout;
    comandos->setSpacing(6);
    const QList<QPushButton *> botoes{btnIniciarVenda, btnConsProdutos, btnAlteraQtde, btnCancelaItem,
                                      btnProdSemCodigo, btnCancelarVenda, btnDesconto, btnFinalizar};
    for (int i = 0; i < botoes.size(); ++i)
        comandos->addWidget(botoes[i], i / 2, i % 2);

    // Order import.
    auto *importa = new QHBoxLayout;
    importa->addWidget(new QLabel(QStringLiteral("Importar Pedido"), this));
    edtPedido = new QLineEdit(this);
    edtPedido->setObjectName(QStringLiteral("edtPedido"));
    edtPedido->setMaxLength(10);
    edtPedido->setMaximumWidth(110);
    btnImportar = new QPushButton(QStringLiteral("&Importar"), this);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    connect(btnImportar, &QPushButton::clicked, this, &TfrmCadNFCe::actImportarPedido);
    importa->addWidget(edtPedido);
    importa->addWidget(btnImportar);
    importa->addStretch();

    auto *lateral = new QVBoxLayout;
    lateral->addWidget(imgLogo, 0, Qt::AlignHCenter);
    lateral->addLayout(comandos);
    lateral->addSpacing(8);
    lateral->addLayout(importa);
    lateral->addStretch();

    auto *entrada = linhaDeEntrada();

    // Status line.
    lblUsuario = new QLabel(this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    imgStatusNFCe = new QLabel(this);
    imgStatusNFCe->setObjectName(QStringLiteral("imgStatusNFCe"));
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    lblSair = new QLabel(QStringLiteral("Sair (ESC)"), this);
    lblSair->setObjectName(QStringLiteral("lblSair"));
    lblSair->setCursor(Qt::PointingHandCursor);
    lblSair->installEventFilter(this);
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
    raiz->addLayout(centro, 1);
    raiz->addLayout(entrada);
    raiz->addLayout(status);

    setTabOrder(edtCodigoBarras, edtQuantidade);
    setTabOrder(edtQuantidade, edtPedido);
    setTabOrder(edtPedido, btnImportar);

    // The window sees every key before its fields.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

int TfrmCadNFCe::larguraDescricao(int larguraJanela)
{
    return int(larguraJanela * 356.0 / 1252.0) + 50;
}

void TfrmCadNFCe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    grdItens->setColumnWidth(ItensCupomModel::Descricao, larguraDescricao(width()));
    if (m_mostrada)
        return; // brought back from minimised: the open sale stays
    m_mostrada = true;
    statusVenda = QStringLiteral("N");
    const int imagem = m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt() == 1 ? 17 : 18;
    imgStatusNFCe->setPixmap(imagemStatus(imagem));
    imgStatusNFCe->setProperty("imagem", imagem);
    lblUsuario->setText(m_principal.FUsuario);
    edtCodigoBarras->setFocus();
}

void TfrmCadNFCe::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    grdItens->setColumnWidth(ItensCupomModel::Descricao, larguraDescricao(width()));
}

void TfrmCadNFCe::closeEvent(QCloseEvent *event)
{
    // Closing minimises; the screen and its open sale stay.
    event->ignore();
    fecha();
}

void TfrmCadNFCe::fecha()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->showMinimized();
    else
        showMinimized();
}

bool TfrmCadNFCe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == lblSair) {
        fecha();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == imgLogo) {
        actAlteraLogo();
        return true;
    }
    return TelaEntradaVenda::eventFilter(watched, event);
}

bool TfrmCadNFCe::teclaDeFuncao(int key)
{
    switch (key) {
    case Qt::Key_F2: actIniciarVenda(); return true;
    case Qt::Key_F3: actConsultaProdutos(); return true;
    case Qt::Key_F4: actAlteraQuantidade(); return true;
    case Qt::Key_F5: actCancelaItem(); return true;
    case Qt::Key_F6: actProdutoSemCodigo(); return true;
    case Qt::Key_F7: actCancelarVenda(); return true;
    case Qt::Key_F8: actDesconto(); return true;
    case Qt::Key_F9: actFinalizar(); return true;
    default: return false;
    }
}

// ---- F2: start a sale -------------------------------------------------------------

bool TfrmCadNFCe::iniciaVenda()
{
    const std::optional<QString> identificacao = perguntaCpf();
    if (!identificacao)
        return false;
    const QString cpf = *identificacao;
    m_venda.inicia(cpf);
    lblCPF->setText(cpf.isEmpty() ? QStringLiteral("Sem Identificação") : cpf);
    lblCupom->setText(QString::number(m_venda.codCupom()));
    m_itens.clear();
    mostraTotais(0, 0);
    statusVenda = QStringLiteral("S");
    edtCodigoBarras->setFocus();
    return true;
}

void TfrmCadNFCe::actIniciarVenda()
{
    protegido([this] { iniciaVenda(); });
}

// ---- Adding items -----------------------------------------------------------------

void TfrmCadNFCe::codigoDeBarrasLido()
{
    if (m_lendoCodigo)
        return;
    m_lendoCodigo = true;
    produtoComCodigo = edtCodigoBarras->text();
    adicionaItem();
    m_lendoCodigo = false;
}

void TfrmCadNFCe::limpaEntrada()
{
    produtoComCodigo.clear();
    produtoSemCodigo.clear();
    edtCodigoBarras->clear();
}

void TfrmCadNFCe::adicionaItem()
{
    const bool lendo = m_lendoCodigo;
    m_lendoCodigo = true; // dialogs shown from here must not re-read the field
    protegido([this] { adicionaItemSemProtecao(); });
    limpaEntrada();
    m_lendoCodigo = lendo;
}

void TfrmCadNFCe::adicionaItemSemProtecao()
{
    if (!vendaAberta()) {
        dialogs().error(kNaoInicializada);
        edtCodigoBarras->clear();
        btnIniciarVenda->setFocus();
        return;
    }
    const std::optional<sql::Row> item = registraProduto({produtoComCodigo, produtoSemCodigo});
    if (!item)
        return;
    m_itens.append(*item);
    grdItens->selectRow(m_itens.rowCount() - 1);
    grdItens->scrollToBottom();
}

void TfrmCadNFCe::recarregaItens()
{
    m_itens.setRows(m_venda.itens());
    if (m_itens.rowCount() > 0) {
        grdItens->selectRow(m_itens.rowCount() - 1);
        grdItens->scrollToBottom();
    }
}

// ---- F3, F4, F6, F9 -----------------------------------------------------------------

void TfrmCadNFCe::actConsultaProdutos()
{
    consultaDePrecos(m_principal);
}

void TfrmCadNFCe::actAlteraQuantidade()
{
    edtQuantidade->setFocus();
    edtQuantidade->selectAll();
}

void TfrmCadNFCe::actProdutoSemCodigo()
{
    pesquisaProdutos(m_principal, {Solicitante::ch_cadNfe, this, [this](const sql::Row &) {
                                       produtoComCodigo.clear();
                                       adicionaItem();
                                   }});
}

void TfrmCadNFCe::actFinalizar()
{
    if (!vendaAberta()) {
        dialogs().error(kNaoInicializada);
        return;
    }
    m_principal.actFinalizaVenda->trigger();
}

// ---- F5, F7, F8 ---------------------------------------------------------------------

void TfrmCadNFCe::actCancelaItem()
{
    if (!vendaAberta())
        return; // acts only on the open sale
    protegido([this] {
        if (!cancelaItemPedido())
            return;
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TfrmCadNFCe::actCancelarVenda()
{
    protegido([this] {
        if (!autoriza())
            return;
        if (!vendaAberta()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja cancelar essa venda?")))
            return;
        m_venda.cancela();
        mostraTotais(0, 0);
        statusVenda = QStringLiteral("N");
        m_itens.clear();
        lblCupom->clear();
        lblCPF->clear();
    });
}

void TfrmCadNFCe::actDesconto()
{
    if (!vendaAberta())
        return; // acts only on the open sale
    protegido([this] {
        if (!descontoPedido())
            return;
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

// ---- Order import -------------------------------------------------------------------

void TfrmCadNFCe::actImportarPedido()
{
    protegido([this] {
        const QString numero = edtPedido->text().trimmed();
        if (numero.isEmpty()) {
            dialogs().information(QStringLiteral("Insira um pedido."));
            edtPedido->setFocus();
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja importar esse Pedido?")))
            return;
        bool ok = false;
        const int codPedido = numero.toInt(&ok);
        if (!ok || !m_venda.existePedido(codPedido)) {
            dialogs().information(QStringLiteral("Pedido não cadastrado."));
            return;
        }
        // Starts a sale as F2 does; when none is started the lines go to the open sale.
        if (!iniciaVenda() && !vendaAberta())
            return;
        if (m_venda.importaPedido(codPedido) == 0) {
            dialogs().error(QStringLiteral("Pedido sem produtos"));
            return;
        }
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

// ---- Logo ---------------------------------------------------------------------------

void TfrmCadNFCe::actAlteraLogo()
{
    protegido([this] { trocaLogo(imgLogo); });
}

// ---- Reset by the finalisation ---------------------------------------------------------

void TfrmCadNFCe::reiniciaVenda()
{
    m_venda.fecha();
    m_itens.clear();
    lblQuantidade->setText(QStringLiteral("0,00"));
    lblTotal->setText(QStringLiteral("0,00"));
    edtPedido->clear();
    lblCPF->clear();
    statusVenda = QStringLiteral("N");
}

} // namespace tkavlo

#include "till/CadNFCe.h"
#include "till/LookupRequest.h"
#include "till/RegisterLookups.h"

#include "sale/NumeroDigitado.h"
#include "sale/VendaDeixadaAberta.h"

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

TfrmCadNFCe::TfrmCadNFCe(TfrmPrincipal &principal)
    : TelaVenda(principal, TipoDocumento::Cupom)
{
    setObjectName(QStringLiteral("frmCadNFCe"));
    setWindowTitle(QStringLiteral("TRAVEK - NFC-e"));
    montaTela();

    // Creation.
    produtoComCodigo.clear();
    produtoSemCodigo.clear();
    idCSC = IniFile(InstallFolder::settingsFile()).readString(ini::Csc, ini::IdCsc);
}

TfrmCadNFCe::~TfrmCadNFCe() = default;

void TfrmCadNFCe::montaTela()
{
    grdItens->setModel(&m_itens);
    grdItens->horizontalHeader()->setStretchLastSection(true);
    ajustaColunas();
    connect(&m_itens, &QAbstractItemModel::rowsInserted, this, &TfrmCadNFCe::ajustaColunas);
    connect(&m_itens, &QAbstractItemModel::modelReset, this, &TfrmCadNFCe::ajustaColunas);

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
    montaMoldura({btnIniciarVenda, btnConsProdutos, btnAlteraQtde, btnCancelaItem, btnProdSemCodigo, btnCancelarVenda,
                  btnDesconto, btnFinalizar},
                 nullptr, [this] { actImportarPedido(); });

    setTabOrder(edtCodigoBarras, edtQuantidade);
    setTabOrder(edtQuantidade, edtPedido);
    setTabOrder(edtPedido, btnImportar);
}

int TfrmCadNFCe::larguraDescricao(int larguraJanela)
{
    return int(larguraJanela * 356.0 / 1252.0) + 50;
}

void TfrmCadNFCe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ajustaColunas();
    if (m_mostrada)
        return; // brought back from minimised: the open sale stays
    m_mostrada = true;
    statusVenda = QStringLiteral("N");
    mostraStatus(m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt() == 1 ? 17 : 18);
    edtCodigoBarras->setFocus();
    protegido([this] { ofereceVendaDeixadaAberta(); });
}

// A sale this till left open when the program closed: resumed, or cancelled (with the
// authorisation "Cancelar Venda" asks for) as the cashier decides.
void TfrmCadNFCe::ofereceVendaDeixadaAberta()
{
    const std::optional<sql::Row> aberta = vendaDeixadaAberta(m_principal.sessao());
    if (!aberta)
        return;
    m_venda.retoma(*aberta);
    const QString pergunta =
        QStringLiteral("Este caixa tem uma venda em aberto, deixada quando o programa foi fechado: "
                       "cupom nº %1, com %2 item(ns).\n\nDeseja continuar essa venda?\n"
                       "Sim: continua a venda.  Não: cancela a venda.")
            .arg(m_venda.codCupom())
            .arg(m_venda.quantidadeDeItens());
    if (!dialogs().confirm(pergunta, QStringLiteral("TRAVEK - Venda em aberto")) && autoriza()) {
        m_venda.cancela();
        return;
    }
    const QString cpf = m_venda.cupom().value(QStringLiteral("CPF")).toString();
    lblCPF->setText(cpf.isEmpty() ? QStringLiteral("Sem Identificação") : cpf);
    lblCupom->setText(QString::number(m_venda.codCupom()));
    recarregaItens();
    atualizaTotais();
    statusVenda = QStringLiteral("S");
}

void TfrmCadNFCe::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajustaColunas();
}

void TfrmCadNFCe::ajustaColunas()
{
    static const int larguras[] = {60, 356, 110, 110, 100, 120};
    for (int c = 0; c < ItensCupomModel::NumColunas; ++c)
        grdItens->setColumnWidth(c, c == ItensCupomModel::Descricao ? larguraDescricao(width()) : larguras[c]);
    // In a narrow window the columns give way, down to their captions and the figures they show, before the
    // grid scrolls sideways; the description keeps its rule.
    QHeaderView *cabecalho = grdItens->horizontalHeader();
    int excesso = cabecalho->length() - grdItens->viewport()->width();
    for (int c : {0, 2, 3, 4, 5}) {
        if (excesso <= 0)
            break;
        const int minimo = qMax(cabecalho->sectionSizeHint(c), static_cast<QAbstractItemView *>(grdItens)->sizeHintForColumn(c));
        const int corte = qMin(excesso, cabecalho->sectionSize(c) - minimo);
        if (corte > 0) {
            grdItens->setColumnWidth(c, cabecalho->sectionSize(c) - corte);
            excesso -= corte;
        }
    }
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
        const std::optional<int> pedido = pedidoAImportar();
        if (!pedido)
            return;
        const int codPedido = *pedido;
        // Starts a sale as F2 does; when none is started the lines go to the open sale.
        if (!iniciaVenda() && !vendaAberta())
            return;
        if (m_venda.importaPedido(codPedido) == 0) {
            dialogs().error(QStringLiteral("Pedido sem produtos"));
            return;
        }
        const QString cpf = m_venda.cupom().value(QStringLiteral("CPF")).toString();
        if (!cpf.isEmpty()) {
            lblCPF->setText(cpf);  // the order's customer is the buyer
            m_venda.grava();
        }
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

// ---- Logo ---------------------------------------------------------------------------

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

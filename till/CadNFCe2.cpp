#include "till/CadNFCe2.h"
#include "till/LargurasDaGrade.h"
#include "till/PesquisaEmpresas.h"
#include "till/RegisterLookups.h"

#include "shell/Dialogs.h"
#include "shell/FormRegistry.h"
#include "shell/Principal.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmCadNFCe2> frmCadNFCe2;

namespace {

const QString kSemIdentificacao = QStringLiteral("Sem Identificação");
const QString kFinalizacao = QStringLiteral("frmCadNfeFinaliza2");

QList<ItensDocumentoModel::Coluna> colunas()
{
    using C = ItensDocumentoModel::Coluna;
    return {C{"COD_ITEM", "Item", {}, Qt::AlignHCenter, 60},
            C{"DESCRICAO_PRODUTO", "Descrição", {}, Qt::AlignLeft, 356},
            C{"QUANTIDADE", "Qtde", "######0.000", Qt::AlignRight, 100},
            C{"VALOR_UNITARIO", "Vlr.Unit.", "######0.000", Qt::AlignRight, 100},
            C{"DESCONTO", "Desconto", "######0.00", Qt::AlignRight, 90},
            C{"DESPESAS_ACESSORIAS", "Desp. Acess.", "######0.00", Qt::AlignRight, 100},
            C{"VALOR_LIQUIDO", "Vlr Total", "######0.00", Qt::AlignRight, 110}};
}

// A focus loss to a dialog or another window is no "leaving the field".
bool saiuDoCampo(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Puts the focus back in a field once the focus change that left it is over.
void voltaAoCampo(QLineEdit *campo)
{
    QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
}

} // namespace

TfrmCadNFCe2::TfrmCadNFCe2(TfrmPrincipal &principal)
    : TelaVenda(principal, TipoDocumento::Nfce), m_itens(colunas())
{
    setObjectName(QStringLiteral("frmCadNFCe2"));
    setWindowTitle(QStringLiteral("TRAVEK - NFC-e"));
    // A maximised child window, like the first layout: a frameless window on top of the main
    // window would hide the finalisation and the look-ups it opens.
    setAttribute(Qt::WA_DeleteOnClose);
    montaTela();
}

TfrmCadNFCe2::~TfrmCadNFCe2() = default;

void TfrmCadNFCe2::montaTela()
{
    grdItens->setModel(&m_itens);
    instalaLarguras(grdItens, m_itens.larguras(), m_itens.colunaDe(QStringLiteral("DESCRICAO_PRODUTO")));

    // Customer, representative, buyer presence.
    edtCliente = new QLineEdit(this);
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    edtCliente->setMaximumWidth(90);
    btnCliente = new QPushButton(QStringLiteral("..."), this);
    btnCliente->setObjectName(QStringLiteral("btnCliente"));
    edtNomeCliente = new QLineEdit(this);
    edtNomeCliente->setObjectName(QStringLiteral("edtNomeCliente"));
    edtNomeCliente->setReadOnly(true);
    edtNomeCliente->setFocusPolicy(Qt::NoFocus);
    edtRepresentante = new QLineEdit(this);
    edtRepresentante->setObjectName(QStringLiteral("edtRepresentante"));
    edtRepresentante->setMaximumWidth(90);
    btnRepresentante = new QPushButton(QStringLiteral("..."), this);
    btnRepresentante->setObjectName(QStringLiteral("btnRepresentante"));
    edtNomeRepresentante = new QLineEdit(this);
    edtNomeRepresentante->setObjectName(QStringLiteral("edtNomeRepresentante"));
    edtNomeRepresentante->setReadOnly(true);
    edtNomeRepresentante->setFocusPolicy(Qt::NoFocus);
    for (QPushButton *b : {btnCliente, btnRepresentante}) {
        b->setMaximumWidth(32);
        b->setFocusPolicy(Qt::NoFocus);
    }
    cbTipoAtendimento = new QComboBox(this);
    cbTipoAtendimento->setObjectName(QStringLiteral("cbTipoAtendimento"));
    cbTipoAtendimento->addItems({QStringLiteral("0 - Não Presencial"), QStringLiteral("1 - Presencial"),
                                 QStringLiteral("2 - Presencial - Sem PIN pad")});
    connect(btnCliente, &QPushButton::clicked, this, &TfrmCadNFCe2::actPesquisaCliente);
    connect(btnRepresentante, &QPushButton::clicked, this, &TfrmCadNFCe2::actPesquisaRepresentante);
    edtNomeCliente->setMinimumWidth(140);
    edtNomeRepresentante->setMinimumWidth(110);
    auto *painel = new QHBoxLayout;
    painel->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    painel->addWidget(edtCliente);
    painel->addWidget(btnCliente);
    painel->addWidget(new QLabel(QStringLiteral("Nome"), this));
    painel->addWidget(edtNomeCliente, 3);
    painel->addSpacing(12);
    painel->addWidget(new QLabel(QStringLiteral("Representante"), this));
    painel->addWidget(edtRepresentante);
    painel->addWidget(btnRepresentante);
    painel->addWidget(edtNomeRepresentante, 2);
    painel->addSpacing(12);
    painel->addWidget(new QLabel(QStringLiteral("Tipo Atendimento"), this));
    painel->addWidget(cbTipoAtendimento);

    // Command buttons.
    btnIniciarVenda = botaoDeComando("btnIniciarVenda", QStringLiteral("&Iniciar Venda"), QStringLiteral("(F2)"));
    auto *btnConsProdutos = botaoDeComando("btnConsProdutos", QStringLiteral("&Cons.Produtos"), QStringLiteral("(F3)"));
    auto *btnAlteraQtde = botaoDeComando("btnAlteraQtde", QStringLiteral("&Altera Qtde"), QStringLiteral("(F4)"));
    auto *btnCancelaItem = botaoDeComando("btnCancelaItem", QStringLiteral("&Cancela Item"), QStringLiteral("(F5)"));
    auto *btnProdSemCodigo = botaoDeComando("btnProdSemCodigo", QStringLiteral("&Prod.S/Código"), QStringLiteral("(F6)"));
    auto *btnCancelarVenda = botaoDeComando("btnCancelarVenda", QStringLiteral("&Cancelar Venda"), QStringLiteral("(F7)"));
    auto *btnDesconto = botaoDeComando("btnDesconto", QStringLiteral("&Desconto"), QStringLiteral("(F8)"));
    btnFinalizar = botaoDeComando("btnFinalizar", QStringLiteral("&Finalizar"), QStringLiteral("(F9)"));
    btnAlteraNome = botaoDeComando("btnAlteraNome", QStringLiteral("&Altera Nome"), QStringLiteral("(F10)"));
    connect(btnIniciarVenda, &QPushButton::clicked, this, &TfrmCadNFCe2::actIniciarVenda);
    connect(btnConsProdutos, &QPushButton::clicked, this, &TfrmCadNFCe2::actConsultaProdutos);
    connect(btnAlteraQtde, &QPushButton::clicked, this, &TfrmCadNFCe2::actAlteraQuantidade);
    connect(btnCancelaItem, &QPushButton::clicked, this, &TfrmCadNFCe2::actCancelaItem);
    connect(btnProdSemCodigo, &QPushButton::clicked, this, &TfrmCadNFCe2::actProdutoSemCodigo);
    connect(btnCancelarVenda, &QPushButton::clicked, this, &TfrmCadNFCe2::actCancelarVenda);
    connect(btnDesconto, &QPushButton::clicked, this, &TfrmCadNFCe2::actDesconto);
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNFCe2::actFinalizar);
    connect(btnAlteraNome, &QPushButton::clicked, this, &TfrmCadNFCe2::actAlteraNome);
    montaMoldura({btnIniciarVenda, btnConsProdutos, btnAlteraQtde, btnCancelaItem, btnProdSemCodigo, btnCancelarVenda,
                  btnDesconto, btnAlteraNome, btnFinalizar},
                 painel, [this] { actImportarPedido(); });

    setTabOrder(edtCodigoBarras, edtQuantidade);
    setTabOrder(edtQuantidade, edtCliente);
    setTabOrder(edtCliente, edtRepresentante);
    setTabOrder(edtRepresentante, cbTipoAtendimento);
    setTabOrder(cbTipoAtendimento, edtPedido);
    setTabOrder(edtPedido, btnImportar);
}

void TfrmCadNFCe2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_mostrada)
        return;
    m_mostrada = true;
    const int tipoCupom = m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt();
    mostraStatus(tipoCupom == 1 || tipoCupom == 3 ? 17 : 18);
    const int atendimento = m_principal.campoGerenciador(QStringLiteral("TIPO_ATENDIMENTO")).toInt();
    cbTipoAtendimento->setCurrentIndex(atendimento >= 0 && atendimento < cbTipoAtendimento->count() ? atendimento : 1);
    edtCodigoBarras->setFocus();
}

void TfrmCadNFCe2::fecha()
{
    // Closing ends the window's life; an open NFC-e stays stored as it is.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool TfrmCadNFCe2::eventFilter(QObject *watched, QEvent *event)
{
    if (saiuDoCampo(event) && isVisible()) {
        if (watched == edtCliente)
            clienteLido();
        else if (watched == edtRepresentante)
            representanteLido();
    }
    return TelaVenda::eventFilter(watched, event);
}

// ---- F2 ---------------------------------------------------------------------------------

bool TfrmCadNFCe2::iniciaVenda()
{
    if (m_venda.aberta()) {
        dialogs().error(QStringLiteral("Venda já inicializada!"));
        return false;
    }
    const std::optional<QString> cpf = perguntaCpf();
    if (!cpf)
        return false;
    m_venda.inicia(*cpf);
    mostraComprador(*cpf);
    edtCliente->clear();
    edtNomeCliente->clear();
    const QVariant representante = m_venda.cabecalho().value(QStringLiteral("COD_REPRESENTANTE"));
    edtRepresentante->setText(representante.isNull() ? QString() : representante.toString());
    edtNomeRepresentante->setText(representante.isNull() ? QString() : m_venda.nomeDaEmpresa(representante.toString()));
    m_itens.clear();
    mostraTotais(0, 0);
    lblCupom->setText(QString::number(m_venda.numero()));
    edtCodigoBarras->setFocus();
    return true;
}

void TfrmCadNFCe2::actIniciarVenda()
{
    protegido([this] { iniciaVenda(); });
}

// ---- Items --------------------------------------------------------------------------------

void TfrmCadNFCe2::codigoDeBarrasLido()
{
    adicionaItem({edtCodigoBarras->text(), QString()});
}

void TfrmCadNFCe2::adicionaItem(const ChaveProduto &chave)
{
    if (m_lendo)
        return;
    m_lendo = true; // dialogs shown from here must not re-read the field
    protegido([&] {
        if (!m_venda.aberta()) {
            dialogs().error(kNaoInicializada);
            edtCodigoBarras->clear();
            btnIniciarVenda->setFocus();
            return;
        }
        if (registraProduto(chave))
            recarregaItens();
    });
    edtCodigoBarras->clear();
    m_lendo = false;
}

void TfrmCadNFCe2::recarregaItens()
{
    m_itens.setRows(m_venda.itens());
    if (m_itens.rowCount() > 0) {
        grdItens->selectRow(m_itens.rowCount() - 1);
        grdItens->scrollToBottom();
    }
}

void TfrmCadNFCe2::actConsultaProdutos()
{
    consultaDePrecos(m_principal);
}

void TfrmCadNFCe2::actAlteraQuantidade()
{
    edtQuantidade->setFocus();
    edtQuantidade->selectAll();
}

void TfrmCadNFCe2::actProdutoSemCodigo()
{
    pesquisaProdutos(m_principal, {Solicitante::ch_cadNfe2, this, [this](const sql::Row &p) {
                                       adicionaItem({QString(), p.value("COD_PRODUTO").toString()});
                                   }});
}

void TfrmCadNFCe2::actCancelaItem()
{
    if (!m_venda.aberta())
        return; // acts only on the open NFC-e
    protegido([this] {
        if (!cancelaItemPedido())
            return;
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TfrmCadNFCe2::actDesconto()
{
    if (!m_venda.aberta())
        return;
    protegido([this] {
        if (!descontoPedido())
            return;
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TfrmCadNFCe2::actAlteraNome()
{
    protegido([this] {
        const QModelIndex atual = grdItens->currentIndex();
        const int linha = atual.isValid() ? atual.row() : m_itens.rowCount() - 1;
        if (!m_venda.aberta() || linha < 0)
            return;
        if (!alteraDescricaoPedida(m_itens.rows().at(linha)))
            return;
        recarregaItens();
        grdItens->selectRow(linha);
    });
}

void TfrmCadNFCe2::actCancelarVenda()
{
    protegido([this] {
        if (!autoriza())
            return;
        if (!m_venda.aberta()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja cancelar essa venda?")))
            return;
        m_venda.cancela();
        limpaVenda();
    });
}

// ---- F9 -----------------------------------------------------------------------------------

void TfrmCadNFCe2::actFinalizar()
{
    if (!m_venda.aberta()) {
        dialogs().error(kNaoInicializada);
        return;
    }
    protegido([this] {
        // The finalisation reads the NFC-e as stored: customer, representative, till, totals.
        atualizaTotais();
        m_venda.grava();
        if (!FormRegistry::contains(kFinalizacao)) {
            dialogs().error(QStringLiteral("A finalização da NFC-e (segundo leiaute) não está disponível nesta instalação."));
            return;
        }
        m_principal.CriaForm(kFinalizacao);
    });
}

// ---- Order import ---------------------------------------------------------------------------

void TfrmCadNFCe2::actImportarPedido()
{
    protegido([this] {
        const std::optional<int> pedido = pedidoAImportar();
        if (!pedido)
            return;
        const int codPedido = *pedido;
        // Starts an NFC-e as F2 does ("Venda já inicializada!" when one is open: the lines go to it).
        if (!iniciaVenda() && !m_venda.aberta())
            return;
        if (m_venda.importaPedido(codPedido) == 0) {
            dialogs().error(QStringLiteral("Pedido sem produtos"));
            return;
        }
        // The order's customer, as if picked here.
        const QVariant cliente = m_venda.cabecalho().value(QStringLiteral("COD_CLIENTE"));
        if (!cliente.isNull()) {
            edtCliente->setText(cliente.toString());
            edtNomeCliente->setText(m_venda.nomeDaEmpresa(cliente.toString()));
        }
        mostraComprador(m_venda.cabecalho().value(QStringLiteral("CPF")).toString());
        recarregaItens();
        atualizaTotais();
        m_venda.grava(); // the order's till
        edtCodigoBarras->setFocus();
    });
}

// ---- Customer and representative ---------------------------------------------------------------

void TfrmCadNFCe2::actPesquisaCliente()
{
    pesquisaEmpresas(m_principal, TfrmPesquisaEmpresas::kClientes,
                     {Solicitante::ch_cadNfe2, this, [this](const sql::Row &e) {
                          edtCliente->setText(e.value("COD_EMPRESA").toString());
                          clienteLido();
                          edtCliente->setFocus();
                      }});
}

void TfrmCadNFCe2::actPesquisaRepresentante()
{
    pesquisaEmpresas(m_principal, TfrmPesquisaEmpresas::kRepresentantes,
                     {Solicitante::ch_cadNfe2, this, [this](const sql::Row &e) {
                          edtRepresentante->setText(e.value("COD_EMPRESA").toString());
                          representanteLido();
                          edtRepresentante->setFocus();
                      }});
}

void TfrmCadNFCe2::clienteLido()
{
    protegido([this] {
        const ClienteDocumento c = m_venda.defineCliente(edtCliente->text());
        if (edtCliente->text().trimmed().isEmpty()) {
            edtNomeCliente->clear();
        } else if (c.nome.isNull()) {
            dialogs().message(QStringLiteral("Cliente Não Cadastrado"));
            voltaAoCampo(edtCliente);
            return;
        } else {
            edtNomeCliente->setText(c.nome);
            if (c.comprador)
                mostraComprador(c.cpf);
        }
        if (m_venda.aberta())
            m_venda.grava();
    });
}

void TfrmCadNFCe2::representanteLido()
{
    protegido([this] {
        const QString nome = m_venda.defineRepresentante(edtRepresentante->text());
        if (edtRepresentante->text().trimmed().isEmpty()) {
            edtNomeRepresentante->clear();
        } else if (nome.isNull()) {
            dialogs().message(QStringLiteral("Representante Não Cadastrado"));
            voltaAoCampo(edtRepresentante);
            return;
        } else {
            edtNomeRepresentante->setText(nome);
        }
        if (m_venda.aberta())
            m_venda.grava();
    });
}

void TfrmCadNFCe2::mostraComprador(const QString &cpf)
{
    lblCPF->setText(cpf.isEmpty() ? kSemIdentificacao : cpf);
}

// ---- Read and reset by the finalisation -------------------------------------------------------

int TfrmCadNFCe2::tipoAtendimento() const
{
    return cbTipoAtendimento->currentIndex();
}

QVariant TfrmCadNFCe2::codCliente() const
{
    const QVariant c = m_venda.cabecalho().value(QStringLiteral("COD_CLIENTE"));
    return c.isValid() ? c : QVariant(QMetaType(QMetaType::Int));
}

QString TfrmCadNFCe2::nomeCliente() const
{
    return edtNomeCliente->text();
}

QString TfrmCadNFCe2::nomeRepresentante() const
{
    return edtNomeRepresentante->text();
}

QString TfrmCadNFCe2::comprador() const
{
    return lblCPF->text().isEmpty() ? kSemIdentificacao : lblCPF->text();
}

void TfrmCadNFCe2::limpaVenda()
{
    m_itens.clear();
    mostraTotais(0, 0);
    lblCupom->clear();
    lblCPF->clear();
    edtCliente->clear();
    edtNomeCliente->clear();
    edtRepresentante->clear();
    edtNomeRepresentante->clear();
    Label7->clear();
}

void TfrmCadNFCe2::reiniciaVenda()
{
    m_venda.fecha();
    limpaVenda();
    edtPedido->clear();
}

} // namespace tkavlo

/*
 * Supplies the second sale layout on top of TelaVenda, with customer, representative and type of
 * service beside the items. It keeps no status text of its own: m_venda alone tells whether a sale
 * is open. Changes to the header are stored as they happen, and abreFinalizacao stores totals and
 * header once more before it opens the finalisation, which works from the stored document. The
 * small read methods give that step what the screen shows, and reiniciaVenda empties the screen
 * for the next sale.
 */
#include "till/CadNFCe2.h"
#include "ui/Finalizacoes.h"
#include "ui/LargurasDaGrade.h"

#include "ui/Dialogs.h"
#include "ui/WindowSession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

// The window deletes itself on closing, and this pointer then becomes null; test it before use.
QPointer<TfrmCadNFCe2> frmCadNFCe2;

namespace {

const QString kSemIdentificacao = QStringLiteral("Sem Identificação");
// One constant for both the check and the opening in abreFinalizacao, so that the two cannot ask
// for different windows.
const QString kFinalizacao = QStringLiteral("frmCadNfeFinaliza2");

// Each entry gives field, caption, number format, alignment and width. Quantity and unit price
// show three decimals, the other amounts two. montaTela looks up DESCRICAO_PRODUTO by this name,
// so a change of the field name has to be made there too.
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

} // namespace

TfrmCadNFCe2::TfrmCadNFCe2(WindowSession &principal)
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
    defineModelo(m_itens);
    // The description's column is found by field name, so columns can be reordered without
    // touching this line.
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
    // The name is filled in by the program, so neither Tab nor a click stops here.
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
        // A click on a look-up button leaves the focus in the field where the cashier was typing.
        b->setFocusPolicy(Qt::NoFocus);
    }
    cbTipoAtendimento = new QComboBox(this);
    cbTipoAtendimento->setObjectName(QStringLiteral("cbTipoAtendimento"));
    // The position in the list is the value itself: tipoAtendimento returns the index and
    // showEvent selects by it. Entries must stay in the order of their leading numbers, without
    // gaps.
    cbTipoAtendimento->addItems({QStringLiteral("0 - Não Presencial"), QStringLiteral("1 - Presencial"),
                                 QStringLiteral("2 - Presencial - Sem PIN pad")});
    // The fields must exist before they are handed to the base class.
    usaCliente({edtCliente, btnCliente, edtNomeCliente});
    usaRepresentante({edtRepresentante, btnRepresentante, edtNomeRepresentante});
    edtNomeCliente->setMinimumWidth(140);
    edtNomeRepresentante->setMinimumWidth(110);
    auto *painel = new QHBoxLayout;
    painel->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    painel->addWidget(edtCliente);
    painel->addWidget(btnCliente);
    painel->addWidget(new QLabel(QStringLiteral("Nome"), this));
    // The two names share the spare width 3 to 2; the code fields and buttons are held to their
    // maximum widths.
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
    QList<QPushButton *> botoes = botoesDeComando(
        Qt::Key_F10, {{Qt::Key_F3, QStringLiteral("&Cons.Produtos")}, {Qt::Key_F6, QStringLiteral("&Prod.S/Código")}});
    // The members are taken by position before the list is rearranged; after the move below, index
    // 7 would be "&Altera Nome" and no longer "&Finalizar".
    btnIniciarVenda = botoes.at(0);
    btnFinalizar = botoes.at(7);
    btnAlteraNome = botoes.at(8);
    botoes.move(8, 7); // "&Altera Nome" before "&Finalizar"
    montaMoldura(botoes, painel);

    // The name fields and look-up buttons take no focus and so are not listed.
    ordemDeTab({edtCliente, edtRepresentante, cbTipoAtendimento, edtPedido, btnImportar});
}

void TfrmCadNFCe2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back from minimised also shows the window; the defaults below would then overwrite
    // the type of service chosen for the open sale.
    if (m_mostrada)
        return;
    m_mostrada = true;
    const int tipoCupom = m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt();
    mostraStatus(tipoCupom == 1 || tipoCupom == 3 ? 17 : 18);
    const int atendimento = m_principal.campoGerenciador(QStringLiteral("TIPO_ATENDIMENTO")).toInt();
    // A setting outside the list falls back to index 1: 2 stays 2, while 3 or -1 becomes "1 -
    // Presencial". A value that is no number is read as 0 and selects the first entry.
    cbTipoAtendimento->setCurrentIndex(atendimento >= 0 && atendimento < cbTipoAtendimento->count() ? atendimento : 1);
    edtCodigoBarras->setFocus();
}

// ---- F2 ---------------------------------------------------------------------------------

bool TfrmCadNFCe2::iniciaVenda()
{
    // An open sale is refused before the CPF prompt, so its header and items are not touched.
    if (m_venda.aberta()) {
        dialogs().error(QStringLiteral("Venda já inicializada!"));
        return false;
    }
    // No value means a cancelled prompt and leaves the screen as it is; an empty text starts a
    // sale without a named buyer.
    const std::optional<QString> cpf = perguntaCpf();
    if (!cpf)
        return false;
    m_venda.inicia(*cpf);
    mostraComprador(*cpf);
    edtCliente->clear();
    edtNomeCliente->clear();
    // Read after inicia, because the new header may already carry a representative. The customer
    // fields, in contrast, start empty.
    const QVariant representante = m_venda.cabecalho().value(QStringLiteral("COD_REPRESENTANTE"));
    edtRepresentante->setText(representante.isNull() ? QString() : representante.toString());
    edtNomeRepresentante->setText(representante.isNull() ? QString() : m_venda.nomeDaEmpresa(representante.toString()));
    m_itens.clear();
    mostraTotais(0, 0);
    lblCupom->setText(QString::number(m_venda.numero()));
    edtCodigoBarras->setFocus();
    return true;
}

// ---- F7 -----------------------------------------------------------------------------------

void TfrmCadNFCe2::documentoCancelado()
{
    // Also called by reiniciaVenda, so a field added here is emptied after a finalisation as well
    // as after a cancellation.
    lblCupom->clear();
    lblCPF->clear();
    edtCliente->clear();
    edtNomeCliente->clear();
    edtRepresentante->clear();
    edtNomeRepresentante->clear();
    Label7->clear();
}

// ---- F9 -----------------------------------------------------------------------------------

void TfrmCadNFCe2::abreFinalizacao()
{
    protegido([this] {
        // The finalisation reads the NFC-e as stored: customer, representative, till, totals.
        atualizaTotais();
        // After atualizaTotais, so that the row is stored with the new totals.
        m_venda.grava();
        // When the window is not registered the cashier gets a message and the sale stays open,
        // already stored.
        if (!Finalizacoes::contem(kFinalizacao)) {
            dialogs().error(QStringLiteral("A finalização da NFC-e (segundo leiaute) não está disponível nesta instalação."));
            return;
        }
        Finalizacoes::abre(m_principal, kFinalizacao, *this);
    });
}

// ---- Order import ---------------------------------------------------------------------------

void TfrmCadNFCe2::pedidoImportado()
{
    // The order's customer, as if picked here.
    const QVariant cliente = m_venda.cabecalho().value(QStringLiteral("COD_CLIENTE"));
    // An order without a customer leaves both fields alone; the buyer label below is set from the
    // header's CPF either way.
    if (!cliente.isNull()) {
        edtCliente->setText(cliente.toString());
        edtNomeCliente->setText(m_venda.nomeDaEmpresa(cliente.toString()));
    }
    mostraComprador(m_venda.cabecalho().value(QStringLiteral("CPF")).toString());
    m_venda.grava(); // the order's till, with the totals
}

// ---- Customer and representative ---------------------------------------------------------------

void TfrmCadNFCe2::cabecalhoMudou()
{
    // The NFC-e row is posted as it changes.
    if (m_venda.aberta())
        m_venda.grava();
}

void TfrmCadNFCe2::mostraComprador(const QString &cpf)
{
    // An empty CPF is shown in words, so the label is blank only while no buyer has been set.
    lblCPF->setText(cpf.isEmpty() ? kSemIdentificacao : cpf);
}

// ---- Read and reset by the finalisation -------------------------------------------------------

int TfrmCadNFCe2::tipoAtendimento() const
{
    // 0, 1 or 2, equal to the number at the start of the entry.
    return cbTipoAtendimento->currentIndex();
}

QVariant TfrmCadNFCe2::codCliente() const
{
    const QVariant c = m_venda.cabecalho().value(QStringLiteral("COD_CLIENTE"));
    // A header without the field gives a null of integer type instead of an invalid value, so the
    // receiver still knows the type. A field that is present but null is passed on unchanged.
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
    // The label is blank before the first sale and after a reset; the caller gets the wording for
    // an unidentified buyer and not an empty text.
    return lblCPF->text().isEmpty() ? kSemIdentificacao : lblCPF->text();
}

// The sale is closed first, then the grid, totals and header fields are emptied. The order number
// goes here and not in documentoCancelado, so a cancellation leaves it in its field as far as that
// method is concerned.
void TfrmCadNFCe2::reiniciaVenda()
{
    m_venda.fecha();
    m_itens.clear();
    mostraTotais(0, 0);
    documentoCancelado();
    edtPedido->clear();
}

} // namespace tkavlo

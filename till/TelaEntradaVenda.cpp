#include "till/TelaEntradaVenda.h"

#include "checkout/SaleNfceState.h"

#include "data/Sql.h"
#include "shell/AdminAuthorization.h"
#include "shell/Dialogs.h"
#include "shell/Formats.h"
#include "shell/Principal.h"
#include "shell/Protegido.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

namespace tkavlo {

namespace {

// The two status pictures: 17 (NFC-e issued), a tick on green, and 18, a dash on grey.
QPixmap imagemStatus(int indice)
{
    QPixmap p(28, 28);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(indice == 17 ? QColor(0x2e, 0x8b, 0x57) : QColor(0x9a, 0x9a, 0x9a));
    g.setPen(Qt::NoPen);
    g.drawEllipse(2, 2, 24, 24);
    g.setPen(QPen(Qt::white, 3));
    if (indice == 17) {
        g.drawLine(8, 14, 12, 19);
        g.drawLine(12, 19, 20, 9);
    } else {
        g.drawLine(9, 14, 19, 14);
    }
    return p;
}

} // namespace

TelaEntradaVenda::TelaEntradaVenda(TfrmPrincipal &principal, TipoDocumento tipo)
    : QWidget(&principal), m_principal(principal), m_venda(principal.sessao(), tipo)
{
    grdItens = new QTableView(this);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    edtCodigoBarras = new QLineEdit(this);
    edtCodigoBarras->setObjectName(QStringLiteral("edtCodigoBarras"));
    edtQuantidade = new QLineEdit(QStringLiteral("1"), this);
    edtQuantidade->setObjectName(QStringLiteral("edtQuantidade"));
    lblQuantidade = new QLabel(QStringLiteral("0,00"), this);
    lblQuantidade->setObjectName(QStringLiteral("lblQuantidade"));
    lblTotal = new QLabel(QStringLiteral("0,00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    imgStatusNFCe = new QLabel(this);
    imgStatusNFCe->setObjectName(QStringLiteral("imgStatusNFCe"));
    carregaUsuario();
}

TelaEntradaVenda::~TelaEntradaVenda() = default;

void TelaEntradaVenda::carregaUsuario()
{
    protegido([this] {
        const QVariant tipo = sql::scalar(m_principal.qryTemp(),
                                          QStringLiteral("select TIPO_USUARIO from USUARIOS where COD_USUARIO = ?"),
                                          {m_principal.FCodUsuario});
        m_tipoUsuario = tipo.toInt();
    });
}

bool TelaEntradaVenda::protegido(const std::function<void()> &acao)
{
    return executaProtegido([&] {
        // A sale whose NFC-e is authorised or may be is neither cancelled nor changed.
        if (m_venda.aberta() && m_venda.regras().tipo == TipoDocumento::Cupom)
            checkout::exigirVendaAlteravel(m_principal.qryTemp(), m_venda.codGerenciador(), m_venda.codCupom());
        acao();
    });
}

bool TelaEntradaVenda::autoriza()
{
    return autorizaAdministrador(m_principal.qryTemp(), m_tipoUsuario);
}

std::optional<sql::Row> TelaEntradaVenda::registraProduto(const ChaveProduto &chave)
{
    const VerificacaoProduto v = m_venda.verificaProduto(chave);
    if (!v.aceito()) {
        mostraAvisos(v.avisos);
        if (v.naoCadastrado) {
            edtCodigoBarras->clear();
            edtCodigoBarras->setFocus();
        }
        return std::nullopt;
    }
    const double quantidade = SaleEntry::quantidadeDigitada(edtQuantidade->text());
    double unitario = 0;
    if (const std::optional<double> preco = m_venda.precoDoProduto(v.produto)) {
        unitario = *preco;
    } else {
        const std::optional<QString> valor = dialogs().inputQuery(
            QStringLiteral("TRAVEK - Valor "), QStringLiteral("Produto sem valor. Insira o valor do produto"));
        if (!valor)
            return std::nullopt; // the item is abandoned; nothing stored
        unitario = SaleEntry::precoDigitado(*valor);
    }
    const sql::Row item = m_venda.adicionaItem(v.produto, quantidade, unitario);
    edtQuantidade->setText(QStringLiteral("1"));
    edtCodigoBarras->clear();
    edtCodigoBarras->setFocus();
    mostraTotais(m_venda.ultimosTotais().quantidade, m_venda.ultimosTotais().total);
    return item;
}

void TelaEntradaVenda::mostraTotais(double quantidade, double total)
{
    lblQuantidade->setText(formatoValor(quantidade));
    lblTotal->setText(formatoValor(total));
}

void TelaEntradaVenda::mostraStatusNfce(bool emiteNfce)
{
    const int imagem = emiteNfce ? 17 : 18;
    imgStatusNFCe->setPixmap(imagemStatus(imagem));
    imgStatusNFCe->setProperty("imagem", imagem);
}

void TelaEntradaVenda::atualizaTotais()
{
    const TotaisDocumento t = m_venda.totais();
    mostraTotais(t.quantidade, t.total);
}

void TelaEntradaVenda::mostraAvisos(const QList<Aviso> &avisos)
{
    for (const Aviso &a : avisos) {
        if (a.erro)
            dialogs().error(a.texto);
        else
            dialogs().message(a.texto);
    }
}

bool TelaEntradaVenda::quantidadeAceita()
{
    if (executaProtegido([this] { SaleEntry::quantidadeDigitada(edtQuantidade->text()); }))
        return true;
    // Back into the box, once the focus change that left it is over.
    QMetaObject::invokeMethod(
        edtQuantidade,
        [box = edtQuantidade] {
            box->setFocus();
            box->selectAll();
        },
        Qt::QueuedConnection);
    return false;
}

bool TelaEntradaVenda::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == edtQuantidade) {
        // The cashier leaving the box (Tab, a click elsewhere); a window coming to the front or a
        // function key's action is no leaving of it (the scan checks the quantity all the same).
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason || motivo == Qt::MouseFocusReason)
            quantidadeAceita();
        return false;
    }
    if (event->type() == QEvent::FocusOut && watched == edtCodigoBarras) {
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    if (teclaDeFuncao(k->key()))
        return true;
    return teclaDaEntrada(watched, k->key());
}

bool TelaEntradaVenda::teclaDaEntrada(QObject *watched, int key)
{
    if (key == Qt::Key_Escape) {
        if (!emAndamento())
            fecha();
        else
            dialogs().error(QStringLiteral("Venda em andamento!"));
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == edtCodigoBarras) {
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return true;
    }
    if (watched == edtQuantidade) {
        if (quantidadeAceita())
            edtCodigoBarras->setFocus();
        return true;
    }
    if (auto *b = qobject_cast<QPushButton *>(watched)) {
        b->click();
        return true;
    }
    if (watched != this) {
        focusNextChild();
        return true;
    }
    return false;
}

} // namespace tkavlo

#include "till/TelaEntradaVenda.h"

#include "checkout/SaleNfceState.h"

#include "data/Sql.h"
#include "shell/AdminAuthorization.h"
#include "shell/Dialogs.h"
#include "shell/Formats.h"
#include "shell/Principal.h"
#include "shell/Protegido.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace tkavlo {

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

bool TelaEntradaVenda::eventFilter(QObject *watched, QEvent *event)
{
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

/*
 * Carries the parts that sale-entry screens share: the code and quantity boxes, the totals, the
 * function-key buttons and the dialogs for CPF, cancellation, discount and description. Keys and
 * focus changes arrive in eventFilter, which checks the quantity or passes a filled code box to
 * codigoDeBarrasLido. registraProduto stores an item through m_venda, then resets the boxes and
 * shows the new totals. botaoDeComando fills the key map that teclaDeFuncao reads, so a function
 * key works only after its button has been made.
 */
#include "till/TelaEntradaVenda.h"

#include "checkout/SaleNfceState.h"

#include "data/Sql.h"
#include "shell/AdminAuthorization.h"
#include "shell/Dialogs.h"
#include "shell/Formats.h"
#include "shell/Principal.h"
#include "shell/Protegido.h"

#include "sale/NumeroDigitado.h"
#include "data/DbError.h"
#include "data/Funcoes.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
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
    // This goes through protegido, which reads m_venda, so it can run only once the members are
    // built.
    carregaUsuario();
}

TelaEntradaVenda::~TelaEntradaVenda() = default;

void TelaEntradaVenda::carregaUsuario()
{
    protegido([this] {
        const QVariant tipo = sql::scalar(m_principal.qryTemp(),
                                          QStringLiteral("select TIPO_USUARIO from USUARIOS where COD_USUARIO = ?"),
                                          {m_principal.FCodUsuario});
        // A null or non-numeric value becomes 0. If the query throws, the assignment is skipped
        // and the member keeps its earlier value.
        m_tipoUsuario = tipo.toInt();
    });
}

// Runs acao under the shared error handling, after checking that the open sale may still be
// changed. The checks sit inside the same guarded block, so one that throws keeps acao from
// running. With no open sale both are skipped, which lets the same wrapper serve work done before
// a sale starts.
bool TelaEntradaVenda::protegido(const std::function<void()> &acao)
{
    return executaProtegido([&] {
        // A sale whose NFC-e is authorised or may be is neither cancelled nor changed.
        if (m_venda.aberta() && m_venda.regras().tipo == TipoDocumento::Cupom)
            checkout::exigirVendaAlteravel(m_principal.qryTemp(), m_venda.codGerenciador(), m_venda.codCupom());
        if (m_venda.aberta() && m_venda.regras().tipo == TipoDocumento::Nfce)
            checkout::exigirNfceAlteravel(m_principal.qryTemp(), m_venda.codGerenciador(), m_venda.numero());
        acao();
    });
}

// Uses the user type read by carregaUsuario, so a later change in USUARIOS counts only after that
// method runs again.
bool TelaEntradaVenda::autoriza()
{
    return autorizaAdministrador(m_principal.qryTemp(), m_tipoUsuario);
}

// Returns the stored item, or nothing when the product was refused or the cashier gave no price.
// The quantity box goes back to 1 only after an item is stored, so a refused scan keeps the
// quantity typed for it.
std::optional<sql::Row> TelaEntradaVenda::registraProduto(const ChaveProduto &chave)
{
    // Look-up, checks and item in one unit of work; only a product without a price waits
    // for the cashier, outside it.
    SaleEntry::Registro r = m_venda.registra(chave, edtQuantidade->text());
    const VerificacaoProduto &v = r.verificacao;
    if (!v.aceito()) {
        mostraAvisos(v.avisos);
        // Only an unknown code is wiped here; after other refusals the text stays in the box.
        if (v.naoCadastrado) {
            edtCodigoBarras->clear();
            edtCodigoBarras->setFocus();
        }
        return std::nullopt;
    }
    // Accepted but without an item means that the product has no price and nothing has been stored
    // yet.
    if (!r.item) {
        // Read before the price dialog opens, so the item gets the quantity that stood in the box
        // at the scan.
        const double quantidade = SaleEntry::quantidadeDigitada(edtQuantidade->text());
        const std::optional<QString> valor = dialogs().inputQuery(
            QStringLiteral("TRAVEK - Valor "), QStringLiteral("Produto sem valor. Insira o valor do produto"));
        if (!valor)
            return std::nullopt; // the item is abandoned; nothing stored
        r.item = m_venda.adicionaItem(v.produto, quantidade, SaleEntry::precoDigitado(*valor));
    }
    const sql::Row item = *r.item;
    edtQuantidade->setText(QStringLiteral("1"));
    // Emptied before any later loss of focus, since eventFilter would read a filled box as another
    // scan.
    edtCodigoBarras->clear();
    edtCodigoBarras->setFocus();
    mostraTotais(m_venda.ultimosTotais().quantidade, m_venda.ultimosTotais().total);
    return item;
}

namespace {

// Turns the typed item number into an int: " 3 " gives 3, while "3a", an empty text or a number
// too large for int throws ErroConversao. Negative numbers and 0 pass, and it is left to the sale
// to say whether such an item exists.
int numeroDoItem(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um número de item válido.").arg(texto.trimmed()));
    return n;
}

const QString kTituloIdentificacao = QStringLiteral("TRAVEK - Identificação ");

} // namespace

// No value means that the sale must not start: invalid till number, dialog cancelled or CPF
// refused. An empty string is a valid answer and stands for a sale without CPF, so callers must
// tell the two apart.
std::optional<QString> TelaEntradaVenda::perguntaCpf()
{
    if (!m_principal.caixaValido) {
        dialogs().error(QStringLiteral("O número do caixa (travek.ini, [CAIXA] COD_CAIXA) não é válido: "
                                       "a venda não pode ser iniciada."));
        return std::nullopt;
    }
    const std::optional<QString> resposta = dialogs().inputQuery(kTituloIdentificacao, QStringLiteral("Insira o CPF"));
    if (!resposta)
        return std::nullopt;
    const QString cpf = resposta->trimmed();
    // The length test admits bare digits only: a CPF typed with its dots and hyphen has 14
    // characters and is refused before validaCPF sees it.
    if (!cpf.isEmpty() && (cpf.size() != 11 || !validaCPF(cpf))) {
        dialogs().error(QStringLiteral("CPF inválido!"));
        return std::nullopt;
    }
    return cpf;
}

// False means that nothing was tried: no authorisation, dialog cancelled or left blank. True also
// covers an item number that does not exist, after the message. A text that is no number leaves by
// exception.
bool TelaEntradaVenda::cancelaItemPedido()
{
    if (!autoriza())
        return false;
    const std::optional<QString> resposta = dialogs().inputQuery(QStringLiteral("TRAVEK - Cancelamento de Item "),
                                                                 QStringLiteral("Insira o Item a ser cancelado"));
    if (!resposta || resposta->trimmed().isEmpty())
        return false;
    const int item = numeroDoItem(*resposta);
    if (!m_venda.cancelaItem(item))
        dialogs().information(QStringLiteral("O item %1 não existe nesta venda.").arg(item));
    return true;
}

bool TelaEntradaVenda::descontoPedido()
{
    if (!autoriza())
        return false;
    const std::optional<QString> item =
        dialogs().inputQuery(kTituloIdentificacao, QStringLiteral("Insira o Item para desconto"));
    if (!item)
        return false;
    const std::optional<QString> valor =
        dialogs().inputQuery(kTituloIdentificacao, QStringLiteral("Insira o valor do desconto"));
    if (!valor)
        return false;
    // Both answers are in before either is interpreted, so cancelling the second dialog leaves the
    // sale untouched.
    const std::optional<int> codItem = m_venda.itemDoDesconto(*item);
    Desconto desconto;
    QString texto = valor->trimmed();
    // The percent sign has to come first: "%10" is read as 10 percent, "10" as an amount of 10.
    if (texto.startsWith(QLatin1Char('%'))) {
        desconto.percentual = true;
        texto.remove(0, 1);
    }
    desconto.valor = numeroDigitado(texto, {desconto.percentual ? QStringLiteral("percentual de desconto")
                                                                : QStringLiteral("desconto")});
    // Without an item number there is no item to name, so a false result then passes without a
    // message.
    if (!m_venda.aplicaDesconto(codItem, desconto) && codItem)
        dialogs().information(QStringLiteral("O item %1 não existe nesta venda.").arg(*codItem));
    return true;
}

bool TelaEntradaVenda::alteraDescricaoPedida(const sql::Row &item)
{
    const std::optional<QString> nova = dialogs().inputQuery(QStringLiteral("TRAVEK - Alteração de descrição:"),
                                                             QStringLiteral("Descrição:"),
                                                             item.value(m_venda.regras().descricao).toString());
    if (!nova)
        return false;
    // The column names come from the sale's rules, so the same code serves each document type. The
    // result is false when the dialog is cancelled, otherwise whatever the sale reports.
    return m_venda.alteraDescricao(item.value(m_venda.regras().numeroItem).toInt(), *nova);
}

// Builds the entry row and returns it without a parent layout; the calling screen has to insert
// it. The widgets already belong to the screen. Meant for one call per screen, as each call
// connects the upper-case handler again and creates new labels.
QGridLayout *TelaEntradaVenda::linhaDeEntrada()
{
    auto *rotuloCodigo = new QLabel(QStringLiteral("Código de Barras"), this);
    rotuloCodigo->setBuddy(edtCodigoBarras);
    // textEdited fires for the user's typing but not for setText, so the correction below does not
    // call itself. setText moves the cursor to the end, hence its position is saved and put back;
    // otherwise typing in the middle of a code would jump.
    connect(edtCodigoBarras, &QLineEdit::textEdited, edtCodigoBarras, [this](const QString &t) {
        const QString upper = t.toUpper();
        if (upper != t) {
            const int cursor = edtCodigoBarras->cursorPosition();
            edtCodigoBarras->setText(upper);
            edtCodigoBarras->setCursorPosition(cursor);
        }
    });
    edtQuantidade->setMaximumWidth(130);
    edtQuantidade->setAlignment(Qt::AlignRight);
    lblQuantidade->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setMinimumWidth(260);
    auto *entrada = new QGridLayout;
    entrada->addWidget(rotuloCodigo, 0, 0);
    entrada->addWidget(new QLabel(QStringLiteral("Quant."), this), 0, 1);
    entrada->addWidget(new QLabel(QStringLiteral("Quantidade:"), this), 0, 2, Qt::AlignRight);
    entrada->addWidget(new QLabel(QStringLiteral("Total:"), this), 0, 3, Qt::AlignRight);
    entrada->addWidget(edtCodigoBarras, 1, 0);
    entrada->addWidget(edtQuantidade, 1, 1);
    entrada->addWidget(lblQuantidade, 1, 2);
    entrada->addWidget(lblTotal, 1, 3);
    entrada->setColumnStretch(0, 3);
    entrada->setColumnStretch(2, 1);
    return entrada;
}

QPushButton *TelaEntradaVenda::botaoDeComando(const char *nome, const QString &texto, const QString &tecla)
{
    auto *b = new QPushButton(texto + QLatin1Char('\n') + tecla, this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumSize(150, 50); // two lines of text; five rows leave the bottom row in sight at 768 lines
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bool ok = false;
    const int f = tecla.mid(2, tecla.size() - 3).toInt(&ok); // "(F10)" -> 10
    // The Qt key codes for F1 to F12 follow one another, so 10 gives Qt::Key_F1 + 9, which is F10.
    // A caption of another form still yields a button, but one without a key. If two buttons name
    // the same key, the later one gets it.
    if (tecla.startsWith(QLatin1String("(F")) && ok && f >= 1 && f <= 12)
        m_botoesPorTecla.insert(Qt::Key_F1 + f - 1, b);
    return b;
}

QPixmap TelaEntradaVenda::imagemStatus(int indice)
{
    QPixmap p(28, 28);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Index 17 draws a tick on green; every other index draws a dash on grey.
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

void TelaEntradaVenda::carregaLogo(QLabel *imagem, const QString &caminho)
{
    if (caminho.isEmpty())
        return;
    const QPixmap logo(caminho);
    // The label's present size sets the scale, so it must have its final size before this call. A
    // label of 200 by 100 leaves 196 by 96, and a square picture then becomes 96 by 96. A file
    // that cannot be read leaves the label as it was.
    if (!logo.isNull())
        imagem->setPixmap(logo.scaled(imagem->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The file is checked before its path is stored, so a cancelled dialog, a broken picture or an
// overlong path leaves both the database and the label unchanged. The overlong path is reported by
// exception, so call this where ErroConversao is handled.
void TelaEntradaVenda::trocaLogo(QLabel *imagem)
{
    const QString atual = m_principal.campoGerenciador(QStringLiteral("CAMINHO_LOGOTIPO_NFCE")).toString();
    const QString arquivo = dialogs().openFileName(QStringLiteral("TRAVEK - Logotipo"),
                                                   atual.isEmpty() ? QString() : QFileInfo(atual).absolutePath(),
                                                   QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (arquivo.isEmpty())
        return;
    if (QPixmap(arquivo).isNull()) {
        dialogs().error(QStringLiteral("O arquivo \"%1\" não é uma imagem válida.").arg(QFileInfo(arquivo).fileName()));
        return;
    }
    if (arquivo.size() > 500)
        throw ErroConversao(QStringLiteral("O caminho do logotipo é longo demais (máximo 500 caracteres)."));
    sql::updateRows(m_principal.qryTemp(), QStringLiteral("GERENCIADOR"), {{"CAMINHO_LOGOTIPO_NFCE", arquivo}},
                    {{"COD_GERENCIADOR", m_venda.codGerenciador()}});
    // Refreshes the main window's company data after the update, as campoGerenciador supplies the
    // path from which the next dialog starts.
    m_principal.atualizaGerenciador();
    carregaLogo(imagem, arquivo);
}

void TelaEntradaVenda::mostraTotais(double quantidade, double total)
{
    lblQuantidade->setText(formatoValor(quantidade));
    lblTotal->setText(formatoValor(total));
}

// For changes other than a registered item: it asks the sale for its totals, while registraProduto
// shows those left by the item just stored.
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

bool TelaEntradaVenda::teclaDeFuncao(int key)
{
    QPushButton *b = m_botoesPorTecla.value(key);
    if (!b)
        return false;
    // click does nothing on a disabled button, yet the key still counts as handled and goes no
    // further.
    b->click();
    return true;
}

bool TelaEntradaVenda::quantidadeAceita()
{
    // Only whether the text can be read matters here; the number is dropped. executaProtegido is
    // used directly because nothing in the sale changes, so the checks in protegido are not
    // needed.
    if (executaProtegido([this] { SaleEntry::quantidadeDigitada(edtQuantidade->text()); }))
        return true;
    // Back into the box, once the focus change that left it is over.
    QMetaObject::invokeMethod(
        edtQuantidade,
        [box = edtQuantidade] {
            // The box is also the context object of the queued call, so the call is dropped if the
            // box is destroyed first. Selecting the text lets the next typing replace the refused
            // quantity.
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
        // Unlike the quantity, a filled code box is read whatever made it lose focus. Returning
        // false lets the box finish its own focus handling.
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // Combinations with Alt or Ctrl pass through untouched, so they keep their usual meaning in
    // the widget.
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    // Function keys come before the rules for single widgets, so they act the same from every
    // widget this filter watches.
    if (teclaDeFuncao(k->key()))
        return true;
    return teclaDaEntrada(watched, k->key());
}

void TelaEntradaVenda::pedeSaida()
{
    if (!emAndamento())
        fecha();
    else
        dialogs().error(QStringLiteral("Venda em andamento!"));
}

// Returns true when the key is used up. Escape asks to leave; Enter depends on the widget that has
// it, and all other keys go on to the widget.
bool TelaEntradaVenda::teclaDaEntrada(QObject *watched, int key)
{
    if (key == Qt::Key_Escape) {
        pedeSaida();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == edtCodigoBarras) {
        // Enter in an empty code box is swallowed, so the focus stays there ready for the next
        // scan.
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return true;
    }
    if (watched == edtQuantidade) {
        // A refused quantity keeps the cashier in the box; quantidadeAceita has already arranged
        // the return of the focus.
        if (quantidadeAceita())
            edtCodigoBarras->setFocus();
        return true;
    }
    if (auto *b = qobject_cast<QPushButton *>(watched)) {
        b->click();
        return true;
    }
    // In other widgets Enter moves on like Tab. The screen itself is left out, so an Enter sent to
    // it stays unhandled.
    if (watched != this) {
        focusNextChild();
        return true;
    }
    return false;
}

} // namespace tkavlo

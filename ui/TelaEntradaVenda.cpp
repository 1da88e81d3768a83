/*
 * Drives a sale entry window: it reads barcodes and quantities, adds items to the sale held in
 * m_venda and runs the commands on F2 to F10. Keys and focus changes arrive in eventFilter; a scan
 * goes on through adicionaProduto and registraProduto to m_venda, and the grid and totals are then
 * refreshed from there. Item cancelling, discounts and description changes run through protegido,
 * which first checks that the sale may still change. defineModelo must have been called before
 * items are shown, because the grid methods use m_modelo without a null check.
 */
#include "ui/TelaEntradaVenda.h"
#include "ui/AberturaPesquisas.h"
#include "ui/ModeloItens.h"

#include "checkout/SaleNfceState.h"

#include "data/Sql.h"
#include "ui/Dialogs.h"
#include "ui/Formats.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"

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
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace tkavlo {

// Creates the widgets without placing them; linhaDeEntrada lays out the entry row later. The
// quantity starts at 1, so a scan with no typed quantity means one unit.
TelaEntradaVenda::TelaEntradaVenda(WindowSession &principal, TipoDocumento tipo)
    : QWidget(principal.widget()), m_principal(principal), m_venda(principal.sessao(), tipo)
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
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    // The scan's own unit of work checks that the sale may still change.
    m_venda.defineConferencia([this] { confereAlteravel(); });
    carregaUsuario();
}

TelaEntradaVenda::~TelaEntradaVenda() = default;

// Keeps the user type for autoriza, which hands it to the administrator check. A null value
// becomes 0 through toInt.
void TelaEntradaVenda::carregaUsuario()
{
    protegido([this] {
        const QVariant tipo = sql::scalar(m_principal.qryTemp(),
                                          QStringLiteral("select TIPO_USUARIO from USUARIOS where COD_USUARIO = ?"),
                                          {m_principal.FCodUsuario});
        m_tipoUsuario = tipo.toInt();
    });
}

// Does nothing while no sale is open. The results of the two checks are not used, so a refusal can
// only arrive as an exception. The coupon is identified by codCupom and the NFC-e by numero, each
// together with codGerenciador.
void TelaEntradaVenda::confereAlteravel()
{
    // A sale whose NFC-e is authorised or may be is neither cancelled nor changed.
    if (m_venda.aberta() && m_venda.regras().tipo == TipoDocumento::Cupom)
        checkout::exigirVendaAlteravel(m_principal.qryTemp(), m_venda.codGerenciador(), m_venda.codCupom());
    if (m_venda.aberta() && m_venda.regras().tipo == TipoDocumento::Nfce)
        checkout::exigirNfceAlteravel(m_principal.qryTemp(), m_venda.codGerenciador(), m_venda.numero());
}

// The check and the action share one executaProtegido call, so when the check throws, acao does
// not start.
bool TelaEntradaVenda::protegido(const std::function<void()> &acao)
{
    return executaProtegido([&] {
        confereAlteravel();
        acao();
    });
}

bool TelaEntradaVenda::autoriza()
{
    return m_principal.autorizaAdministrador(m_tipoUsuario);
}

// There are three outcomes. A refused product shows its notices and gives nullopt; a stored item
// comes back in r.item; an accepted product without an item needs a price from the cashier and is
// added by a second call. The quantity box returns to 1 only after an item is stored, so a refusal
// or a cancelled price leaves the typed quantity for the next try.
std::optional<sql::Row> TelaEntradaVenda::registraProduto(const ChaveProduto &chave)
{
    // Look-up, checks and item in one unit of work; only a product without a price waits
    // for the cashier, outside it.
    SaleEntry::Registro r = m_venda.registra(chave, edtQuantidade->text());
    const VerificacaoProduto &v = r.verificacao;
    if (!v.aceito()) {
        mostraAvisos(v.avisos);
        if (v.naoCadastrado) {
            edtCodigoBarras->clear();
            edtCodigoBarras->setFocus();
        }
        return std::nullopt;
    }
    if (!r.item) {
        const double quantidade = SaleEntry::quantidadeDigitada(edtQuantidade->text());
        const std::optional<QString> valor = dialogs().inputQuery(
            QStringLiteral("TRAVEK - Valor "), QStringLiteral("Produto sem valor. Insira o valor do produto"));
        if (!valor)
            return std::nullopt; // the item is abandoned; nothing stored
        r.item = m_venda.adicionaItem(v.produto, quantidade, SaleEntry::precoDigitado(*valor));
    }
    const sql::Row item = *r.item;
    edtQuantidade->setText(QStringLiteral("1"));
    edtCodigoBarras->clear();
    edtCodigoBarras->setFocus();
    // Uses the last totals m_venda holds instead of asking for totais() again, as atualizaTotais
    // does.
    mostraTotais(m_venda.ultimosTotais().quantidade, m_venda.ultimosTotais().total);
    return item;
}

namespace {

// Checks only the format: " 3 " gives 3, while "3a" or an empty text throws ErroConversao. Whether
// the sale has such an item is left to cancelaItem.
int numeroDoItem(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um número de item válido.").arg(texto.trimmed()));
    return n;
}

const QString kTituloIdentificacao = QStringLiteral("TRAVEK - Identificação ");

// A focus loss to a dialog or another window is no "leaving the field".
bool saiuDoCampo(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    // A Tab, a click or a plain setFocus() on another widget still counts as leaving. This is
    // wider than the test for edtQuantidade in eventFilter, which takes only Tab, Backtab and
    // mouse.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Puts the focus back in a field once the focus change that left it is over.
void voltaAoCampo(QLineEdit *campo)
{
    // The zero timer runs from the event loop, after the current focus event; a direct setFocus()
    // could be overridden by the change still in progress. With campo as context, the call is
    // dropped if the field is destroyed first.
    QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
}

} // namespace

// nullopt means the sale must not start: invalid till, cancelled prompt or bad CPF. An empty
// string is a valid result and means that no CPF was given, so callers must test the optional and
// not the text.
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
    // The CPF has to be typed without punctuation: "000.000.000-00" has 14 characters and is
    // refused before validaCPF is called.
    if (!cpf.isEmpty() && (cpf.size() != 11 || !validaCPF(cpf))) {
        dialogs().error(QStringLiteral("CPF inválido!"));
        return std::nullopt;
    }
    return cpf;
}

// Returns false only when the cashier gives up or is not authorised. An item number the sale does
// not have is reported but still returns true, so mudaItem refreshes the screen in that case too.
// A text that is no number leaves by exception, and nothing is refreshed.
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

// Both answers are collected before either is interpreted, so cancelling the second prompt leaves
// the sale as it was.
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
    const std::optional<int> codItem = m_venda.itemDoDesconto(*item);
    Desconto desconto;
    QString texto = valor->trimmed();
    // Only a leading percent sign selects a percentage: "%10" becomes percentual with value 10,
    // and "10" is a plain amount of 10.
    if (texto.startsWith(QLatin1Char('%'))) {
        desconto.percentual = true;
        texto.remove(0, 1);
    }
    desconto.valor = numeroDigitado(texto, {desconto.percentual ? QStringLiteral("percentual de desconto")
                                                                : QStringLiteral("desconto")});
    // The message needs an item number to name, so a failed discount without one gives no message
    // here.
    if (!m_venda.aplicaDesconto(codItem, desconto) && codItem)
        dialogs().information(QStringLiteral("O item %1 não existe nesta venda.").arg(*codItem));
    return true;
}

// The column names come from regras(), so one method serves the different document types. The
// prompt opens with the current description; false means cancelled or not changed, and the caller
// then skips the reload.
bool TelaEntradaVenda::alteraDescricaoPedida(const sql::Row &item)
{
    const std::optional<QString> nova = dialogs().inputQuery(QStringLiteral("TRAVEK - Alteração de descrição:"),
                                                             QStringLiteral("Descrição:"),
                                                             item.value(m_venda.regras().descricao).toString());
    if (!nova)
        return false;
    return m_venda.alteraDescricao(item.value(m_venda.regras().numeroItem).toInt(), *nova);
}

QGridLayout *TelaEntradaVenda::linhaDeEntrada()
{
    auto *rotuloCodigo = new QLabel(QStringLiteral("Código de Barras"), this);
    rotuloCodigo->setBuddy(edtCodigoBarras);
    // textEdited is emitted for the user's edits and not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the restore: typing "b" between "A" and
    // "C" gives "ABC" with the cursor still at 2.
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
    // Spare width is shared 3 to 1 between the barcode column and the quantity total; the other
    // columns have no stretch.
    entrada->setColumnStretch(0, 3);
    entrada->setColumnStretch(2, 1);
    return entrada;
}

// Builds a button and ties it to the function key named in tecla. A tecla not of the form "(F1)"
// to "(F12)" still gives a button, but one without a key or an action.
QPushButton *TelaEntradaVenda::botaoDeComando(const char *nome, const QString &texto, const QString &tecla)
{
    auto *b = new QPushButton(texto + QLatin1Char('\n') + tecla, this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumSize(150, 50); // two lines of text; five rows leave the bottom row in sight at 768 lines
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bool ok = false;
    const int f = tecla.mid(2, tecla.size() - 3).toInt(&ok); // "(F10)" -> 10
    if (tecla.startsWith(QLatin1String("(F")) && ok && f >= 1 && f <= 12) {
        // For "(F10)", f is 10 and Qt::Key_F1 + 9 is Qt::Key_F10. teclaDeFuncao finds the button
        // through this entry.
        m_botoesPorTecla.insert(Qt::Key_F1 + f - 1, b);
        ligaAcaoDaTecla(b, Qt::Key_F1 + f - 1);
    }
    return b;
}

// ultima is a Qt key code, not a count: Qt::Key_F8 gives seven buttons, F2 to F8. textos replaces
// captions by key code while the object names stay fixed.
QList<QPushButton *> TelaEntradaVenda::botoesDeComando(int ultima, const QHash<int, QString> &textos)
{
    struct Comando {
        const char *nome;
        const char *texto;
    };
    static const Comando comandos[] = {{"btnIniciarVenda", "&Iniciar Venda"}, {"btnConsProdutos", "&Cons. Produtos"},
                                       {"btnAlteraQtde", "&Altera Qtde"},     {"btnCancelaItem", "&Cancela Item"},
                                       {"btnProdSemCodigo", "&Prod Sem Código"}, {"btnCancelarVenda", "&Cancelar Venda"},
                                       {"btnDesconto", "&Desconto"},          {"btnFinalizar", "&Finalizar"},
                                       {"btnAlteraNome", "&Altera Nome"}};
    QList<QPushButton *> botoes;
    // The cap at F10 keeps the index inside the table: F2 is entry 0 and F10 is entry 8, the last.
    for (int tecla = Qt::Key_F2; tecla <= ultima && tecla <= Qt::Key_F10; ++tecla) {
        const Comando &c = comandos[tecla - Qt::Key_F2];
        botoes << botaoDeComando(c.nome, textos.value(tecla, QString::fromUtf8(c.texto)),
                                 QStringLiteral("(F%1)").arg(tecla - Qt::Key_F1 + 1));
    }
    return botoes;
}

// Draws the picture at run time: index 17 gives a green disc with a tick made of two strokes
// meeting at (12, 19), and another index gives a grey disc with a dash.
QPixmap TelaEntradaVenda::imagemStatus(int indice)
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

// An empty path or an unreadable image leaves the label as it is. The picture is fitted to the
// size the label has at the moment of the call, less 4 pixels each way, so a later resize does not
// rescale it.
void TelaEntradaVenda::carregaLogo(QLabel *imagem, const QString &caminho)
{
    if (caminho.isEmpty())
        return;
    const QPixmap logo(caminho);
    if (!logo.isNull())
        imagem->setPixmap(logo.scaled(imagem->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The file must load as an image before its path is stored. A path over 500 characters leaves as
// ErroConversao, which this method does not catch, so the caller has to handle it.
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
    // Comes after the update, so that the refreshed data can include the new path.
    m_principal.atualizaGerenciador();
    carregaLogo(imagem, arquivo);
}

// ---- The item grid and adding products --------------------------------------------------

void TelaEntradaVenda::defineModelo(ModeloItens &modelo)
{
    m_modelo = &modelo;
    grdItens->setModel(&modelo);
}

void TelaEntradaVenda::mostraUltimoItem()
{
    if (m_modelo->rowCount() > 0) {
        grdItens->selectRow(m_modelo->rowCount() - 1);
        grdItens->scrollToBottom();
    }
}

// Replaces all rows with those of m_venda and selects the last one. A caller that wants another
// row selected must do so afterwards, as actAlteraDescricao does.
void TelaEntradaVenda::recarregaItens()
{
    m_modelo->setRows(m_venda.itens());
    mostraUltimoItem();
}

void TelaEntradaVenda::itemAdicionado(const sql::Row &)
{
    recarregaItens();
}

// Scans and picked products both end here. A dialog opened during the read takes the focus from
// the barcode box, and that FocusOut comes back through eventFilter; m_lendo turns this nested
// call into a no-op, otherwise the same code could be added twice.
void TelaEntradaVenda::adicionaProduto(const ChaveProduto &chave)
{
    if (m_lendo)
        return;
    m_lendo = true; // dialogs shown from here must not re-read the field
    // The check that the sale may still change runs inside the item's unit of work.
    executaProtegido([&] {
        if (!documentoAberto()) {
            dialogs().error(kNaoInicializada);
            edtCodigoBarras->clear();
            // value() gives null when no F2 button was built.
            if (QPushButton *iniciar = m_botoesPorTecla.value(Qt::Key_F2))
                iniciar->setFocus();
            return;
        }
        if (const std::optional<sql::Row> item = registraProduto(chave))
            itemAdicionado(*item);
    });
    // Runs after the early return inside the lambda as well, so a refused code does not stay in
    // the box to be read again at the next focus loss.
    edtCodigoBarras->clear();
    m_lendo = false;
}

void TelaEntradaVenda::codigoDeBarrasLido()
{
    adicionaProduto({edtCodigoBarras->text(), QString()});
}

// ChaveProduto takes the barcode first and the product code second. A search result fills only the
// second, a scan only the first.
void TelaEntradaVenda::produtoPesquisado(const sql::Row &produto)
{
    adicionaProduto({QString(), produto.value(QStringLiteral("COD_PRODUTO")).toString()});
}

// ---- F3 to F10 ------------------------------------------------------------------------------

void TelaEntradaVenda::actIniciarVenda()
{
    protegido([this] { iniciaVenda(); });
}

void TelaEntradaVenda::actConsultaProdutos()
{
    AberturaPesquisas::consultaDePrecos(m_principal);
}

void TelaEntradaVenda::actAlteraQuantidade()
{
    edtQuantidade->setFocus();
    edtQuantidade->selectAll();
}

void TelaEntradaVenda::actProdutoSemCodigo()
{
    AberturaPesquisas::pesquisaProdutos(m_principal, {solicitante(), this, [this](const sql::Row &p) { produtoPesquisado(p); }});
}

// Common frame for the commands that change items. pedido returns false when the cashier gave up,
// and then the grid, totals and focus stay untouched.
void TelaEntradaVenda::mudaItem(bool (TelaEntradaVenda::*pedido)())
{
    if (!documentoAberto()) {
        semDocumentoAberto();
        return;
    }
    protegido([this, pedido] {
        if (!(this->*pedido)())
            return;
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TelaEntradaVenda::actCancelaItem()
{
    mudaItem(&TelaEntradaVenda::cancelaItemPedido);
}

void TelaEntradaVenda::actDesconto()
{
    mudaItem(&TelaEntradaVenda::descontoPedido);
}

// The screen is cleared only after cancela() has returned; if it throws, the items and totals
// remain visible.
void TelaEntradaVenda::actCancelarVenda()
{
    protegido([this] {
        if (!autoriza())
            return;
        if (!documentoAberto()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja cancelar essa venda?")))
            return;
        m_venda.cancela();
        mostraTotais(0, 0);
        m_modelo->clear();
        documentoCancelado();
    });
}

void TelaEntradaVenda::actFinalizar()
{
    if (!documentoAberto()) {
        dialogs().error(kNaoInicializada);
        return;
    }
    abreFinalizacao();
}

// Works on the current row, or on the last one when none is current: with five rows that is index
// 4, and with no rows it is -1, which ends the command.
void TelaEntradaVenda::actAlteraDescricao()
{
    protegido([this] {
        const QModelIndex atual = grdItens->currentIndex();
        const int linha = atual.isValid() ? atual.row() : m_modelo->rowCount() - 1;
        if (!documentoAberto() || linha < 0)
            return;
        if (!alteraDescricaoPedida(m_modelo->rows().at(linha)))
            return;
        recarregaItens();
        // recarregaItens has just selected the last row, so the edited one is selected again.
        grdItens->selectRow(linha);
    });
}

void TelaEntradaVenda::ligaAcaoDaTecla(QPushButton *botao, int tecla)
{
    static const QHash<int, void (TelaEntradaVenda::*)()> acoes{
        {Qt::Key_F2, &TelaEntradaVenda::actIniciarVenda},     {Qt::Key_F3, &TelaEntradaVenda::actConsultaProdutos}, {Qt::Key_F4, &TelaEntradaVenda::actAlteraQuantidade},
        {Qt::Key_F5, &TelaEntradaVenda::actCancelaItem},      {Qt::Key_F6, &TelaEntradaVenda::actProdutoSemCodigo},
        {Qt::Key_F7, &TelaEntradaVenda::actCancelarVenda},    {Qt::Key_F8, &TelaEntradaVenda::actDesconto},
        {Qt::Key_F9, &TelaEntradaVenda::actFinalizar},        {Qt::Key_F10, &TelaEntradaVenda::actAlteraDescricao}};
    // A key without an entry, such as F1 or F11, gives a null member pointer, and the button stays
    // unconnected.
    if (const auto acao = acoes.value(tecla))
        connect(botao, &QPushButton::clicked, this, acao);
}

// ---- Customer and representative -------------------------------------------------------------

void TelaEntradaVenda::pesquisaEmpresa(int tipo, QLineEdit *codigo, void (TelaEntradaVenda::*lido)())
{
    AberturaPesquisas::pesquisaEmpresas(m_principal, tipo, {solicitante(), this, [this, codigo, lido](const sql::Row &e) {
                                             // Setting the text does not read the code by itself,
                                             // so lido is called by hand, and only after the new
                                             // code is in the field it reads.
                                             codigo->setText(e.value("COD_EMPRESA").toString());
                                             (this->*lido)();
                                             codigo->setFocus();
                                         }});
}

// Needed only in windows with customer fields; until it is called m_cliente is empty and
// eventFilter skips it. The lambda reads m_cliente at click time, as the campos reference may no
// longer be valid then. A second call with the same button would connect it twice.
void TelaEntradaVenda::usaCliente(const CamposEmpresa &campos)
{
    m_cliente = campos;
    connect(campos.pesquisa, &QPushButton::clicked, this, [this] {
        pesquisaEmpresa(TipoEmpresaPesquisa::kClientes, m_cliente->codigo, &TelaEntradaVenda::clienteLido);
    });
}

void TelaEntradaVenda::usaRepresentante(const CamposEmpresa &campos)
{
    m_representante = campos;
    connect(campos.pesquisa, &QPushButton::clicked, this, [this] {
        pesquisaEmpresa(TipoEmpresaPesquisa::kRepresentantes, m_representante->codigo,
                        &TelaEntradaVenda::representanteLido);
    });
}

// The code goes to m_venda first, and the result decides what is shown. An empty field clears the
// name; a null name means an unknown customer, so the focus returns to the field and
// cabecalhoMudou is not called. A name that is empty but not null still counts as found.
void TelaEntradaVenda::clienteLido()
{
    protegido([this] {
        const ClienteDocumento c = m_venda.defineCliente(m_cliente->codigo->text());
        if (m_cliente->codigo->text().trimmed().isEmpty()) {
            m_cliente->nome->clear();
        } else if (c.nome.isNull()) {
            dialogs().message(QStringLiteral("Cliente Não Cadastrado"));
            voltaAoCampo(m_cliente->codigo);
            return;
        } else {
            m_cliente->nome->setText(c.nome);
            // Only a customer marked as buyer passes its CPF on.
            if (c.comprador)
                compradorMudou(c.cpf);
        }
        cabecalhoMudou();
    });
}

// Follows the path of clienteLido, with a null name again meaning unknown, but there is no buyer
// to update.
void TelaEntradaVenda::representanteLido()
{
    protegido([this] {
        const QString nome = m_venda.defineRepresentante(m_representante->codigo->text());
        if (m_representante->codigo->text().trimmed().isEmpty()) {
            m_representante->nome->clear();
        } else if (nome.isNull()) {
            dialogs().message(QStringLiteral("Representante Não Cadastrado"));
            voltaAoCampo(m_representante->codigo);
            return;
        } else {
            m_representante->nome->setText(nome);
        }
        cabecalhoMudou();
    });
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

// click() does nothing on a disabled button, yet the key still counts as handled. False means that
// no button owns the key, and teclaDaEntrada gets it next.
bool TelaEntradaVenda::teclaDeFuncao(int key)
{
    QPushButton *b = m_botoesPorTecla.value(key);
    if (!b)
        return false;
    b->click();
    return true;
}

bool TelaEntradaVenda::quantidadeAceita()
{
    // The parsed number is thrown away; only whether the conversion gets through matters here.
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

// Returning false on a focus loss lets the field finish its own handling; returning true on a key
// press stops the widget from seeing it. Function keys are tried before the entry keys, so they
// work from whichever watched widget has the focus.
bool TelaEntradaVenda::eventFilter(QObject *watched, QEvent *event)
{
    if (saiuDoCampo(event) && isVisible()) {
        if (m_cliente && watched == m_cliente->codigo)
            clienteLido();
        else if (m_representante && watched == m_representante->codigo)
            representanteLido();
    }
    if (event->type() == QEvent::FocusOut && watched == edtQuantidade) {
        // The cashier leaving the box (Tab, a click elsewhere); a window coming to the front or a
        // function key's action is no leaving of it (the scan checks the quantity all the same).
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason || motivo == Qt::MouseFocusReason)
            quantidadeAceita();
        return false;
    }
    // Unlike the other fields, a focus loss for any reason reads the code, even one caused by a
    // dialog. An empty box is skipped, which covers the focus change that follows a finished scan.
    if (event->type() == QEvent::FocusOut && watched == edtCodigoBarras) {
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // Left to Qt, so that the Alt mnemonics of the buttons and the Ctrl editing keys keep working.
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    if (teclaDeFuncao(k->key()))
        return true;
    return teclaDaEntrada(watched, k->key());
}

// Links the fields in a chain: with campos {a, b}, Tab goes from barcode to quantity, then to a,
// then to b.
void TelaEntradaVenda::ordemDeTab(const QList<QWidget *> &campos)
{
    QWidget *anterior = edtQuantidade;
    setTabOrder(edtCodigoBarras, edtQuantidade);
    for (QWidget *campo : campos) {
        setTabOrder(anterior, campo);
        anterior = campo;
    }
}

// Inside an MDI area the parent is the QMdiSubWindow, and that frame has to be closed, not just
// the widget in it. fecha relies on this.
QWidget *TelaEntradaVenda::moldura()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TelaEntradaVenda::retoma()
{
    Label7->clear();
    m_principal.CriaForm(objectName());
    // Maximises only when the window sits in an MDI frame that is not maximised yet.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isMaximized())
        sub->showMaximized();
    edtCodigoBarras->setFocus();
}

void TelaEntradaVenda::fecha()
{
    moldura()->close();
}

// Escape ends here: the window closes only when emAndamento() is false.
void TelaEntradaVenda::pedeSaida()
{
    if (!emAndamento())
        fecha();
    else
        dialogs().error(QStringLiteral("Venda em andamento!"));
}

bool TelaEntradaVenda::teclaDaEntrada(QObject *watched, int key)
{
    if (key == Qt::Key_Escape) {
        pedeSaida();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (watched == edtCodigoBarras) {
        // Enter on an empty box is still consumed, so the focus stays ready for the next scan.
        if (!edtCodigoBarras->text().isEmpty())
            codigoDeBarrasLido();
        return true;
    }
    if (watched == edtQuantidade) {
        // This setFocus() carries no Tab or mouse reason, so the FocusOut it causes does not check
        // the quantity a second time.
        if (quantidadeAceita())
            edtCodigoBarras->setFocus();
        return true;
    }
    // Outside a dialog a push button normally reacts to Space and not to Enter, so the click is
    // made here.
    if (auto *b = qobject_cast<QPushButton *>(watched)) {
        b->click();
        return true;
    }
    // Enter acts like Tab in the remaining fields. Leaving a customer or representative code this
    // way also triggers its read through the focus loss.
    if (watched != this) {
        focusNextChild();
        return true;
    }
    return false;
}

} // namespace tkavlo

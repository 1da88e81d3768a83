/*
 * Takes the payments of an open NFC-e and issues it, treating the stored payment rows rather than
 * the amounts typed in the boxes as the truth. Leaving the cash box stores its row at once.
 * Leaving a card box passes its amount, after the focus change has ended, to the card console or
 * the selection window, and the result comes back through a reload of the rows. That reload,
 * actAtualizaTotais, feeds the grid, the total and the change. Finalising puts the CPF or CNPJ in
 * the sale's header, posts it, reloads the rows and hands both to the closing core. The pending
 * flag and the remembered box texts keep one amount from being offered or charged twice.
 */
#include "till/CadNfeFinaliza2.h"

#include "till/ConclusaoComProgresso.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceSettings.h"
#include "till/PerguntaIdentificacao.h"
#include "core/texto.hpp"
#include "ui/GradeModel.h"
#include "sale/NumeroDigitado.h"
#include "settings/InstallFolder.h"
#include "ui/Dialogs.h"
#include "ui/Formats.h"
#include "ui/KeyboardHelpers.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"
#include "tef/PagamentosNfce.h"
#include "tef/TFormPrincipal.h"
#include "ui/PainelPagamentos.h"

#include <QAction>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace tkavlo {

// Becomes null by itself when the window is destroyed, so test it before use.
QPointer<TfrmCadNfeFinaliza2> frmCadNfeFinaliza2;

namespace {

const QString kZero = QStringLiteral("0,00");

// The single gate to the sale: a null screen, a screen without a sale and a sale that is not open
// all end in the same exception. The constructor calls it in its initialiser list, so a window
// without an open NFC-e never gets built.
SaleEntry &vendaAberta(TelaVendaNfce *tela)
{
    SaleEntry *venda = tela ? tela->venda() : nullptr;
    if (!venda || !venda->aberta())
        throw std::runtime_error("A tela de venda não está aberta.");
    return *venda;
}

// The missing amount as offered to a box: the shortest form ("12,5", "10").
QString valorCurto(double valor)
{
    // Two decimals guarantee a point in the text, and the point stops the zero-stripping loop: 100
    // gives "100.00", then "100.", then "100", never "1". 12.5 gives "12.50", then "12.5", then
    // "12,5".
    QString t = QString::number(valor, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A blank box counts as 0 without reaching the number parser. Other text goes through
// numeroDigitado, with "pagamento" as the name of the value.
double valorDaCaixa(const QLineEdit *box)
{
    return box->text().trimmed().isEmpty() ? 0 : numeroDigitado(box->text(), {QStringLiteral("pagamento")});
}

} // namespace

// The card console's payments become rows of this NFC-e, and the window follows them.
class TfrmCadNfeFinaliza2::DestinoTef : public tef::DestinoPagamentosTEF {
public:
    DestinoTef(TfrmCadNfeFinaliza2 &janela, QSqlDatabase db, int codGerenciador, int codNfce)
        : m_janela(janela), m_linhas(db, codGerenciador, codNfce) {}
    void pagamentosMudaram(const tef::TVenda &venda) override
    {
        // The rows must change first, because actAtualizaTotais reads them back to compute the
        // totals.
        m_linhas.pagamentosMudaram(venda);
        m_janela.actAtualizaTotais();
    }

private:
    // A plain reference is enough: the window owns this object through m_destinoTef and so
    // outlives it.
    TfrmCadNfeFinaliza2 &m_janela;
    tef::PagamentosNfce m_linhas;
};

// Member order matters here: m_tela is declared before m_fechamento, so the moved pointer is
// already in place when m_fechamento takes its sale from it. Swapping the two declarations would
// read m_tela before it is set.
TfrmCadNfeFinaliza2::TfrmCadNfeFinaliza2(WindowSession &principal, std::unique_ptr<TelaVendaNfce> tela)
    : JanelaFinalizacao(principal), m_tela(std::move(tela)), m_fechamento(vendaAberta(m_tela.get()))
{
    const SaleEntry &venda = *m_tela->venda();
    m_pagamentos = std::make_unique<PagamentosDaNfce>(venda.sessao().db, venda.codGerenciador(), venda.numero());
    setObjectName(QStringLiteral("frmCadNfeFinaliza2"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Venda"));
    montaTela();
}

// The console keeps the raw address of m_destinoTef, which is freed just after this body.
// Detaching it here covers a window destroyed without a close event.
TfrmCadNfeFinaliza2::~TfrmCadNfeFinaliza2()
{
    if (m_destinoTef)
        if (tef::TFormPrincipal *console = tef::FormPrincipal())
            console->setDestinoPagamentos(nullptr);
}

void TfrmCadNfeFinaliza2::montaTela()
{
    pgcPagamentos = new QTabWidget(this);
    pgcPagamentos->setObjectName(QStringLiteral("pgcPagamentos"));
    auto *principal = new QWidget;
    // The means given to each box ties it to a form of payment. caixaDoCodigo and the three flags
    // assume the same pairing, so a change here must be carried there too.
    painel = new PainelPagamentos({{QStringLiteral("edtDinheiro"), QStringLiteral("Dinheiro:"), MeioPagamento::Dinheiro},
                                   {QStringLiteral("edtPagto01"), QStringLiteral("Pagto 01:"), MeioPagamento::Credito},
                                   {QStringLiteral("edtPagto02"), QStringLiteral("Pagto 02:"), MeioPagamento::Debito},
                                   {QStringLiteral("edtPagto03"), QStringLiteral("Pagto 03:"), MeioPagamento::Pix}},
                                  principal);
    edtDinheiro = painel->caixa(MeioPagamento::Dinheiro);
    edtPagto01 = painel->caixa(MeioPagamento::Credito);
    edtPagto02 = painel->caixa(MeioPagamento::Debito);
    edtPagto03 = painel->caixa(MeioPagamento::Pix);
    painel->defineRecusaDoTroco(false);  // the payment rows are the payments here: caixaDeixada checks them
    auto *lp = new QVBoxLayout(principal);
    lp->setContentsMargins(18, 12, 18, 12);
    lp->addWidget(painel);
    pgcPagamentos->addTab(principal, QStringLiteral(" Principal "));

    auto *multiplos = new QWidget;
    grdPagamentos = new QTableView(multiplos);
    grdPagamentos->setObjectName(QStringLiteral("grdPagamentos"));
    m_grade = new history::GradeModel({{QStringLiteral("ITEM"), QStringLiteral("Item"), 50},
                                       {QStringLiteral("FORMA_PAGAMENTO_STRING"), QStringLiteral("Forma de Pagamento"), 190},
                                       {QStringLiteral("BANDEIRA_STRING"), QStringLiteral("Bandeira"), 150},
                                       {QStringLiteral("VALOR"), QStringLiteral("Valor"), 90, QStringLiteral("#######0.00")},
                                       {QStringLiteral("CAUT"), QStringLiteral("Autorização"), 110}},
                                      this);
    m_grade->instala(grdPagamentos);
    btnExcluir = new QPushButton(QStringLiteral("Excluir "), multiplos);
    btnExcluir->setObjectName(QStringLiteral("btnExcluir"));
    connect(btnExcluir, &QPushButton::clicked, this, [this] { executaProtegido([this] { btnExcluirClick(); }); });
    auto *lm = new QVBoxLayout(multiplos);
    lm->addWidget(grdPagamentos);
    auto *le = new QHBoxLayout;
    le->addStretch();
    le->addWidget(btnExcluir);
    lm->addLayout(le);
    pgcPagamentos->addTab(multiplos, QStringLiteral("Múltiplos"));

    auto *lblCpf = new QLabel(QStringLiteral("CPF"), this);
    edtCPF = new QLineEdit(this);
    edtCPF->setObjectName(QStringLiteral("edtCPF"));
    // Eighteen characters hold the longest masked number, a CNPJ such as "00.000.000/0000-00"; a
    // masked CPF needs 14.
    edtCPF->setMaxLength(18);
    btnConsultar = new QPushButton(QStringLiteral("&Consultar"), this);
    btnConsultar->setObjectName(QStringLiteral("btnConsultar"));
    connect(btnConsultar, &QPushButton::clicked, this, [this] {
        m_principal.runCommand(QStringLiteral("actConsultaNFCe"));
        // When the query closes, the payment comes back to the front instead of staying hidden
        // behind the sale screen.
        QWidget *consulta = m_principal.findForm(QStringLiteral("frmConsultaNFCe"));
        // The cast gives null when the window does not sit directly in an MDI subwindow, and then
        // nothing is connected. Using the subwindow as the context of the connection and of the
        // timer drops both if it is destroyed before the query.
        auto *esta = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (consulta && esta)
            connect(consulta, &QObject::destroyed, esta, [esta] {
                // After the area has picked its own next window.
                QTimer::singleShot(0, esta, [esta] {
                    if (QMdiArea *mdi = esta->mdiArea())
                        mdi->setActiveSubWindow(esta);
                });
            });
    });
    auto *lc = new QHBoxLayout;
    lc->addWidget(lblCpf);
    lc->addWidget(edtCPF, 1);
    lc->addWidget(btnConsultar);

    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNfeFinaliza2::btnFinalizarClick);

    auto *corpo = new QVBoxLayout;
    corpo->addWidget(pgcPagamentos);
    corpo->addLayout(lc);
    montaJanela(corpo, {{20, 12, 20, 12}, 10, 100, 560},
                QStringLiteral("#frmCadNfeFinaliza2 { background: #eef2f6; }"
                               "QLabel { font-size: 12pt; }"
                               "#edtCPF { font-size: 14pt; padding: 2px 4px; }"
                               "QPushButton { min-height: 36px; min-width: 140px; }"
                               "#btnFinalizar:disabled { background: #9bb8a6; }"));

    connect(painel, &PainelPagamentos::caixaEntrada, this, [this](QLineEdit *caixa, MeioPagamento) { caixaEntrada(caixa); });
    connect(painel, &PainelPagamentos::caixaDeixada, this, [this](QLineEdit *caixa, MeioPagamento) { caixaDeixada(caixa); });

    setTabOrder(painel->edtTotal, edtCPF);
    setTabOrder(edtCPF, btnFinalizar);
    EnterMovesFocus::install(this);
}

void TfrmCadNfeFinaliza2::primeiraExibicao()
{
    valorVendaTef = QStringLiteral("0");
    cartao_credito = cartao_debito = pix = false;
    // Texts remembered from earlier would make caixaDeixada skip a box where the same amount is
    // typed again.
    m_registrado.clear();
    // The amount due must be set before actAtualizaTotais below, which measures the rows against
    // it.
    painel->defineDevido(m_fechamento.prepara());
    pgcPagamentos->setCurrentIndex(0);
    edtCPF->setText(vendaAberta(m_tela.get()).cabecalho().value(QStringLiteral("CPF")).toString());
    // Every showing starts from the rows that stand for cards already charged.
    m_pagamentos->descartaDoCaixa();
    actAtualizaTotais();
    edtDinheiro->setFocus();
    edtDinheiro->selectAll();
}

// Counts the rows last loaded in the grid, so an amount typed but not yet recorded is not part of
// the payment.
Pagamentos TfrmCadNfeFinaliza2::resumo() const { return resumoDe(m_grade->rows(), painel->devido()); }

void TfrmCadNfeFinaliza2::actAtualizaTotais()
{
    // Reloading comes first because resumo reads the grid. With 50,00 due, rows of 20,00 and 30,00
    // show "Troco:", while the 20,00 row alone shows "Falta:".
    m_grade->setRows(m_pagamentos->linhas());
    const Pagamentos p = resumo();
    painel->edtTotal->setText(formatoValor(p.pago()));
    painel->edtTroco->setText(formatoValor(p.diferenca()));
    painel->lblTroco->setText(p.suficiente() ? QStringLiteral("Troco:") : QStringLiteral("Falta:"));
    // A covered amount alone does not move the focus: without any payment row it stays where the
    // cashier is.
    if (p.suficiente() && !m_grade->rows().isEmpty())
        btnFinalizar->setFocus();
}

int TfrmCadNfeFinaliza2::tipoAtendimento() const { return m_tela->tipoAtendimento(); }

QLineEdit *TfrmCadNfeFinaliza2::caixaDoCodigo(int codigo) const
{
    switch (codigo) {
    case formapagamento::kCredito: return edtPagto01;
    case formapagamento::kDebito: return edtPagto02;
    case formapagamento::kPix: return edtPagto03;
    // Cash and unknown codes have no card box. btnExcluirClick may pass this null on to
    // m_registrado.remove, which then removes nothing, as a null key is never stored.
    default: return nullptr;
    }
}

void TfrmCadNfeFinaliza2::caixaEntrada(QLineEdit *caixa)
{
    // Cash gets no suggestion. While an amount is on its way to the console or the selection
    // window, the next card box gets none either; otherwise the focus change would fill it with
    // money already being charged.
    if (caixa == edtDinheiro || m_pendente)
        return;
    // The missing amount goes to an empty box; an amount already typed stays.
    executaProtegido([&] {
        const Pagamentos p = resumo();
        // With 50,00 due and a cash row of 20,00, entering an empty card box offers "30", selected
        // so that typing replaces it.
        if (!p.suficiente() && valorDaCaixa(caixa) == 0) {
            caixa->setText(valorCurto(p.falta()));
            caixa->selectAll();
        }
    });
}

void TfrmCadNfeFinaliza2::caixaDeixada(QLineEdit *caixa)
{
    executaProtegido([&] {
        if (caixa == edtDinheiro) {
            // Cash is recorded each time the box is left, zero included, so an emptied box also
            // reaches the payment rows.
            m_pagamentos->registraDinheiro(valorDaCaixa(caixa));
            actAtualizaTotais();
            return;
        }
        // Only the cashier leaving the box hands its amount over: not a window taking the focus.
        if (!m_saidaDoCaixa || valorDaCaixa(caixa) == 0 || m_registrado.value(caixa) == caixa->text())
            return;
        // Change comes only out of cash: nothing above what is still due goes to a card or cheque.
        // The box's amount replaces the cashier's own row of its means (one charged stays).
        const MeioPagamento meio = painel->meioDa(caixa);
        // Gathers the rows that will remain beside the box's amount: those of other means, plus
        // those of the same means that carry a CAUT or NREF.
        QList<sql::Row> outras;
        for (const sql::Row &r : m_grade->rows())
            if (meioDoCodigo(r.value(QStringLiteral("FORMA_PAGAMENTO")).toInt()) != meio
                || !r.value(QStringLiteral("CAUT")).toString().trimmed().isEmpty()
                || !r.value(QStringLiteral("NREF")).toString().trimmed().isEmpty())
                outras << r;
        // With 100,00 due, a cash row of 30,00 and an uncharged credit row of 40,00, typing 70,00
        // in the credit box is tested as 30,00 + 70,00 = 100,00 and not as 140,00.
        Pagamentos comEsta = resumoDe(outras, painel->devido());
        comEsta.soma(meio, valorDaCaixa(caixa));
        // Throwing here happens before a flag is raised or a call is scheduled, so the cashier can
        // correct the box and leave it again.
        if (const QString recusa = comEsta.recusaDoTroco(); !recusa.isEmpty())
            throw std::runtime_error(recusa.toStdString());
        const int tipo = tipoAtendimento();
        if (tipo == 1) {
            valorVendaTef = caixa->text();
            pagamentoTef = caixa == edtPagto02 ? QStringLiteral("04") : QStringLiteral("03");
            // Raised now and not inside the timer, because the next box receives the focus before
            // the timer runs.
            m_pendente = true;
            // After the focus change that left the box has ended.
            QTimer::singleShot(0, this, [this, caixa] {
                // The row count before and after the console call tells whether it recorded
                // something. If it did not change, the box is not remembered, and leaving it again
                // with the same amount starts a new attempt.
                const int antes = m_pagamentos->linhas().size();
                executaProtegido([this] { actChamaTEF(); });
                if (m_pagamentos->linhas().size() != antes)
                    m_registrado[caixa] = caixa->text();
                // Reached after a failed call too, since executaProtegido deals with the
                // exception; otherwise the card boxes would stop offering the missing amount.
                encerraPendencia();
            });
        } else if (tipo == 0 || tipo == 2) {
            pedeSelecao(caixa);
        }
    });
}

void TfrmCadNfeFinaliza2::pedeSelecao(QLineEdit *caixa)
{
    // One flag at a time: the selection records the box that asked for it.
    cartao_credito = caixa == edtPagto01;
    cartao_debito = caixa == edtPagto02;
    pix = caixa == edtPagto03;
    // Nothing in this method lowers the flag again: the selection side has to call
    // encerraPendencia when it returns, even if no payment was recorded.
    m_pendente = true;
    QTimer::singleShot(0, this, [this] { m_principal.runCommand(QStringLiteral("actSelecionaPagamento")); });
}

// The amount is read from the box at the moment of the call, not when the flag was raised.
std::optional<TfrmCadNfeFinaliza2::PedidoDePagamento> TfrmCadNfeFinaliza2::pagamentoPedido() const
{
    if (cartao_credito)
        return PedidoDePagamento{formapagamento::kCredito, valorDaCaixa(edtPagto01)};
    if (cartao_debito)
        return PedidoDePagamento{formapagamento::kDebito, valorDaCaixa(edtPagto02)};
    if (pix)
        return PedidoDePagamento{formapagamento::kPix, valorDaCaixa(edtPagto03)};
    return std::nullopt;
}

// Remembering the text keeps the box from asking again when it is left unchanged. Any code other
// than credit or debit lowers pix. The pending state is separate and ends only in
// encerraPendencia.
void TfrmCadNfeFinaliza2::pagamentoRegistrado(int codigo)
{
    if (QLineEdit *caixa = caixaDoCodigo(codigo))
        m_registrado[caixa] = caixa->text();
    (codigo == formapagamento::kCredito ? cartao_credito : codigo == formapagamento::kDebito ? cartao_debito : pix) = false;
    actAtualizaTotais();
}

void TfrmCadNfeFinaliza2::encerraPendencia() { m_pendente = false; }

void TfrmCadNfeFinaliza2::actChamaTEF()
{
    auto *console = qobject_cast<tef::TFormPrincipal *>(m_principal.CriaForm(QStringLiteral("FormPrincipal")));
    // Without a console no row is added, so the caller does not mark the box as recorded.
    if (!console)
        return;
    const SaleEntry &venda = vendaAberta(m_tela.get());
    // Created at the first card payment and kept for later ones, as the window serves a single
    // NFC-e for its whole life.
    if (!m_destinoTef)
        m_destinoTef = std::make_unique<DestinoTef>(*this, venda.sessao().db, venda.codGerenciador(), venda.numero());
    // The destination, the amount and the card code must all be set before the click, which starts
    // the payment; a later destination could miss the rows it should store.
    console->setDestinoPagamentos(m_destinoTef.get());
    console->showNormal();
    console->seValorInicialVenda->setText(valorVendaTef);
    console->sugerePagamento(pagamentoTef);
    console->btEfetuarPagamentos->click();
    // Brings the window up to date even when the console reported no change.
    actAtualizaTotais();
}

void TfrmCadNfeFinaliza2::btnExcluirClick()
{
    const QModelIndex atual = grdPagamentos->currentIndex();
    const sql::Row linha = atual.isValid() ? m_grade->rows().value(atual.row()) : sql::Row();
    // No selection gives an empty row, whose key is null, so it ends in the same message as a row
    // without a key.
    if (linha.value(QStringLiteral("SEQUENCIAL")).isNull()) {
        dialogs().message(QStringLiteral("Não Existe Registro para Exclusão"));
        return;
    }
    if (!dialogs().confirm(QStringLiteral("Deseja excluir esse Registro?")))
        return;
    m_pagamentos->exclui(linha.value(QStringLiteral("SEQUENCIAL")).toInt());
    // The box of that form records its amount again when it is next left.
    m_registrado.remove(caixaDoCodigo(linha.value(QStringLiteral("FORMA_PAGAMENTO")).toInt()));
    actAtualizaTotais();
}

void TfrmCadNfeFinaliza2::cpfDeixado(bool avanca)
{
    // The error dialog and the setFocus calls below move the focus while this method runs; the
    // flag keeps it from entering itself.
    if (m_lendoCpf)
        return;
    m_lendoCpf = true;
    const QString texto = edtCPF->text().trimmed();
    const QStringList problemas = checkout::NfceConfigurator::preflightComprador(texto);
    if (!problemas.isEmpty()) {
        dialogs().error(problemas.join(QLatin1Char('\n')));
        edtCPF->setFocus();
        edtCPF->selectAll();
    } else {
        aplicaCpf();
        // Only a forward Tab goes on to the finish button. Shift+Tab or a click keeps the target
        // the cashier chose.
        if (avanca)
            btnFinalizar->setFocus();
    }
    m_lendoCpf = false;
}

void TfrmCadNfeFinaliza2::aplicaCpf()
{
    // Kept without its mask, an alphanumeric CNPJ's letters in capitals.
    const QString digitos = QString::fromStdString(fiscal::SomenteAlfanumericos(edtCPF->text().toStdString()));
    // Checked again although cpfDeixado already did, because finaliza comes here directly and the
    // text may not have passed through a focus change.
    const QStringList problemas = checkout::NfceConfigurator::preflightComprador(edtCPF->text().trimmed());
    if (!problemas.isEmpty())
        throw std::runtime_error(problemas.join(QLatin1Char('\n')).toStdString());
    // Reached only by an accepted number: "123.456.789-09" is shown and kept as "12345678909".
    edtCPF->setText(digitos);
    // Changes the header in memory only; it is stored when finaliza calls prepara. An empty box
    // becomes a null string, not an empty text.
    vendaAberta(m_tela.get()).cabecalho()[QStringLiteral("CPF")] =
        digitos.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(digitos);
}

bool TfrmCadNfeFinaliza2::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the panel's own filter, which normalises the box and reports it left.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to a dialog, a popup or another program has a different reason, so it hands
        // no card amount over. The flag is set on each focus loss seen here and read soon after by
        // caixaDeixada.
        m_saidaDoCaixa = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason;
    }
    if (watched == edtCPF && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)
            cpfDeixado(r == Qt::TabFocusReason);
    }
    return JanelaFinalizacao::eventFilter(watched, event);
}

void TfrmCadNfeFinaliza2::btnFinalizarClick()
{
    if (!btnFinalizar->isEnabled())
        return;
    // finaliza can open dialogs, and a second activation during them would start the closing
    // again. The test above also stops direct calls to this public method.
    btnFinalizar->setEnabled(false);
    const bool concluida = executaProtegido([this] { finaliza(); });
    // After an error has been shown the cashier may try again.
    btnFinalizar->setEnabled(true);
    // Only a closing that ended without an exception resets the windows; after an error the rows
    // and the CPF stay for another try.
    if (concluida)
        reinicia();
}

void TfrmCadNfeFinaliza2::finaliza()
{
    // Must precede prepara, which would otherwise post the header with the previous CPF.
    aplicaCpf();
    painel->defineDevido(m_fechamento.prepara());  // posts the NFC-e row with its totals and the CPF
    // From the state's limit the NFC-e names its consumer: asked before it is sent.
    if (const std::optional<QString> cpf = checkout::pedeCpfAcimaDoLimite(
            painel->devido(), edtCPF->text(),
            checkout::NfceLocalSettings::limiteIdentificacao(InstallFolder::settingsFile()))) {
        edtCPF->setText(*cpf);
        aplicaCpf();
        // Posts the header a second time, so that the number just given is stored before the sale
        // is closed.
        m_fechamento.prepara();
    }
    actAtualizaTotais();
    // One copy serves both the totals and the rows sent, taken after the reload, so the two cannot
    // differ.
    const QList<sql::Row> linhas = m_grade->rows();
    VendaFechada venda = m_fechamento.fecha(resumoDe(linhas, painel->devido()), m_tela->comprador());
    venda.linhasPagamento = linhas;
    venda.tipoAtendimento = tipoAtendimento();
    venda.cliente = m_tela->nomeCliente();

    // An exception from here goes up to btnFinalizarClick, which then leaves the window open.
    concluiComProgresso(m_principal.qryTemp(), venda, MemoResp);
}

void TfrmCadNfeFinaliza2::reinicia()
{
    painel->zera();
    edtCPF->clear();
    // The sale screen is reset before close, because closeEvent hands control back to it through
    // retoma.
    m_tela->reiniciaVenda();
    close();
}

// Runs after a finished sale and after a plain close alike. It leaves the sale and its payment
// rows as they are, and only detaches the console and lets the sale screen resume.
void TfrmCadNfeFinaliza2::closeEvent(QCloseEvent *event)
{
    if (m_destinoTef)
        if (tef::TFormPrincipal *console = tef::FormPrincipal())
            console->setDestinoPagamentos(nullptr);
    m_tela->retoma();
    JanelaFinalizacao::closeEvent(event);
}

} // namespace tkavlo

/*
 * Lets the cashier pick a payment form for an amount that the second finalisation window is
 * waiting for. Showing the window loads the forms, Enter leads to confirma, which registers the
 * choice in the finalisation's payments and tells it so, and then the window closes. Both windows
 * meet through the global frmCadNfeFinaliza2, which is tested for null at each use. Every accepted
 * close, after a choice or after Esc, ends the finalisation's pending request in closeEvent.
 */
#include "till/NfceSelecionaPagamento.h"

#include "till/CadNfeFinaliza2.h"
#include "ui/GradeModel.h"
#include "ui/Dialogs.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmNfceSelecionaPagamento> frmNfceSelecionaPagamento;

TfrmNfceSelecionaPagamento::TfrmNfceSelecionaPagamento(WindowSession &principal)
    : QWidget(principal.widget()), m_principal(principal)
{
    setObjectName(QStringLiteral("frmNfceSelecionaPagamento"));
    setWindowTitle(QStringLiteral("TRAVEK - Seleção de Pagamentos"));
    auto *rotulo = new QLabel(QStringLiteral("Descrição"), this);
    grdFormas = new QTableView(this);
    grdFormas->setObjectName(QStringLiteral("grdFormas"));
    m_formas = new history::GradeModel({{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300},
                                        {QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("Forma de Pagamento"), 170},
                                        {QStringLiteral("BANDEIRA"), QStringLiteral("Bandeira"), 140}},
                                       this);
    m_formas->instala(grdFormas);
    // The description takes whatever width the two other columns leave in the fixed-size window.
    grdFormas->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto *l = new QVBoxLayout(this);
    l->addWidget(rotulo);
    l->addWidget(grdFormas);
    l->addWidget(status);
    // Watching both the window and the grid makes Enter and Esc work wherever of the two the focus
    // is; the table would otherwise handle these keys itself.
    installEventFilter(this);
    grdFormas->installEventFilter(this);
    setFixedSize(660, 320);
}

void TfrmNfceSelecionaPagamento::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Read again at each showing, so forms changed since the last one appear.
    executaProtegido([this] {
        // The company's forms (the same list the payment-form search shows).
        m_formas->setRows(sql::select(m_principal.qryTemp(),
                                      QStringLiteral("select * from FORMAS_PAGAMENTO where COD_GERENCIADOR = ? "
                                                     "order by COD_FORMA_PAGAMENTO, SEQUENCIAL"),
                                      {m_principal.campoGerenciador(QStringLiteral("COD_GERENCIADOR"))}));
    });
    // A form is made current so that Enter works at once; a selection that is still valid is kept.
    if (m_formas->rowCount() > 0 && !grdFormas->currentIndex().isValid())
        grdFormas->setCurrentIndex(m_formas->index(0, 0));
    grdFormas->setFocus();
}

sql::Row TfrmNfceSelecionaPagamento::formaAtual() const
{
    const QModelIndex i = grdFormas->currentIndex();
    // value() gives an empty row when the index lies outside the list, so callers need to test
    // only for emptiness.
    return i.isValid() ? m_formas->rows().value(i.row()) : sql::Row();
}

// Registers the current form for the box that asked. Without a finalisation window, a current form
// or a pending request it does nothing and the window stays open.
void TfrmNfceSelecionaPagamento::confirma()
{
    TfrmCadNfeFinaliza2 *finalizacao = frmCadNfeFinaliza2.data();
    const sql::Row forma = formaAtual();
    if (!finalizacao || forma.isEmpty())
        return;
    const auto pedido = finalizacao->pagamentoPedido();
    if (!pedido)
        return;
    QString caut;
    if (finalizacao->tipoAtendimento() == 2) {
        // The card terminal is not linked to the till: no row without its authentication.
        const std::optional<QString> digitado =
            dialogs().inputQuery(QStringLiteral("TRAVEK - Pagamentos"), QStringLiteral("Insira a autenticação! "));
        // Cancelling leaves the list open for another choice.
        if (!digitado)
            return;
        // Blanks alone become an empty text, which is refused below like no entry at all.
        caut = digitado->trimmed();
    }
    const bool registrado = executaProtegido([&] {
        // Raised inside the guarded call, before anything is registered, so the refusal takes the
        // same route as a failure of the registration itself.
        if (finalizacao->tipoAtendimento() == 2 && caut.isEmpty())
            throw std::runtime_error("Informe a autenticação do pagamento para registrá-lo.");
        finalizacao->pagamentos().registraEscolha(
            pedido->codigo,
            {forma.value(QStringLiteral("FORMA_PAGAMENTO")).toString(), forma.value(QStringLiteral("BANDEIRA")).toString(),
             forma.value(QStringLiteral("CNPJ")).toString()},
            pedido->valor, caut);
        // Comes after the registration: if that throws, the finalisation is not told of a payment
        // that does not exist.
        finalizacao->pagamentoRegistrado(pedido->codigo);
    });
    // Closing only on success lets the cashier try again with the list still open.
    if (registrado)
        close();
}

bool TfrmNfceSelecionaPagamento::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirma();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmNfceSelecionaPagamento::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The finalisation's window is asked for first and its pending request ended after that.
    // confirma has already registered its payment by then, since it closes last.
    if (TfrmCadNfeFinaliza2 *finalizacao = frmCadNfeFinaliza2.data()) {
        m_principal.CriaForm(QStringLiteral("frmCadNfeFinaliza2"));
        finalizacao->encerraPendencia();
    }
}

} // namespace tkavlo

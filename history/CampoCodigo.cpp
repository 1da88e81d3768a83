/*
 * Ties two line edits together so that a typed code and a row picked in a search window both end
 * as a code with its name. An event filter on the code box drives it: losing the focus runs the
 * database lookup, F4 opens the search, whose callback later writes both boxes. The kind of field
 * given at construction decides the lookup, the search window, the columns read and the error
 * text.
 */
#include "history/CampoCodigo.h"

#include "history/HistoricoConsultas.h"

#include "ui/Dialogs.h"
#include "ui/WindowSession.h"
#include "till/PesquisaEmpresas.h"
#include "till/RegisterLookups.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tkavlo {

CampoCodigo::CampoCodigo(WindowSession &principal, Tipo tipo, const QString &nomeCampo, QLabel *status,
                         QWidget *parent)
    : QObject(parent), m_principal(principal), m_tipo(tipo), m_status(status)
{
    codigo = new QLineEdit(parent);
    codigo->setObjectName(QStringLiteral("edt") + nomeCampo);
    codigo->setMaxLength(9);
    codigo->setFixedWidth(60);
    nome = new QLineEdit(parent);
    nome->setObjectName(QStringLiteral("edt") + nomeCampo + QStringLiteral("Nome"));
    nome->setReadOnly(true);
    // Read-only alone would still let Tab stop here; without focus the name box is skipped.
    nome->setFocusPolicy(Qt::NoFocus);
    codigo->installEventFilter(this);
}

QString CampoCodigo::texto() const { return codigo->text().trimmed(); }

void CampoCodigo::valida()
{
    // An empty code is accepted without a query, and a name left from an earlier code goes with
    // it.
    if (texto().isEmpty()) {
        nome->clear();
        m_status->clear();
        return;
    }
    QSqlDatabase db = m_principal.qryTemp();
    const int empresa = m_principal.campoGerenciador(QStringLiteral("COD_GERENCIADOR")).toInt();
    // Payment forms are looked up within the company's COD_GERENCIADOR; the other two kinds share
    // a lookup by code alone.
    const std::optional<QString> encontrado = m_tipo == Tipo::FormaPagamento
                                                  ? history::nomeFormaPagamento(db, empresa, texto())
                                                  : history::nomeEmpresa(db, texto());
    if (encontrado) {
        nome->setText(*encontrado);
    } else {
        // Both boxes are emptied before the dialog opens, so a further valida() stops at the empty
        // check instead of reporting the same code twice.
        codigo->clear();
        nome->clear();
        dialogs().error(m_tipo == Tipo::Representante ? QStringLiteral("Representante não Cadastrado")
                        : m_tipo == Tipo::Cliente     ? QStringLiteral("Cliente não Cadastrado")
                                                      : QStringLiteral("Forma de pagamento não Cadastrada."));
    }
    m_status->clear();
}

void CampoCodigo::pesquisa()
{
    LookupRequest pedido;
    pedido.solicitante = Solicitante::ch_Historico_Vendas;
    pedido.caller = this;
    const bool forma = m_tipo == Tipo::FormaPagamento;
    // Runs when a row is chosen and captures this object, which must still exist then. Focus
    // returns to the code box, so leaving it validates the chosen code like a typed one.
    pedido.followUp = [this, forma](const sql::Row &escolha) {
        codigo->setText(escolha.value(forma ? QStringLiteral("COD_FORMA_PAGAMENTO") : QStringLiteral("COD_EMPRESA"))
                            .toString());
        nome->setText(escolha.value(forma ? QStringLiteral("DESCRICAO") : QStringLiteral("RAZAO_SOCIAL")).toString());
        codigo->setFocus();
    };
    if (forma)
        pesquisaFormasDePagamento(m_principal, std::move(pedido));
    else
        pesquisaEmpresas(m_principal,
                         m_tipo == Tipo::Representante ? TfrmPesquisaEmpresas::kRepresentantes
                                                       : TfrmPesquisaEmpresas::kClientes,
                         std::move(pedido));
}

bool CampoCodigo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == codigo) {
        if (event->type() == QEvent::FocusIn) {
            m_status->setText(QStringLiteral("F4 - Consulta"));
        } else if (event->type() == QEvent::FocusOut) {
            valida();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4) {
            pesquisa();
            // Only F4 is consumed; focus events go on to the line edit, which needs them for its
            // cursor and selection.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tkavlo

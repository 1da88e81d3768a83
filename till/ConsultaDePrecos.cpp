/*
 * Runs a price lookup window meant for one barcode after another. The event filter turns Enter in
 * the field, or leaving it with text in it, into a call of consulta, and turns Esc or a click on
 * the exit label into closing. consulta reads the product through m_db, limited to the company in
 * codigo_gerenciador, writes the two result labels and gives the emptied field the focus again.
 * The labels keep their text between lookups, so the last product found stays readable while the
 * next code is typed.
 */
#include "ConsultaDePrecos.h"
#include "ui/Centraliza.h"
#include "ui/Formats.h"

#include "data/Sql.h"
#include "ui/WindowSession.h"
#include "ui/ProcessValues.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tkavlo {

// Turns null by itself when the window it points to is destroyed, which closing brings about
// through WA_DeleteOnClose; test it before use.
QPointer<TfrmConsultaDePrecos> frmConsultaDePrecos;

TfrmConsultaDePrecos::TfrmConsultaDePrecos(WindowSession &principal)
    : QWidget(principal.widget(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_db(principal.qryTemp())
{
    setObjectName(QStringLiteral("frmConsultaDePrecos"));
    setWindowTitle(QStringLiteral("TRAVEK - Consulta de Preços"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 300);
    centraSobre(this, principal.widget());
    setStyleSheet(QStringLiteral(
        "#frmConsultaDePrecos { background: palette(window); border: 1px solid #1f4e79; }"
        "#lblTituloJanela { background: #1f4e79; color: white; font-weight: bold; padding: 6px 10px; }"
        "#lblCabecalho { color: #1f4e79; font-size: 18pt; font-weight: bold; }"
        "#edtCodigoBarras { font-size: 16pt; padding: 4px; }"
        "#lblDescricao { font-size: 14pt; font-weight: bold; }"
        "#lblPreco { font-size: 26pt; font-weight: bold; color: #1f4e79; }"
        "#lblSair { color: #1f4e79; text-decoration: underline; }"));

    auto *titulo = new QLabel(windowTitle(), this);
    titulo->setObjectName(QStringLiteral("lblTituloJanela"));
    auto *cabecalho = new QLabel(QStringLiteral("Consulta de Preço"), this);
    cabecalho->setObjectName(QStringLiteral("lblCabecalho"));
    cabecalho->setAlignment(Qt::AlignCenter);
    auto *prompt = new QLabel(QStringLiteral("Digite o Código de Barras"), this);
    edtCodigoBarras = new QLineEdit(this);
    edtCodigoBarras->setObjectName(QStringLiteral("edtCodigoBarras"));
    // Same length as the varchar(20) cast in consulta, so a typed code is not cut by the query.
    edtCodigoBarras->setMaxLength(20);
    lblDescricao = new QLabel(this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    lblDescricao->setWordWrap(true);
    lblPreco = new QLabel(QStringLiteral("0,00"), this);
    lblPreco->setObjectName(QStringLiteral("lblPreco"));
    lblSair = new QLabel(QStringLiteral("ESC(Sair)"), this);
    lblSair->setObjectName(QStringLiteral("lblSair"));
    lblSair->setCursor(Qt::PointingHandCursor);
    lblSair->setAlignment(Qt::AlignRight);
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter.
    lblSair->installEventFilter(this);
    edtCodigoBarras->installEventFilter(this);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrição:"), this), 0, 0, Qt::AlignTop);
    grid->addWidget(lblDescricao, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Preço:"), this), 1, 0, Qt::AlignVCenter);
    grid->addWidget(lblPreco, 1, 1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 10);
    body->setSpacing(8);
    body->addWidget(cabecalho);
    body->addWidget(prompt);
    body->addWidget(edtCodigoBarras);
    body->addLayout(grid);
    body->addStretch();
    body->addWidget(lblSair);
    auto *outer = new QVBoxLayout(this);
    // The one pixel left free on each side keeps the border of the style sheet visible around the
    // content.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(titulo);
    outer->addLayout(body);

    edtCodigoBarras->setFocus();
}

void TfrmConsultaDePrecos::consulta()
{
    const QString codigo = edtCodigoBarras->text();
    if (!codigo.isEmpty()) {
        // The typed code travels as a bound value, never as part of the SQL text. The company
        // condition matters because the query reads one PRODUTOS table by company, and the same
        // barcode may be looked for under another one.
        const QList<sql::Row> rows = sql::select(
            m_db,
            QStringLiteral("select DESCRICAO, VALOR_VENDA from PRODUTOS where CODIGO_DE_BARRAS = cast(? as varchar(20)) "
                           "and COD_GERENCIADOR = ?"),
            {codigo, codigo_gerenciador.toInt()});
        // An unknown code leaves what was shown before.
        if (!rows.isEmpty()) {
            // When several products share the barcode, the first row returned is shown; the query
            // sets no order among them.
            const sql::Row &r = rows.first();
            if (!r.value(QStringLiteral("DESCRICAO")).toString().isEmpty())
                lblDescricao->setText(r.value(QStringLiteral("DESCRICAO")).toString());
            if (!r.value(QStringLiteral("VALOR_VENDA")).isNull())
                lblPreco->setText(formatoValor(r.value(QStringLiteral("VALOR_VENDA")).toDouble()));
        }
    }
    // Emptied on every path, also after an unknown code, so the next scan does not append to the
    // old one. The empty text also keeps a later focus loss from starting another lookup.
    edtCodigoBarras->clear();
    edtCodigoBarras->setFocus();
}

bool TfrmConsultaDePrecos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblSair && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    // The field's keys are seen here before QLineEdit handles them; returning true ends their
    // processing.
    if (watched == edtCodigoBarras) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                consulta();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !edtCodigoBarras->text().isEmpty()) {
            // Leaving the field, for instance by activating another window, counts as Enter when
            // something was typed. The event is still passed on below, so that the field completes
            // its own focus handling.
            consulta();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmConsultaDePrecos::keyPressEvent(QKeyEvent *event)
{
    // Covers Esc when the key reaches the window itself and not the barcode field, whose Esc the
    // filter has already consumed.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tkavlo

/*
 * Gives the payment windows their common frame in two stages. The constructor creates the buttons
 * and keeps their row aside; a derived window then builds its own part and hands it to
 * montaJanela(), which places everything. From there the events take over: the first show runs
 * primeiraExibicao(), key presses pass through eventFilter() to the buttons, and closing hands
 * control back to the entry window.
 */
#include "ui/JanelaFinalizacao.h"
#include "ui/BotoesFinalizacao.h"
#include "ui/TelaEntradaVenda.h"

#include "ui/Centraliza.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo {

JanelaFinalizacao::JanelaFinalizacao(WindowSession &principal, TelaEntradaVenda *origem)
    : QWidget(principal.widget()), m_principal(principal), m_origem(origem)
{
    const BotoesFinalizacao rodape(this);
    btnVoltar = rodape.voltar;
    btnFinalizar = rodape.finalizar;
    m_linhaBotoes = rodape.linha;
}

void JanelaFinalizacao::montaJanela(QVBoxLayout *corpo, const Leiaute &leiaute, const QString &estilo)
{
    setStyleSheet(QStringLiteral(
        "#lblInformacoes { background: #1f4e79; color: white; font-size: 13pt; font-weight: bold; padding: 6px; }"
        "QPushButton { font-size: 12pt; font-weight: bold; min-height: 40px; min-width: 160px; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }")
                  + estilo);

    auto *titulo = new QLabel(QStringLiteral("Informações do Pagamento"), this);
    titulo->setObjectName(QStringLiteral("lblInformacoes"));
    titulo->setAlignment(Qt::AlignCenter);

    corpo->setContentsMargins(leiaute.margens);
    if (leiaute.espaco >= 0)
        corpo->setSpacing(leiaute.espaco);
    corpo->addLayout(m_linhaBotoes);
    if (leiaute.alturaMemo > 0) {
        MemoResp = new QPlainTextEdit(this);
        MemoResp->setObjectName(QStringLiteral("MemoResp"));
        MemoResp->setReadOnly(true);
        MemoResp->setMaximumHeight(leiaute.alturaMemo);
        corpo->addWidget(MemoResp);
    }

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(titulo);
    raiz->addLayout(corpo);

    // Only widgets that exist now are watched, so the derived window must have created its fields
    // and put them into `corpo` before calling montaJanela(). Adding the layouts above has already
    // made those fields children of this window, which is how findChildren() reaches them.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // Comes last because the size hint counts the parts laid out so far; the 0 leaves the hinted
    // height as it is.
    setFixedSize(sizeHint().expandedTo(QSize(leiaute.larguraMinima, 0)));
}

void JanelaFinalizacao::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centraNaArea(this);
    if (m_mostrada)
        return;
    // Set before the work runs, so a further show event, even one arriving during an error box,
    // does not start it again. A first showing that failed is not repeated either.
    m_mostrada = true;
    executaProtegido([this] { primeiraExibicao(); });
}

void JanelaFinalizacao::closeEvent(QCloseEvent *event)
{
    // The guarded pointer is null when no entry window was given or when it has been destroyed
    // meanwhile.
    if (m_origem)
        m_origem->retoma();
    QWidget::closeEvent(event);
}

bool JanelaFinalizacao::eventFilter(QObject *watched, QEvent *event)
{
    // The keys the two captions announce.
    if (event->type() == QEvent::KeyPress
        && BotoesFinalizacao::tecla(static_cast<QKeyEvent *>(event)->key(), btnVoltar, btnFinalizar))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace tkavlo

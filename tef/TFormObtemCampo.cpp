/*
 * Asks the operator for one value, checking it while it is typed and again on confirmation. Key
 * presses in the edit go through eventFilter(), which filters and converts characters by TipoCampo
 * and inserts them itself; a text change then goes to textoMudou(), which rewrites it as an amount
 * or in the mask. Resposta() undoes that formatting, and the length limits are measured on its
 * result, not on the visible text. Kind, mask and limits have to be set before showing, because
 * showEvent() derives the start text and missing limits from them.
 */
#include "TFormObtemCampo.h"
#include "Dinheiro.h"
#include "MascaraCampo.h"
#include "BotoesDialogo.h"

#include "ui/Dialogs.h"
#include "ui/MaskedEchoStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo::tef {

TFormObtemCampo::TFormObtemCampo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormObtemCampo"));
    setWindowTitle(QStringLiteral("Entre com a Informação"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(420, 150);
    lTitulo = new QLabel(this);
    lTitulo->setAlignment(Qt::AlignCenter);
    lTitulo->setWordWrap(true);
    edtResposta = new QLineEdit(this);
    edtResposta->setObjectName(QStringLiteral("edtResposta"));
    edtResposta->installEventFilter(this);
    const BotoesDialogo botoes(this);
    btOK = botoes.ok;
    btCancelar = botoes.cancelar;
    btVoltar = botoes.voltar;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lTitulo);
    layout->addWidget(edtResposta);
    layout->addLayout(botoes.linha);
    connect(btOK, &QPushButton::clicked, this, &TFormObtemCampo::confirmar);
    connect(edtResposta, &QLineEdit::textChanged, this, &TFormObtemCampo::textoMudou);
}

void TFormObtemCampo::setTitulo(const QString &titulo)
{
    // Titles mark line breaks with a carriage return, which becomes \n for the label. The window
    // grows by one text line for each, so a title with two breaks adds two font heights.
    lTitulo->setText(QString(titulo).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    resize(width(), height() + fontMetrics().height() * static_cast<int>(titulo.count(QLatin1Char('\r'))));
}

QString TFormObtemCampo::Titulo() const { return lTitulo->text(); }

void TFormObtemCampo::setMascara(const QString &mascara) { m_mascara = QString(mascara).replace(QLatin1Char('@'), QLatin1Char('*')); }

void TFormObtemCampo::setOcultar(bool ocultar)
{
    if (ocultar)
        MaskedEchoStyle::apply(edtResposta, QLatin1Char('*'));
    else
        edtResposta->setEchoMode(QLineEdit::Normal);
}

void TFormObtemCampo::setVoltarVisivel(bool visivel) { btVoltar->setVisible(visivel); }

void TFormObtemCampo::setResposta(const QString &texto) { edtResposta->setText(texto); }

QString TFormObtemCampo::Resposta() const
{
    // Amounts come back with a decimal point and two places whatever the edit shows, so 12,34 on
    // screen is returned as 12.34.
    if (numeroDecimal())
        return QString::number(centavosDigitados(edtResposta->text()), 'f', 2);
    if (!m_mascara.isEmpty())
        return removerMascara(edtResposta->text(), m_mascara);
    return edtResposta->text();
}

void TFormObtemCampo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (numeroDecimal()) {
        edtResposta->setText(QStringLiteral("0,00"));
        if (TamanhoMaximo > 0)
            ++TamanhoMaximo;
    } else if (!m_mascara.isEmpty()) {
        const int n = static_cast<int>(m_mascara.count(QLatin1Char('*')));
        if (TamanhoMaximo == 0)
            TamanhoMaximo = n;
        if (TamanhoMinimo == 0)
            TamanhoMinimo = n;
    }
    edtResposta->setFocus();
    edtResposta->deselect();
    edtResposta->end(false);
}

bool TFormObtemCampo::aceitaTecla(QChar c, QChar &inserir) const
{
    inserir = c;
    switch (TipoCampo) {
    case tcoNumeric:
    case tcoCurrency:
    case tcoDecimal:
        return c.isDigit();
    case tcoAlfa:
        inserir = c.toUpper();
        return c.isLetter();
    case tcoAlfaNum:
        inserir = c.toUpper();
        return c.isLetterOrNumber();
    case tcoString:
        return true;
    }
    return true;
}

bool TFormObtemCampo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edtResposta || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter on a short answer is swallowed in silence; the message in confirmar() for a short
        // answer comes with the OK button.
        if (TamanhoMinimo > 0 && Resposta().size() < TamanhoMinimo)
            return true;
        confirmar();
        return true;
    }
    // Both go on to their usual handling: Backspace deletes in the edit, Escape closes the dialog.
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Escape)
        return false;
    const QString t = k->text();
    if (t.size() != 1 || !t[0].isPrint())
        return false; // navigation keys
    QChar inserir;
    if (!aceitaTecla(t[0], inserir))
        return true;
    if (TamanhoMaximo > 0 && Resposta().size() >= TamanhoMaximo)
        return true;
    // The filter inserts the character itself because aceitaTecla() may have turned it to upper
    // case, then eats the key so that the edit does not add it again.
    edtResposta->insert(inserir);
    return true;
}

void TFormObtemCampo::textoMudou()
{
    if (m_ajustando)
        return;
    // setText() emits textChanged again; the flag stops that nested call from formatting without
    // end.
    m_ajustando = true;
    if (numeroDecimal()) {
        const double v = centavosDigitados(edtResposta->text());
        QString t = TipoCampo == tcoCurrency ? QStringLiteral("R$ ") + formatoBr(v)
                                             : QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        edtResposta->setText(t);
        edtResposta->end(false);
    } else if (!m_mascara.isEmpty()) {
        edtResposta->setText(aplicarMascara(removerMascara(edtResposta->text(), m_mascara), m_mascara));
        edtResposta->end(false);
    }
    m_ajustando = false;
}

void TFormObtemCampo::confirmar()
{
    const int n = static_cast<int>(Resposta().size());
    if (n < TamanhoMinimo) {
        dialogs().message(QStringLiteral("O Tamanho Mínimo para este campo e: %1").arg(TamanhoMinimo));
        edtResposta->setFocus();
        return;
    }
    if (TamanhoMaximo > 0 && n > TamanhoMaximo) {
        dialogs().message(QStringLiteral("O Tamanho Maximo para este campo e: %1").arg(TamanhoMaximo));
        edtResposta->setFocus();
        return;
    }
    accept();
}

} // namespace tkavlo::tef

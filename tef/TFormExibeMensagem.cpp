/*
 * Shows a message with an OK button and, when TempoEspera is positive, accepts itself once the
 * time is up. showEvent fixes the end time and starts a one-second timer, and tique compares the
 * clock with it and updates the button. TempoEspera therefore has to be set before the dialog is
 * shown.
 */
#include "TFormExibeMensagem.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo::tef {

TFormExibeMensagem::TFormExibeMensagem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormExibeMensagem"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(460, 160);
    lMensagem = new QLabel(this);
    lMensagem->setAlignment(Qt::AlignCenter);
    lMensagem->setWordWrap(true);
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 6);
    lMensagem->setFont(grande);
    lMensagem->installEventFilter(this);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setDefault(true);
    // Key presses go to the focused widget first, so the button is watched for them.
    btOK->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lMensagem, 1);
    layout->addWidget(btOK, 0, Qt::AlignCenter);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TFormExibeMensagem::tique);
}

void TFormExibeMensagem::setMensagem(const QString &mensagem)
{
    lMensagem->setText(QString(mensagem).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Counted in mensagem, since the label's text no longer holds carriage returns; each one adds
    // a line of height.
    resize(width(), height() + lMensagem->fontMetrics().height() * static_cast<int>(mensagem.count(QLatin1Char('\r'))));
}

QString TFormExibeMensagem::Mensagem() const { return lMensagem->text(); }

void TFormExibeMensagem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (TempoEspera <= 0)
        return;
    m_fim = QDateTime::currentDateTime().addMSecs(TempoEspera);
    m_timer.start();
    // Called at once so that the count appears without waiting a second for the timer.
    tique();
}

void TFormExibeMensagem::tique()
{
    const qint64 resta = QDateTime::currentDateTime().msecsTo(m_fim);
    // With 2500 ms left the button shows 2; with 999 the dialog closes, so 0 is never displayed.
    if (resta < 1000) {
        m_timer.stop();
        accept();
        return;
    }
    btOK->setText(QStringLiteral("OK (%1)").arg(resta / 1000));
}

void TFormExibeMensagem::pararContagem()
{
    m_timer.stop();
    btOK->setText(QStringLiteral("OK"));
}

void TFormExibeMensagem::mousePressEvent(QMouseEvent *event)
{
    pararContagem();
    QDialog::mousePressEvent(event);
}

bool TFormExibeMensagem::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == lMensagem && event->type() == QEvent::MouseButtonPress)
        || (watched == btOK && event->type() == QEvent::KeyPress))
        pararContagem();
    // The event still goes on, so a key that stops the countdown also has its usual effect on the
    // button.
    return QDialog::eventFilter(watched, event);
}

} // namespace tkavlo::tef

#pragma once
#include <QDateTime>
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace tkavlo::tef {

// A message that closes by itself after TempoEspera milliseconds (0: waits for
// "OK"); a click or a key stops the countdown.
class TFormExibeMensagem : public QDialog {
    Q_OBJECT
public:
    explicit TFormExibeMensagem(QWidget *parent = nullptr);

    void setMensagem(const QString &mensagem);
    QString Mensagem() const;
    int TempoEspera = 0;

    QPushButton *btOK;
    QLabel *lMensagem;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tique();
    void pararContagem();

    QTimer m_timer;
    QDateTime m_fim;
};

} // namespace tkavlo::tef

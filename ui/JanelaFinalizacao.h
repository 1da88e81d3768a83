#pragma once
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tkavlo {

class TelaEntradaVenda;
class WindowSession;

// What the finalisation windows share: the title "Informações do Pagamento" over the window's
// own payment part, the buttons "&Voltar (ESC)" and "&Finalizar (F8)" under it (F8 and Esc press
// them) and, where the conclusion tells its progress, the memo "MemoResp" at the foot. The window
// keeps a fixed size, stands at the centre of the main window's area and does the work of its
// first showing once, an error it raises shown in an error box. When it closes, the entry
// window that opened it comes back to the front (retoma).
class JanelaFinalizacao : public QWidget {
    Q_OBJECT
public:
    QPushButton *btnVoltar;
    QPushButton *btnFinalizar;
    QPlainTextEdit *MemoResp = nullptr;

protected:
    // `origem`: the entry window whose document is finalised (none: the window brings its own back).
    explicit JanelaFinalizacao(WindowSession &principal, TelaEntradaVenda *origem = nullptr);

    struct Leiaute {
        QMargins margens;
        int espaco = -1;       // between the parts (-1: the style's)
        int alturaMemo = 0;    // 0: no progress memo
        int larguraMinima = 520;
    };
    // Lays the window out: the title, then `corpo` (the window's part) followed by the buttons
    // and the memo, with `estilo` after the shared style rules. The window then sees every key
    // of its fields first.
    void montaJanela(QVBoxLayout *corpo, const Leiaute &leiaute, const QString &estilo = {});

    // The work of the first showing (the amount due, the focus).
    virtual void primeiraExibicao() = 0;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    WindowSession &m_principal;

private:
    QPointer<TelaEntradaVenda> m_origem;
    QHBoxLayout *m_linhaBotoes;
    bool m_mostrada = false;
};

} // namespace tkavlo

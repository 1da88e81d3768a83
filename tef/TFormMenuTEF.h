#pragma once
#include "BotoesDialogo.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tkavlo::tef {

// The engine's menus: pick one option; with shortcut keys a digit typed in the
// list picks the option it selects at once.
class TFormMenuTEF : public QDialog {
    Q_OBJECT
public:
    explicit TFormMenuTEF(QWidget *parent = nullptr);

    void setTitulo(const QString &titulo);
    QString Titulo() const;
    void setOpcoes(const QStringList &opcoes);
    QStringList Opcoes() const;
    int ItemSelecionado() const;
    void setItemSelecionado(int item);
    bool UsaTeclasDeAtalho = false;
    void setVoltarVisivel(bool visivel);

    QListWidget *lbOpcoes;
    QPlainTextEdit *mOpcao;
    QPushButton *btOK;
    QPushButton *btCancelar;
    QPushButton *btVoltar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void opcaoEscolhida();

    QLabel *pTitulo;
    bool m_digito = false;
};

} // namespace tkavlo::tef

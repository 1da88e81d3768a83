#pragma once
#include "TFormObtemCampo.h"

#include <QStringList>

class QWidget;

namespace tkavlo::tef {

class DispositivoSerial;

// The console's own dialogs, behind one service so that tests can script the
// answers (as the till's Dialogs service does for message boxes).
class TefDialogos {
public:
    virtual ~TefDialogos() = default;

    struct Menu {
        QString titulo;
        QStringList opcoes;
        bool teclasDeAtalho = false;
        bool voltar = true;
    };
    // The dialog's result (QDialog::Accepted, Rejected or kResultadoVoltar) and the chosen item.
    virtual int menu(QWidget *pai, const Menu &menu, int &item) = 0;

    struct Campo {
        QString titulo;
        QString mascara;
        TTipoCampo tipo = tcoString;
        int tamanhoMinimo = 0;
        int tamanhoMaximo = 0;
        QString valorInicial;
        bool ocultar = false;
        bool somenteLeitura = false;
    };
    virtual int campo(QWidget *pai, const Campo &campo, QString &resposta) = 0;
    virtual void mensagem(QWidget *pai, const QString &texto, int milissegundos) = 0;
    // In: the form selected and the amount text; out: the choice. False when cancelled.
    virtual bool incluirPagamento(QWidget *pai, QString &codigo, QString &valor) = 0;
    virtual bool configurarSerial(QWidget *pai, QString &porta, DispositivoSerial &device) = 0;
};

TefDialogos &tefDialogos();
// nullptr restores the real dialogs.
void setTefDialogos(TefDialogos *servico);

} // namespace tkavlo::tef

/*
 * Implements the dialog service with the program's own forms: each call builds a modal form on the
 * stack, fills it, runs it and copies the answer out. Callers go through tefDialogos(), which
 * returns the service installed by setTefDialogos or, failing that, the real one.
 */
#include "TefDialogos.h"
#include "TFormExibeMensagem.h"
#include "TFormIncluirPagamento.h"
#include "TFormMenuTEF.h"
#include "TfrConfiguraSerial.h"

#include <QLineEdit>

namespace tkavlo::tef {

namespace {

class DialogosReais : public TefDialogos {
public:
    int menu(QWidget *pai, const Menu &m, int &item) override
    {
        TFormMenuTEF f(pai);
        f.setTitulo(m.titulo);
        f.setOpcoes(m.opcoes);
        f.UsaTeclasDeAtalho = m.teclasDeAtalho;
        f.setVoltarVisivel(m.voltar);
        const int r = f.exec();
        // The item is copied whatever the result, so callers must check the returned code before
        // using it.
        item = f.ItemSelecionado();
        return r;
    }
    int campo(QWidget *pai, const Campo &c, QString &resposta) override
    {
        TFormObtemCampo f(pai);
        f.setTitulo(c.titulo);
        f.setMascara(c.mascara);
        f.TipoCampo = c.tipo;
        f.TamanhoMinimo = c.tamanhoMinimo;
        f.TamanhoMaximo = c.tamanhoMaximo;
        f.setOcultar(c.ocultar);
        f.setResposta(c.valorInicial);
        f.edtResposta->setReadOnly(c.somenteLeitura);
        f.setVoltarVisivel(false);
        const int r = f.exec();
        // The text is copied back even when the dialog was cancelled, unlike in the two methods
        // below, which leave their arguments untouched on cancel.
        resposta = f.Resposta();
        return r;
    }
    void mensagem(QWidget *pai, const QString &texto, int ms) override
    {
        TFormExibeMensagem f(pai);
        f.setMensagem(texto);
        f.TempoEspera = ms;
        f.exec();
    }
    bool incluirPagamento(QWidget *pai, QString &codigo, QString &valor) override
    {
        TFormIncluirPagamento f(pai);
        f.setCodigoFormaPagamento(codigo);
        f.edValorPago->setText(valor);
        if (f.exec() != QDialog::Accepted)
            return false;
        codigo = f.codigoFormaPagamento();
        valor = f.edValorPago->text();
        return true;
    }
    bool configurarSerial(QWidget *pai, QString &porta, DispositivoSerial &device) override
    {
        TfrConfiguraSerial f(pai);
        f.Device = device;
        // The separate port wins over the one inside the device: with porta "COM3" and
        // device.Porta "COM1", the form starts from "COM3". Both must be set before carregar(). On
        // acceptance the two arguments leave with the same port.
        f.Device.Porta = porta;
        f.carregar();
        if (f.exec() != QDialog::Accepted)
            return false;
        porta = f.Device.Porta;
        device = f.Device;
        return true;
    }
};

// Returns a reference to the pointer, so the same function serves for reading and for replacing
// it.
TefDialogos *&atual()
{
    static TefDialogos *s = nullptr;
    return s;
}

} // namespace

TefDialogos &tefDialogos()
{
    static DialogosReais reais;
    return atual() ? *atual() : reais;
}

// Only the pointer is kept, so the caller still owns the service and must restore nullptr before
// destroying it.
void setTefDialogos(TefDialogos *servico) { atual() = servico; }

} // namespace tkavlo::tef

#pragma once
// A failure of the NFC-e road told to the cashier: what happened and what to do, in one
// Portuguese sentence or two. The technical detail behind it goes to the technical log.
#include <QString>

#include <stdexcept>

namespace tkavlo::checkout {

class FalhaTransmissao;

class FalhaNfce : public std::runtime_error {
public:
    enum class Classe {
        SemConexao,     // the authority was not reached
        Indefinida,     // the NFC-e may already be authorised: the next "Finalizar" checks first
        Certificado,
        Rejeicao,       // definite: the next "Finalizar" issues a new NFC-e
        Denegada,       // the number is spent; the sale cannot be issued again
        BancoDeDados,   // the database went away
        VendaEncerrada, // the sale already has its authorised (or denied) NFC-e
        Local,          // this computer failed before sending (disk full): nothing reached the authority
        Recusada,       // refused by the till before sending (a document too large): never sent
    };
    FalhaNfce(Classe classe, const QString &mensagem, int cStat = 0);
    // The NFC-e it concerns, once its key is stored (its request may have reached the
    // authority): kept when already set.
    FalhaNfce &daNfce(int numero, const QString &chave);
    Classe classe;
    int cStat;
    int numero = 0;
    QString chave;
};

// Another process holds NFC-e `numero` (its claim `dono`): this one does not act on it.
FalhaNfce falhaOcupada(int numero, const QString &dono);
// An update that was to record the outcome of NFC-e `numero` changed no row, and the row
// as it is now does not hold that outcome: nothing is reported as done.
FalhaNfce falhaDeRegistro(int numero, const QString &chave);

// The cashier's message for a failed send or query of NFC-e number `numero` (0: none drawn
// yet); the detail is logged.
FalhaNfce falhaDaTransmissao(const FalhaTransmissao &f, int numero);
// The database went away while recording; `autorizada`: the authority had authorised `numero`.
FalhaNfce falhaDoBanco(const QString &detalhe, int numero, bool autorizada);
FalhaNfce falhaDenegada(int numero, int cStat, const QString &xMotivo);

// A request whose files could not be written on this computer, so never sent: `arquivosDe` names
// whose files ("da NFC-e nº 12"), `depois` what the operator does once there is space again.
QString mensagemPedidoNaoGravado(const QString &arquivosDe, const QString &depois);

} // namespace tkavlo::checkout

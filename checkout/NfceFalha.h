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
    };
    FalhaNfce(Classe classe, const QString &mensagem, int cStat = 0);
    Classe classe;
    int cStat;
};

// The cashier's message for a failed send or query of NFC-e number `numero` (0: none drawn
// yet); the detail is logged.
FalhaNfce falhaDaTransmissao(const FalhaTransmissao &f, int numero);
// The database went away while recording; `autorizada`: the authority had authorised `numero`.
FalhaNfce falhaDoBanco(const QString &detalhe, int numero, bool autorizada);
FalhaNfce falhaDenegada(int numero, int cStat, const QString &xMotivo);

} // namespace tkavlo::checkout

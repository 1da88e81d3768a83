#pragma once
// Whether a company's NFC-e are being issued offline (tpEmis 9) in this program, since when and
// why. Entered when the authority cannot be reached before a request is delivered, when it says
// its service is paused (108, 109), or after a number of consecutive sends without an answer;
// left when the status service answers 107 again.
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

namespace tkavlo::checkout {

// The clock of the contingency rules (tests put a fixed instant in its place). UTC.
using Relogio = std::function<QDateTime()>;
Relogio relogioDoSistema();

class ModoContingencia {
public:
    struct Estado {
        bool ativo = false;
        QDateTime desde;       // UTC: dhCont of the documents issued in it
        QString justificativa; // xJust, 15 to 256 characters
        int falhasSeguidas = 0;
    };

    // The one state of this program.
    static ModoContingencia &doProcesso();

    Estado estado(int codGerenciador) const;
    bool ativo(int codGerenciador) const { return estado(codGerenciador).ativo; }
    // Enters (or stays in) contingency; an active one keeps its start and justification.
    void entrar(int codGerenciador, const QString &justificativa, const QDateTime &agoraUtc);
    // A send that ended without an answer; enters contingency when `limite` (>= 1) of them came in
    // a row. True when contingency is active afterwards.
    bool falhou(int codGerenciador, int limite, const QDateTime &agoraUtc);
    // The authority answered: the count of failures starts again.
    void respondeu(int codGerenciador);
    // The service is back: normal issuing again.
    void sair(int codGerenciador);

private:
    mutable std::mutex m_trava;
    QHash<int, Estado> m_estados;
};

// xJust texts of each reason.
QString justificativaSemConexao();
QString justificativaParalisado(int cStat);
QString justificativaFalhas(int falhas);

} // namespace tkavlo::checkout

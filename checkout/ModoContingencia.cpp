/*
 * Keeps, per company, whether NFC-e go out in contingency, in a map guarded by one mutex. Failed
 * sends raise a counter in falhou, which calls entrar at the limit; an answer resets the counter,
 * and sair drops the whole entry. The state lives in memory only and is lost when the program
 * ends.
 */
#include "checkout/ModoContingencia.h"

namespace tkavlo::checkout {

Relogio relogioDoSistema()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

ModoContingencia &ModoContingencia::doProcesso()
{
    static ModoContingencia modo;
    return modo;
}

ModoContingencia::Estado ModoContingencia::estado(int codGerenciador) const
{
    std::lock_guard<std::mutex> guarda(m_trava);
    // This is a copy, and value() gives an inactive default for an unknown company without adding
    // it to the map.
    return m_estados.value(codGerenciador);
}

void ModoContingencia::entrar(int codGerenciador, const QString &justificativa, const QDateTime &agoraUtc)
{
    std::lock_guard<std::mutex> guarda(m_trava);
    Estado &e = m_estados[codGerenciador];
    if (e.ativo)
        return;
    e.ativo = true;
    e.desde = agoraUtc.toUTC();
    e.justificativa = justificativa;
}

bool ModoContingencia::falhou(int codGerenciador, int limite, const QDateTime &agoraUtc)
{
    int falhas = 0;
    {
        std::lock_guard<std::mutex> guarda(m_trava);
        Estado &e = m_estados[codGerenciador];
        falhas = ++e.falhasSeguidas;
        // With limite 3, failures 1 and 2 return false and the third goes on to entrar; a limite
        // of 0 or less acts as 1.
        if (e.ativo || falhas < std::max(limite, 1))
            return e.ativo;
    }
    // Called after the block has released m_trava, since entrar locks it again and std::mutex is
    // not recursive.
    entrar(codGerenciador, justificativaFalhas(falhas), agoraUtc);
    return true;
}

void ModoContingencia::respondeu(int codGerenciador)
{
    std::lock_guard<std::mutex> guarda(m_trava);
    if (m_estados.contains(codGerenciador))
        m_estados[codGerenciador].falhasSeguidas = 0;
}

void ModoContingencia::sair(int codGerenciador)
{
    std::lock_guard<std::mutex> guarda(m_trava);
    m_estados.remove(codGerenciador);
}

QString justificativaSemConexao()
{
    return QStringLiteral("Falha de comunicação com a SEFAZ: o serviço de autorização não pôde ser alcançado");
}

QString justificativaParalisado(int cStat)
{
    return QStringLiteral("Serviço de autorização da SEFAZ paralisado (cStat %1)").arg(cStat);
}

QString justificativaFalhas(int falhas)
{
    return QStringLiteral("Serviço de autorização da SEFAZ sem resposta em %1 tentativas seguidas").arg(falhas);
}

} // namespace tkavlo::checkout

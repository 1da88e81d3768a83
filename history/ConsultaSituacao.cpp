/*
 * Runs a status query on an engine its caller owns and reduces the engine's result to a small
 * value that stays valid after the next query. Both query functions first let the engine do the
 * request and then copy its last result; the engine must have been through configuraConsulta
 * before.
 */
#include "history/ConsultaSituacao.h"

#include "checkout/NfceConfigurator.h"
#include "core/erro.hpp"
#include "engine.hpp"

namespace tkavlo::history {

namespace {

// Reads whatever the engine answered last, so it must directly follow Consultar().
RespostaConsulta resposta(fiscal::NFeEngine &engine)
{
    const auto &r = engine.WebServices().ResultadoConsulta();
    return {r.cStat, QString::fromStdString(r.xMotivo), QString::fromStdString(r.Protocolo)};
}

} // namespace

QString RespostaConsulta::texto() const
{
    // The two texts are filled in one arg() call, so a "%3" inside xMotivo would not be replaced
    // by the protocol.
    return QStringLiteral("%1 - %2\nProtocolo: %3").arg(cStat).arg(xMotivo, protocolo);
}

checkout::NfceEngineSettings configuraConsulta(fiscal::NFeEngine &engine, const sql::Row &gerenciador,
                                               const checkout::NfceLocalSettings &local, const QDate &hoje)
{
    checkout::NfceConfigurator::applyFixedSettings(engine);
    const checkout::NfceEngineSettings s = checkout::NfceConfigurator().configure(engine, gerenciador, hoje, local);
    // A consultation answering "cancelled" rewrites the held document with the cancellation.
    engine.Configuracoes.Geral.atualizarXMLCancelado = true;
    return s;
}

RespostaConsulta consultaChave(fiscal::NFeEngine &engine, const QString &chave)
{
    engine.Consultar(chave.trimmed().toStdString());
    return resposta(engine);
}

RespostaConsulta consultaArquivo(fiscal::NFeEngine &engine, const QString &arquivo)
{
    // Without this, documents from an earlier query would stay in the collection beside the new
    // one.
    engine.NotasFiscais.Clear();
    if (!engine.NotasFiscais.LoadFromFile(arquivo.toStdString()))
        throw fiscal::EFiscalError("Arquivo \"" + arquivo.toStdString() + "\" não contém uma NFC-e.");
    engine.Consultar();
    return resposta(engine);
}

} // namespace tkavlo::history

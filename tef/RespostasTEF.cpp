/*
 * Saves the list of TEF responses to a file as a JSON array, loads it back, and finds a response
 * by its identifying fields. paraJson and deJson mirror each other, so a field added to only one
 * of them does not survive a save and reload. Failure to write raises an error, while a file that
 * can't be opened loads as an empty list.
 */
#include "TTEFAPI.h"
#include "device/TefError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tkavlo::tef {

namespace {

QJsonArray linhas(const QStringList &l) { return QJsonArray::fromStringList(l); }
QStringList linhas(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

QJsonObject paraJson(const TTEFResposta &r)
{
    QJsonObject info;
    // JSON object keys are text, so the integer keys are written as strings, and deJson turns them
    // back into numbers.
    for (auto it = r.Informacoes.cbegin(); it != r.Informacoes.cend(); ++it)
        info.insert(QString::number(it.key()), it.value());
    return {{"Header", r.Header}, {"ID", r.ID}, {"Sucesso", r.Sucesso}, {"TransacaoAprovada", r.TransacaoAprovada},
            {"NSU", r.NSU}, {"NSUTransacaoCancelada", r.NSUTransacaoCancelada}, {"Rede", r.Rede},
            {"Finalizacao", r.Finalizacao}, {"ValorTotal", r.ValorTotal}, {"Saque", r.Saque},
            {"Desconto", r.Desconto}, {"CNPJCredenciadora", r.NFCeSAT.CNPJCredenciadora},
            {"Confirmar", r.Confirmar}, {"CNFEnviado", r.CNFEnviado}, {"Estornada", r.Estornada},
            {"TextoEspecialOperador", r.TextoEspecialOperador},
            {"Via1", linhas(r.ImagemComprovante1aVia)}, {"Via2", linhas(r.ImagemComprovante2aVia)},
            {"QtdParcelas", r.QtdParcelas}, {"ParceladoPor", static_cast<int>(r.ParceladoPor)},
            {"Credito", r.Credito}, {"Debito", r.Debito}, {"Informacoes", info}};
}

// A missing or wrongly typed field reads as empty text, false or zero instead of failing, so
// renaming a key silently drops that value from files already written.
TTEFResposta deJson(const QJsonObject &o)
{
    TTEFResposta r;
    r.Header = o["Header"].toString();
    r.ID = o["ID"].toString();
    r.Sucesso = o["Sucesso"].toBool();
    r.TransacaoAprovada = o["TransacaoAprovada"].toBool();
    r.NSU = o["NSU"].toString();
    r.NSUTransacaoCancelada = o["NSUTransacaoCancelada"].toString();
    r.Rede = o["Rede"].toString();
    r.Finalizacao = o["Finalizacao"].toString();
    r.ValorTotal = o["ValorTotal"].toDouble();
    r.Saque = o["Saque"].toDouble();
    r.Desconto = o["Desconto"].toDouble();
    r.NFCeSAT.CNPJCredenciadora = o["CNPJCredenciadora"].toString();
    r.Confirmar = o["Confirmar"].toBool();
    r.CNFEnviado = o["CNFEnviado"].toBool();
    r.Estornada = o["Estornada"].toBool();
    r.TextoEspecialOperador = o["TextoEspecialOperador"].toString();
    r.ImagemComprovante1aVia = linhas(o["Via1"]);
    r.ImagemComprovante2aVia = linhas(o["Via2"]);
    r.QtdParcelas = o["QtdParcelas"].toInt();
    // Clamped before the cast so that the enum stays within 0 to 2: a stored 7 becomes 2 and -1
    // becomes 0.
    r.ParceladoPor = static_cast<TTEFParceladoPor>(qBound(0, o["ParceladoPor"].toInt(), 2));
    r.Credito = o["Credito"].toBool();
    r.Debito = o["Debito"].toBool();
    const QJsonObject info = o["Informacoes"].toObject();
    for (auto it = info.begin(); it != info.end(); ++it)
        r.Informacoes.insert(it.key().toInt(), it.value().toString());
    return r;
}

} // namespace

int TRespostasTEF::AcharTransacao(const QString &rede, const QString &nsu, const QString &finalizacao) const
{
    for (int i = 0; i < m_itens.size(); ++i) {
        const TTEFResposta &r = m_itens[i];
        // The first match in list order wins, and an empty finalizacao matches any response with
        // the same rede and nsu.
        if (r.Rede == rede && r.NSU == nsu && (finalizacao.isEmpty() || r.Finalizacao == finalizacao))
            return i;
    }
    return -1;
}

void TRespostasTEF::gravar(const QString &arquivo) const
{
    QJsonArray lista;
    for (const TTEFResposta &r : m_itens)
        lista.append(paraJson(r));
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // write keeps the previous contents.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(lista).toJson()) < 0 || !f.commit())
        throw TefError(QStringLiteral("Não foi possível gravar as respostas TEF em \"%1\"").arg(arquivo));
}

void TRespostasTEF::ler(const QString &arquivo)
{
    // Cleared before opening, so no response from an earlier load remains when the file is absent.
    m_itens.clear();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
        m_itens.append(deJson(v.toObject()));
}

} // namespace tkavlo::tef

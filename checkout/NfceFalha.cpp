/*
 * Turns the failures met while sending, querying or recording an NFC-e into FalhaNfce objects: a
 * Portuguese message for the cashier plus a Classe that callers branch on. Each function that
 * builds one first writes the technical detail to the log and then returns the object without
 * throwing it. So a caller can throw it, attach the number and key with daNfce(), or drop the
 * result when only the log line is wanted.
 */
#include "checkout/NfceFalha.h"

#include "checkout/NfceTransmitter.h"
#include "settings/TechnicalLog.h"

namespace tkavlo::checkout {

namespace {

const QString kArea = QStringLiteral("NFC-e");

// "NFC-e nº 12", or "NFC-e" before a number was drawn.
QString nfce(int numero)
{
    return numero > 0 ? QStringLiteral("NFC-e nº %1").arg(numero) : QStringLiteral("NFC-e");
}

} // namespace

// The message is stored as UTF-8 in the base class, so a reader of what() has to decode it as
// UTF-8. numero and chave stay 0 and empty until daNfce() fills them.
FalhaNfce::FalhaNfce(Classe c, const QString &mensagem, int s)
    : std::runtime_error(mensagem.toStdString()), classe(c), cStat(s)
{
}

FalhaNfce &FalhaNfce::daNfce(int n, const QString &c)
{
    // The first key set wins, so an outer handler can call this on a failure that already names
    // its NFC-e without changing it. The test looks at the key alone: a call with an empty key
    // stores the number but leaves both open to the next call.
    if (chave.isEmpty()) {
        numero = n;
        chave = c;
    }
    // Returning the object lets a call be chained in a throw expression, as in
    // falhaDoBanco(...).daNfce(...).
    return *this;
}

FalhaNfce falhaOcupada(int numero, const QString &dono)
{
    TechnicalLog::write(kArea, QStringLiteral("NFC-e %1 reservada por %2").arg(numero).arg(dono));
    // Indefinida, because the other process may be sending this very number now. No key is
    // attached.
    return {FalhaNfce::Classe::Indefinida,
            QStringLiteral("A %1 está sendo transmitida ou registrada por outro processo (%2); ela não é tocada por este "
                           "antes de ele terminar. Aguarde e tente de novo.")
                .arg(nfce(numero), dono)};
}

FalhaNfce falhaDeRegistro(int numero, const QString &chave)
{
    TechnicalLog::write(kArea, QStringLiteral("NFC-e %1 (%2): o registro não alterou a linha esperada").arg(numero).arg(chave));
    // The key goes with the failure because the authority may already know the NFC-e under it,
    // whatever the row says.
    FalhaNfce f{FalhaNfce::Classe::Indefinida,
                QStringLiteral("A %1 foi alterada por outro processo enquanto esta operação registrava a resposta da SEFAZ; "
                               "nada foi dado como concluído. Não cancele a venda nem emita outra nota.")
                    .arg(nfce(numero))};
    f.daNfce(numero, chave);
    return f;
}

FalhaNfce falhaDaTransmissao(const FalhaTransmissao &f, int numero)
{
    // The detail is the last argument replaced, so a percent sign followed by a digit inside it is
    // not taken for a marker.
    TechnicalLog::write(kArea, QStringLiteral("NFC-e %1: %2").arg(numero).arg(f.detalhe));
    using T = FalhaTransmissao::Tipo;
    // There is no default: Indefinida leaves the switch for the return at the end, the most
    // cautious message. With numero 12 the texts say "NFC-e nº 12"; with 0 they say just "NFC-e".
    switch (f.tipo) {
    case T::SemConexao:
        return {FalhaNfce::Classe::SemConexao,
                QStringLiteral("Sem conexão com a SEFAZ: %1 não foi transmitida. Verifique a internet da loja e "
                               "pressione \"Finalizar\" novamente.")
                    .arg(QStringLiteral("a ") + nfce(numero))};
    // A certificate failure met in the transport keeps its detail in the log only; otherwise the
    // trimmed detail is shown in parentheses after "SEFAZ".
    case T::Certificado:
        return {FalhaNfce::Classe::Certificado,
                QStringLiteral("O certificado digital da empresa não pôde ser usado para falar com a SEFAZ%1. "
                               "Confira no cadastro da empresa a série, o PIN e a validade do certificado e "
                               "pressione \"Finalizar\" novamente.")
                    .arg(f.doTransporte ? QString() : QStringLiteral(" (%1)").arg(f.detalhe.trimmed()))};
    case T::Rejeicao:
        return {FalhaNfce::Classe::Rejeicao,
                QStringLiteral("%1 foi rejeitada pela SEFAZ: %2 - %3. Corrija o que o motivo indica e pressione "
                               "\"Finalizar\" novamente: uma nova NFC-e será emitida.")
                    .arg(QStringLiteral("A ") + nfce(numero))
                    .arg(f.cStat)
                    .arg(f.xMotivo),
                f.cStat};
    // A paused service shares the class SemConexao, so a caller that tests for that class handles
    // both; the cStat carried here is what still tells them apart.
    case T::Paralisado:
        return {FalhaNfce::Classe::SemConexao,
                QStringLiteral("O serviço da SEFAZ está paralisado (%1): %2 não foi autorizada. Pressione \"Finalizar\" "
                               "novamente.")
                    .arg(f.cStat)
                    .arg(QStringLiteral("a ") + nfce(numero)),
                f.cStat};
    case T::Local:
        return {FalhaNfce::Classe::Local,
                mensagemPedidoNaoGravado(QStringLiteral("da ") + nfce(numero),
                                         QStringLiteral("pressione \"Finalizar\" novamente"))};
    case T::Indefinida:
        break;
    }
    return {FalhaNfce::Classe::Indefinida,
            QStringLiteral("A SEFAZ não respondeu a tempo. %1 pode já ter sido autorizada: não cancele a venda nem "
                           "emita outra nota. Pressione \"Finalizar\" novamente: a situação dela é consultada antes de "
                           "qualquer nova emissão.")
                .arg(QStringLiteral("A ") + nfce(numero))};
}

FalhaNfce falhaDoBanco(const QString &detalhe, int numero, bool autorizada)
{
    TechnicalLog::write(kArea, QStringLiteral("banco de dados, NFC-e %1: %2").arg(numero).arg(detalhe));
    // The two texts ask for opposite things: an authorised NFC-e must be left alone until it is
    // recorded, while otherwise the operator checks the sale first. The second text does not name
    // the number, which then appears only in the log.
    if (autorizada)
        return {FalhaNfce::Classe::BancoDeDados,
                QStringLiteral("%1 foi autorizada pela SEFAZ, mas a conexão com o banco de dados caiu antes de ela ser "
                               "registrada. Não cancele a venda nem emita outra nota: quando o banco voltar, abra o "
                               "tKavlo de novo e ela será registrada na entrada.")
                    .arg(QStringLiteral("A ") + nfce(numero))};
    return {FalhaNfce::Classe::BancoDeDados,
            QStringLiteral("A conexão com o banco de dados caiu. Verifique o servidor e a rede, abra o tKavlo de novo e "
                           "confira a venda antes de finalizá-la.")};
}

FalhaNfce falhaDenegada(int numero, int cStat, const QString &xMotivo)
{
    TechnicalLog::write(kArea, QStringLiteral("NFC-e %1 denegada: %2 %3").arg(numero).arg(cStat).arg(xMotivo));
    // The cStat travels in the object as well as in the text, so callers need not parse the
    // message.
    return {FalhaNfce::Classe::Denegada,
            QStringLiteral("A SEFAZ denegou o uso da %1: %2 - %3. Essa NFC-e não pode ser emitida de novo com outro "
                           "número; cancele a venda e procure o contador.")
                .arg(nfce(numero))
                .arg(cStat)
                .arg(xMotivo),
            cStat};
}

QString mensagemPedidoNaoGravado(const QString &arquivosDe, const QString &depois)
{
    // Both arguments land in the middle of a sentence, so they start in lower case and carry no
    // full stop: "da NFC-e nº 12" gives "gravar os arquivos da NFC-e nº 12 neste computador".
    return QStringLiteral("Não foi possível gravar os arquivos %1 neste computador (disco cheio ou sem permissão de "
                          "escrita): o pedido não foi enviado à SEFAZ. Libere espaço no disco e %2.")
        .arg(arquivosDe, depois);
}

} // namespace tkavlo::checkout

/*
 * Works through the offline NFC-e of one or more companies and gathers what happened in a single
 * ResultadoContingencia. For each company it lists the documents refused earlier, asks for the
 * service status, sets the process-wide ModoContingencia from the answer, goes through the pending
 * documents and ends with the deadline warnings. A failure on one document is kept in that
 * document's entry and does not stop the next. resumo and restaPendente work on the gathered
 * result alone, without database or network.
 */
#include "checkout/TransmissorContingencia.h"

#include "checkout/NfceFalha.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceTransmitter.h"
#include "fiscal/exchange/StatusSefaz.h"
#include "settings/TechnicalLog.h"

namespace tkavlo::checkout {

using sql::Row;

namespace {

const QString kArea = QStringLiteral("contingência");

// `antes` and `depois` are equal because this run does not send the document. restaPendente finds
// it through aCorrigir, not through documentos.
NfceReconciliada recusadaACorrigir(int empresa, const Row &nfce)
{
    NfceReconciliada d;
    d.codGerenciador = empresa;
    d.codNfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
    d.chave = nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
    d.antes = d.depois = SituacaoNfce::Contingencia;
    // The refusal as recorded ("cStat - xMotivo"); its code alone when the row holds no text.
    QString recusa = nfce.value(QStringLiteral("CONTINGENCIA_MENSAGEM")).toString().trimmed();
    if (recusa.isEmpty())
        recusa = QString::number(nfce.value(QStringLiteral("CSTAT")).toInt());
    d.mensagem = QStringLiteral("A NFC-e nº %1, emitida em contingência, foi recusada pela SEFAZ (%2) e ainda não foi "
                                "corrigida; procure o suporte.")
                     .arg(d.codNfce)
                     .arg(recusa);
    return d;
}

QDateTime emitidaEm(const Row &nfce)
{
    QDateTime t = nfce.value(QStringLiteral("CONTINGENCIA_DATA")).toDateTime();
    // Changes the label without converting the time. A stored 15:00 stays 15:00 and is now UTC,
    // whereas toUTC on a till at UTC-3 would make it 18:00 and move the deadline by three hours.
    t.setTimeSpec(Qt::UTC);  // stored as UTC wall time
    return t;
}

} // namespace

TransmissorContingencia::TransmissorContingencia(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks,
                                                 Relogio relogio)
    : m_db(db), m_local(std::move(local)), m_cb(std::move(callbacks)), m_relogio(std::move(relogio))
{
    // Clears only this object's copy, so the caller's own callbacks still print.
    m_cb.printDanfe = nullptr;
}

ResultadoContingencia TransmissorContingencia::executar(std::optional<int> codGerenciador)
{
    ResultadoContingencia r;
    QList<int> empresas = codGerenciador ? QList<int>{*codGerenciador} : NfceRecords(m_db).empresasComContingencias();
    for (const int empresa : empresas)
        transmitirEmpresa(empresa, r);
    return r;
}

void TransmissorContingencia::transmitirEmpresa(int empresa, ResultadoContingencia &r)
{
    ModoContingencia &modo = ModoContingencia::doProcesso();
    NfceRecords records(m_db);
    // Refused before this run: reported every time until someone corrects them.
    for (const Row &nfce : records.contingenciasRecusadas(empresa))
        r.aCorrigir << recusadaACorrigir(empresa, nfce);
    QList<Row> pendentes = records.contingenciasPendentes(empresa);
    // With nothing pending, the authority is asked only for a company in contingency, since the
    // answer may end that mode.
    if (pendentes.isEmpty() && !modo.ativo(empresa))
        return;
    const QList<Row> gerenciador =
        sql::select(m_db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {empresa});
    if (gerenciador.isEmpty())
        return;
    NfceIssue issue(m_db, gerenciador.first(), m_local, m_cb, m_relogio);
    try {
        const int cStat = issue.statusDoServico();
        // Any status other than a pause ends contingency, not just 107.
        if (fiscal::exchange::statusParalisado(cStat)) {
            modo.entrar(empresa, justificativaParalisado(cStat), m_relogio());
            r.servicoNoAr = false;
        } else {
            modo.sair(empresa);  // the authority answers: normal issuing again
        }
    } catch (const FalhaTransmissao &f) {
        falhaDaTransmissao(f, 0);  // logged
        r.servicoNoAr = false;
        // These two kinds of failure leave the mode as it was, yet nothing is sent in this run.
        // The other kinds put the company into contingency.
        if (f.tipo != FalhaTransmissao::Tipo::Indefinida && f.tipo != FalhaTransmissao::Tipo::Local)
            modo.entrar(empresa, justificativaSemConexao(), m_relogio());
    } catch (const std::exception &e) {
        TechnicalLog::write(kArea, QStringLiteral("empresa %1: %2").arg(empresa).arg(QString::fromUtf8(e.what())));
        r.servicoNoAr = false;
    }

    for (const Row &nfce : pendentes) {
        NfceReconciliada d;
        d.codGerenciador = empresa;
        d.codNfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
        d.chave = nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
        // Contingencia is the starting value of `depois`; only a verdict returned below replaces
        // it.
        d.antes = d.depois = SituacaoNfce::Contingencia;
        if (r.servicoNoAr) {
            try {
                NfceOutcome out;
                d.depois = issue.transmitirContingencia(nfce, out);
                // An authorised document carries at most the error of its DANFE here, so a failed
                // PDF does not count as a failed transmission. Any other returned state goes to
                // the operator as a refusal.
                if (d.depois == SituacaoNfce::Autorizada)
                    d.mensagem = out.erroImpressao;
                else
                    r.rejeitadas << QStringLiteral("A NFC-e nº %1, emitida em contingência, foi recusada pela SEFAZ: "
                                                   "%2 - %3. Ela precisa ser corrigida e transmitida de novo; procure o "
                                                   "suporte.")
                                        .arg(d.codNfce)
                                        .arg(out.cStat)
                                        .arg(out.xMotivo);
            } catch (const std::exception &e) {
                // The assignment to `depois` did not happen, so the document still counts as
                // pending in restaPendente.
                d.mensagem = QString::fromUtf8(e.what());
            }
        } else {
            d.mensagem = QStringLiteral("SEFAZ indisponível; a NFC-e será transmitida quando ela voltar.");
        }
        TechnicalLog::write(kArea, NfceReconciliation::linha(d)
                                       + (d.mensagem.isEmpty() ? QString() : QStringLiteral(": ") + d.mensagem));
        r.documentos << d;
    }
    // Reads the rows again, so that documents settled in the loop get no warning. This also runs
    // when the authority is down, which is when the warnings matter most.
    r.avisosDePrazo << avisosDePrazo(records.contingenciasPendentes(empresa), m_relogio());
}

// For a document issued at 10:00 UTC there is no warning before 06:00 the next day. From 06:00 the
// text gives the time left, and from exactly 10:00 it says the deadline has passed.
QStringList TransmissorContingencia::avisosDePrazo(const QList<Row> &pendentes, const QDateTime &agoraUtc)
{
    QStringList avisos;
    for (const Row &nfce : pendentes) {
        const QDateTime emissao = emitidaEm(nfce);
        // Without a moment of issue no deadline can be worked out, so the row is passed over.
        if (!emissao.isValid())
            continue;
        const QDateTime limite = emissao.addSecs(kPrazoContingenciaHoras * 3600);
        if (agoraUtc < emissao.addSecs(kAvisoContingenciaHoras * 3600))
            continue;
        const QString numero = nfce.value(QStringLiteral("COD_NFCE")).toString();
        // Shown in the till's local time, while the comparisons stay in UTC.
        const QString quando = emissao.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (agoraUtc >= limite) {
            avisos << QStringLiteral("A NFC-e nº %1, emitida em contingência em %2, passou do prazo de %3 horas para ser "
                                     "transmitida à SEFAZ. Verifique a internet da loja e procure o contador.")
                          .arg(numero, quando)
                          .arg(kPrazoContingenciaHoras);
        } else {
            // Rounds up to whole minutes, so that the last seconds read 0h01 and not 0h00. With
            // 5430 seconds left, 5489 / 60 gives 91 minutes, shown as 1h31.
            const qint64 minutos = (agoraUtc.secsTo(limite) + 59) / 60;
            avisos << QStringLiteral("A NFC-e nº %1, emitida em contingência em %2, ainda não foi transmitida à SEFAZ: "
                                     "faltam %3h%4 para o fim do prazo de %5 horas. Verifique a internet da loja.")
                          .arg(numero, quando)
                          .arg(minutos / 60)
                          .arg(minutos % 60, 2, 10, QLatin1Char('0'))
                          .arg(kPrazoContingenciaHoras);
        }
    }
    return avisos;
}

// Documents that stay pending without a deadline warning add no line, nor do those in aCorrigir.
// The caller learns of them from restaPendente.
QString TransmissorContingencia::resumo(const ResultadoContingencia &r)
{
    QStringList linhas;
    int autorizadas = 0;
    for (const NfceReconciliada &d : r.documentos)
        if (d.depois == SituacaoNfce::Autorizada)
            ++autorizadas;
    if (autorizadas > 0)
        linhas << QStringLiteral("NFC-e emitidas em contingência e agora autorizadas pela SEFAZ: %1.").arg(autorizadas);
    linhas << r.rejeitadas << r.avisosDePrazo;
    return linhas.join(QLatin1Char('\n'));
}

bool TransmissorContingencia::restaPendente(const ResultadoContingencia &r)
{
    if (!r.aCorrigir.isEmpty())
        return true;
    // A document refused in this run counts as well, because its `depois` is not Autorizada.
    for (const NfceReconciliada &d : r.documentos)
        if (d.depois != SituacaoNfce::Autorizada)
            return true;
    return false;
}

} // namespace tkavlo::checkout

/*
 * Reads from the database the NFC-e rows whose outcome is unknown, plus the authorised ones still
 * lacking their authorised XML, and has NfceIssue settle them one at a time. The rows are grouped
 * by company, because one NfceIssue is built from the company's record and serves all its rows.
 * Each row yields a result with its situation before and after, which the static functions turn
 * into a log line, operator text or a summary. A failure on one row is kept in its result, so the
 * rest of the run goes on.
 */
#include "checkout/NfceReconciliation.h"

#include "checkout/NfceRecords.h"
#include "checkout/PausaDeTeste.h"
#include "checkout/XmlDaNfce.h"
#include "settings/TechnicalLog.h"

namespace tkavlo::checkout {

using sql::Row;

NfceReconciliation::NfceReconciliation(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks)
    : m_db(db), m_local(std::move(local)), m_cb(std::move(callbacks))
{
    m_cb.printDanfe = nullptr;
}

QList<NfceReconciliada> NfceReconciliation::executar(std::optional<int> codGerenciador)
{
    NfceRecords records(m_db);
    QList<int> empresas = codGerenciador ? QList<int>{*codGerenciador} : records.empresasComIndefinidas();
    // Companies with only authorised rows to complete are added without repeats: 1 and 3, then 2
    // and 3, gives 1, 3, 2.
    if (!codGerenciador)
        for (const int empresa : records.empresasSemXmlAutorizado())
            if (!empresas.contains(empresa))
                empresas << empresa;
    QList<NfceReconciliada> resultado;
    for (const int empresa : empresas) {
        // Both lists are read before anything is settled, and they ask for different STATUS
        // values, so a row authorised during this run is not handled twice.
        const QList<Row> linhas = records.indefinidas(empresa) + records.semXmlAutorizado(empresa);
        if (linhas.isEmpty())
            continue;
        const std::unique_ptr<NfceIssue> issue = emissor(empresa);
        for (const Row &nfce : linhas)
            resultado << reconcilia(issue.get(), empresa, nfce);
    }
    return resultado;
}

// A row in neither list gives nullopt, and no NfceIssue is built for it. The temporary NfceIssue
// lives until reconcilia has returned.
std::optional<NfceReconciliada> NfceReconciliation::executar(int codGerenciador, int codNfce)
{
    NfceRecords records(m_db);
    for (const Row &nfce : records.indefinidas(codGerenciador) + records.semXmlAutorizado(codGerenciador))
        if (nfce.value(QStringLiteral("COD_NFCE")).toInt() == codNfce)
            return reconcilia(emissor(codGerenciador).get(), codGerenciador, nfce);
    return std::nullopt;
}

// Null when the company has no GERENCIADOR row; reconcilia turns that into a message on each of
// its documents.
std::unique_ptr<NfceIssue> NfceReconciliation::emissor(int codGerenciador) const
{
    const QList<Row> gerenciador =
        sql::select(m_db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {codGerenciador});
    if (gerenciador.isEmpty())
        return nullptr;
    return std::make_unique<NfceIssue>(m_db, gerenciador.first(), m_local, m_cb);
}

NfceReconciliada NfceReconciliation::reconcilia(NfceIssue *issue, int codGerenciador, const Row &nfce) const
{
    NfceReconciliada r;
    r.codGerenciador = codGerenciador;
    r.codNfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
    r.chave = nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
    r.antes = situacaoDaLinha(nfce);
    // Stays like this if resolver raises, so a failed attempt reports the situation unchanged.
    r.depois = r.antes;
    pausaDeTeste("reconciliacao");
    try {
        if (!issue)
            throw std::runtime_error("Empresa não cadastrada.");
        NfceOutcome out;
        r.depois = issue->resolver(nfce, out);
        r.mensagem = out.erroImpressao;
        // The database is read again after resolver, since an authorised verdict alone does not
        // prove that the authorised XML was stored.
        r.semXmlAutorizado = r.depois == SituacaoNfce::Autorizada && !xmlAutorizado(xmlNoBanco(m_db, r.chave));
    } catch (const std::exception &e) {
        r.mensagem = QString::fromUtf8(e.what());
        // A row that came in as authorised was listed because its XML was missing, and the failure
        // leaves that open.
        r.semXmlAutorizado = r.antes == SituacaoNfce::Autorizada;
    }
    TechnicalLog::write(QStringLiteral("reconciliação"),
                        linha(r) + (r.mensagem.isEmpty() ? QString() : QStringLiteral(": ") + r.mensagem));
    return r;
}

// An authorised document without its authorised XML also counts as unfinished.
bool NfceReconciliation::restaIndefinida(const QList<NfceReconciliada> &resultado)
{
    for (const NfceReconciliada &r : resultado)
        if (r.depois == SituacaoNfce::Indefinida || r.semXmlAutorizado)
            return true;
    return false;
}

QString NfceReconciliation::linha(const NfceReconciliada &r)
{
    return QStringLiteral("%1 %2 %3").arg(r.chave, nomeDaSituacao(r.antes), nomeDaSituacao(r.depois));
}

QString NfceReconciliation::texto(const NfceReconciliada &r)
{
    QString texto;
    switch (r.depois) {
    case SituacaoNfce::Autorizada:
        texto = r.semXmlAutorizado ? QStringLiteral("autorizada, mas sem o XML autorizado em nenhum caixa")
                                   : QStringLiteral("autorizada e registrada");
        break;
    case SituacaoNfce::Denegada: texto = QStringLiteral("uso denegado (registrada)"); break;
    case SituacaoNfce::Rejeitada: texto = QStringLiteral("rejeitada; a venda pode ser finalizada de novo"); break;
    default: texto = QStringLiteral("ainda sem resposta; será consultada de novo"); break;
    }
    return QStringLiteral("NFC-e nº %1: %2.").arg(r.codNfce).arg(texto);
}

QString NfceReconciliation::resumo(const QList<NfceReconciliada> &resultado)
{
    if (resultado.isEmpty())
        return {};
    QStringList linhas{QStringLiteral("NFC-e que tinham ficado sem resposta da SEFAZ:")};
    for (const NfceReconciliada &r : resultado)
        linhas << texto(r);
    return linhas.join(QLatin1Char('\n'));
}

} // namespace tkavlo::checkout

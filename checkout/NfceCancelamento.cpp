/*
 * Cancels an authorised NFC-e at the tax authority and records the result. cancelar checks the
 * justification and the stored state, then enviar reads the protocol from the stored XML, checks
 * the deadline, signs and sends the event, and on success writes the event file, the database
 * record and the cancelled DANFE in that order. The outcome comes back in a CancelamentoNfce, with
 * exceptions turned into a Falha. A repeat can finish an interrupted cancellation: the authority's
 * refusal of the second event leads to a consultation, which supplies the first one to record.
 */
#include "checkout/NfceCancelamento.h"
#include "checkout/NfceFalha.h"
#include "checkout/XmlDaNfce.h"

#include "checkout/JustificativaFiscal.h"
#include "checkout/NfceServicosEmpresa.h"
#include "checkout/SaleBookkeeping.h"
#include "checkout/SaleNfceState.h"
#include "core/fuso_horario.hpp"
#include "data/DbError.h"
#include "engine.hpp"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Eventos.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"
#include "settings/IniFile.h"
#include "settings/TechnicalLog.h"

#include <QFile>
#include <QTimeZone>

namespace tkavlo::checkout {

namespace ex = fiscal::exchange;
using sql::Row;
using Resultado = CancelamentoNfce::Resultado;

namespace {

// AAAA-MM-DDThh:mm:ss±hh:mm in the legal time of the issuer's state.
QString dataHoraLegal(const QDateTime &instante, const QString &uf)
{
    const QTimeZone zona(QByteArray::fromStdString(fiscal::FusoHorarioDaUF(uf.toStdString())));
    // A state whose zone this system does not know keeps the instant's own offset.
    const QDateTime local = zona.isValid() ? instante.toTimeZone(zona) : instante;
    // An offset of -12600 s gives "-", 12600 / 3600 = 3 and 12600 % 3600 / 60 = 30, so "-03:30";
    // the sign is handled apart because dividing the negative offset would put a minus in both
    // parts.
    const int deslocamento = local.offsetFromUtc();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QStringLiteral("%1%2:%3")
                 .arg(deslocamento < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                 .arg(std::abs(deslocamento) / 3600, 2, 10, QLatin1Char('0'))
                 .arg(std::abs(deslocamento) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

// What a cancellation needs from the authorisation: nProt goes into the event, and the deadline
// runs from dhRecbto.
struct Autorizacao {
    QString nProt;
    QDateTime dhRecbto;
};

// The protocol of the stored authorised document (nfeProc).
std::optional<Autorizacao> autorizacaoDoArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto lido = ex::XmlLido::ler(f.readAll().toStdString());
    // XML that cannot be parsed and a document without a protocol both end as nullopt, which
    // enviar reports as a missing authorised XML.
    xmlNodePtr infProt = lido ? ex::XmlLido::procurar(lido->raiz(), "infProt") : nullptr;
    if (!infProt)
        return std::nullopt;
    Autorizacao a{QString::fromStdString(ex::XmlLido::texto(infProt, "nProt")),
                  QDateTime::fromString(QString::fromStdString(ex::XmlLido::texto(infProt, "dhRecbto")), Qt::ISODate)};
    if (a.nProt.isEmpty() || !a.dhRecbto.isValid())
        return std::nullopt;
    return a;
}

// The cancellation (110111 or 110112) among the procEventoNFe of a consultation's answer.
std::string eventoDeCancelamento(const std::string &resposta)
{
    // Events of other types are stepped over. Moving on by one character is enough, because a
    // closing tag starts with "</" and does not match the search text.
    for (size_t pos = 0;;) {
        const size_t a = resposta.find("<procEventoNFe", pos);
        if (a == std::string::npos)
            return {};
        const std::string evento = ex::recortar(resposta, "procEventoNFe", "procEventoNFe", a);
        if (evento.find(std::string("<tpEvento>") + ex::kEventoCancelamento) != std::string::npos
            || evento.find(std::string("<tpEvento>") + ex::kEventoCancelamentoSubstituicao) != std::string::npos)
            return evento;
        pos = a + 1;
    }
}

// The pair as stored: the consultation gives the element without its namespace declaration.
std::string comNamespace(const std::string &procEvento)
{
    // find gives npos, the largest value, when there is no xmlns, so the test fails then; an xmlns
    // on an inner element comes after the first '>' and does not count either.
    if (procEvento.find("xmlns=") < procEvento.find('>'))
        return procEvento;
    // 14 is the length of "<procEventoNFe", so attributes that follow the name are kept after the
    // inserted namespace.
    return "<procEventoNFe xmlns=\"" + std::string(ex::kNamespaceNFe) + "\"" + procEvento.substr(14);
}

} // namespace

NfceCancelamento::NfceCancelamento(QSqlDatabase db, NfceLocalSettings local, NfceCallbacks callbacks)
    : m_db(db), m_local(std::move(local)), m_cb(std::move(callbacks))
{
}

NfceCancelamento::~NfceCancelamento() = default;

int NfceCancelamento::prazoConfigurado(const QString &settingsFile)
{
    const int minutos = IniFile(settingsFile).readInteger(QStringLiteral("NFCE"), QStringLiteral("PRAZO_CANCELAMENTO"), 30);
    // A setting of zero or less falls back to 30 minutes.
    return minutos > 0 ? minutos : 30;
}

std::optional<Row> NfceCancelamento::nfceDaChave(QSqlDatabase db, const QString &chave)
{
    const QList<Row> rows =
        sql::select(db, QStringLiteral("select * from NFCE where NOTA_FISCAL_CHAVE = ?"), {chave.trimmed().toUpper()});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

CancelamentoNfce NfceCancelamento::cancelar(const QString &chave, const QString &justificativa)
{
    CancelamentoNfce c;
    c.chave = chave.trimmed().toUpper();  // an alphanumeric CNPJ's letters are kept in capitals
    // Sets the refusal and returns a copy of c, so each early return hands back the key and
    // whatever was filled so far; these returns skip the log line at the end.
    auto recusar = [&c](const QString &mensagem) {
        c.resultado = Resultado::Recusada;
        c.mensagem = mensagem;
        return c;
    };
    const QString texto = normalizarJustificativa(justificativa);
    if (const QString problema = problemaDaJustificativa(texto); !problema.isEmpty())
        return recusar(problema);
    try {
        const std::optional<Row> nfce = nfceDaChave(m_db, c.chave);
        if (!nfce)
            return recusar(QStringLiteral("Nenhuma NFC-e com a chave %1.").arg(c.chave));
        c.codNfce = nfce->value(QStringLiteral("COD_NFCE")).toInt();
        const SituacaoNfce situacao = situacaoDaLinha(*nfce);
        // Tested before the general case so that the cashier sees the protocol of the earlier
        // cancellation.
        if (situacao == SituacaoNfce::Cancelada)
            return recusar(QStringLiteral("A NFC-e nº %1 já está cancelada (protocolo %2).")
                               .arg(c.codNfce)
                               .arg(nfce->value(QStringLiteral("PROTOCOLO_CANCELAMENTO")).toString()));
        if (situacao != SituacaoNfce::Autorizada)
            return recusar(QStringLiteral("Somente uma NFC-e autorizada pode ser cancelada; a NFC-e nº %1 está %2.")
                               .arg(c.codNfce)
                               .arg(nomeDaSituacao(situacao)));
        enviar(*nfce, texto, c);
    } catch (const std::exception &e) {
        c.resultado = Resultado::Falha;
        c.mensagem = QString::fromUtf8(e.what());
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            c.mensagem = db->message();
    }
    TechnicalLog::write(QStringLiteral("cancelamento"),
                        QStringLiteral("%1 cStat %2: %3").arg(c.chave).arg(c.cStat).arg(c.mensagem));
    return c;
}

void NfceCancelamento::enviar(const Row &nfce, const QString &justificativa, CancelamentoNfce &c)
{
    NfceServicosEmpresa servicos(m_db, nfce.value(QStringLiteral("COD_GERENCIADOR")).toInt(), m_local,
                                 nfce.value(QStringLiteral("DATA_LANCAMENTO")).toDate());
    // Both references belong to servicos, which must outlive them and the registrar lambda that
    // uses them.
    fiscal::NFeEngine &engine = servicos.engine();
    const NfceEngineSettings &settings = servicos.settings();
    const QString arquivo = settings.documentPath(c.chave);
    restaurarXml(m_db, c.chave, arquivo);  // authorised on another till: the database has it
    const std::optional<Autorizacao> autorizacao = autorizacaoDoArquivo(arquivo);
    if (!autorizacao)
        throw std::runtime_error(
            QStringLiteral("O XML autorizado da NFC-e não foi encontrado (ou não tem o protocolo): %1").arg(arquivo).toStdString());

    // The state's deadline, on the till's clock, before anything is signed or sent.
    const QDateTime agora = this->agora();
    // With a deadline of 30 minutes the limit is 1800 s: a document authorised at 14:00:00 can
    // still be cancelled at 14:30:00 and is refused at 14:30:01. dhRecbto and agora are compared
    // as instants, so their time zones may differ.
    if (autorizacao->dhRecbto.secsTo(agora) > qint64(prazoMinutos) * 60) {
        c.resultado = Resultado::Recusada;
        c.mensagem = QStringLiteral("Prazo de cancelamento esgotado: a NFC-e nº %1 foi autorizada em %2 e o prazo é de "
                                    "%3 minutos.")
                         .arg(c.codNfce)
                         .arg(autorizacao->dhRecbto.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                         .arg(prazoMinutos);
        return;
    }

    ex::EventoNFe evento;
    evento.tpEvento = ex::kEventoCancelamento;
    evento.chNFe = c.chave.toStdString();
    // The access key has fixed positions: characters 0 and 1 are the state code, 2 to 5 the year
    // and month, and 6 to 19 the issuer's CNPJ. A key that starts with 35 therefore gives cOrgao
    // 35.
    evento.cnpj = c.chave.mid(6, 14).toStdString();
    evento.cOrgao = c.chave.left(2).toInt();
    evento.tpAmb = settings.ambiente;
    evento.dhEvento = dataHoraLegal(agora, settings.uf).toStdString();
    evento.nProt = autorizacao->nProt.toStdString();
    evento.xJust = justificativa.toStdString();

    // Once the authority has it: the pair beside the document, then the record, then the DANFE.
    auto registrar = [&](const std::string &procEvento, const QString &protocolo, const QString &dataHora) {
        c.protocolo = protocolo;
        c.arquivoEvento = settings.saveFolder + QStringLiteral("NFCe/") + c.chave + QStringLiteral("-procEventoNFe.xml");
        // Written before the database, so the event is already on disk if the record fails, and
        // the path stored with the record points to an existing file.
        ex::gravarArquivo(c.arquivoEvento.toStdString(), procEvento);
        try {
            // The company's layout says whether the authorisation booked stock and cash flow.
            const QList<Row> empresa = sql::select(
                m_db, QStringLiteral("select TIPO_CUPOM, FINALIZA_ESTOQUE from GERENCIADOR where COD_GERENCIADOR = ?"),
                {nfce.value(QStringLiteral("COD_GERENCIADOR"))});
            SaleBookkeeping(m_db).registrarCancelamento(nfce, protocolo, dataHora, justificativa, c.arquivoEvento,
                                                        empresa.isEmpty() ? Row() : empresa.first());
        } catch (const DbError &e) {
            // While the row still reads as authorised and the deadline has not passed, a repeat
            // gets past the checks, and the consultation below can fetch the event again.
            c.resultado = Resultado::Falha;
            c.mensagem = QStringLiteral("A SEFAZ registrou o cancelamento da NFC-e nº %1 (protocolo %2), mas o banco de "
                                        "dados não foi atualizado: %3\nRepita o cancelamento para gravá-lo.")
                             .arg(c.codNfce)
                             .arg(protocolo, e.message());
            return;
        }
        c.resultado = Resultado::Cancelada;
        c.mensagem = QStringLiteral("NFC-e nº %1 cancelada, protocolo %2.").arg(c.codNfce).arg(protocolo);
        // The engine is emptied so that the DANFE is drawn from this document alone; if the file
        // does not load, the cancellation stands without print or PDF.
        engine.NotasFiscais.Clear();
        if (engine.NotasFiscais.LoadFromFile(arquivo.toStdString()))
            c.erroImpressao = imprimirEGravarDanfe(m_cb, engine, settings, true, true, c.arquivoPdf, procEvento);
    };

    ex::ResultadoEvento r;
    // The catches separate a request that never left the till from an unknown outcome;
    // std::exception has to come last or it would take the local errors too.
    try {
        r = ex::enviarEvento(servicos.webServices(), evento, ex::assinarEvento(evento, servicos.certificado()),
                             servicos.pastaSchemas());
    } catch (const ex::ErroValidacaoLocal &e) {
        // Refused here before sending: a definite answer, the authority never saw it.
        TechnicalLog::write(QStringLiteral("cancelamento"), QString::fromUtf8(e.what()));
        c.resultado = Resultado::Recusada;
        c.mensagem = mensagemDaValidacaoLocal(QStringLiteral("O cancelamento da NFC-e nº %1").arg(c.codNfce), e);
        return;
    } catch (const ex::ErroLocal &e) {
        // The request could not be written here (disk full, no permission): never sent.
        TechnicalLog::write(QStringLiteral("cancelamento"), QString::fromUtf8(e.what()));
        c.resultado = Resultado::Falha;
        c.mensagem = mensagemPedidoNaoGravado(QStringLiteral("do cancelamento da NFC-e nº %1").arg(c.codNfce),
                                              QStringLiteral("repita o cancelamento"));
        return;
    } catch (const std::exception &e) {
        TechnicalLog::write(QStringLiteral("cancelamento"), QString::fromUtf8(e.what()));
        c.resultado = Resultado::Falha;
        c.mensagem = QStringLiteral("A SEFAZ não respondeu ao cancelamento da NFC-e nº %1. Repita o cancelamento: se ele "
                                    "já tiver sido registrado, o caixa o reconhece.")
                         .arg(c.codNfce);
        return;
    }
    // The event's own status wins over that of the whole request, and 0 means there was no event
    // status: 128 outside with 135 inside gives 135, while 128 with 0 gives 128. The reason text
    // follows the same choice.
    c.cStat = r.retEvento.cStat ? r.retEvento.cStat : r.cStat;
    const QString motivo = QString::fromStdString(r.retEvento.cStat ? r.retEvento.xMotivo : r.xMotivo);
    if (r.registrado()) {
        registrar(r.procEventoNFe, QString::fromStdString(r.retEvento.nProt), QString::fromStdString(r.retEvento.dhRegEvento));
        return;
    }
    c.resultado = Resultado::Recusada;
    c.mensagem = QStringLiteral("%1 - %2").arg(c.cStat).arg(motivo);
    // Other statuses are final. For these two, c already holds the refusal, which stands unless
    // registrar replaces it after the consultation.
    if (c.cStat != 573 && c.cStat != 580)
        return;
    // A cancellation registered earlier whose answer was lost (or never recorded here): the
    // consultation shows it, with its event.
    try {
        std::vector<ex::DocumentoNFe> nenhum;
        ex::WebServicesNFe &ws = servicos.webServices();
        ws.consulta(nenhum, evento.chNFe);
        const ex::ResultadoConsulta &consulta = ws.resultadoConsulta();
        const std::string procEvento = eventoDeCancelamento(consulta.respostaBruta);
        // Both conditions are needed: the status proves the cancellation, and the event is what
        // registrar stores. Here the protocol and the time come from the consultation's answer,
        // not from the event just refused.
        if (ex::statusCancelado(consulta.cStat) && !procEvento.empty())
            registrar(comNamespace(procEvento), QString::fromStdString(consulta.Protocolo),
                      QString::fromStdString(consulta.DhRecbto));
    } catch (const std::exception &e) {
        TechnicalLog::write(QStringLiteral("cancelamento"), QString::fromUtf8(e.what()));
    }
}

} // namespace tkavlo::checkout

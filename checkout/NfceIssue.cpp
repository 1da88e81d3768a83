/*
 * Takes a sale to a recorded and printed NFC-e. A sale without a number goes from emitir() to
 * emitirNova() and then emitirLinha(); one whose NFC-e row exists enters by emitirDigitada() and
 * joins it there. From emitirLinha() the document goes to the authority through
 * transmitirComChave(), or offline through emitirEmContingencia(), to be sent later by
 * transmitirContingencia(). resolver() settles an earlier send of unknown outcome before anything
 * new is issued. These paths share one engine, whose document list holds the note at hand and must
 * be cleared between notes, and they claim a row before changing it.
 */
#include "checkout/NfceIssue.h"

#include "checkout/IdentificacaoConsumidor.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceDocumentBuilder.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceIbsCbs.h"
#include "checkout/NfceRecords.h"
#include "checkout/ModoContingencia.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/PausaDeTeste.h"
#include "checkout/ReservaNfce.h"
#include "checkout/SaleBookkeeping.h"
#include "checkout/XmlDaNfce.h"
#include "data/DbError.h"
#include "data/UnitOfWork.h"
#include "engine.hpp"
#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/WebServices.h"
#include "receipt/DocumentoDanfe.h"
#include "settings/TechnicalLog.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace tkavlo::checkout {

using sql::Row;

namespace {

// For problems found before a send: a plain exception with no class, number or key.
[[noreturn]] void falhar(const QString &mensagem) { throw std::runtime_error(mensagem.toStdString()); }

int numeroDe(const Row &nfce) { return nfce.value("COD_NFCE").toInt(); }

// Saves the signed document; one that cannot be saved never leaves the till.
void gravarDocumento(NfceTransmitter &transmissor, fiscal::NotaFiscal &nf, int numero)
{
    try {
        transmissor.gravar(nf);
    } catch (const FalhaTransmissao &f) {
        // Callers deal in FalhaNfce, so the transmitter's own exception type is converted here,
        // which also logs it.
        throw falhaDaTransmissao(f, numero);
    }
}

// The sale's NFC-e was issued offline or cancelled by another process while this one waited.
FalhaNfce encerradaPorOutro(int numero, SituacaoNfce situacao)
{
    return {FalhaNfce::Classe::VendaEncerrada,
            QStringLiteral("A NFC-e nº %1 desta venda está %2; ela não é finalizada de novo.")
                .arg(numero)
                .arg(emContingencia(situacao) ? QStringLiteral("emitida em contingência") : nomeDaSituacao(situacao))};
}

// Raised past emitirLinha()'s handlers (it is no exception of the standard library) when the
// authority holds the number as voided and emitirNova() draws the next one.
struct ProximoNumero {};

} // namespace

NfceIssue::NfceIssue(QSqlDatabase db, Row gerenciador, NfceLocalSettings local, NfceCallbacks callbacks,
                     Relogio relogio)
    : m_db(db), m_gerenciador(std::move(gerenciador)), m_local(std::move(local)), m_cb(std::move(callbacks)),
      m_engine(std::make_unique<fiscal::NFeEngine>()), m_relogio(std::move(relogio))
{
    // These settings are applied once for the life of the engine; those of the company and the
    // launch date are applied by configurar(), again for each document.
    NfceConfigurator::applyFixedSettings(*m_engine);
}

// Defined here, where the engine's type is complete, as the unique_ptr needs in order to delete
// it.
NfceIssue::~NfceIssue() = default;

void NfceIssue::linha(const QString &texto)
{
    // The callbacks are optional; an unset one is skipped.
    if (m_cb.appendLine)
        m_cb.appendLine(texto);
}

// Has to run before a document is built or sent, since the engine keeps the settings of the last
// call. The company record is checked first, then the engine is configured, and the certificate
// comes last.
NfceEngineSettings NfceIssue::configurar(const QDate &lancamento)
{
    // Nothing is written before the company record and the settings are known to be usable.
    const QStringList problemas = NfceConfigurator::preflight(m_gerenciador, m_local);
    if (!problemas.isEmpty())
        falhar(problemas.join(QLatin1Char('\n')));
    const NfceEngineSettings settings = NfceConfigurator().configure(*m_engine, m_gerenciador, lancamento, m_local);
    try {
        // Opened on the first call and kept for the life of this object; the transmitters created
        // later share it.
        if (!m_certificado)
            m_certificado = NfceTransmitter::abrirCertificado(settings);
        // The certificate must be the issuer's: refused here, before a number is drawn.
        fiscal::ConferirCNPJDoCertificado(m_gerenciador.value(QStringLiteral("CNPJ")).toString().toStdString(),
                                          *m_certificado);
    } catch (const FalhaTransmissao &f) {
        throw falhaDaTransmissao(f, 0);
    } catch (const fiscal::EFiscalError &e) {
        // A CNPJ that does not match is raised as a fiscal error; dressed as a certificate
        // failure, it gives the cashier the message that tells what to check in the company
        // record.
        throw falhaDaTransmissao(FalhaTransmissao(FalhaTransmissao::Tipo::Certificado, QString::fromUtf8(e.what())), 0);
    }
    return settings;
}

NfceOutcome NfceIssue::emitir(const VendaFechada &venda)
{
    // Fills the fields common to both kinds of sale; the branches below add what each kind needs.
    NfceSale s{venda.codGerenciador, venda.numero, venda.totalAPagar, venda.pagamentos, venda.troco};
    if (venda.tipo == TipoDocumento::Cupom)
        s.cupom = venda.documento;
    // Here venda.numero is the number of the NFC-e itself, so the CUPOM number is taken from the
    // row instead. A codNfce other than 0 is what later sends the sale to emitirDigitada().
    if (venda.tipo == TipoDocumento::Nfce) {
        s.codCupom = venda.documento.value(QStringLiteral("COD_CUPOM")).toInt();
        s.codNfce = venda.numero;
        s.linhasPagamento = venda.linhasPagamento;
        s.leiaute = LeiauteNfce::segundo(venda.tipoAtendimento, venda.cliente,
                                         m_gerenciador.value(QStringLiteral("OBSERVACAO_NFCE")).toString());
    }
    return emitir(s);
}

NfceOutcome NfceIssue::emitir(const NfceSale &vendaRecebida)
{
    // Counts the voided numbers crossed by this sale, so it starts again with each one;
    // numeroInutilizado() raises it.
    m_numerosSaltados = 0;
    // The row exists and has its number, so the search for earlier notes and the drawing of a
    // number are skipped.
    if (vendaRecebida.codNfce != 0)
        return emitirDigitada(vendaRecebida);
    // The sale's CUPOM row as it was handed; read once when only its number was.
    NfceSale venda = vendaRecebida;
    if (venda.cupom.isEmpty())
        venda.cupom = NfceRecords(m_db).cupom(venda.codGerenciador, venda.codCupom);
    // The buyer's CPF/CNPJ is checked with the company record, before any number is drawn, and
    // so is the identification the state's limit demands.
    const QString cpf = venda.cupom.value(QStringLiteral("CPF")).toString();
    const QStringList comprador = NfceConfigurator::preflightComprador(cpf);
    if (!comprador.isEmpty())
        falhar(comprador.join(QLatin1Char('\n')));
    if (const QString r = recusaSemIdentificacao(venda.totalAPagar, cpf, m_local.limiteIdentificacaoCentavos); !r.isEmpty())
        falhar(r);
    // So is the IBS/CBS classification of each product.
    const QStringList classificacoes = preflightIbsCbs(m_db, m_gerenciador, venda.codCupom);
    if (!classificacoes.isEmpty())
        falhar(classificacoes.join(QLatin1Char('\n')));
    // Configured with today's date to prove that settings and certificate can be used before a
    // number is drawn; emitirNova() configures again with the date of the row it creates.
    configurar(QDate::currentDate());
    const QString identidade = identidadeDaVenda(m_db, venda.codGerenciador, venda.codCupom,
                                                 venda.cupom.value(QStringLiteral("ID_VENDA")).toString());
    // Put in the row that criarNfce() receives, so the new NFC-e can be found as belonging to this
    // sale.
    venda.cupom.insert(QStringLiteral("ID_VENDA"), identidade);
    // The list is walked twice on purpose. The first pass looks for a note that ends the sale;
    // only when there is none does the second consult the authority. In a single pass, an unknown
    // note could be sent again although a later one is already authorised.
    const QList<Row> anteriores = nfcesDaVenda(m_db, identidade);

    // A sale has at most one NFC-e: an authorised or denied one ends it.
    for (const Row &anterior : anteriores) {
        const SituacaoNfce s = situacaoDaLinha(anterior);
        if (emContingencia(s))
            throw FalhaNfce(FalhaNfce::Classe::VendaEncerrada,
                            QStringLiteral("Esta venda já tem a NFC-e nº %1 emitida em contingência; ela não é finalizada "
                                           "de novo.")
                                .arg(numeroDe(anterior)));
        if (s == SituacaoNfce::Autorizada)
            throw FalhaNfce(FalhaNfce::Classe::VendaEncerrada,
                            QStringLiteral("Esta venda já tem a NFC-e nº %1 autorizada; ela não é finalizada de novo.")
                                .arg(numeroDe(anterior)));
        // The row keeps only the code, so a fixed text stands in for the authority's reason.
        if (s == SituacaoNfce::Denegada)
            throw falhaDenegada(numeroDe(anterior), anterior.value("CSTAT").toInt(), QStringLiteral("uso denegado"));
    }
    // One whose outcome is unknown may be authorised: settle it before drawing a number.
    for (const Row &anterior : anteriores) {
        if (situacaoDaLinha(anterior) != SituacaoNfce::Indefinida)
            continue;
        NfceOutcome out;
        SituacaoNfce situacao = SituacaoNfce::Indefinida;
        try {
            // May query, resend and record; out is filled with whatever note it settled.
            situacao = resolver(anterior, out);
        } catch (const FalhaNfce &f) {
            // SemConexao also covers a paused service. Other failures go up as they are, with the
            // number and key resolver() attached where it could.
            if (f.classe != FalhaNfce::Classe::SemConexao)
                throw;
            // It may be authorised: never issued again, in contingency or not, before the
            // authority says what became of it.
            ModoContingencia::doProcesso().falhou(empresa(), m_local.falhasParaContingencia, m_relogio());
            throw FalhaNfce(FalhaNfce::Classe::Indefinida,
                            QStringLiteral("A NFC-e nº %1 desta venda pode já ter sido autorizada, e a SEFAZ não pode ser "
                                           "consultada agora (sem conexão ou serviço paralisado). Ela não é emitida de novo, "
                                           "nem em contingência, antes dessa consulta: não cancele a venda, aguarde a volta "
                                           "da SEFAZ e pressione \"Finalizar\" novamente.")
                                .arg(numeroDe(anterior)));
        }
        // Authorised means the earlier note is the result of this call and no number is drawn.
        // Rejected lets the loop go on to the next earlier note, and a new one is issued once none
        // is left in doubt.
        switch (situacao) {
        case SituacaoNfce::Autorizada:
            return out;
        case SituacaoNfce::Denegada:
            throw falhaDenegada(out.codNfce, out.cStat, out.xMotivo);
        case SituacaoNfce::Contingencia:
        case SituacaoNfce::ContingenciaRejeitada:
        case SituacaoNfce::Cancelada:
            throw encerradaPorOutro(out.codNfce, situacao);
        case SituacaoNfce::Rejeitada:
            linha(QStringLiteral("NFC-e nº %1 desta venda rejeitada pela SEFAZ (%2); uma nova será emitida.")
                      .arg(out.codNfce)
                      .arg(out.cStat));
            break;
        default:
            break;
        }
    }
    return emitirNova(venda);
}

NfceOutcome NfceIssue::emitirNova(const NfceSale &venda)
{
    // Each turn draws one number and is repeated only when the authority holds it as voided;
    // numeroInutilizado() puts the limit on the repetitions.
    for (;;) {
        // The number is drawn together with the proof that the sale's document fits in what the
        // authority accepts: a sale too large leaves no number behind.
        // The document signed there is the one sent (the engine keeps it): not built, signed and
        // validated a second time.
        Row nfce;
        // Set as the last step of the transaction, so a value here means that a signed document of
        // accepted size waits in the engine.
        std::optional<NfceEngineSettings> pronto;
        tudoOuNada(m_db, [&] {
            // Cleared together with the document list, so that a run of this block does not
            // inherit anything from an earlier one.
            pronto.reset();
            m_engine->NotasFiscais.Clear();
            nfce = NfceRecords(m_db).criarNfce(venda.cupom);  // actCriarNFCE
            try {
                // The date comes from the row just created, not from the clock.
                const NfceEngineSettings settings = configurar(nfce.value("DATA_LANCAMENTO").toDate());
                fiscal::NotaFiscal &nf =
                    NfceDocumentBuilder(m_db, m_local.cpfSemAutorizados, m_local.settingsFile)
                        .gerar(*m_engine, m_gerenciador, nfce, NfceRecords(m_db).itens(venda.codGerenciador, numeroDe(nfce)),
                               venda);
                NfceTransmitter(*m_engine, settings, m_certificado).assinar(nf);
                // Measured after signing, because the signature is part of what is sent.
                exigirTamanhoAceito(nf);
                pronto = settings;
            } catch (...) {
                // The rollback undoes the row but not the engine, which would otherwise keep a
                // document for a number that no longer exists.
                m_engine->NotasFiscais.Clear();
                throw;
            }
        });
        try {
            // The settings passed tell emitirLinha() that the document is ready. With a null
            // pointer it would configure and build everything itself.
            return emitirLinha(nfce, venda, pronto ? &*pronto : nullptr);
        } catch (const ProximoNumero &) {
            // The number drawn is voided at the authority: the sale goes on under the next one.
        }
    }
}

void NfceIssue::exigirTamanhoAceito(const fiscal::NotaFiscal &nf)
{
    // A document of exactly the limit is accepted.
    const std::size_t tamanho = NfceTransmitter::tamanhoDoEnvio(nf);
    if (tamanho <= fiscal::exchange::kTamanhoMaximoLote)
        return;
    // The size is rounded up and the limit down, so the size shown is greater than the limit shown
    // even for one byte too many: 2049 bytes read as 3 KB.
    throw FalhaNfce(FalhaNfce::Classe::Recusada,
                    QStringLiteral("A NFC-e desta venda ficaria com %1 KB, acima do limite de %2 KB que a SEFAZ aceita: "
                                   "ela não foi emitida nem transmitida. Divida a venda em duas ou mais vendas menores "
                                   "e finalize cada uma.")
                        .arg((tamanho + 1023) / 1024)
                        .arg(fiscal::exchange::kTamanhoMaximoLote / 1024));
}

// Issues under a number that already exists, so each refusal here concerns that very number and
// none moves the sale on to another.
NfceOutcome NfceIssue::emitirDigitada(const NfceSale &venda)
{
    // A lambda because the row is read again after resolver() has changed it.
    const auto ler = [&] {
        const QList<Row> r = sql::select(m_db, QStringLiteral("select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = ?"),
                                         {venda.codNfce, venda.codGerenciador});
        if (r.isEmpty())
            falhar(QStringLiteral("A NFC-e nº %1 não foi encontrada.").arg(venda.codNfce));
        return r.first();
    };
    // This first read serves only the checks of the buyer and the claim below; the decision is
    // taken on the row read again under the claim.
    Row nfce = ler();
    const QStringList comprador = NfceConfigurator::preflightComprador(nfce.value(QStringLiteral("CPF")).toString());
    if (!comprador.isEmpty())
        falhar(comprador.join(QLatin1Char('\n')));
    if (const QString r = recusaSemIdentificacao(venda.totalAPagar, nfce.value(QStringLiteral("CPF")).toString(),
                                                 m_local.limiteIdentificacaoCentavos);
        !r.isEmpty())
        falhar(r);
    configurar(QDate::currentDate());
    // Held from the settlement of an earlier send to the record of this one.
    const ReservaNfce reserva(m_db, nfce);
    // Another process may have sent or cancelled the note between the first read and the claim.
    nfce = linhaReservada(nfce);
    switch (situacaoDaLinha(nfce)) {
    case SituacaoNfce::Autorizada:
        throw FalhaNfce(FalhaNfce::Classe::VendaEncerrada,
                        QStringLiteral("A NFC-e nº %1 já está autorizada; ela não é finalizada de novo.").arg(venda.codNfce));
    case SituacaoNfce::Denegada:
        throw falhaDenegada(venda.codNfce, nfce.value("CSTAT").toInt(), QStringLiteral("uso denegado"));
    case SituacaoNfce::Contingencia:
    case SituacaoNfce::ContingenciaRejeitada:
        // Issued offline and concluded: the transmitter sends that very document.
        throw FalhaNfce(FalhaNfce::Classe::VendaEncerrada,
                        QStringLiteral("A NFC-e nº %1 já foi emitida em contingência; ela não é finalizada de novo.")
                            .arg(venda.codNfce));
    case SituacaoNfce::Cancelada:
        throw FalhaNfce(FalhaNfce::Classe::VendaEncerrada,
                        QStringLiteral("A NFC-e nº %1 está cancelada; ela não é finalizada de novo.").arg(venda.codNfce));
    case SituacaoNfce::Indefinida: {
        // The document sent before may be authorised: settle it before anything is sent again.
        NfceOutcome out;
        // Only a note found rejected or never sent may go on; the other outcomes end the call,
        // with the note itself or with an exception.
        switch (const SituacaoNfce situacao = resolver(nfce, out)) {
        case SituacaoNfce::Autorizada:
            return out;
        case SituacaoNfce::Denegada:
            throw falhaDenegada(out.codNfce, out.cStat, out.xMotivo);
        case SituacaoNfce::Contingencia:
        case SituacaoNfce::ContingenciaRejeitada:
        case SituacaoNfce::Cancelada:
            throw encerradaPorOutro(out.codNfce, situacao);
        default:
            linha(QStringLiteral("NFC-e nº %1 rejeitada pela SEFAZ (%2); ela é enviada de novo.")
                      .arg(out.codNfce)
                      .arg(out.cStat));
            // resolver() may have recorded a rejection, so the copy in hand is out of date.
            nfce = ler();
            break;
        }
        break;
    }
    default:
        break;  // never sent, or rejected: the same number goes with a new document
    }
    // No settings are passed, so the document is built anew from the row.
    return emitirLinha(nfce, venda);
}

// Issues the row's number, online or offline. With pronto the document in the engine is already
// signed and measured; without it the method configures, builds, signs and measures by itself.
NfceOutcome NfceIssue::emitirLinha(const Row &nfce, const NfceSale &venda, const NfceEngineSettings *pronto)
{
    // Claims nest: emitirDigitada() may already hold this row when it gets here, and
    // emitirEmContingencia() takes a claim of its own below.
    const ReservaNfce reserva(m_db, nfce);
    NfceOutcome out;
    NfceRecords records(m_db);
    out.codNfce = numeroDe(nfce);
    const NfceEngineSettings settings =
        pronto ? *pronto : configurar(nfce.value("DATA_LANCAMENTO").toDate());  // actConfiguraNFe
    ModoContingencia &modo = ModoContingencia::doProcesso();
    // After a recent failure that did not yet turn contingency on, the status service is asked
    // first. That may switch the mode before this sale is sent and left in doubt.
    if (!modo.ativo(empresa()) && modo.estado(empresa()).falhasSeguidas > 0)
        verificarServico(settings);
    // Tested after the status check because that check may have just turned it on. No key is
    // stored yet, so there is nothing to take back.
    if (modo.ativo(empresa()))
        return emitirEmContingencia(nfce, venda, settings);
    // The signed document is trusted only while it is the single one in the engine; otherwise it
    // is built again.
    const bool assinada = pronto && m_engine->NotasFiscais.Count() == 1;
    if (!assinada) {
        m_engine->NotasFiscais.Clear();
        NfceDocumentBuilder(m_db, m_local.cpfSemAutorizados, m_local.settingsFile)  // actGeraNfce
            .gerar(*m_engine, m_gerenciador, nfce, records.itens(venda.codGerenciador, out.codNfce), venda);
    }
    fiscal::NotaFiscal &nf = m_engine->NotasFiscais[0];

    linha(QStringLiteral("Aguarde a transmissão."));
    linha(QStringLiteral("Validando... OK"));
    linha(QStringLiteral("Assinando... OK"));
    linha(QStringLiteral("Salvando Arquivo... OK"));
    NfceTransmitter transmissor(*m_engine, settings, m_certificado);
    // The key is stored with the signed document once it is on disk: a row with a key always
    // has the very document that may have reached the authority, for any till to consult or
    // send again. A document too large to send is never saved: its row stays unsent, a gap to void.
    if (!assinada) {
        transmissor.assinar(nf);
        exigirTamanhoAceito(nf);
    }
    // The file must exist before the key is stored, as the next statement reads it back for the
    // database.
    gravarDocumento(transmissor, nf, out.codNfce);
    linha(QStringLiteral("Transmitindo... "));
    // The ID is "NFe" followed by the 44-digit key; the three letters are dropped.
    out.chave = QString::fromStdString(nf.NFe.infNFe.ID).mid(3);
    // The predicate accepts no earlier state: if the row did not change, the sale stops here,
    // before anything is sent.
    conferir(records.gravarChave(nfce.value("SEQUENCIAL").toInt(), out.chave, lerXml(settings.documentPath(out.chave))),
             nfce, out.chave, [](const Row &) { return false; });

    // From here the request may reach the authority: whatever fails carries the number and key.
    try {
        // The handlers below go from the specific to the general. FalhaNfce is itself a
        // runtime_error, so without its own handler it would end in the last one and lose its
        // class.
        return transmitirComChave(nfce, venda, settings, transmissor, nf, out);
    } catch (FalhaNfce &f) {
        // daNfce() keeps a key set nearer to the failure, such as the one conferir() found in the
        // row.
        if (!out.chave.isEmpty())  // empty: taken back, the request never left this computer
            f.daNfce(out.codNfce, out.chave);
        throw;
    } catch (const DbError &e) {
        // Reported as not known to be authorised; where the authorisation was already in hand,
        // registrarVeredito() has raised its own failure first.
        throw falhaDoBanco(e.message(), out.codNfce, false).daNfce(out.codNfce, out.chave);
    } catch (const std::exception &e) {
        // An unexpected error may have come after the request left, so it is classed as unknown
        // and the next attempt consults the authority first.
        throw FalhaNfce(FalhaNfce::Classe::Indefinida, QString::fromUtf8(e.what())).daNfce(out.codNfce, out.chave);
    }
}

// Sends the document whose key is already in the row and records the outcome. A failure to send is
// sorted into three groups: definitely refused, surely not processed, and in doubt. Only the
// second may go offline.
NfceOutcome NfceIssue::transmitirComChave(const Row &nfce, const NfceSale &venda, const NfceEngineSettings &settings,
                                          NfceTransmitter &transmissor, fiscal::NotaFiscal &nf, NfceOutcome &out)
{
    ModoContingencia &modo = ModoContingencia::doProcesso();
    NfceEnvio envio;
    pausaDeTeste("envio");
    try {
        envio = transmissor.transmitir(nf);
    } catch (const FalhaTransmissao &f) {
        using T = FalhaTransmissao::Tipo;
        // Must come before the general rejection. numeroInutilizado() does not return: it asks for
        // the next number or throws a failure.
        if (f.tipo == T::Rejeicao && f.cStat == kNumeroInutilizadoNaSefaz)
            numeroInutilizado(nfce, venda, f, out.chave);
        if (f.tipo == T::Rejeicao) {
            // A rejection is still an answer, so the contingency mode is told that the authority
            // is reachable.
            modo.respondeu(empresa());
            // A row that already holds this same code counts as recorded.
            conferir(NfceRecords(m_db).marcarRejeitada(nfce.value("SEQUENCIAL").toInt(), f.cStat), nfce, out.chave,
                     [&](const Row &r) { return r.value("CSTAT").toInt() == f.cStat; });
        }
        if (f.tipo == T::SemConexao || f.tipo == T::Certificado || f.tipo == T::Paralisado) {
            // Nothing reached the authority (or it processed nothing): the same number goes
            // offline, under a new key.
            falhaDaTransmissao(f, out.codNfce);  // logged
            // Contingency starts at once here, without waiting for the number of failures that the
            // Indefinida case below has to reach.
            modo.entrar(empresa(), f.tipo == T::Paralisado ? justificativaParalisado(f.cStat) : justificativaSemConexao(),
                        m_relogio());
            // The online document is moved aside before the offline one is written, so it is not
            // taken for a document that was sent.
            separarNaoEnviado(settings, out.chave);
            pausaDeTeste("contingencia");
            return emitirEmContingencia(nfce, venda, settings);
        }
        // The authority may hold the document, so issuing it again offline could give the sale two
        // notes. The failure is only counted.
        if (f.tipo == T::Indefinida)
            modo.falhou(empresa(), m_local.falhasParaContingencia, m_relogio());
        // The key leaves the row before the file is moved: a row must not keep a key whose
        // document is gone.
        if (f.tipo == T::Local) {
            // Never sent: the number stays unused, its document is set apart, and the failure
            // carries no key.
            conferir(NfceRecords(m_db).esquecerChave(nfce.value("SEQUENCIAL").toInt(), out.chave), nfce, out.chave,
                     [](const Row &) { return false; });
            separarNaoEnviado(settings, out.chave);
            // The empty key tells the handler in emitirLinha() not to attach number and key to the
            // failure.
            out.chave.clear();
        }
        // Reached by a rejection, an unknown outcome or a local failure; the offline group has
        // already returned.
        throw falhaDaTransmissao(f, out.codNfce);
    }
    modo.respondeu(empresa());
    out.arquivoXml = QString::fromStdString(nf.NomeArq);
    linha(QStringLiteral("Arquivo gerado em: ") + out.arquivoXml);
    if (m_cb.replaceText)
        m_cb.replaceText(lerXml(out.arquivoXml));

    // An authorisation whose protocol names this key and carries this document's digest is
    // final: one exchange per sale. Any other answer is confirmed by a query; when that gives
    // no verdict (the key not found yet, the service busy or paused) or cannot be made, the
    // send's protocol decides.
    out.cStat = envio.cStat;
    out.protocolo = envio.protocolo;
    out.xMotivo = envio.xMotivo;
    // Both conditions are needed: an authorisation code whose protocol does not match this
    // document is confirmed by a query like other answers.
    if (!(envio.protocoloConfere && fiscal::exchange::statusAutorizado(envio.cStat))) {
        try {
            const NfceConsulta consulta = transmissor.consultar(out.chave);
            // A query that ran but gave no verdict must not overwrite what the send answered.
            if (consulta.executada && fiscal::exchange::statusProcessado(consulta.cStat)) {
                out.cStat = consulta.cStat;
                out.protocolo = consulta.protocolo;
                out.xMotivo = consulta.xMotivo;
            }
        } catch (const FalhaTransmissao &f) {
            falhaDaTransmissao(f, out.codNfce);  // logged only
        }
    }
    m_engine->NotasFiscais.Clear();
    // The document is loaded again from the file, so the print and the database work from what is
    // on disk and not from the copy used to send.
    m_engine->NotasFiscais.LoadFromFile(settings.documentPath(out.chave).toStdString(), false);
    out.arquivoXml = settings.documentPath(out.chave);
    pausaDeTeste("registro");
    // Recorded before printing: if the database fails, the exception leaves from here and nothing
    // is printed.
    registrarVeredito(nfce, out);
    if (out.denegada) {
        // A denied note gets its PDF but is not printed, and the call still ends as a failure.
        imprimirEGravarPdf(settings, false, out);
        throw falhaDenegada(out.codNfce, out.cStat, out.xMotivo);
    }
    imprimirEGravarPdf(settings, true, out);
    return out;
}

// Called with the result of each guarded update. An update that changed no row is accepted when
// jaRegistrado says the row already holds the outcome; otherwise the failure stops the sale from
// being reported as done. A predicate that returns false means no earlier state is acceptable.
void NfceIssue::conferir(bool alterou, const Row &nfce, const QString &chave,
                         const std::function<bool(const Row &)> &jaRegistrado)
{
    if (alterou)
        return;
    // The row may have vanished: value(0) then gives an empty one, which counts as not recorded.
    const Row agora = sql::select(m_db, QStringLiteral("select * from NFCE where SEQUENCIAL = ?"), {nfce.value("SEQUENCIAL")})
                          .value(0);
    if (!agora.isEmpty() && jaRegistrado(agora))
        return;
    // The key now in the row is preferred to the caller's, because another process may have given
    // the number a new document.
    const QString chaveAtual = agora.value("NOTA_FISCAL_CHAVE").toString().trimmed();
    throw falhaDeRegistro(numeroDe(nfce), chaveAtual.isEmpty() ? chave : chaveAtual);
}

// Meant to be called with the claim already taken; a row read earlier may have changed while this
// process waited.
Row NfceIssue::linhaReservada(const Row &lida)
{
    const Row agora = sql::select(m_db, QStringLiteral("select * from NFCE where SEQUENCIAL = ?"), {lida.value("SEQUENCIAL")})
                          .value(0);
    if (agora.isEmpty())
        falhar(QStringLiteral("A NFC-e nº %1 não foi encontrada.").arg(numeroDe(lida)));
    return agora;
}

void NfceIssue::separarNaoEnviado(const NfceEngineSettings &settings, const QString &chave)
{
    // The error_code form does not throw: a file that cannot be moved is logged and the sale goes
    // on.
    std::error_code erro;
    std::filesystem::rename(settings.documentPath(chave).toStdString(), settings.unsentDocumentPath(chave).toStdString(),
                            erro);
    if (erro)
        TechnicalLog::write(QStringLiteral("nfce"), QStringLiteral("%1: o documento não enviado não foi separado: %2")
                                                        .arg(chave, QString::fromStdString(erro.message())));
}

// Records the number as voided and then leaves by an exception in either case: ProximoNumero for a
// sale that can take another number, FalhaNfce for one that cannot.
void NfceIssue::numeroInutilizado(const Row &nfce, const NfceSale &venda, const FalhaTransmissao &f, const QString &chave)
{
    // The authority answered, even if with a refusal.
    ModoContingencia::doProcesso().respondeu(empresa());
    const int numero = numeroDe(nfce);
    falhaDaTransmissao(f, numero);  // logged
    // Recorded as voided: it is no gap to void, and no sale uses it again.
    conferir(NfceRecords(m_db).marcarNumeroInutilizado(nfce, f.cStat), nfce, chave,
             [&](const Row &r) { return r.value("CSTAT").toInt() == f.cStat; });
    // Bounded: a range voided elsewhere is crossed one refused send at a time.
    constexpr int kSaltosPorVenda = 50;
    // Only a sale whose number was drawn in emitirNova() can move on; a typed one is bound to the
    // number in its row. The count is raised before the test, so 50 voided numbers are crossed and
    // the 51st ends the sale.
    if (venda.codNfce == 0 && ++m_numerosSaltados <= kSaltosPorVenda) {
        linha(QStringLiteral("O nº %1 já está inutilizado na SEFAZ: a NFC-e segue com o próximo número.").arg(numero));
        throw ProximoNumero{};
    }
    throw FalhaNfce(FalhaNfce::Classe::Rejeicao,
                    QStringLiteral("A NFC-e nº %1 não foi emitida: a SEFAZ informa que esse número já está inutilizado "
                                   "(%2 - %3). Ele foi registrado como inutilizado. Cancele esta venda e registre-a de novo: "
                                   "ela recebe outro número.")
                        .arg(numero)
                        .arg(f.cStat)
                        .arg(f.xMotivo),
                    f.cStat);
}

int NfceIssue::empresa() const { return m_gerenciador.value(QStringLiteral("COD_GERENCIADOR")).toInt(); }

int NfceIssue::statusDoServico()
{
    // Configured with today's date since no sale is involved. A failure of the query itself leaves
    // as FalhaTransmissao, whereas verificarServico() absorbs it.
    const NfceEngineSettings settings = configurar(QDate::currentDate());
    return NfceTransmitter(*m_engine, settings, m_certificado).statusServico();
}

// Only ever turns contingency on, and does not throw for a failed query: its caller just looks at
// the mode afterwards.
void NfceIssue::verificarServico(const NfceEngineSettings &settings)
{
    ModoContingencia &modo = ModoContingencia::doProcesso();
    try {
        const int cStat = NfceTransmitter(*m_engine, settings, m_certificado).statusServico();
        // Other codes leave the mode as it was, and the sale is sent normally.
        if (fiscal::exchange::statusParalisado(cStat))
            modo.entrar(empresa(), justificativaParalisado(cStat), m_relogio());
    } catch (const FalhaTransmissao &f) {
        falhaDaTransmissao(f, 0);  // logged
        // A query that merely got no clear answer does not take the till offline; the send itself
        // will tell.
        if (f.tipo == FalhaTransmissao::Tipo::SemConexao || f.tipo == FalhaTransmissao::Tipo::Certificado)
            modo.entrar(empresa(), justificativaSemConexao(), m_relogio());
    }
}

// Issues the same number offline: a new document is built, signed, saved and recorded as pending,
// and the customer gets it before the authority has seen it.
NfceOutcome NfceIssue::emitirEmContingencia(const Row &nfce, const NfceSale &venda, const NfceEngineSettings &settings)
{
    const ReservaNfce reserva(m_db, nfce);
    const ModoContingencia::Estado estado = ModoContingencia::doProcesso().estado(empresa());
    NfceOutcome out;
    out.codNfce = numeroDe(nfce);
    linha(QStringLiteral("SEFAZ indisponível: emitindo a NFC-e em contingência (off-line)."));
    // The online document, signed or not, is discarded. The emission type is part of the access
    // key, so the offline one has to be built and signed anew.
    m_engine->NotasFiscais.Clear();
    fiscal::NotaFiscal &nf = NfceDocumentBuilder(m_db, m_local.cpfSemAutorizados, m_local.settingsFile).gerar(
        *m_engine, m_gerenciador, nfce, NfceRecords(m_db).itens(venda.codGerenciador, out.codNfce), venda);
    auto &ide = nf.NFe.ide;
    // Set before signing, as are the two fields below: the signature covers them.
    ide.tpEmis = fiscal::TpEmis::teOffLine;
    // dhCont: when the till went offline, in the issuer's legal time, never after the emission.
    const qint64 desde = estado.desde.isValid() ? estado.desde.toSecsSinceEpoch() : ide.dEmi.Instante();
    // The earlier of the two moments is used. Offline since 13:40 with emission at 14:03 gives
    // 13:40; a mode entered at 14:05, after that emission was stamped, gives 14:03.
    ide.dhCont = fiscal::DataHora::DoInstante(std::min<qint64>(desde, ide.dEmi.Instante()),
                                              ide.dEmi.offsetMinutos.value_or(0));
    // The mode may hold no reason, but an offline document needs one, so the text for a lost
    // connection takes its place.
    ide.xJust = (estado.justificativa.isEmpty() ? justificativaSemConexao() : estado.justificativa).toStdString();
    NfceTransmitter transmissor(*m_engine, settings, m_certificado);
    transmissor.assinar(nf);
    exigirTamanhoAceito(nf);  // it could never be transmitted
    // On disk before it is recorded, since the text stored in the database is read back from this
    // file.
    gravarDocumento(transmissor, nf, out.codNfce);
    out.chave = QString::fromStdString(nf.NFe.infNFe.ID).mid(3);
    out.arquivoXml = settings.documentPath(out.chave);
    bool registrada = false;
    try {
        registrada = SaleBookkeeping(m_db).registrarContingencia(nfce, out.chave, m_relogio(), m_gerenciador,
                                                                 lerXml(out.arquivoXml));
    } catch (const std::exception &e) {
        // Whatever fails while recording is reported as the database; the authority has not
        // authorised anything yet.
        throw falhaDoBanco(QString::fromUtf8(e.what()), out.codNfce, false);
    }
    // Recorded by no one else: the customer never gets a document the row does not hold.
    conferir(registrada, nfce, out.chave, [&](const Row &r) {
        // Already recorded means pending under this very key. Pending under another key is another
        // document and does not count.
        return r.value("CONTINGENCIA").toInt() == nfcecontingencia::kPendente
               && r.value("NOTA_FISCAL_CHAVE").toString().trimmed() == out.chave;
    });
    out.contingencia = true;
    out.xMotivo = QStringLiteral("Emitida em contingência, pendente de autorização");
    linha(QStringLiteral("Arquivo gerado em: ") + out.arquivoXml);
    if (m_cb.replaceText)
        m_cb.replaceText(lerXml(out.arquivoXml));
    // The print function makes a second copy while the authorisation is pending.
    imprimirEGravarPdf(settings, true, out);
    return out;
}

// Sends an offline NFC-e the customer already holds. Contingencia is returned both for a rejected
// note and for one another process settled otherwise, so the details are in out and in the row.
// The document is not built again: the same file and key are sent.
SituacaoNfce NfceIssue::transmitirContingencia(const Row &lida, NfceOutcome &out)
{
    const ReservaNfce reserva(m_db, lida);
    const Row nfce = linhaReservada(lida);  // as it is now that this process holds it
    const NfceEngineSettings settings = configurar(nfce.value("DATA_LANCAMENTO").toDate());
    out = NfceOutcome{};
    out.codNfce = numeroDe(nfce);
    out.chave = nfce.value("NOTA_FISCAL_CHAVE").toString().trimmed();
    out.contingencia = true;
    out.cStat = nfce.value("CSTAT").toInt();
    // Not pending any more means there is nothing to send; the row's own record is returned.
    if (nfce.value("CONTINGENCIA").toInt() != nfcecontingencia::kPendente) {
        // Another process transmitted it meanwhile.
        out.autorizada = nfce.value("CONTINGENCIA").toInt() == nfcecontingencia::kAutorizada;
        return out.autorizada ? SituacaoNfce::Autorizada : SituacaoNfce::Contingencia;
    }
    const int sequencial = nfce.value("SEQUENCIAL").toInt();
    const QString arquivo = settings.documentPath(out.chave);
    restaurarXml(m_db, out.chave, arquivo);  // issued by another till of the company
    NfceTransmitter transmissor(*m_engine, settings, m_certificado);
    try {
        // A send whose answer was lost may already be authorised: asked first.
        const NfceConsulta consulta = transmissor.consultar(out.chave, arquivo);
        // A verdict found by the query spares the send; without one, the same signed file goes
        // again.
        const NfceEnvio envio = consulta.executada && fiscal::exchange::statusProcessado(consulta.cStat)
                                    ? NfceEnvio{consulta.cStat, consulta.protocolo, consulta.xMotivo}
                                    : transmissor.reenviar(out.chave, arquivo);
        out.cStat = envio.cStat;
        out.protocolo = envio.protocolo;
        out.xMotivo = envio.xMotivo;
    } catch (const FalhaTransmissao &f) {
        // Only a rejection is a verdict. On the other failures nothing is written, so the row
        // stays pending for a later attempt.
        if (f.tipo != FalhaTransmissao::Tipo::Rejeicao)
            throw falhaDaTransmissao(f, out.codNfce);
        falhaDaTransmissao(f, out.codNfce);  // logged
        out.cStat = f.cStat;
        out.xMotivo = f.xMotivo;
    }
    if (fiscal::exchange::statusAutorizado(out.cStat)) {
        // Passed on only when it carries the authorisation; otherwise the row is marked without a
        // document, and resolver() can complete it later.
        const QString proc = lerXml(arquivo);
        conferir(NfceRecords(m_db).marcarContingenciaAutorizada(sequencial, out.protocolo, out.cStat,
                                                                xmlAutorizado(proc) ? proc : QString()),
                 nfce, out.chave,
                 [](const Row &r) { return r.value("CONTINGENCIA").toInt() == nfcecontingencia::kAutorizada; });
        out.autorizada = true;
        out.arquivoXml = arquivo;
        return SituacaoNfce::Autorizada;
    }
    // Denied or rejected: the document the customer holds must be corrected and sent again.
    conferir(NfceRecords(m_db).marcarContingenciaRejeitada(sequencial, out.cStat,
                                                           QStringLiteral("%1 - %2").arg(out.cStat).arg(out.xMotivo)),
             nfce, out.chave, [](const Row &r) { return r.value("CONTINGENCIA").toInt() == nfcecontingencia::kRejeitada; });
    // A denial is recorded in the row like a rejection; only this flag tells them apart for the
    // caller.
    out.denegada = fiscal::exchange::statusDenegado(out.cStat);
    return SituacaoNfce::Contingencia;
}

// Settles a row whose outcome is unknown, or completes an authorised one that lacks its document.
// It asks the authority by key, resends the same signed file when there is no verdict, then
// records and prints. It returns where the row ended up and throws when the doubt remains.
SituacaoNfce NfceIssue::resolver(const Row &lida, NfceOutcome &out)
{
    const ReservaNfce reserva(m_db, lida);
    const Row nfce = linhaReservada(lida);  // as it is now that this process holds it
    const NfceEngineSettings settings = configurar(nfce.value("DATA_LANCAMENTO").toDate());
    out = NfceOutcome{};
    out.codNfce = numeroDe(nfce);
    out.chave = nfce.value("NOTA_FISCAL_CHAVE").toString().trimmed();
    const QString arquivo = settings.documentPath(out.chave);
    const SituacaoNfce antes = situacaoDaLinha(nfce);
    // The caller decided on an older read. Whatever is recorded now is returned without consulting
    // the authority.
    if (antes != SituacaoNfce::Indefinida && antes != SituacaoNfce::Autorizada) {
        // Settled by another process meanwhile: its record stands.
        out.cStat = nfce.value("CSTAT").toInt();
        out.denegada = antes == SituacaoNfce::Denegada;
        return antes;
    }
    if (antes == SituacaoNfce::Autorizada) {
        out.autorizada = true;
        out.cStat = nfce.value("CSTAT").toInt();
        out.protocolo = nfce.value("NOTA_FISCAL_PROTOCOLO").toString();
        // Complete already: the authorised document is in the database and has been put back on
        // this till's disk.
        if (xmlAutorizado(xmlNoBanco(m_db, out.chave)) && restaurarXml(m_db, out.chave, arquivo))
            return antes;
        // This till holds the authorised file: it goes to the database as it is.
        if (const QString proc = lerXml(arquivo); xmlAutorizado(proc) && proc.contains(out.protocolo)) {
            conferir(NfceRecords(m_db).gravarXmlAutorizado(nfce.value("SEQUENCIAL").toInt(), proc), nfce, out.chave,
                     [](const Row &) { return false; });
            out.arquivoXml = arquivo;
            return antes;
        }
    }
    // The signed document may have been written by another till: the database has it.
    const bool temArquivo = restaurarXml(m_db, out.chave, arquivo);
    NfceTransmitter transmissor(*m_engine, settings, m_certificado);
    try {
        // Without the signed file the query goes by the key alone.
        const NfceConsulta consulta = transmissor.consultar(out.chave, temArquivo ? arquivo : QString());
        if (consulta.executada && fiscal::exchange::statusProcessado(consulta.cStat)) {
            out.cStat = consulta.cStat;
            out.protocolo = consulta.protocolo;
            out.xMotivo = consulta.xMotivo;
        } else if (temArquivo && antes == SituacaoNfce::Indefinida) {
            // The authority does not know the key (or gives no verdict now): the same signed
            // document, same key, goes again; it can never become a second NFC-e of the sale.
            pausaDeTeste("reenvio");
            // Only a row still in doubt is sent again, and only when its document was found; the
            // last branch covers the rest.
            const NfceEnvio envio = transmissor.reenviar(out.chave, arquivo);
            out.cStat = envio.cStat;
            out.protocolo = envio.protocolo;
            out.xMotivo = envio.xMotivo;
        } else {
            // Thrown inside the try on purpose: the handler just below turns it into the cashier's
            // message, with number and key attached.
            throw FalhaTransmissao(FalhaTransmissao::Tipo::Indefinida,
                                   QStringLiteral("Consulta sem veredito (%1) e documento assinado ausente: %2")
                                       .arg(consulta.cStat)
                                       .arg(arquivo));
        }
    } catch (const FalhaTransmissao &f) {
        // A rejection settles only a row in doubt. For one recorded as authorised it is passed up
        // as a failure, and the record is left alone.
        if (f.tipo != FalhaTransmissao::Tipo::Rejeicao || antes == SituacaoNfce::Autorizada)
            throw falhaDaTransmissao(f, out.codNfce).daNfce(out.codNfce, out.chave);
        conferir(NfceRecords(m_db).marcarRejeitada(nfce.value("SEQUENCIAL").toInt(), f.cStat), nfce, out.chave,
                 [&](const Row &r) { return r.value("CSTAT").toInt() == f.cStat; });
        out.cStat = f.cStat;
        out.xMotivo = f.xMotivo;
        falhaDaTransmissao(f, out.codNfce);  // logged
        return SituacaoNfce::Rejeitada;
    }
    // Tells the caller that the result is an earlier note and not one issued now.
    out.reaproveitada = true;
    m_engine->NotasFiscais.Clear();
    // The verdict can be known without a file. Then the engine stays empty, and arquivoXml stays
    // empty to mark it.
    if (QFileInfo(arquivo).isFile()) {
        m_engine->NotasFiscais.LoadFromFile(arquivo.toStdString(), false);
        out.arquivoXml = arquivo;
    }
    // The sale was booked when the authorisation was recorded, so registrarVeredito() must not run
    // again for it.
    if (antes == SituacaoNfce::Autorizada) {
        // Recorded before, without its authorised document: only that is completed.
        const QString proc = lerXml(arquivo);
        if (xmlAutorizado(proc))
            conferir(NfceRecords(m_db).gravarXmlAutorizado(nfce.value("SEQUENCIAL").toInt(), proc), nfce, out.chave,
                     [](const Row &) { return false; });
        else
            out.erroImpressao = QStringLiteral("O XML autorizado da NFC-e nº %1 não está em nenhum caixa nem no banco de "
                                               "dados: %2")
                                    .arg(out.codNfce)
                                    .arg(arquivo);
        return antes;
    }
    // Comes before the messages and the print, so a note that could not be recorded is not
    // announced as authorised.
    registrarVeredito(nfce, out);
    if (out.autorizada) {
        linha(QStringLiteral("NFC-e nº %1 desta venda já autorizada pela SEFAZ (protocolo %2).")
                  .arg(out.codNfce)
                  .arg(out.protocolo));
        if (m_cb.replaceText && !out.arquivoXml.isEmpty())
            m_cb.replaceText(lerXml(out.arquivoXml));
    }
    // A missing file does not undo the verdict; it is reported as a printing problem of a note
    // already settled.
    if (out.arquivoXml.isEmpty())
        out.erroImpressao = QStringLiteral("O arquivo da NFC-e não foi encontrado: %1").arg(arquivo);
    else
        imprimirEGravarPdf(settings, out.autorizada, out);
    return out.autorizada ? SituacaoNfce::Autorizada : SituacaoNfce::Denegada;
}

// Writes an authorisation or a denial to the database and raises the matching flag in out only
// after the row is confirmed. A code that is neither leaves the row and the flags untouched.
void NfceIssue::registrarVeredito(const Row &nfce, NfceOutcome &out)
{
    const int sequencial = nfce.value("SEQUENCIAL").toInt();
    try {
        if (fiscal::exchange::statusAutorizado(out.cStat)) {
            // Read here because the file may carry the protocol by now; text without an
            // authorisation is passed on as empty.
            const QString proc = out.arquivoXml.isEmpty() ? QString() : lerXml(out.arquivoXml);
            const bool registrou = SaleBookkeeping(m_db).registrarAutorizacao(
                nfce, out.chave, out.protocolo, out.cStat, m_gerenciador, xmlAutorizado(proc) ? proc : QString());
            // Recorded before under this very key: nothing booked again.
            conferir(registrou, nfce, out.chave, [&](const Row &r) {
                // All three must hold: authorised, not a contingency note, and under this same
                // key. That lets a repeated call pass without accepting another document's
                // authorisation.
                return r.value("STATUS").toInt() == nfcestatus::kAutorizada && r.value("CONTINGENCIA").isNull()
                       && r.value("NOTA_FISCAL_CHAVE").toString().trimmed() == out.chave;
            });
            out.autorizada = true;
        } else if (fiscal::exchange::statusDenegado(out.cStat)) {
            conferir(NfceRecords(m_db).marcarDenegada(sequencial, out.protocolo, out.cStat), nfce, out.chave,
                     [](const Row &r) { return r.value("STATUS").toInt() == nfcestatus::kDenegada; });
            out.denegada = true;
        }
    } catch (const FalhaNfce &) {
        // Otherwise conferir()'s failure would be caught by the next handler and told as a lost
        // database.
        throw;
    } catch (const std::exception &e) {
        // The flag chooses the message: for an authorised code the cashier is told not to cancel
        // the sale or issue another note.
        throw falhaDoBanco(QString::fromUtf8(e.what()), out.codNfce, fiscal::exchange::statusAutorizado(out.cStat))
            .daNfce(out.codNfce, out.chave);
    }
}

// Prints and writes the PDF of the first document in the engine. The outcome is already recorded
// by then in this class's paths, so failures come back as text for the caller to show and do not
// undo the sale; an empty text means no error.
QString imprimirEGravarDanfe(const NfceCallbacks &cb, fiscal::NFeEngine &engine, const NfceEngineSettings &settings,
                             bool imprimir, bool cancelada, QString &arquivoPdf, const std::string &procEventoNFe)
{
    // Nothing loaded is not an error here; resolver() reports a missing file on its own.
    if (engine.NotasFiscais.Count() == 0)
        return {};
    fiscal::NFe documento;
    try {
        documento = receipt::documentoDaNota(engine.NotasFiscais[0]);
    } catch (const std::exception &e) {
        return QStringLiteral("Erro ao ler o XML da NFC-e para o DANFE: ") + QString::fromUtf8(e.what());
    }
    // Print and PDF share one description, differing only in whose copy it is.
    const auto job = [&](bool viaConsumidor) {
        return NfceDanfeJob{engine,        documento, settings.printerName, settings.pdfFolder,
                            viaConsumidor, cancelada, procEventoNFe};
    };
    QStringList erros;
    if (imprimir && cb.printDanfe) {
        // Offline contingency: the establishment keeps a second copy until the authorisation.
        QList<bool> vias{true};
        if (!cancelada && receipt::contingenciaPendente(documento))
            vias << false;
        // The copies share one try: if the customer's copy fails, the second is not attempted.
        try {
            for (const bool viaConsumidor : vias)
                cb.printDanfe(job(viaConsumidor));
        } catch (const std::exception &e) {
            erros << QStringLiteral("Erro na impressão do DANFE NFC-e: ") + QString::fromUtf8(e.what());
        }
    }
    // Tried even when the print failed, so a printer without paper does not also cost the PDF.
    if (cb.writePdf) {
        try {
            // The PDF is the customer's copy, also for a pending contingency note.
            arquivoPdf = cb.writePdf(job(true));
        } catch (const std::exception &e) {
            erros << QStringLiteral("Erro ao gravar o PDF do DANFE NFC-e: ") + QString::fromUtf8(e.what());
        }
    }
    return erros.join(QLatin1Char('\n'));
}

void NfceIssue::imprimirEGravarPdf(const NfceEngineSettings &settings, bool imprimir, NfceOutcome &out)
{
    // Replaces whatever erroImpressao held. The fixed false means not cancelled, since the notes
    // handled in this class are not printed as cancelled.
    out.erroImpressao = imprimirEGravarDanfe(m_cb, *m_engine, settings, imprimir, false, out.arquivoPdf);
}

} // namespace tkavlo::checkout

/*
 * Works out which NFC-e numbers were left without an emission, words the reminder about them, and
 * has the authority void a range. The gaps are computed afresh on each call, by walking a
 * company's rows in order of series and number and leaving out the ranges recorded as voided.
 * inutilizar() goes from the local checks to the send, then to the approval's file and last to the
 * database row, so that what is recorded has already been settled by the authority. The walk and
 * the voiding share one rule for what counts as not issued, linhaSemEmissao().
 */
#include "checkout/NfceInutilizacao.h"

#include "checkout/JustificativaFiscal.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceServicosEmpresa.h"
#include "checkout/SaleNfceState.h"
#include "core/documento.hpp"
#include "core/uf.hpp"
#include "data/DbError.h"
#include "data/NumberedInsert.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/Inutilizacao.h"
#include "fiscal/exchange/Soap.h"
#include "settings/TechnicalLog.h"

#include <QFileInfo>
#include <QMap>

namespace tkavlo::checkout {

namespace ex = fiscal::exchange;
using sql::Row;
using Resultado = InutilizacaoNfce::Resultado;

namespace {

// Both ends belong to the range; a single number has de equal to ate.
struct Faixa {
    int serie, de, ate;
};

// The ranges of every series of the company come together, so users of the list must compare the
// series too.
QList<Faixa> faixasInutilizadas(QSqlDatabase db, int codGerenciador)
{
    QList<Faixa> faixas;
    for (const Row &r : sql::select(db,
                                    QStringLiteral("select SERIE, NUMERO_INICIAL, NUMERO_FINAL from NFCE_INUTILIZACOES "
                                                   "where COD_GERENCIADOR = ?"),
                                    {codGerenciador}))
        faixas.append({r.value(QStringLiteral("SERIE")).toInt(), r.value(QStringLiteral("NUMERO_INICIAL")).toInt(),
                       r.value(QStringLiteral("NUMERO_FINAL")).toInt()});
    return faixas;
}

bool inutilizado(const QList<Faixa> &faixas, int serie, int numero)
{
    for (const Faixa &f : faixas)
        if (f.serie == serie && numero >= f.de && numero <= f.ate)
            return true;
    return false;
}

// "Uma NF-e da faixa já está inutilizada".
constexpr int kJaInutilizada = 256;

// Whether a range recorded as voided shares a number with de..ate.
bool sobrepoeRegistrada(QSqlDatabase db, int codGerenciador, int serie, int de, int ate)
{
    // Two inclusive ranges meet when each starts no later than the other ends. With 10 to 12
    // recorded, 12 to 15 overlaps (12 <= 12 and 10 <= 15), while 13 to 15 does not (13 > 12).
    for (const Faixa &f : faixasInutilizadas(db, codGerenciador))
        if (f.serie == serie && de <= f.ate && f.de <= ate)
            return true;
    return false;
}

// A row whose number the authority never issued.
bool linhaSemEmissao(const Row &nfce)
{
    // Rows with an unknown outcome fall outside this test, which keeps them out of the gaps and
    // makes inutilizar() refuse a range that holds one.
    const SituacaoNfce s = situacaoDaLinha(nfce);
    return s == SituacaoNfce::NaoEnviada || s == SituacaoNfce::Rejeitada;
}

QList<Row> linhasDaEmpresa(QSqlDatabase db, int codGerenciador)
{
    // The order is part of the contract: lacunasDaEmpresa() compares each row with the next to
    // find the numbers between them.
    return sql::select(db,
                       QStringLiteral("select COD_NFCE, SERIE, DATA_LANCAMENTO, STATUS, CSTAT, NOTA_FISCAL_CHAVE from NFCE "
                                      "where COD_GERENCIADOR = ? order by SERIE, COD_NFCE"),
                       {codGerenciador});
}

// Example with series 1 in one year: 10 authorised, 12 rejected, 15 authorised. Number 11 opens a
// range, 12 joins it by its own row, then 13 and 14 join, giving 11 to 14. If 13 were already
// voided, the result would be 11 to 12 and 14 to 14.
QList<LacunaNfce> lacunasDaEmpresa(QSqlDatabase db, int codGerenciador)
{
    const QList<Faixa> faixas = faixasInutilizadas(db, codGerenciador);
    const QList<Row> linhas = linhasDaEmpresa(db, codGerenciador);
    QList<LacunaNfce> lacunas;
    // Expects numbers in ascending order within a series, since it only ever tries to extend the
    // last range.
    auto acrescentar = [&](int serie, int numero, const QDate &data) {
        if (inutilizado(faixas, serie, numero))
            return;
        if (!lacunas.isEmpty()) {
            LacunaNfce &u = lacunas.last();
            // A change of year starts a new range even when the numbers are consecutive, because a
            // voiding request names a single year.
            if (u.serie == serie && u.ano == data.year() && u.ate + 1 == numero) {
                // Only the end moves: the range keeps the date of its first number.
                u.ate = numero;
                return;
            }
        }
        lacunas.append({codGerenciador, serie, data.year(), numero, numero, data});
    };
    // Missing numbers are sought only between two rows of the same series, so those below its
    // first row or above its last are not reported. A missing number takes the date of the row
    // before it.
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const Row &r = linhas.at(i);
        const int serie = r.value(QStringLiteral("SERIE")).toInt();
        const int numero = r.value(QStringLiteral("COD_NFCE")).toInt();
        const QDate data = r.value(QStringLiteral("DATA_LANCAMENTO")).toDate();
        if (linhaSemEmissao(r))
            acrescentar(serie, numero, data);
        // Numbers no row holds, up to the next row of the series.
        if (i + 1 < linhas.size() && linhas.at(i + 1).value(QStringLiteral("SERIE")).toInt() == serie)
            for (int n = numero + 1; n < linhas.at(i + 1).value(QStringLiteral("COD_NFCE")).toInt(); ++n)
                acrescentar(serie, n, data);
    }
    return lacunas;
}

} // namespace

NfceInutilizacao::NfceInutilizacao(QSqlDatabase db, NfceLocalSettings local) : m_db(db), m_local(std::move(local)) {}

QList<LacunaNfce> NfceInutilizacao::lacunas(QSqlDatabase db, std::optional<int> codGerenciador)
{
    // Without a company, each row of GERENCIADOR is walked in turn, and the ranges come out
    // grouped by company.
    QList<int> empresas;
    if (codGerenciador)
        empresas << *codGerenciador;
    else
        for (const Row &r : sql::select(db, QStringLiteral("select COD_GERENCIADOR from GERENCIADOR order by COD_GERENCIADOR")))
            empresas << r.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    QList<LacunaNfce> todas;
    for (const int empresa : empresas)
        todas += lacunasDaEmpresa(db, empresa);
    return todas;
}

QList<LacunaNfce> NfceInutilizacao::lacunasParaLembrar(QSqlDatabase db, int codGerenciador, const QDate &hoje)
{
    if (hoje.day() >= 10)
        return {};
    // The year is compared along with the month because January looks back to December: 5 January
    // 2026 gives December 2025. The day of the month plays no part.
    const QDate mesAnterior = hoje.addMonths(-1);
    QList<LacunaNfce> doMes;
    for (const LacunaNfce &l : lacunas(db, codGerenciador))
        if (l.data.year() == mesAnterior.year() && l.data.month() == mesAnterior.month())
            doMes << l;
    return doMes;
}

QString NfceInutilizacao::linha(const LacunaNfce &l)
{
    const QString numeros = l.de == l.ate ? QString::number(l.de) : QStringLiteral("%1 a %2").arg(l.de).arg(l.ate);
    return QStringLiteral("Empresa %1 série %2 ano %3: %4").arg(l.codGerenciador).arg(l.serie).arg(l.ano).arg(numeros);
}

QString NfceInutilizacao::lembrete(const QList<LacunaNfce> &lacunas)
{
    // An empty text means there is nothing to remind about.
    if (lacunas.isEmpty())
        return {};
    QStringList linhas{QStringLiteral("Há números de NFC-e do mês passado sem emissão que precisam ser inutilizados até "
                                      "o dia 10:")};
    for (const LacunaNfce &l : lacunas)
        linhas << linha(l);
    linhas << QStringLiteral("Use \"Inutilizar numeração\" no histórico de vendas (aba NFC-e).");
    return linhas.join(QLatin1Char('\n'));
}

InutilizacaoNfce NfceInutilizacao::inutilizar(int codGerenciador, int serie, int ano, int de, int ate,
                                              const QString &justificativa)
{
    // The result starts as Falha and keeps that value on exits that do not set another. Recusada
    // means a definite no, from here or from the authority; Inutilizada is set only once the range
    // is recorded.
    InutilizacaoNfce resultado;
    auto recusar = [&resultado](const QString &mensagem) {
        resultado.resultado = Resultado::Recusada;
        resultado.mensagem = mensagem;
        return resultado;
    };
    // The normalised text is the one checked, sent and recorded, so its length is judged on what
    // the authority receives.
    const QString texto = normalizarJustificativa(justificativa);
    if (const QString problema = problemaDaJustificativa(texto); !problema.isEmpty())
        return recusar(problema);
    if (de < 1 || ate < de || ate > 999999999)
        return recusar(QStringLiteral("Faixa inválida: de %1 até %2.").arg(de).arg(ate));
    // Whatever is thrown in here without a handler of its own, such as a database error in the
    // checks, becomes a Falha with its message instead of leaving the method.
    try {
        // Voiding is for gaps: a number the till has not drawn yet will be drawn by a sale.
        const int maior = sql::scalar(m_db,
                                      QStringLiteral("select coalesce(max(COD_NFCE), 0) from NFCE where COD_GERENCIADOR = ? "
                                                     "and SERIE = ? and coalesce(MODELO, 65) = 65"),
                                      {codGerenciador, serie})
                              .toInt();
        // With 120 as the highest number drawn, 118 to 121 is refused because the next sale will
        // take 121. A maximum of 0 means the series has no row yet and gets its own message.
        if (ate > maior)
            return recusar(maior == 0
                               ? QStringLiteral("Nenhum número da série %1 foi usado ainda: não há o que inutilizar.").arg(serie)
                               : QStringLiteral("A faixa passa do último número usado na série %1 (nº %2): só se inutilizam "
                                                "números que ficaram sem emissão, nunca os que as próximas vendas vão usar.")
                                     .arg(serie)
                                     .arg(maior));
        // A number issued, or perhaps issued, is never voided: the authority's record decides.
        const QList<Row> ocupadas = sql::select(
            m_db,
            QStringLiteral("select COD_NFCE, STATUS, CSTAT, NOTA_FISCAL_CHAVE from NFCE where COD_GERENCIADOR = ? "
                           "and SERIE = ? and COD_NFCE between ? and ? order by COD_NFCE"),
            {codGerenciador, serie, de, ate});
        // Numbers in the range without a row pass; the first row that is not a gap ends the
        // request and is named in the refusal.
        for (const Row &r : ocupadas)
            if (!linhaSemEmissao(r))
                return recusar(QStringLiteral("A faixa contém a NFC-e nº %1, que está %2: ela não pode ser inutilizada.")
                                   .arg(r.value(QStringLiteral("COD_NFCE")).toInt())
                                   .arg(nomeDaSituacao(situacaoDaLinha(r))));

        // Built only after the range has passed the local checks.
        NfceServicosEmpresa servicos(m_db, codGerenciador, m_local, QDate::currentDate());
        ex::PedidoInutilizacao pedido;
        pedido.cUF = fiscal::SiglaParaUF(servicos.settings().uf.toStdString());
        pedido.tpAmb = servicos.settings().ambiente;
        pedido.ano = ano;
        pedido.cnpj = fiscal::NormalizarCNPJ(servicos.gerenciador().value(QStringLiteral("CNPJ")).toString().toStdString());
        pedido.serie = serie;
        pedido.nNFIni = de;
        pedido.nNFFin = ate;
        pedido.xJust = texto.toStdString();
        // This very request (same company, series, year and range) already went from here once:
        // its exchange file is written before each send.
        const bool pedidaAntes =
            QFileInfo::exists(servicos.settings().saveFolder + QString::fromStdString(pedido.id().substr(2)) + "-ped-inu.xml");
        // pedidaAntes had to be read before this point: the send writes that same file, and
        // afterwards the test could no longer tell a first request from a repeated one.
        ex::ResultadoInutilizacao r;
        // The handlers run from the most telling failure to the least: refused by local
        // validation, not written to disk, and lastly an unknown outcome. The general one must
        // stay last or it would swallow the other two.
        try {
            r = ex::inutilizar(servicos.webServices(), pedido, ex::assinarInutilizacao(pedido, servicos.certificado()),
                               servicos.pastaSchemas());
        } catch (const ex::ErroValidacaoLocal &e) {
            // Refused here before sending: a definite answer, the authority never saw it.
            TechnicalLog::write(QStringLiteral("inutilização"), QString::fromUtf8(e.what()));
            return recusar(mensagemDaValidacaoLocal(QStringLiteral("O pedido de inutilização"), e));
        } catch (const ex::ErroLocal &e) {
            // The request could not be written here (disk full, no permission): never sent.
            TechnicalLog::write(QStringLiteral("inutilização"), QString::fromUtf8(e.what()));
            // The result stays Falha rather than Recusada: the request itself was not judged and
            // can be repeated as it is.
            resultado.mensagem =
                mensagemPedidoNaoGravado(QStringLiteral("da inutilização"), QStringLiteral("repita o pedido"));
            return resultado;
        } catch (const std::exception &e) {
            TechnicalLog::write(QStringLiteral("inutilização"), QString::fromUtf8(e.what()));
            // The authority may have accepted the request. Repeating it settles the doubt: a range
            // already voided comes back as 256, which is handled below.
            resultado.mensagem = QStringLiteral("A SEFAZ não respondeu à inutilização. Consulte a faixa ou repita o pedido: "
                                                "uma faixa já inutilizada é recusada com o código 256.");
            return resultado;
        }
        // Copied before the answer is judged, so a refusal by the authority carries its code too.
        resultado.cStat = r.cStat;
        // 256 ("already voided") for a range this till already asked to void and none of whose
        // numbers the company recorded as voided: that earlier request, whose answer was lost,
        // was accepted. It is recorded now, without the protocol the lost answer carried.
        const bool jaInutilizadaAntes = r.cStat == kJaInutilizada && pedidaAntes
                                        && !sobrepoeRegistrada(m_db, codGerenciador, serie, de, ate);
        if (!r.homologada() && !jaInutilizadaAntes)
            return recusar(QStringLiteral("%1 - %2").arg(r.cStat).arg(QString::fromStdString(r.xMotivo)));
        // In the recovered case protocol and file both stay empty, and the row is recorded that
        // way.
        if (r.homologada()) {
            resultado.protocolo = QString::fromStdString(r.nProt);
            resultado.arquivo = servicos.settings().saveFolder + QStringLiteral("Inutilizacoes/")
                                + QString::fromStdString(pedido.id().substr(2)) + QStringLiteral("-procInutNFe.xml");
            // Written before the row so that the path recorded names a file that exists. If this
            // throws, nothing is recorded; a repeated request that gets 256 can then enter the
            // range through jaInutilizadaAntes.
            ex::gravarArquivo(resultado.arquivo.toStdString(), r.procInutNFe);
        }
        // Handled apart from the outer catch because the voiding has already happened at the
        // authority: the message has to say so and give the protocol, although the result stays
        // Falha.
        try {
            NfceRecords(m_db).registrarInutilizacao(codGerenciador, serie, ano, de, ate, texto, resultado.protocolo,
                                                    QString::fromStdString(r.dhRecbto), resultado.arquivo);
        } catch (const DbError &e) {
            resultado.mensagem = QStringLiteral("A SEFAZ inutilizou os números %1 a %2 (protocolo %3), mas o banco de dados "
                                                "não foi atualizado: %4")
                                     .arg(de)
                                     .arg(ate)
                                     .arg(resultado.protocolo, e.message());
            return resultado;
        }
        resultado.resultado = Resultado::Inutilizada;
        resultado.mensagem =
            jaInutilizadaAntes
                ? QStringLiteral("Números %1 a %2 da série %3 já estavam inutilizados na SEFAZ (a resposta do pedido anterior "
                                 "se perdeu): a inutilização foi registrada.")
                      .arg(de)
                      .arg(ate)
                      .arg(serie)
                : QStringLiteral("Números %1 a %2 da série %3 inutilizados, protocolo %4.").arg(de).arg(ate).arg(serie).arg(resultado.protocolo);
    } catch (const std::exception &e) {
        resultado.resultado = Resultado::Falha;
        // DbError brings its own message as a QString; for other exceptions what() is decoded as
        // UTF-8.
        const auto *db = dynamic_cast<const DbError *>(&e);
        resultado.mensagem = db ? db->message() : QString::fromUtf8(e.what());
    }
    // Reached after a success or after the handler just above; the earlier exits have already
    // returned.
    TechnicalLog::write(QStringLiteral("inutilização"), QStringLiteral("%1 %2-%3: %4").arg(codGerenciador).arg(de).arg(ate).arg(resultado.mensagem));
    return resultado;
}

} // namespace tkavlo::checkout

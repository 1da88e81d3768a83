/*
 * Turns a stored NFCE row into one SituacaoNfce and derives from it the cashier's text that stops
 * a sale from being cancelled or changed. A sale reaches its rows through CUPOM.ID_VENDA, which
 * identidadeDaVenda assigns and the blocking checks only read. The bloqueio functions return an
 * empty string when nothing stands in the way, and the exigir functions throw a std::runtime_error
 * for any other text. Rows are queried again on each call, so an answer describes the moment it
 * was read.
 */
#include "checkout/SaleNfceState.h"

#include "fiscal/exchange/StatusSefaz.h"

#include <QUuid>

#include <stdexcept>

namespace tkavlo::checkout {

using sql::Row;

// The order of the tests decides the result. With STATUS 1 and CONTINGENCIA 1 the row is
// Contingencia, while STATUS 1 and CONTINGENCIA 2 falls through to Autorizada. With STATUS 0, a
// stored key and a null CSTAT it is Indefinida.
SituacaoNfce situacaoDaLinha(const Row &nfce)
{
    // Issued offline: STATUS is already 1 (the sale is concluded), authorised only once transmitted.
    const QVariant contingencia = nfce.value(QStringLiteral("CONTINGENCIA"));
    // Must come before the STATUS test, or a pending offline row would pass as authorised. A value
    // other than 2 or 3 counts as pending.
    if (!contingencia.isNull() && contingencia.toInt() != nfcecontingencia::kAutorizada)
        return contingencia.toInt() == nfcecontingencia::kRejeitada ? SituacaoNfce::ContingenciaRejeitada
                                                                    : SituacaoNfce::Contingencia;
    // A null STATUS reads as 0, so such a row is judged by its CSTAT and key.
    const int status = nfce.value(QStringLiteral("STATUS")).toInt();
    if (status == nfcestatus::kAutorizada)
        return SituacaoNfce::Autorizada;
    if (status == nfcestatus::kCancelada)
        return SituacaoNfce::Cancelada;
    // A denial is the authority's verdict in CSTAT (the till writes it with STATUS 3).
    if (fiscal::exchange::statusDenegado(nfce.value(QStringLiteral("CSTAT")).toInt()))
        return SituacaoNfce::Denegada;
    // The key is stored just before the send: a key without an answer (CSTAT) is a document
    // whose outcome was never learnt; with one, the authority rejected it.
    if (nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed().isEmpty())
        return SituacaoNfce::NaoEnviada;
    return nfce.value(QStringLiteral("CSTAT")).isNull() ? SituacaoNfce::Indefinida : SituacaoNfce::Rejeitada;
}

QString nomeDaSituacao(SituacaoNfce s)
{
    switch (s) {
    case SituacaoNfce::NaoEnviada: return QStringLiteral("nao-enviada");
    case SituacaoNfce::Indefinida: return QStringLiteral("indefinida");
    case SituacaoNfce::Rejeitada: return QStringLiteral("rejeitada");
    case SituacaoNfce::Autorizada: return QStringLiteral("autorizada");
    case SituacaoNfce::Denegada: return QStringLiteral("denegada");
    case SituacaoNfce::Contingencia:
    case SituacaoNfce::ContingenciaRejeitada: return QStringLiteral("contingencia");
    case SituacaoNfce::Cancelada: return QStringLiteral("cancelada");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets the compiler warn
    // when a new state has no name here.
    return {};
}

namespace {

// `existe` separates two cases that both return an empty string: no such CUPOM row, and a row
// whose ID_VENDA is still null.
QString identidadeGravada(QSqlDatabase db, int codGerenciador, int codCupom, bool &existe)
{
    const QList<Row> r = sql::select(db, QStringLiteral("select ID_VENDA from CUPOM where COD_GERENCIADOR = ? and COD_CUPOM = ?"),
                                     {codGerenciador, codCupom});
    existe = !r.isEmpty();
    return existe ? r.first().value(QStringLiteral("ID_VENDA")).toString() : QString();
}

} // namespace

QString identidadeDaVenda(QSqlDatabase db, int codGerenciador, int codCupom, const QString &conhecida)
{
    // Returns without touching the database, so a sale that is gone goes unnoticed on this path.
    if (!conhecida.isEmpty())
        return conhecida;
    // Only a row still without identity takes one: two tills finalising the same sale agree.
    const QString nova = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Test and assignment are one statement. When another till has already given an identity, the
    // where clause matches no row, the comparison with `nova` fails and the stored identity is
    // read below.
    const Row tomada = sql::execReturning(
        db,
        QStringLiteral("update CUPOM set ID_VENDA = ? where COD_GERENCIADOR = ? and COD_CUPOM = ? and ID_VENDA is null "
                       "returning ID_VENDA"),
        {nova, codGerenciador, codCupom});
    if (tomada.value(QStringLiteral("ID_VENDA")).toString() == nova)
        return nova;
    // Given before (or the sale is gone).
    bool existe = false;
    const QString id = identidadeGravada(db, codGerenciador, codCupom, existe);
    if (!existe)
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(codCupom).toStdString());
    return id;
}

QList<Row> nfcesDaVenda(QSqlDatabase db, const QString &identidade)
{
    if (identidade.isEmpty())
        return {};
    return sql::select(db, QStringLiteral("select * from NFCE where ID_VENDA = ? order by SEQUENCIAL desc"), {identidade});
}

namespace {

// Why a sale with this NFC-e row can be neither cancelled nor changed; empty when nothing in
// the row forbids it.
QString bloqueioDaLinha(const Row &nfce)
{
    const QString numero = nfce.value(QStringLiteral("COD_NFCE")).toString();
    switch (situacaoDaLinha(nfce)) {
    case SituacaoNfce::Indefinida:
        return QStringLiteral("A NFC-e nº %1 desta venda foi transmitida e a SEFAZ ainda não confirmou se ela foi "
                              "autorizada. A venda não pode ser cancelada nem alterada agora.\n"
                              "Pressione \"Finalizar\" (F9): a situação da NFC-e é consultada antes de qualquer "
                              "nova emissão.")
            .arg(numero);
    case SituacaoNfce::Autorizada:
        return QStringLiteral("A NFC-e nº %1 desta venda já foi autorizada pela SEFAZ. "
                              "A venda não pode ser cancelada nem alterada.")
            .arg(numero);
    case SituacaoNfce::Contingencia:
    case SituacaoNfce::ContingenciaRejeitada:
        return QStringLiteral("A NFC-e nº %1 desta venda foi emitida em contingência. "
                              "A venda não pode ser cancelada nem alterada.")
            .arg(numero);
    // NaoEnviada, Rejeitada, Denegada and Cancelada do not block here. bloqueioDaNfce refuses the
    // last two itself.
    default:
        break;
    }
    return {};
}

} // namespace

QString bloqueioDaVenda(QSqlDatabase db, int codGerenciador, int codCupom)
{
    bool existe = false;
    const QString id = identidadeGravada(db, codGerenciador, codCupom, existe);
    // Looks at the sale's older rows too, not just the newest: one rejected last but authorised
    // under an earlier row stays blocked. A missing sale or one without identity has no rows and
    // so gives an empty text.
    for (const Row &nfce : nfcesDaVenda(db, id))
        if (const QString motivo = bloqueioDaLinha(nfce); !motivo.isEmpty())
            return motivo;
    return {};
}

QString bloqueioDaNfce(QSqlDatabase db, int codGerenciador, int codNfce)
{
    // value(0) yields an empty Row when the query finds nothing, and a missing NFC-e then blocks
    // nothing.
    const Row nfce = sql::select(db, QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and COD_NFCE = ?"),
                                 {codGerenciador, codNfce})
                         .value(0);
    if (nfce.isEmpty())
        return {};
    if (const QString motivo = bloqueioDaLinha(nfce); !motivo.isEmpty())
        return motivo;
    // Only states that bloqueioDaLinha let through arrive here, so this switch adds the two that
    // matter when the row itself is the sale.
    switch (situacaoDaLinha(nfce)) {
    case SituacaoNfce::Denegada:
        return QStringLiteral("A NFC-e nº %1 teve o uso denegado pela SEFAZ e fica registrada como está. "
                              "A venda não pode ser cancelada nem alterada.")
            .arg(codNfce);
    case SituacaoNfce::Cancelada:
        return QStringLiteral("A NFC-e nº %1 foi cancelada. A venda não pode ser alterada.").arg(codNfce);
    default:
        return {};
    }
}

void exigirNfceAlteravel(QSqlDatabase db, int codGerenciador, int codNfce)
{
    const QString motivo = bloqueioDaNfce(db, codGerenciador, codNfce);
    if (!motivo.isEmpty())
        throw std::runtime_error(motivo.toStdString());
}

void exigirVendaAlteravel(QSqlDatabase db, int codGerenciador, int codCupom)
{
    const QString motivo = bloqueioDaVenda(db, codGerenciador, codCupom);
    if (!motivo.isEmpty())
        throw std::runtime_error(motivo.toStdString());
}

} // namespace tkavlo::checkout

/*
 * Creates the NFCE row and its items from a closed sale, records each later step of the document
 * on that row, and lists the rows that still need work. A row is born claimed by this process with
 * STATUS kCriada; gravarChave stores key and signed XML, and one of the marcar functions then
 * records the verdict. Nearly all these updates name in their condition the claim, the expected
 * STATUS or both, and return true only when exactly one row changed. False therefore means that
 * the row has moved on or belongs to another process, and the caller has to read it again. The
 * lists rest on the same columns, so a change to what an update writes also changes which rows
 * they find.
 */
#include "checkout/NfceRecords.h"

#include "checkout/NfceTaxRules.h"
#include "checkout/ReservaNfce.h"
#include "data/DbError.h"
#include "data/Funcoes.h"
#include "checkout/SaleNfceState.h"
#include "data/NumberedInsert.h"
#include "data/UnitOfWork.h"

#include <stdexcept>

namespace tkavlo::checkout {

using sql::Row;

namespace {

const QString kNfce = QStringLiteral("NFCE");

QVariant r2(const Row &r, const char *column) { return arredonda(2, r.value(QLatin1String(column))); }

} // namespace

// Raises when the sale does not exist, so callers can use the row without checking it.
Row NfceRecords::cupom(int codGerenciador, int codCupom) const
{
    const QList<Row> cupons = sql::select(
        m_db, QStringLiteral("select * from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = ?"), {codCupom, codGerenciador});
    if (cupons.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(codCupom).toStdString());
    return cupons.first();
}

Row NfceRecords::criarNfce(int codGerenciador, int codCupom) { return criarNfce(cupom(codGerenciador, codCupom)); }

// Works from the CUPOM row as given and does not read it again; only the items are read from the
// database.
Row NfceRecords::criarNfce(const Row &c)
{
    const int codGerenciador = c.value("COD_GERENCIADOR").toInt(), codCupom = c.value("COD_CUPOM").toInt();

    // SEQUENCIAL and COD_NFCE are left out on purpose: insertNumbered draws them when the row is
    // stored.
    Row nfce{
        {"COD_GERENCIADOR", c.value("COD_GERENCIADOR")},
        {"COD_CUPOM", c.value("COD_CUPOM")},
        {"MODELO", 65},
        {"SERIE", 1},
        {"DATA_LANCAMENTO", c.value("DATA_EMISSAO")},
        {"CAIXA", c.value("CAIXA")},
        {"VALOR_TOTAL_PRODUTOS", r2(c, "SUBTOTAL")},
        {"VALOR_DESCONTO", r2(c, "DESCONTO")},
        {"VALOR_TOTAL_NFCE", r2(c, "VALOR_TOTAL")},
        {"BASE_CALCULO_ICMS", r2(c, "BASE_CALCULO_ICMS")},
        {"TOTAL_ICMS", r2(c, "TOTAL_ICMS")},
        {"VLR_APROX_TRIBUTOS", r2(c, "VLR_APROX_IMPOSTOS")},
        {"CPF", c.value("CPF")},
        {"STATUS", nfcestatus::kCriada},
        {"ID_VENDA", c.value("ID_VENDA")},
        // Born claimed by the process that will send it.
        {"RESERVA_PROCESSO", ReservaNfce::processo()},
        {"RESERVA_DESDE", QDateTime::currentDateTime()},
    };
    // The NFC-e and its items are stored together, or not at all.
    Row gravada;
    tudoOuNada(m_db, [&] {
        gravada = insertNumbered(m_db, kNfce, nfce,
                                 {wholeTable(QStringLiteral("SEQUENCIAL")), numeroNfce()});
        // The items need the COD_NFCE just drawn, so the copy can only follow the insert.
        copiarItens(gravada.value("COD_NFCE").toInt(), codGerenciador, codCupom);
    });
    return gravada;
}

void NfceRecords::copiarItens(int codNfce, int codGerenciador, int codCupom)
{
    // One statement for the whole sale: the items keep their order and numbers, and take
    // consecutive SEQUENCIAL numbers reserved together.
    static const QString copia = [] {
        // Money is rounded to 2 places in the database and a null becomes 0, so
        // dinheiro("i.DESCONTO") rounds coalesce(i.DESCONTO, 0).
        const auto dinheiro = [](const QString &coluna) {
            return roundFinSql(2, QStringLiteral("coalesce(%1, 0)").arg(coluna));
        };
        // destino and origem are matched by position: a column added to one needs its expression
        // at the same place in the other.
        QStringList destino{"SEQUENCIAL", "COD_NFCE", "COD_GERENCIADOR", "COD_CUPOM", "COD_ITEM", "COD_PRODUTO",
                            "DESCRICAO_PRODUTO", "NCM", "UNIDADE", "PRODUTO_EAN", "QUANTIDADE",
                            "VALOR_TOTAL_PRODUTOS", "VALOR_LIQUIDO", "VALOR_APROX_TRIBUTOS"};
        // row_number() starts at 1, so BASE is the number before the first one used: BASE 100 with
        // three items gives 101, 102 and 103. VALOR_TOTAL_PRODUTOS adds the discount back to the
        // item total, so 9.50 with a discount of 0.50 is stored as 10.00, while VALOR_LIQUIDO
        // keeps 9.50.
        QStringList origem{"n.BASE + row_number() over (order by i.COD_ITEM)", "?", "i.COD_GERENCIADOR",
                           "i.COD_CUPOM", "i.COD_ITEM", "i.COD_PRODUTO", "i.DESCRICAO", "i.NCM", "i.UNIDADE_MEDIDA",
                           "i.COD_BARRAS", roundFinSql(3, "coalesce(i.QUANTIDADE, 0)"),
                           roundFinSql(2, "coalesce(i.VALOR_TOTAL, 0) + coalesce(i.DESCONTO, 0)"),
                           dinheiro("i.VALOR_TOTAL"), dinheiro("i.VLR_APROX_IMPOSTOS")};
        for (const char *col : {"VALOR_UNITARIO", "DESCONTO", "BASE_CALCULO_ICMS", "VALOR_ICMS", "PIS_VALOR_BASE",
                                "PIS_VALOR_IMPOSTO", "COFINS_VALOR_BASE", "COFINS_VALOR_IMPOSTO",
                                "ICMS_SUBST_VALOR_BASE", "ICMS_SUBST_VALOR_IMPOSTO"}) {
            destino << QLatin1String(col);
            origem << dinheiro(QStringLiteral("i.") + QLatin1String(col));
        }
        // Rates and tax codes are copied as they are: no rounding, and a null stays null.
        for (const char *col : {"ALIQ_ICMS", "PIS_PERCENTUAL", "COFINS_PERCENTUAL", "ICMS_MODALIDADE_BASE",
                                "ICMS_SUBST_MODALIDADE_BASE", "ICMS_SUBST_PCT_MARGEM_ADIC", "ICMS_SUBST_PC_REDUCAO",
                                "ICMS_SUBST_PERCENTUAL", "SUBST_TRIB", "IPI_ST", "ORIGEM", "ICMS_MODALIDADE", "PIS_ST",
                                "COFINS_ST", "CEST", "CSOSN", "INCIDE_FATURAMENTO", "CST"}) {
            destino << QLatin1String(col);
            origem << QStringLiteral("i.") + QLatin1String(col);
        }
        // RDB$DATABASE has a single row, so the cross join adds BASE to each item without
        // multiplying them. The cast gives the parameter a type, which Firebird cannot infer
        // there. The parameters are bound in the order COD_NFCE, BASE, COD_CUPOM, COD_GERENCIADOR.
        return QStringLiteral("insert into NFCE_PRODUTOS (%1) select %2 from CUPOM_ITENS i "
                              "cross join (select cast(? as bigint) as BASE from RDB$DATABASE) n "
                              "where i.COD_CUPOM = ? and i.COD_GERENCIADOR = ?")
            .arg(destino.join(QLatin1Char(',')), origem.join(QLatin1Char(',')));
    }();
    // Must use the same filter as the copy, or the reserved range would not match the number of
    // rows inserted.
    const int quantos = sql::scalar(m_db, QStringLiteral("select count(*) from CUPOM_ITENS where COD_CUPOM = ? and "
                                                         "COD_GERENCIADOR = ?"),
                                    {codCupom, codGerenciador})
                            .toInt();
    const QString tabela = QStringLiteral("NFCE_PRODUTOS"), campo = QStringLiteral("SEQUENCIAL");
    try {
        sql::exec(m_db, copia, {codNfce, reserveNumbers(m_db, tabela, campo, quantos), codCupom, codGerenciador});
    } catch (const DbError &e) {
        // Numbers another program took as "highest + 1": the sequence moves past them and
        // the unit runs again.
        if (e.isUniqueViolation())
            syncSequence(m_db, tabela, campo);
        // Every error is passed on, a repeated number included, so that the enclosing unit does
        // not keep an NFC-e without its items.
        throw;
    }
}

QList<Row> NfceRecords::itens(int codGerenciador, int codNfce) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                      "order by COD_ITEM"),
                       {codNfce, codGerenciador});
}

// A stored key with no CSTAT means the document may have been sent but no verdict was recorded. A
// row without a key is left out, as gravarChave has not stored a document for it or esquecerChave
// has removed it. A rejected row has its CSTAT and is left out too, until gravarChave clears it
// for a new document.
QList<Row> NfceRecords::indefinidas(int codGerenciador) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and STATUS = ? and CSTAT is null "
                                      "and coalesce(NOTA_FISCAL_CHAVE, '') <> '' order by SEQUENCIAL"),
                       {codGerenciador, nfcestatus::kCriada});
}

// The condition has to stay equal to the one in indefinidas, or a company with open rows would be
// passed over.
QList<int> NfceRecords::empresasComIndefinidas() const
{
    return empresasOnde(QStringLiteral("STATUS = ? and CSTAT is null and coalesce(NOTA_FISCAL_CHAVE, '') <> ''"),
                        {nfcestatus::kCriada});
}

// The condition is pasted into the SQL text, so it must be fixed text from this class; values go
// through parametros.
QList<int> NfceRecords::empresasOnde(const QString &condicao, const QVariantList &parametros) const
{
    QList<int> empresas;
    for (const Row &r : sql::select(m_db, QStringLiteral("select distinct COD_GERENCIADOR from NFCE where %1 order by 1")
                                              .arg(condicao),
                                    parametros))
        empresas << r.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    return empresas;
}

// The company comes first in the parameters, then the STATUS and CONTINGENCIA values in the order
// condicaoSemXml uses them.
QList<Row> NfceRecords::semXmlAutorizado(int codGerenciador) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and %1 order by SEQUENCIAL")
                           .arg(condicaoSemXml()),
                       {codGerenciador, nfcestatus::kAutorizada, nfcecontingencia::kAutorizada});
}

QList<int> NfceRecords::empresasSemXmlAutorizado() const
{
    return empresasOnde(condicaoSemXml(), {nfcestatus::kAutorizada, nfcecontingencia::kAutorizada});
}

// A null CONTINGENCIA, a row never issued offline, is read as kAutorizada and so passes the test,
// while a pending or rejected offline row does not. The protNFe element is what tells the
// authorised file from the merely signed XML that gravarChave stores. The null test is needed
// because "not containing" on a null is not true in SQL.
QString NfceRecords::condicaoSemXml()
{
    // Offline rows count once transmitted and authorised (CONTINGENCIA 2).
    return QStringLiteral("STATUS = ? and coalesce(CONTINGENCIA, %1) = ? and "
                          "(XML_NFCE is null or XML_NFCE not containing '<protNFe')")
        .arg(nfcecontingencia::kAutorizada);
}

namespace {

// The row, while this process holds its claim.
Row minha(int sequencial) { return {{"SEQUENCIAL", sequencial}, {"RESERVA_PROCESSO", ReservaNfce::processo()}}; }

// With the expected STATUS in the condition, check and write are one statement: if the row has
// changed status or lost its claim, nothing is updated.
Row minha(int sequencial, int status)
{
    Row r = minha(sequencial);
    r.insert(QStringLiteral("STATUS"), status);
    return r;
}

} // namespace

// Puts the row among the indefinidas, so a program that stops after the send leaves a document
// that can still be consulted.
bool NfceRecords::gravarChave(int sequencial, const QString &chave, const QString &xmlAssinado)
{
    // A new document of the number: the verdict on an earlier one (a rejection) no longer applies.
    return sql::updateRows(m_db, kNfce,
                           {{"NOTA_FISCAL_CHAVE", chave}, {"CSTAT", QVariant(QMetaType(QMetaType::Int))},
                            {"XML_NFCE", xmlAssinado}},
                           minha(sequencial, nfcestatus::kCriada))
           == 1;
}

// The key is part of the condition, so only that very document is forgotten, not a newer one
// stored under the same number. Without a key the row is no longer among the indefinidas.
bool NfceRecords::esquecerChave(int sequencial, const QString &chave)
{
    Row onde = minha(sequencial, nfcestatus::kCriada);
    onde.insert(QStringLiteral("NOTA_FISCAL_CHAVE"), chave);
    return sql::updateRows(m_db, kNfce,
                           {{"NOTA_FISCAL_CHAVE", QVariant(QMetaType(QMetaType::QString))},
                            {"XML_NFCE", QVariant(QMetaType(QMetaType::QString))}},
                           onde)
           == 1;
}

// The verdict is tied to the key it was given for. An empty procNfe leaves the signed XML in
// place, and semXmlAutorizado then lists the row until the authorised file is stored.
bool NfceRecords::marcarAutorizada(int sequencial, const QString &chave, const QString &protocolo, int cStat,
                                   const QString &procNfe)
{
    Row onde = minha(sequencial, nfcestatus::kCriada);
    onde.insert(QStringLiteral("NOTA_FISCAL_CHAVE"), chave);
    Row valores{{"NOTA_FISCAL_PROTOCOLO", protocolo}, {"CSTAT", cStat}, {"STATUS", nfcestatus::kAutorizada}};
    if (!procNfe.isEmpty())
        valores.insert(QStringLiteral("XML_NFCE"), procNfe);
    return sql::updateRows(m_db, kNfce, valores, onde) == 1;
}

// Once STATUS is kDenegada, the updates that expect kCriada no longer match, so the row cannot
// take another key or verdict.
bool NfceRecords::marcarDenegada(int sequencial, const QString &protocolo, int cStat)
{
    return sql::updateRows(m_db, kNfce,
                           {{"NOTA_FISCAL_PROTOCOLO", protocolo}, {"CSTAT", cStat}, {"STATUS", nfcestatus::kDenegada}},
                           minha(sequencial, nfcestatus::kCriada))
           == 1;
}

// STATUS stays kCriada, which is what lets gravarChave store a corrected document under the same
// number; the CSTAT alone takes the row out of the indefinidas.
bool NfceRecords::marcarRejeitada(int sequencial, int cStat)
{
    return sql::updateRows(m_db, kNfce, {{"CSTAT", cStat}}, minha(sequencial, nfcestatus::kCriada)) == 1;
}

// Completes a row already authorised and touches only its XML; the claim is still required.
bool NfceRecords::gravarXmlAutorizado(int sequencial, const QString &procNfe)
{
    return sql::updateRows(m_db, kNfce, {{"XML_NFCE", procNfe}}, minha(sequencial, nfcestatus::kAutorizada)) == 1;
}

// The condition is STATUS kAutorizada without the claim, so a second call for the same row finds
// it cancelled and returns false. The reason is cut to 250 characters.
bool NfceRecords::marcarCancelada(int sequencial, const QString &protocolo, const QString &dataHora,
                                  const QString &justificativa, const QString &arquivoEvento)
{
    return sql::updateRows(m_db, kNfce,
                           {{"STATUS", nfcestatus::kCancelada},
                            {"CSTAT", 101},
                            {"PROTOCOLO_CANCELAMENTO", protocolo},
                            {"DH_CANCELAMENTO", dataHora},
                            {"JUSTIFICATIVA_CANCELAMENTO", justificativa.left(250)},
                            {"CAMINHO_CANCELAMENTO", arquivoEvento}},
                           {{"SEQUENCIAL", sequencial}, {"STATUS", nfcestatus::kAutorizada}})
           == 1;
}

// Covers the range from de to ate, both included; a single number is given as both. An empty
// protocol, time or path is stored as null, and the reason is cut to 255 characters.
void NfceRecords::registrarInutilizacao(int codGerenciador, int serie, int ano, int de, int ate,
                                        const QString &justificativa, const QString &protocolo,
                                        const QString &dhRecebimento, const QString &arquivo)
{
    const auto ouNulo = [](const QString &texto) {
        return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
    };
    insertNumbered(m_db, QStringLiteral("NFCE_INUTILIZACOES"),
                   {{"COD_GERENCIADOR", codGerenciador},
                    {"MODELO", 65},
                    {"SERIE", serie},
                    {"ANO", ano},
                    {"NUMERO_INICIAL", de},
                    {"NUMERO_FINAL", ate},
                    {"JUSTIFICATIVA", justificativa.left(255)},
                    {"PROTOCOLO", ouNulo(protocolo)},
                    {"DH_RECEBIMENTO", ouNulo(dhRecebimento)},
                    {"CAMINHO_XML", ouNulo(arquivo)}},
                   {wholeTable(QStringLiteral("SEQUENCIAL"))});
}

// The rejection and the voided number are stored together, so neither is left without the other.
// COD_NFCE 57 answered with 206 gets CSTAT 206 and a range from 57 to 57, in the year of
// DATA_LANCAMENTO.
bool NfceRecords::marcarNumeroInutilizado(const Row &nfce, int cStat)
{
    const int numero = nfce.value("COD_NFCE").toInt();
    bool marcada = false;
    tudoOuNada(m_db, [&] {
        marcada = marcarRejeitada(nfce.value("SEQUENCIAL").toInt(), cStat);
        if (!marcada)
            return;  // the row is not this process's to record
        registrarInutilizacao(nfce.value("COD_GERENCIADOR").toInt(), nfce.value("SERIE").toInt(),
                              nfce.value("DATA_LANCAMENTO").toDate().year(), numero, numero,
                              QStringLiteral("Número já inutilizado na SEFAZ (%1), informado na transmissão").arg(cStat));
    });
    return marcada;
}

} // namespace tkavlo::checkout

namespace tkavlo::checkout {

// Issued offline and still to be sent, in SEQUENCIAL order; a verdict moves the row out of this
// list.
QList<Row> NfceRecords::contingenciasPendentes(int codGerenciador) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and CONTINGENCIA = ? "
                                      "order by SEQUENCIAL"),
                       {codGerenciador, nfcecontingencia::kPendente});
}

QList<Row> NfceRecords::contingenciasRecusadas(int codGerenciador) const
{
    return sql::select(m_db,
                       QStringLiteral("select * from NFCE where COD_GERENCIADOR = ? and CONTINGENCIA = ? "
                                      "order by SEQUENCIAL"),
                       {codGerenciador, nfcecontingencia::kRejeitada});
}

// Includes companies whose offline documents were all rejected, since those still wait for
// correction.
QList<int> NfceRecords::empresasComContingencias() const
{
    return empresasOnde(QStringLiteral("CONTINGENCIA in (?, ?)"), {nfcecontingencia::kPendente, nfcecontingencia::kRejeitada});
}

// STATUS becomes kAutorizada although the authority has not answered yet; CONTINGENCIA kPendente
// is what marks the difference, and it also keeps the row out of semXmlAutorizado.
bool NfceRecords::marcarContingencia(int sequencial, const QString &chave, const QDateTime &emitidaEmUtc,
                                     const QString &xmlAssinado)
{
    // Setting the time spec changes only the label, not the clock: 15:00 at UTC-3 becomes 18:00
    // UTC and is stored as 18:00.
    QDateTime instante = emitidaEmUtc.toUTC();
    instante.setTimeSpec(Qt::LocalTime);  // stored as the UTC wall time: the column has no zone
    return sql::updateRows(m_db, kNfce,
                           {{"NOTA_FISCAL_CHAVE", chave}, {"STATUS", nfcestatus::kAutorizada},
                            {"CONTINGENCIA", nfcecontingencia::kPendente}, {"CONTINGENCIA_DATA", instante},
                            {"XML_NFCE", xmlAssinado}},
                           minha(sequencial, nfcestatus::kCriada))
           == 1;
}

// STATUS was already set when the document was issued offline, so only the claim is checked here.
// The message of an earlier rejection is cleared, and without a procNfe the row goes on to
// semXmlAutorizado.
bool NfceRecords::marcarContingenciaAutorizada(int sequencial, const QString &protocolo, int cStat,
                                               const QString &procNfe)
{
    Row valores{{"NOTA_FISCAL_PROTOCOLO", protocolo}, {"CSTAT", cStat},
                {"CONTINGENCIA", nfcecontingencia::kAutorizada}, {"CONTINGENCIA_MENSAGEM", QVariant()}};
    if (!procNfe.isEmpty())
        valores.insert(QStringLiteral("XML_NFCE"), procNfe);
    return sql::updateRows(m_db, kNfce, valores, minha(sequencial)) == 1;
}

// Moves the row from contingenciasPendentes to contingenciasRecusadas and leaves STATUS as it was.
// The message is cut to 300 characters.
bool NfceRecords::marcarContingenciaRejeitada(int sequencial, int cStat, const QString &mensagem)
{
    return sql::updateRows(m_db, kNfce,
                           {{"CSTAT", cStat}, {"CONTINGENCIA", nfcecontingencia::kRejeitada},
                            {"CONTINGENCIA_MENSAGEM", mensagem.left(300)}},
                           minha(sequencial))
           == 1;
}

} // namespace tkavlo::checkout

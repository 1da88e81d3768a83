/*
 * Keeps the payment rows of one NFC-e in NFCE_PAGAMENTOS and converts between stored codes,
 * displayed texts and means of payment. Each statement is bound to the NFC-e and company given at
 * construction, or to a SEQUENCIAL found through them. The cashier's entries look for an existing
 * row without authorisation and update it, or append one when there is none; rows with an
 * authorisation are left out of that search. The summary reads the rows back and adds them into a
 * Pagamentos, which does the comparing with the amount due.
 */
#include "sale/LinhasPagamentoNfce.h"

#include "sale/NumeroDigitado.h"

#include "data/Funcoes.h"
#include "data/NumberedInsert.h"

namespace tkavlo {

namespace {

const QString kTabela = QStringLiteral("NFCE_PAGAMENTOS");
// A row of the cashier: no card authorisation from the console or typed in the selection.
const QString kDoCaixa = QStringLiteral("trim(coalesce(CAUT, '')) = '' and trim(coalesce(NREF, '')) = ''");

double centavos(double valor) { return double(RoundFin(2, valor)); }

// The code in the first two characters of a form's text ("03 - Cartão de Crédito" -> 3).
QVariant codigoDoTexto(const QString &texto, const QString &campo)
{
    // Blank text is accepted and gives a null code, so a form without a card brand leaves BANDEIRA
    // null; only text that is present but does not start with a number throws.
    if (texto.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::Int));
    bool ok = false;
    const int codigo = texto.left(2).toInt(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("A %1 \"%2\" da forma de pagamento não começa com o código de dois dígitos.")
                                .arg(campo, texto));
    return codigo;
}

} // namespace

QString textoFormaPagamento(const QVariant &codigo)
{
    // Null is read as 0, which no form uses, and so falls to the empty text along with unknown
    // codes.
    switch (codigo.isNull() ? 0 : codigo.toInt()) {
    case formapagamento::kDinheiro: return QStringLiteral("01 - Dinheiro");
    case formapagamento::kCheque: return QStringLiteral("02 - Cheque");
    case formapagamento::kCredito: return QStringLiteral("03 - Cartão de Crédito");
    case formapagamento::kDebito: return QStringLiteral("04 - Cartão de Débito");
    case formapagamento::kPix: return QStringLiteral("05 - PIX");
    case formapagamento::kDeposito: return QStringLiteral("06 - Depósito Bancário");
    case formapagamento::kOutros: return QStringLiteral("99 - Outros");
    default: return {};
    }
}

QString textoBandeira(const QVariant &codigo)
{
    static const char *const nomes[] = {"Visa", "Master", "Americam Express", "Sorocred", "Diners Club",
                                        "Elo",  "Hipercard", "Aura", "Cabal"};
    const int c = codigo.isNull() ? 0 : codigo.toInt();
    // Brand codes start at 1 and the array at 0, hence c - 1; the number is padded to two digits,
    // so 1 gives "01 - Visa".
    if (c >= 1 && c <= 9)
        return QStringLiteral("%1 - %2").arg(c, 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(nomes[c - 1]));
    return c == 99 ? QStringLiteral("99 - Outros") : QString();
}

MeioPagamento meioDoCodigo(int formaPagamento)
{
    switch (formaPagamento) {
    case formapagamento::kDinheiro: return MeioPagamento::Dinheiro;
    case formapagamento::kCheque: return MeioPagamento::Cheque;
    case formapagamento::kCredito: return MeioPagamento::Credito;
    case formapagamento::kDebito: return MeioPagamento::Debito;
    case formapagamento::kPix: return MeioPagamento::Pix;
    // Bank deposit (6) has no means of its own and counts as Outros, as do 99, 0 and unknown
    // codes.
    default: return MeioPagamento::Outros;
    }
}

QList<sql::Row> LinhasPagamentoNfce::linhas() const
{
    QList<sql::Row> l = sql::select(m_db,
                                    QStringLiteral("select * from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                                   "order by ITEM"),
                                    {m_codNfce, m_codGerenciador});
    // Both texts are derived from the codes on each reading; the writing methods here do not fill
    // them.
    for (sql::Row &r : l) {
        r[QStringLiteral("FORMA_PAGAMENTO_STRING")] = textoFormaPagamento(r.value(QStringLiteral("FORMA_PAGAMENTO")));
        r[QStringLiteral("BANDEIRA_STRING")] = textoBandeira(r.value(QStringLiteral("BANDEIRA")));
    }
    return l;
}

int LinhasPagamentoNfce::descartaDoCaixa()
{
    // The condition treats null and blank alike, so a row stays as soon as either CAUT or NREF has
    // text. The count after the deletion is therefore the number of authorised rows.
    sql::exec(m_db, QStringLiteral("delete from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = ? and ") + kDoCaixa,
              {m_codNfce, m_codGerenciador});
    return sql::scalar(m_db, QStringLiteral("select count(*) from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = ?"),
                       {m_codNfce, m_codGerenciador})
        .toInt();
}

int LinhasPagamentoNfce::linhaDoCaixa(int formaPagamento) const
{
    // If several rows match, the one with the lowest ITEM is taken. The callers read a result of 0
    // as no such row.
    return sql::scalar(m_db,
                       QStringLiteral("select first 1 SEQUENCIAL from NFCE_PAGAMENTOS where COD_NFCE = ? and "
                                      "COD_GERENCIADOR = ? and FORMA_PAGAMENTO = ? and ")
                           + kDoCaixa + QStringLiteral(" order by ITEM"),
                       {m_codNfce, m_codGerenciador, formaPagamento})
        .toInt();
}

void LinhasPagamentoNfce::acrescenta(const sql::Row &valores)
{
    // The keys are written over the copy, so the row lands in this object's NFC-e whatever the
    // caller passed. They are set before the insert because ITEM is numbered within that pair,
    // while SEQUENCIAL runs over the whole table.
    sql::Row linha = valores;
    linha[QStringLiteral("COD_GERENCIADOR")] = m_codGerenciador;
    linha[QStringLiteral("COD_NFCE")] = m_codNfce;
    insertNumbered(m_db, kTabela, linha,
                   {wholeTable(QStringLiteral("SEQUENCIAL")),
                    NumberRule{QStringLiteral("ITEM"), {QStringLiteral("COD_NFCE"), QStringLiteral("COD_GERENCIADOR")}}});
}

void LinhasPagamentoNfce::registraDinheiro(double valor)
{
    const int existente = linhaDoCaixa(formapagamento::kDinheiro);
    // The amount is compared after rounding to cents, so 0.004 counts as zero and removes the row
    // instead of storing 0.00.
    if (centavos(valor) == 0) {
        if (existente != 0)
            exclui(existente);
        return;
    }
    if (existente != 0)
        sql::updateRows(m_db, kTabela, {{QStringLiteral("VALOR"), centavos(valor)}}, {{QStringLiteral("SEQUENCIAL"), existente}});
    else
        acrescenta({{QStringLiteral("FORMA_PAGAMENTO"), formapagamento::kDinheiro}, {QStringLiteral("VALOR"), centavos(valor)}});
}

void LinhasPagamentoNfce::registraEscolha(int codigoDaCaixa, const FormaEscolhida &forma, double valor, const QString &caut)
{
    // A typed authorisation skips the search and appends a row, so two separate card charges stay
    // two rows. Without one, entering the same box again replaces the amount rather than adding to
    // it.
    const int existente = caut.trimmed().isEmpty() ? linhaDoCaixa(codigoDaCaixa) : 0;
    if (existente != 0) {
        // On this path just the amount changes: the stored form, brand and CNPJ stay, and the
        // texts in forma are not read, so they cannot throw.
        sql::updateRows(m_db, kTabela, {{QStringLiteral("VALOR"), centavos(valor)}}, {{QStringLiteral("SEQUENCIAL"), existente}});
        return;
    }
    // Both codes are converted while the row is being built, before anything is written, so a bad
    // text leaves the table untouched.
    sql::Row linha{{QStringLiteral("FORMA_PAGAMENTO"), codigoDoTexto(forma.formaPagamento, QStringLiteral("forma"))},
                   {QStringLiteral("BANDEIRA"), codigoDoTexto(forma.bandeira, QStringLiteral("bandeira"))},
                   {QStringLiteral("CNPJ"), forma.cnpj.trimmed().left(15)},
                   {QStringLiteral("VALOR"), centavos(valor)}};
    // CAUT is set just when there is text; from then on the row no longer matches kDoCaixa, and
    // neither descartaDoCaixa nor a later box entry touches it.
    if (!caut.trimmed().isEmpty())
        linha[QStringLiteral("CAUT")] = caut.trimmed().left(20);
    acrescenta(linha);
}

bool LinhasPagamentoNfce::exclui(int sequencial)
{
    // The NFC-e and company are part of the condition, so a SEQUENCIAL belonging to another
    // document deletes nothing. Authorisation is not checked: a card row can be deleted here too.
    return sql::deleteRows(m_db, kTabela,
                           {{QStringLiteral("SEQUENCIAL"), sequencial},
                            {QStringLiteral("COD_NFCE"), m_codNfce},
                            {QStringLiteral("COD_GERENCIADOR"), m_codGerenciador}})
           > 0;
}

Pagamentos resumoDe(const QList<sql::Row> &linhas, double devido)
{
    Pagamentos p(devido);
    // Rows are added, not assigned, since several may share a means: credit rows of 30.00 and
    // 20.00 count as 50.00.
    for (const sql::Row &r : linhas)
        p.soma(meioDoCodigo(r.value(QStringLiteral("FORMA_PAGAMENTO")).toInt()), r.value(QStringLiteral("VALOR")).toDouble());
    return p;
}

Pagamentos LinhasPagamentoNfce::resumo(double devido) const { return resumoDe(linhas(), devido); }

} // namespace tkavlo

/*
 * Runs one sale document, whose header is held in memory in m_cabecalho while its items are
 * written to the database as they come. inicia or retoma supplies the header, items are then
 * added, discounted, cancelled or imported, and grava posts the header columns gathered meanwhile.
 * The sums in m_acumulado spare a query per item: they belong to the header's SEQUENCIAL and are
 * dropped by operations that change item amounts without adding them up, after which totais() has
 * to run to bring the header's totals up to date. Table and column names come from m_regras, so
 * the same steps serve the different kinds.
 */
#include "sale/SaleEntry.h"
#include "sale/ItemCupom.h"
#include "sale/LinhasDocumento.h"
#include "sale/NumeroDigitado.h"
#include "sale/RateioFrete.h"

#include "data/DbError.h"
#include "data/Funcoes.h"
#include "data/NumberedInsert.h"
#include "reports/DisplayFormat.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/UnitOfWork.h"

#include <QDate>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

#include <stdexcept>

namespace tkavlo {

namespace {

// An NFC-e declares the NCM's 8 digits (stored with or without dots), or "00" for a service.
bool ncmDeclaravel(const sql::Row &produto)
{
    return produto.value("TIPO_PRODUTO").toInt() == itemcupom::kTipoProdutoServico
           || itemcupom::ncmDoProduto(produto.value("NCM")).toString().size() == 8;
}

constexpr int kLarguraCodigoDeBarras = 20; // PRODUTOS.CODIGO_DE_BARRAS

double money(long double v) { return double(RoundFin(2, v)); }

// A value as the server sums it: cast to NUMERIC(12,2), in cents.
qint64 centavos(const QVariant &v) { return std::llround(double(RoundFin(2, v.toDouble())) * 100.0); }

// The item columns the running totals add up, read back as stored.
QStringList colunasSomadas(const RegrasDocumento &r)
{
    // A rule left empty means the kind has no such column, so it is skipped, and a column that
    // serves two rules is asked for once.
    QStringList c{QStringLiteral("QUANTIDADE"), QStringLiteral("DESCONTO"), r.valorLiquido};
    for (const QString &extra : {r.valorProdutos, r.despesas, r.impostos})
        if (!extra.isEmpty() && !c.contains(extra))
            c << extra;
    return c;
}

QString valorTexto(double v) { return reports::formatNumber(v, QStringLiteral("######0.00")); }

// A null that still carries the string type, so the column is cleared instead of receiving empty
// text.
QVariant nulo() { return QVariant(QMetaType(QMetaType::QString)); }

// A refusal of the sale's rules, shown to the cashier as it is.
class VendaRecusada : public std::runtime_error {
public:
    // The text is kept as UTF-8, and whoever shows what() has to decode it as such to keep the
    // accents.
    explicit VendaRecusada(const QString &texto) : std::runtime_error(texto.toStdString()) {}
};

QString textoLimiteNfce()
{
    return QStringLiteral("Uma NFC-e pode ter no máximo %1 itens: este item não foi incluído. "
                          "Finalize esta venda e registre os demais itens em uma nova venda.")
        .arg(kMaximoItensNfce);
}

// The header columns the kind writes when a document is started.
sql::Row cabecalhoInicial(const RegrasDocumento &r, const Sessao &s, const QString &cpf)
{
    const QDate hoje = QDate::currentDate();
    sql::Row row{{"COD_GERENCIADOR", s.codGerenciador()}, {"CAIXA", s.caixa}};
    switch (r.tipo) {
    case TipoDocumento::Cupom:
        row["DATA_EMISSAO"] = hoje;
        row["CPF"] = cpf.isEmpty() ? nulo() : QVariant(cpf);
        break;
    case TipoDocumento::Nfce:
        row["DATA_LANCAMENTO"] = hoje;
        row["CPF"] = cpf.isEmpty() ? nulo() : QVariant(cpf);
        row["MODELO"] = 65;
        row["SERIE"] = 1;
        row["STATUS"] = 0;
        row["COD_CUPOM"] = 1;
        break;
    case TipoDocumento::Pedido:
        row["DATA_ENTRADA"] = hoje;
        row["DATA_SAIDA"] = hoje;
        // An order takes its entry and exit dates here and then the same columns as a quote: issue
        // date, STATUS 0 and no freight.
        [[fallthrough]];
    case TipoDocumento::Orcamento:
        row["DATA_EMISSAO"] = hoje;
        row["STATUS"] = 0;
        row["FRETE_VALOR"] = 0.0;
        break;
    }
    return row;
}

// The representative last used on this till, as a code (empty: none).
QVariant representanteDoCaixa()
{
    bool ok = false;
    const int codigo =
        IniFile(InstallFolder::settingsFile()).readString(ini::Representante, ini::Codigo).trimmed().toInt(&ok);
    // A blank or non-numeric setting fails the conversion and gives a null integer, which leaves
    // the representative column empty instead of pointing at code 0.
    return ok ? QVariant(codigo) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

SaleEntry::SaleEntry(const Sessao &sessao, TipoDocumento tipo) : m_sessao(sessao), m_regras(regrasDo(tipo)) {}

bool SaleEntry::viraNfce() const
{
    // A sale of the first screen counts too when the session's tipoCupom() is 1: the NFC-e item
    // limit then applies to it, although its rows stay in the tables of its own kind.
    return m_regras.tipo == TipoDocumento::Nfce
        || (m_regras.tipo == TipoDocumento::Cupom && m_sessao.tipoCupom() == 1);
}

void SaleEntry::inicia(const QString &cpf)
{
    // The row that comes back, with its numbers assigned, becomes the header. Its SEQUENCIAL finds
    // the header row again in grava and cancela, while the kind's own number ties the items to it.
    m_cabecalho = insertNumbered(m_sessao.db, m_regras.cabecalho, cabecalhoInicial(m_regras, m_sessao, cpf),
                                 {wholeTable(QStringLiteral("SEQUENCIAL")),
                                  m_regras.tipo == TipoDocumento::Nfce ? numeroNfce() : perCompany(m_regras.numero)});
    // Its count and sums are read once, at its first item, then kept.
    m_acumulado.reset();
    // A sale of the first screen is complete at this point: the representative, the default
    // customer and the notes below are for the other kinds.
    if (m_regras.tipo == TipoDocumento::Cupom)
        return;
    // The rest of the header reaches the database when it is next posted.
    m_cabecalho["COD_REPRESENTANTE"] = representanteDoCaixa();
    if (m_regras.tipo == TipoDocumento::Nfce) {
        // From here the NFC-e road owns STATUS (authorised, denied): posting the header again
        // must never set it back to 0.
        m_cabecalho.remove(QStringLiteral("STATUS"));
        return;
    }
    // Orders and quotes get here, and start with the company's default consumer as their customer.
    // Both an absent row and a null column mean there is no default, hence the double test on the
    // result.
    const QVariant consumidor = sql::scalar(
        m_sessao.db, QStringLiteral("select CODIGO_CONSUMIDOR from GERENCIADOR_PARAMETROS where COD_GERENCIADOR = ?"),
        {codGerenciador()});
    if (consumidor.isValid() && !consumidor.isNull()) {
        m_cabecalho["COD_CLIENTE"] = consumidor;
        const QVariant nome = sql::scalar(m_sessao.db, QStringLiteral("select RAZAO_SOCIAL from EMPRESAS where COD_EMPRESA = ?"),
                                          {consumidor});
        if (nome.isValid() && !nome.isNull())
            m_cabecalho["OBSERVACAO_NOME"] = nome.toString().left(100);
    }
    const QVariant observacao = m_sessao.campoGerenciador(
        m_regras.tipo == TipoDocumento::Pedido ? QStringLiteral("OBSERVACAO_PEDIDO") : QStringLiteral("OBSERVACAO_ORCAMENTO"));
    // Cut to 2000 characters here, because the text goes to the database much later, in grava,
    // with the rest of the header.
    if (observacao.isValid() && !observacao.isNull())
        m_cabecalho["OBSERVACOES"] = observacao.toString().left(2000);
}

void SaleEntry::retoma(const sql::Row &cabecalho)
{
    // The row has to carry SEQUENCIAL and the kind's number, since the item queries and grava
    // depend on them. grava will post back whatever other columns it brings.
    m_cabecalho = cabecalho;
    m_acumulado.reset();  // read again at its first item
}

void SaleEntry::cancela()
{
    if (!aberta())
        return;
    // Items, header and order marks go in one unit, so a failure halfway leaves the sale whole,
    // with its orders still marked as imported.
    tudoOuNada(m_sessao.db, [&] {
        sql::deleteRows(m_sessao.db, m_regras.itens, {{m_regras.numero, numero()}, {"COD_GERENCIADOR", codGerenciador()}});
        sql::deleteRows(m_sessao.db, m_regras.cabecalho, {{"SEQUENCIAL", m_cabecalho.value("SEQUENCIAL")}});
        // The mark is matched together with the number because CUPOM and NFCE number their rows
        // separately: cancelling row 50 of one must not release an order imported into row 50 of
        // the other.
        if (m_regras.tipo == TipoDocumento::Cupom || m_regras.tipo == TipoDocumento::Nfce)
            // The orders imported into it are free again (the row's number may be given again).
            sql::updateRows(m_sessao.db, QStringLiteral("PEDIDOS"),
                            {{"IMPORTADO", 0}, {"SEQUENCIAL_NOTA", QVariant(QMetaType(QMetaType::Int))}},
                            {{"IMPORTADO", marcaDeImportacao()},
                             {"SEQUENCIAL_NOTA", m_cabecalho.value("SEQUENCIAL")},
                             {"COD_GERENCIADOR", codGerenciador()}});
    });
    // Reached only when the unit did not throw: after a failed cancellation the document is still
    // open in memory, as it is in the database.
    m_cabecalho.clear();
    m_acumulado.reset();
}

void SaleEntry::grava()
{
    // Works on a copy, because SEQUENCIAL is the key of the update and must not be among the
    // values written, yet has to stay in m_cabecalho for later calls. A document must be open.
    sql::Row valores = m_cabecalho;
    valores.remove(QStringLiteral("SEQUENCIAL"));
    sql::updateRows(m_sessao.db, m_regras.cabecalho, valores, {{"SEQUENCIAL", m_cabecalho.value("SEQUENCIAL")}});
}

// Looks the product up and collects notices without writing anything. A barcode takes precedence:
// when one is given, the product code is ignored, even if the barcode finds nothing.
VerificacaoProduto SaleEntry::verificaProduto(const ChaveProduto &chave) const
{
    VerificacaoProduto v;
    QList<sql::Row> encontrados;
    if (!chave.codigoDeBarras.isEmpty()) {
        // A code longer than the column cannot match a stored one, so the query is skipped and the
        // product is reported as not registered.
        if (chave.codigoDeBarras.size() <= kLarguraCodigoDeBarras)
            encontrados = sql::select(m_sessao.db,
                                      QStringLiteral("select * from PRODUTOS where CODIGO_DE_BARRAS = ? "
                                                     "and COD_GERENCIADOR = ?"),
                                      {chave.codigoDeBarras, codGerenciador()});
    } else if (!chave.codProduto.isEmpty()) {
        bool ok = false;
        const int codigo = chave.codProduto.toInt(&ok);
        // Text that is not a whole number ends the same way, as a product not registered, and not
        // as a conversion error.
        if (ok)
            encontrados = sql::select(m_sessao.db,
                                      QStringLiteral("select * from PRODUTOS where COD_PRODUTO = ? and COD_GERENCIADOR = ?"),
                                      {codigo, codGerenciador()});
    }
    if (encontrados.isEmpty()) {
        v.naoCadastrado = true;
        v.avisos << Aviso{true, QStringLiteral("Produto Não Cadastrado!")};
        return v;
    }
    v.produto = encontrados.first();
    const QString nome = v.produto.value("COD_PRODUTO").toString() + QLatin1Char('-') + v.produto.value("DESCRICAO").toString();
    const QString ncm = v.produto.value("NCM").toString().trimmed();
    const bool semUnidade = v.produto.value("UNIDADE").toString().trimmed().isEmpty();
    // The tests form one chain, so the first that applies decides the notices. A product lacking
    // its unit is not also reported for an invalid NCM or for the item limit; gravaItem checks
    // that limit again before it inserts.
    if (semUnidade && ncm.isEmpty()) {
        v.avisos << Aviso{false, QStringLiteral("O produto %1 está sem Unidade de Medida e NCM.").arg(nome)};
    } else if (semUnidade) {
        v.avisos << Aviso{false, QStringLiteral("O produto %1 está sem Unidade de Medida.").arg(nome)};
    } else if (ncm.isEmpty()) {
        v.avisos << Aviso{false, QStringLiteral("O produto %1 está sem NCM.").arg(nome)}
                 << Aviso{false, QStringLiteral("O produto não tem NCM.")};
    } else if (m_regras.exigeNcmDeOitoDigitos && !ncmDeclaravel(v.produto)) {
        v.avisos << Aviso{false, QStringLiteral("O produto %1 está com NCM inválido.").arg(nome)};
    } else if (viraNfce() && aberta() && quantidadeDeItens() >= kMaximoItensNfce) {
        v.avisos << Aviso{true, textoLimiteNfce()};
    }
    return v;
}

std::optional<double> SaleEntry::precoDoProduto(const sql::Row &produto) const
{
    const QVariant preco = produto.value(QStringLiteral("VALOR_VENDA"));
    // No price and a price of zero are treated alike: the empty result makes registra stop before
    // the insert and return the product without an item.
    if (preco.isNull() || preco.toDouble() == 0)
        return std::nullopt;
    return double(RoundFin(m_regras.casasPreco, preco.toDouble()));
}

double SaleEntry::quantidadeDigitada(const QString &texto)
{
    // Two steps: the text is converted first, then the value is tested by the same rule gravaItem
    // applies to quantities that were not typed.
    const double quantidade = numeroDigitado(texto, {QStringLiteral("quantidade"), false});
    garanteQuantidade(quantidade);
    return quantidade;
}

// Tests the quantity after scaling it to four places: 0,0001 becomes 1 and passes, 0,00004 becomes
// 0,4, rounds to 0 and is refused. Zero and negative quantities fail the same test.
void SaleEntry::garanteQuantidade(double quantidade)
{
    // The NFC-e carries quantities with 4 decimal places (qCom, qTrib).
    if (std::llround(quantidade * 10000.0) <= 0)
        throw ErroConversao(QStringLiteral("A quantidade %1 é pequena demais: com 4 casas decimais ela vira zero.")
                                .arg(QString::number(quantidade, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(','))));
}

double SaleEntry::precoDigitado(const QString &texto)
{
    // There is no minimum here. A price too small to matter is caught in gravaItem, where the
    // quantity is known and the line total can be tested.
    return numeroDigitado(texto, {QStringLiteral("valor do produto"), false});
}

void SaleEntry::garanteLimite(int novos) const
{
    // Counts items about to be inserted, so it must run before them. Reaching the limit exactly is
    // accepted; one item beyond it is refused.
    if (viraNfce() && quantidadeDeItens() + novos > kMaximoItensNfce)
        throw VendaRecusada(textoLimiteNfce());
}

// Runs the checks and then inserts the item, leaving the running totals alone. The callers open
// the unit around it and call somaItem once that unit has ended.
sql::Row SaleEntry::gravaItem(const sql::Row &produto, double quantidade, double valorUnitario)
{
    garanteQuantidade(quantidade);
    // This total serves the two range tests below and is not stored from here; the item row itself
    // is built by linhas::doProduto.
    const double total = m_regras.tipo == TipoDocumento::Cupom ? itemcupom::valorTotal(valorUnitario, quantidade)
                                                               : linhas::valorProdutos(valorUnitario, quantidade);
    if (total > 9999999.99)
        throw ErroConversao(QStringLiteral("O total do item é grande demais."));
    // Half a cent is the smallest total accepted. A price of 0,01 with a quantity of 0,1 gives
    // 0,001, which would be recorded as an item worth nothing.
    if (total < 0.005)
        throw ErroConversao(QStringLiteral("O total do item arredonda para zero: confira a quantidade e o valor."));
    // The order matters: if the sums were first read after the insert, they would already include
    // the new item and soma would count it twice. insereItem also takes the next item number from
    // them.
    acumulado(); // read before the insert, when not kept yet
    garanteLimite(1);
    const auto aliquota = itemcupom::aliquotaDoProduto(m_sessao.db, produto);
    return insereItem(linhas::doProduto(m_regras, produto, m_sessao.gerenciador, quantidade, valorUnitario, aliquota));
}

sql::Row SaleEntry::adicionaItem(const sql::Row &produto, double quantidade, double valorUnitario)
{
    sql::Row item;
    // Must be read before tudoOuNada opens its unit; asked inside it, the answer would no longer
    // tell whether the caller already had one open.
    const bool propria = !dentroDeUnidade(m_sessao.db);
    tudoOuNada(m_sessao.db, [&] {
        // The optional check runs inside the unit, ahead of the insert, so an exception from it
        // leaves the item unwritten.
        if (m_conferencia)
            m_conferencia();
        item = gravaItem(produto, quantidade, valorUnitario);
    });
    // Done after the unit has ended, so that an insert that failed is not added to the sums.
    somaItem(item, propria);
    return item;
}

// Verification, price lookup and insert share one unit. The result has three outcomes: product
// refused, product accepted but without a price, or item recorded.
SaleEntry::Registro SaleEntry::registra(const ChaveProduto &chave, const QString &quantidadeTexto)
{
    Registro r;
    const bool propria = !dentroDeUnidade(m_sessao.db);
    tudoOuNada(m_sessao.db, [&] {
        if (m_conferencia)
            m_conferencia();
        // Assigned afresh, item included, so that a unit that runs again does not keep the item of
        // an earlier attempt.
        r = Registro{verificaProduto(chave), std::nullopt};
        // A refusal is a normal return, not an exception: nothing was written and the caller reads
        // the reason in the notices. The quantity text is not even converted, so an unknown
        // product is reported before a mistyped quantity.
        if (!r.verificacao.aceito())
            return;
        const double quantidade = quantidadeDigitada(quantidadeTexto);
        if (const std::optional<double> preco = precoDoProduto(r.verificacao.produto))
            r.item = gravaItem(r.verificacao.produto, quantidade, *preco);
    });
    if (r.item)
        somaItem(*r.item, propria);
    return r;
}

// Records several items as one unit. The batch flag lets somaItem add each item in memory even
// though a unit is already open, which avoids summing the whole document again per item.
void SaleEntry::lancaEmUmaUnidade(const std::function<void()> &lancamentos)
{
    m_emLote = true;
    // The guard clears the flag on the exception path too; left set, it would make later items
    // inside someone else's unit be added as if they were sure to be stored.
    const auto fim = qScopeGuard([this] { m_emLote = false; });
    try {
        tudoOuNada(m_sessao.db, [&] {
            m_acumulado = somaNoBanco(); // each attempt starts from what is stored
            lancamentos();
        });
    } catch (...) {
        // The sums may include items that were just rolled back, so they are dropped and read from
        // the database at the next use.
        m_acumulado.reset();
        throw;
    }
    // Applied once more at the end, which also covers a batch that added nothing or that dropped
    // the sums along the way.
    aplicaTotais(acumulado());
}

void SaleEntry::somaItem(const sql::Row &item, bool unidadePropria)
{
    // Adding in memory is right in two cases: the item's own unit has already ended well, or
    // lancaEmUmaUnidade is in charge and drops the sums if the batch fails.
    if (unidadePropria || m_emLote) {
        soma(item);
        return;
    }
    // Stored only if the enclosing unit commits: the sums shown are read inside it, and
    // read again when next needed.
    m_acumulado.reset();
    // The sums were dropped first because they lack the new item: totais() would otherwise find
    // them different from the database and log a warning.
    totais();
    m_acumulado.reset();
}

sql::Row SaleEntry::insereItem(sql::Row item)
{
    item[m_regras.numero] = numero();
    item["COD_GERENCIADOR"] = codGerenciador();
    // Item numbers run separately for each document of a company. With the sums at hand and a last
    // item 7, the number proposed is 8; without them it is left to insertNumbered to find.
    NumberRule numeroItem{m_regras.numeroItem, {QStringLiteral("COD_GERENCIADOR"), m_regras.numero}};
    // The running totals know the highest item number: reading it from the items is a walk
    // over every item of the sale, on every scan.
    if (m_acumulado && m_acumulado->sequencial == m_cabecalho.value(QStringLiteral("SEQUENCIAL")))
        numeroItem.known = m_acumulado->ultimoItem + 1;
    try {
        // The columns that get summed are read back from the stored row, so soma adds what the
        // database holds after its own rounding and not what was sent.
        return insertNumbered(m_sessao.db, m_regras.itens, item, {wholeTable(QStringLiteral("SEQUENCIAL")), numeroItem},
                              colunasSomadas(m_regras));
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            m_acumulado.reset(); // another window numbered an item: read again when the unit runs again
        throw;
    }
}

void SaleEntry::insereItens(const QList<sql::Row> &itens)
{
    // Tested for the whole list before the first insert, so a list that does not fit is refused
    // entire instead of being cut at the limit.
    garanteLimite(itens.size());
    // Must come before the loop: insereItem does not move ultimoItem forward, so with the sums
    // kept, each row of the list would be given the same number. It also makes the next reader sum
    // the new rows.
    m_acumulado.reset();
    tudoOuNada(m_sessao.db, [&] {
        for (const sql::Row &item : itens)
            insereItem(item);
    });
}

QList<sql::Row> SaleEntry::itens() const
{
    if (!aberta())
        return {};
    // Table and column names come from the kind's fixed rules; values are bound.
    return sql::select(m_sessao.db,
                       QStringLiteral("select * from %1 where %2 = ? and COD_GERENCIADOR = ? order by %3")
                           .arg(m_regras.itens, m_regras.numero, m_regras.numeroItem),
                       {numero(), codGerenciador()});
}

int SaleEntry::quantidadeDeItens() const
{
    // Without an open document this is 0 and no query runs. Otherwise the kept count answers, and
    // the database is read only when there is none for this document.
    return aberta() ? acumulado().itens : 0;
}

SaleEntry::Acumulado SaleEntry::somaNoBanco() const
{
    // Each value is cast to two decimals before it is added, as centavos does in soma, so both
    // ways give the same sum: two quantities of 0,126 count as 0,13 + 0,13 = 0,26, not 0,252. A
    // column the kind lacks counts as 0.
    auto soma = [](const QString &coluna) {
        return coluna.isEmpty() ? QStringLiteral("0")
                                : QStringLiteral("coalesce(sum(cast(%1 as numeric(12,2))), 0)").arg(coluna);
    };
    // A kind with no separate gross column has its net column summed as the products; soma makes
    // the same choice, and the two must stay alike.
    const QString produtos = m_regras.valorProdutos.isEmpty() ? m_regras.valorLiquido : m_regras.valorProdutos;
    // The coalesce calls turn the nulls of a document without items into zeros, so the count and
    // the last number are 0 and the first item becomes number 1.
    const sql::Row r =
        sql::select(m_sessao.db,
                    QStringLiteral("select count(*) as ITENS, %1 as QUANTIDADE, %2 as PRODUTOS, %3 as DESCONTO, "
                                   "%4 as DESPESAS, %5 as IMPOSTOS, %6 as LIQUIDO, coalesce(max(%9), 0) as ULTIMO "
                                   "from %7 where %8 = ? and COD_GERENCIADOR = ?")
                        .arg(soma(QStringLiteral("QUANTIDADE")), soma(produtos), soma(QStringLiteral("DESCONTO")),
                             soma(m_regras.despesas), soma(m_regras.impostos), soma(m_regras.valorLiquido),
                             m_regras.itens, m_regras.numero, m_regras.numeroItem),
                    {numero(), codGerenciador()})
            .value(0);
    // The sums are stamped with the header's SEQUENCIAL, which is how acumulado() notices that
    // they belong to another document.
    Acumulado a{m_cabecalho.value(QStringLiteral("SEQUENCIAL")), r.value("ITENS").toInt(), r.value("ULTIMO").toInt()};
    a.quantidade = centavos(r.value("QUANTIDADE"));
    a.produtos = centavos(r.value("PRODUTOS"));
    a.desconto = centavos(r.value("DESCONTO"));
    a.despesas = centavos(r.value("DESPESAS"));
    a.impostos = centavos(r.value("IMPOSTOS"));
    a.liquido = centavos(r.value("LIQUIDO"));
    return a;
}

const SaleEntry::Acumulado &SaleEntry::acumulado() const
{
    // Reads on demand: the first call after a reset or a change of document costs a query, and the
    // following ones return the kept value.
    if (!m_acumulado || m_acumulado->sequencial != m_cabecalho.value(QStringLiteral("SEQUENCIAL")))
        m_acumulado = somaNoBanco();
    return *m_acumulado;
}

void SaleEntry::soma(const sql::Row &item)
{
    // Starts from the kept sums, which must not include this item yet; gravaItem makes sure of
    // that by reading them before the insert.
    Acumulado a = acumulado();
    const QString produtos = m_regras.valorProdutos.isEmpty() ? m_regras.valorLiquido : m_regras.valorProdutos;
    auto valor = [&](const QString &coluna) { return coluna.isEmpty() ? 0 : centavos(item.value(coluna)); };
    a.itens += 1;
    // Taken as a maximum, so that an item with a lower number than the last cannot move the next
    // number backwards.
    a.ultimoItem = std::max(a.ultimoItem, item.value(m_regras.numeroItem).toInt());
    a.quantidade += valor(QStringLiteral("QUANTIDADE"));
    a.produtos += valor(produtos);
    a.desconto += valor(QStringLiteral("DESCONTO"));
    a.despesas += valor(m_regras.despesas);
    a.impostos += valor(m_regras.impostos);
    a.liquido += valor(m_regras.valorLiquido);
    m_acumulado = a;
    aplicaTotais(a);
}

TotaisDocumento SaleEntry::totais()
{
    // Sums the stored items again whatever is kept in memory. This is the call to make after
    // operations that only drop the sums, such as cancelaItem, aplicaDesconto and the imports.
    const Acumulado banco = somaNoBanco();
    // A difference is logged only when both sums are of the same document; sums left from another
    // one are expected to differ.
    if (m_acumulado && m_acumulado->sequencial == banco.sequencial && !(*m_acumulado == banco))
        qWarning("SaleEntry: the running totals of document %d differed from the database's; the database's are used",
                 numero());
    m_acumulado = banco;
    aplicaTotais(banco);
    return m_totais;
}

void SaleEntry::aplicaTotais(const Acumulado &a)
{
    auto reais = [](qint64 c) { return double(c) / 100.0; };
    TotaisDocumento t;
    t.quantidade = reais(a.quantidade);
    t.produtos = reais(a.produtos);
    t.desconto = reais(a.desconto);
    t.despesas = reais(a.despesas);
    t.impostos = reais(a.impostos);
    t.total = reais(a.liquido);
    if (m_regras.tipo != TipoDocumento::Cupom) {
        // Outside the first screen the total is built from its parts and not from the summed net
        // column: products 100,00 less discount 10,00 plus charges 5,00 plus freight 8,00 is
        // 103,00. A header without FRETE_VALOR counts as no freight.
        const double frete = m_cabecalho.value(QStringLiteral("FRETE_VALOR")).toDouble();
        t.total = money(static_cast<long double>(t.produtos) - t.desconto + t.despesas + frete);
    }
    // The totals are updated even with no document open; the header columns below are touched only
    // when there is one.
    m_totais = t;
    if (!aberta())
        return;
    // Fills the header in memory, under the column names of the kind; the database receives these
    // totals at the next grava.
    switch (m_regras.tipo) {
    case TipoDocumento::Cupom:
        m_cabecalho["VLR_APROX_IMPOSTOS"] = t.impostos;
        break;
    case TipoDocumento::Nfce:
        m_cabecalho["VALOR_DESCONTO"] = t.desconto;
        m_cabecalho["VALOR_TOTAL_PRODUTOS"] = t.produtos;
        m_cabecalho["DESPESAS_ACESSORIAS"] = t.despesas;
        m_cabecalho["VLR_APROX_TRIBUTOS"] = t.impostos;
        break;
    case TipoDocumento::Pedido:
    case TipoDocumento::Orcamento:
        m_cabecalho["TOTAL_PRODUTOS"] = t.produtos;
        m_cabecalho["DESCONTO"] = t.desconto;
        break;
    }
    m_cabecalho[m_regras.totalCabecalho] = t.total;
}

bool SaleEntry::cancelaItem(int numeroItem)
{
    if (!aberta())
        return false;
    // The remaining items keep their numbers. The highest one is read again: after removing item 2
    // of 3 the next is 4, after removing item 3 it is 3 again.
    m_acumulado.reset();
    return sql::deleteRows(m_sessao.db, m_regras.itens,
                           {{m_regras.numero, numero()}, {"COD_GERENCIADOR", codGerenciador()}, {m_regras.numeroItem, numeroItem}})
           > 0;
}

std::optional<int> SaleEntry::itemDoDesconto(const QString &texto) const
{
    const QString t = texto.trimmed();
    // An empty result stands for the whole document, and aplicaDesconto takes it that way. Where
    // the kind does not allow it, "@" falls through to the conversion and is refused as not being
    // a number.
    if (m_regras.descontoEmTodos && t == QLatin1String("@"))
        return std::nullopt;
    bool ok = false;
    const int item = t.toInt(&ok);
    if (!ok)
        throw ErroConversao(m_regras.descontoEmTodos
                                ? QStringLiteral("'%1' não é um número de item válido (ou \"@\" para todos).").arg(t)
                                : QStringLiteral("'%1' não é um número de item válido.").arg(t));
    // Whether the document has an item with this number is not checked here; aplicaDesconto
    // answers false when it has none.
    return item;
}

// Discounts an item of the first screen. With 2 x 10,00 and an earlier discount of 2,00,
// VALOR_TOTAL is 18,00, so 10% gives 1,80, and that amount replaces the 2,00 in DESCONTO.
void SaleEntry::descontaItemCupom(const sql::Row &item, const Desconto &desconto)
{
    const double quantidade = item.value("QUANTIDADE").toDouble();
    const double unitario = item.value("VALOR_UNITARIO").toDouble();
    // A percentage applies to the item's total as it is now (net of an earlier discount).
    const double valor = desconto.percentual
        ? money(static_cast<long double>(item.value("VALOR_TOTAL").toDouble()) * desconto.valor / 100.0L)
        : desconto.valor;
    // Worked out again from unit price and quantity, not from the stored net, so the earlier
    // discount is not carried into the new total.
    const double total = itemcupom::valorLiquido(unitario, quantidade, valor);
    // The approximate tax follows the net total, so it has to be recomputed and written in the
    // same update as the discount.
    const double imposto = itemcupom::impostoAproximado(total, itemcupom::aliquotaAproximada(m_sessao.db, item.value("COD_PRODUTO"), item.value("NCM")));
    sql::updateRows(m_sessao.db, QStringLiteral("CUPOM_ITENS"),
                    {{"DESCONTO", valor}, {"VALOR_TOTAL", total}, {"VLR_APROX_IMPOSTOS", imposto}},
                    {{"SEQUENCIAL", item.value("SEQUENCIAL")}});
}

void SaleEntry::descontaItem(const sql::Row &item, const Desconto &desconto)
{
    if (m_regras.tipo == TipoDocumento::Cupom) {
        descontaItemCupom(item, desconto);
        return;
    }
    // The discount replaces an earlier one and the net amount stays gross - discount.
    const double bruto = item.value(m_regras.valorProdutos).toDouble();
    // Taken on the gross amount, so repeating it changes nothing: 10% of 50,00 is 5,00 and the net
    // is 45,00, however many times it is applied.
    const double valor =
        desconto.percentual ? money(static_cast<long double>(bruto) * desconto.valor / 100.0L) : desconto.valor;
    // A discount equal to the gross is accepted and leaves a net of zero; anything above it would
    // make the net negative.
    if (valor > bruto)
        throw VendaRecusada(QStringLiteral("O desconto de %1 é maior que o valor do item %2 (%3).")
                                .arg(valorTexto(valor), item.value(m_regras.numeroItem).toString(), valorTexto(bruto)));
    sql::updateRows(m_sessao.db, m_regras.itens, {{"DESCONTO", valor}, {m_regras.valorLiquido, money(bruto - valor)}},
                    {{"SEQUENCIAL", item.value("SEQUENCIAL")}});
}

bool SaleEntry::aplicaDesconto(std::optional<int> numeroItem, const Desconto &desconto)
{
    if (!aberta())
        return false;
    // The discount changes the item sums without going through soma. The caller gets the new
    // figures from totais().
    m_acumulado.reset();
    if (numeroItem) {
        const QList<sql::Row> rows = sql::select(
            m_sessao.db,
            QStringLiteral("select * from %1 where %2 = ? and COD_GERENCIADOR = ? and %3 = ?")
                .arg(m_regras.itens, m_regras.numero, m_regras.numeroItem),
            {numero(), codGerenciador(), *numeroItem});
        if (rows.isEmpty())
            return false;
        descontaItem(rows.first(), desconto);
        return true;
    }
    const QList<sql::Row> todos = itens();
    // A fixed amount is applied in full to each item, not divided: 5,00 over three items takes off
    // 15,00. The unit makes it all or nothing, so one item refused for being worth less than the
    // discount undoes the others.
    tudoOuNada(m_sessao.db, [&] {
        for (const sql::Row &item : todos)
            descontaItem(item, desconto);
    });
    return !todos.isEmpty();
}

bool SaleEntry::alteraDescricao(int numeroItem, const QString &descricao)
{
    if (!aberta())
        return false;
    // Cut to 160 characters. The running totals are kept, since a description does not enter the
    // sums.
    return sql::updateRows(m_sessao.db, m_regras.itens, {{m_regras.descricao, descricao.left(160)}},
                           {{m_regras.numero, numero()}, {"COD_GERENCIADOR", codGerenciador()}, {m_regras.numeroItem, numeroItem}})
           > 0;
}

void SaleEntry::defineFrete(double frete)
{
    // Changes the header in memory alone: the document's total includes the new freight once the
    // totals are applied again, and the database has it after grava.
    if (aberta())
        m_cabecalho["FRETE_VALOR"] = money(frete);
}

sql::Row SaleEntry::orcamento(int codOrcamento) const
{
    // A quote that does not exist, or that belongs to another company, comes back as an empty row.
    return sql::select(m_sessao.db, QStringLiteral("select * from ORCAMENTOS where COD_ORCAMENTO = ? and COD_GERENCIADOR = ?"),
                       {codOrcamento, codGerenciador()})
        .value(0);
}

int SaleEntry::importaOrcamento(const sql::Row &orcamento)
{
    // These columns replace what inicia had put in the header, the default customer and notes
    // included, and a column that is null in the quote clears the one here.
    for (const char *campo : {"CAIXA", "OBSERVACOES", "FRETE_VALOR", "OBSERVACAO_NOME", "COD_CLIENTE", "COD_REPRESENTANTE"})
        m_cabecalho[QLatin1String(campo)] = orcamento.value(QLatin1String(campo));
    const QList<sql::Row> linhasOrcamento = sql::select(
        m_sessao.db,
        QStringLiteral("select * from ORCAMENTOS_PRODUTOS where COD_ORCAMENTO = ? and COD_GERENCIADOR = ? "
                       "order by NRO_ITEM, SEQUENCIAL"),
        {orcamento.value("COD_ORCAMENTO"), orcamento.value("COD_GERENCIADOR")});
    QList<sql::Row> novos;
    for (const sql::Row &l : linhasOrcamento) {
        const double unitario = l.value("VALOR_UNITARIO").toDouble();
        const double quantidade = l.value("QUANTIDADE").toDouble();
        // The gross uses the unit price as the quote has it, before rounding: 1,2345 x 100 gives
        // 123,45, while the rounded 1,23 would give 123,00. Discount and net are copied from the
        // quote, not recomputed.
        novos << sql::Row{{"COD_PRODUTO", l.value("COD_PRODUTO")},
                          {"UNIDADE", l.value("UNIDADE")},
                          {"DESCRICAO", l.value("DESCRICAO")},
                          {"VALOR_UNITARIO", money(unitario)},
                          {"QUANTIDADE", quantidade},
                          {"DESCONTO", money(l.value("DESCONTO").toDouble())},
                          {"VALOR_PRODUTOS", money(static_cast<long double>(unitario) * quantidade)},
                          {"VALOR_TOTAL", money(l.value("VALOR_TOTAL").toDouble())}};
    }
    // A quote without lines inserts nothing and returns 0, though the header has taken its columns
    // by then. The inserts drop the sums, so totais() is needed afterwards.
    if (!novos.isEmpty())
        insereItens(novos);
    return novos.size();
}

sql::Row SaleEntry::produtoDoPedido(const QVariant &codProduto) const
{
    // Products are the company's own: another company's product is never sold here (its stock
    // would not move). One no longer registered is sold from the order line's own data.
    const QList<sql::Row> p = sql::select(m_sessao.db, QStringLiteral("select * from PRODUTOS where COD_PRODUTO = ?"),
                                          {codProduto});
    // The query leaves the company out on purpose of this distinction: no row means the product is
    // gone and the line's own data is used, while a row of another company is refused.
    if (p.isEmpty())
        return {};
    if (p.first().value("COD_GERENCIADOR").toInt() != codGerenciador())
        throw VendaRecusada(QStringLiteral("O produto %1 do pedido não é cadastrado nesta empresa.").arg(codProduto.toString()));
    return p.first();
}

bool SaleEntry::existePedido(int codPedido) const
{
    return !sql::select(m_sessao.db, QStringLiteral("select COD_PEDIDO from PEDIDOS where COD_PEDIDO = ? and COD_GERENCIADOR = ?"),
                        {codPedido, codGerenciador()})
                .isEmpty();
}

namespace {

// PEDIDOS.IMPORTADO of an order imported into a sale (SEQUENCIAL_NOTA: the sale's header row).
constexpr int kImportadoEmCupom = 1;  // a sale of the first screen (CUPOM)
constexpr int kImportadoEmNfce = 2;   // an NFC-e of the second screen (NFCE)

} // namespace

int SaleEntry::marcaDeImportacao() const
{
    // The mark tells which table SEQUENCIAL_NOTA refers to, and so has to be written together with
    // it.
    return m_regras.tipo == TipoDocumento::Nfce ? kImportadoEmNfce : kImportadoEmCupom;
}

bool SaleEntry::vendaDoPedidoVale(const sql::Row &pedido) const
{
    // An empty row, from an order that was not found, gives mark 0 and so a false result;
    // importaPedido then finds no lines and returns 0.
    const int marca = pedido.value("IMPORTADO").toInt();
    const QVariant sequencial = pedido.value("SEQUENCIAL_NOTA");
    if ((marca != kImportadoEmCupom && marca != kImportadoEmNfce) || sequencial.isNull())
        return false;
    // A cancelled or denied NFC-e leaves the order free again; a deleted sale leaves no row.
    const QString consulta = marca == kImportadoEmNfce
                                 ? QStringLiteral("select count(*) from NFCE where SEQUENCIAL = ? and COD_GERENCIADOR = ? "
                                                  "and coalesce(STATUS, 0) not in (2, 3)")
                                 : QStringLiteral("select count(*) from CUPOM c where c.SEQUENCIAL = ? and c.COD_GERENCIADOR = ? "
                                                  "and not exists (select 1 from NFCE n where n.COD_GERENCIADOR = c.COD_GERENCIADOR "
                                                  "and n.COD_CUPOM = c.COD_CUPOM and n.STATUS in (2, 3))");
    // Any row left means the sale still stands and holds the order. The query searches the table
    // the mark points to, within this company.
    return sql::scalar(m_sessao.db, consulta, {sequencial, codGerenciador()}).toInt() > 0;
}

void SaleEntry::clienteDoPedido(const sql::Row &pedido)
{
    const QVariant cliente = pedido.value("COD_CLIENTE");
    if (cliente.isNull())
        return;
    if (m_regras.tipo == TipoDocumento::Nfce) {
        defineCliente(cliente.toString());  // as when the customer is picked on the screen
        return;
    }
    // The first screen has no customer field: a customer with a valid CPF is the buyer.
    QString documento =
        sql::scalar(m_sessao.db, QStringLiteral("select CPF_CNPJ from EMPRESAS where COD_EMPRESA = ?"), {cliente}).toString();
    documento.remove(QRegularExpression(QStringLiteral("\\D")));
    // The punctuation was stripped, so the length decides: a CNPJ has more than 11 digits and
    // leaves the header's CPF as it was, as does a CPF with wrong check digits.
    if (documento.size() == 11 && validaCPF(documento))
        m_cabecalho["CPF"] = documento;
}

int SaleEntry::importaPedido(int codPedido)
{
    const sql::Row pedido =
        sql::select(m_sessao.db, QStringLiteral("select * from PEDIDOS where COD_PEDIDO = ? and COD_GERENCIADOR = ?"),
                    {codPedido, codGerenciador()})
            .value(0);
    // The refusals come before the first write, so an order that cannot be imported leaves both
    // the document and the order unchanged.
    if (vendaDoPedidoVale(pedido))
        throw std::runtime_error(QStringLiteral("O pedido nº %1 já foi importado em uma venda que não foi cancelada: ele "
                                                "não é importado de novo.")
                                     .arg(codPedido)
                                     .toStdString());
    const double frete = pedido.value("FRETE_VALOR").toDouble();
    // Compared in whole cents: a freight of 0,004 rounds to 0 and does not block the import, while
    // 0,01 does.
    if (m_regras.despesas.isEmpty() && std::llround(frete * 100) > 0)
        throw std::runtime_error(QStringLiteral("O pedido nº %1 tem frete de R$ %2, que esta venda não declara: ele não foi "
                                                "importado, para que o total do pedido não mude. Finalize-o como pedido, ou "
                                                "importe-o na NFC-e do segundo leiaute, que declara o frete.")
                                     .arg(codPedido)
                                     .arg(reports::formatNumber(frete, QStringLiteral("#,##0.00")))
                                     .toStdString());
    const QList<sql::Row> linhasPedido = sql::select(
        m_sessao.db,
        QStringLiteral("select * from PEDIDOS_PRODUTOS where COD_PEDIDO = ? and COD_GERENCIADOR = ? order by NRO_ITEM, SEQUENCIAL"),
        {codPedido, codGerenciador()});
    QList<sql::Row> novos;
    QList<double> totaisDasLinhas;
    for (const sql::Row &linha : linhasPedido) {
        // Throws for a product of another company. As the rows are only being gathered here, a
        // refusal on the last line still leaves nothing inserted.
        const sql::Row produto = produtoDoPedido(linha.value("COD_PRODUTO"));
        // The registered product's NCM is preferred, even over a different one on the line; the
        // line's own is used when the product is no longer registered.
        const QVariant ncm = produto.isEmpty() ? linha.value("NCM") : produto.value("NCM");
        novos << linhas::doPedido(m_regras, linha, produto, m_sessao.gerenciador, codPedido,
                                  itemcupom::aliquotaAproximada(m_sessao.db, linha.value("COD_PRODUTO"), ncm));
        totaisDasLinhas << linha.value("VALOR_TOTAL").toDouble();
    }
    // An order without lines is not marked as imported, and the header keeps its customer.
    if (novos.isEmpty())
        return 0;
    if (!m_regras.despesas.isEmpty()) {
        // Only this order's lines share its freight: items already in the document keep theirs.
        const QList<double> partes = rateio::rateiaFrete(totaisDasLinhas, frete);
        // The shares match the rows by position, since both lists grew in the same loop. Lines of
        // 50,00, 30,00 and 20,00 split a freight of 10,00 into 5,00, 3,00 and 2,00.
        for (qsizetype i = 0; i < novos.size(); ++i)
            novos[i][m_regras.despesas] = partes[i];
    }
    // The lines and the order's mark of the sale it went into, together.
    tudoOuNada(m_sessao.db, [&] {
        insereItens(novos);
        sql::updateRows(m_sessao.db, QStringLiteral("PEDIDOS"),
                        {{"IMPORTADO", marcaDeImportacao()}, {"SEQUENCIAL_NOTA", m_cabecalho.value("SEQUENCIAL")}},
                        {{"SEQUENCIAL", pedido.value("SEQUENCIAL")}});
    });
    // The header is changed after the unit, so a failed import leaves the customer and till as
    // they were. These changes wait for grava, and the totals for totais().
    if (m_regras.tipo == TipoDocumento::Nfce)
        m_cabecalho["CAIXA"] = pedido.value("CAIXA");
    clienteDoPedido(pedido);
    return novos.size();
}

QString SaleEntry::nomeDaEmpresa(const QString &codigo) const
{
    bool ok = false;
    const int cod = codigo.trimmed().toInt(&ok);
    // The result is a null string, not merely an empty one, when the code is no number or is not
    // registered. Callers test isNull(), so a company registered with a blank name still counts as
    // found.
    if (!ok)
        return {};
    const QVariant nome =
        sql::scalar(m_sessao.db, QStringLiteral("select RAZAO_SOCIAL from EMPRESAS where COD_EMPRESA = ?"), {cod});
    return nome.isValid() && !nome.isNull() ? nome.toString() : QString();
}

namespace {
QVariant codigoOuNulo(const QString &codigo)
{
    bool ok = false;
    const int cod = codigo.trimmed().toInt(&ok);
    // Blank text fails the conversion as well, which is what lets an emptied field clear the
    // column.
    return ok ? QVariant(cod) : QVariant(QMetaType(QMetaType::Int));
}
} // namespace

ClienteDocumento SaleEntry::defineCliente(const QString &codigo)
{
    ClienteDocumento c;
    // An emptied code removes the customer from the open document but leaves the CPF in the header
    // as it is.
    if (codigo.trimmed().isEmpty()) {
        if (aberta())
            m_cabecalho["COD_CLIENTE"] = codigoOuNulo(codigo);
        return c;
    }
    c.nome = nomeDaEmpresa(codigo);
    // An unknown code changes nothing in the header. With no document open, the name is still
    // returned so it can be shown.
    if (c.nome.isNull() || !aberta())
        return c;
    m_cabecalho["COD_CLIENTE"] = codigoOuNulo(codigo);
    if (m_regras.tipo != TipoDocumento::Nfce)
        return c;
    // The document's CPF is the buyer's: a CNPJ, or a CPF that fails its check digits, leaves it.
    QString documento = sql::scalar(m_sessao.db, QStringLiteral("select CPF_CNPJ from EMPRESAS where COD_EMPRESA = ?"),
                                    {m_cabecalho.value("COD_CLIENTE")})
                            .toString();
    // Letters are kept and counted: dropping them could cut a longer document down to 11 digits
    // and let it be tested as a CPF.
    documento = documento.toUpper().remove(QRegularExpression(QStringLiteral("[^0-9A-Z]")));
    // A customer without a document clears the CPF, so that the previous buyer's does not stay on
    // this sale. comprador tells the caller that cpf applies, even when it is empty.
    if (documento.isEmpty() || (documento.size() == 11 && validaCPF(documento))) {
        c.comprador = true;
        c.cpf = documento;
        m_cabecalho["CPF"] = documento.isEmpty() ? nulo() : QVariant(documento);
    }
    return c;
}

QString SaleEntry::defineRepresentante(const QString &codigo)
{
    const QString nome = codigo.trimmed().isEmpty() ? QString() : nomeDaEmpresa(codigo);
    // A blank or unknown code clears the representative of the open document. The typed text is
    // still saved in the settings below, where inicia will read it.
    if (aberta())
        m_cabecalho["COD_REPRESENTANTE"] = nome.isNull() ? QVariant(QMetaType(QMetaType::Int)) : codigoOuNulo(codigo);
    // The next document on this till starts with the representative typed here.
    IniFile(InstallFolder::settingsFile()).writeString(ini::Representante, ini::Codigo, codigo.trimmed());
    return nome;
}

} // namespace tkavlo

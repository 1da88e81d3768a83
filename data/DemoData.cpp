/*
 * Fills an empty database with two demo companies and the records that go with them. The builder
 * functions only return rows in memory; insertDemoRows writes them table by table, and
 * loadDemoData wraps that in one unit of work after checking that no company exists. Rows refer to
 * each other by fixed codes, so a code changed in one builder must be changed wherever it is
 * repeated. The products include deliberate odd cases, such as a zero price or missing tax data.
 */
#include "DemoData.h"
#include "DbError.h"
#include "Sql.h"
#include "UnitOfWork.h"

#include <QDate>

namespace tkavlo {

namespace {

using sql::Row;

// Inserts one row at a time in list order, so an error stops at the first row that fails and
// leaves undoing the earlier ones to the surrounding unit of work.
void insertAll(QSqlDatabase db, const QString &table, const QList<Row> &rows)
{
    for (const Row &r : rows)
        sql::insertRow(db, table, r);
}

// The two companies differ in state, tax regime and receipt settings, so that both sets of rules
// have data. Their codes come from the demo constants, which the other builders use as
// COD_GERENCIADOR.
QList<Row> companies()
{
    // Dates are taken from the day of loading, so the certificate validity below is one year ahead
    // whenever the demo is created.
    const QDate today = QDate::currentDate();
    Row simples{
        {"COD_GERENCIADOR", demo::kEmpresaSimples},
        {"RAZAO_SOCIAL", QStringLiteral("MERCADINHO BOA VISTA LTDA")},
        {"FANTASIA", QStringLiteral("MERCADINHO BOA VISTA")},
        {"ENDERECO", QStringLiteral("AVENIDA IPIRANGA")},
        {"NUMERO", QStringLiteral("1250")},
        {"COMPLEMENTO", QStringLiteral("LOJA 2")},
        {"BAIRRO", QStringLiteral("AZENHA")},
        {"COD_CIDADE", 4314902},
        {"CIDADE", QStringLiteral("PORTO ALEGRE")},
        {"UF", QStringLiteral("RS")},
        {"CEP", QStringLiteral("90160093")},
        {"CNPJ", QString::fromLatin1(demo::kCnpjEmpresaSimples)},
        {"INSCRICAO_ESTADUAL", QStringLiteral("0961234563")},
        {"FONE1", QStringLiteral("5132234455")},
        {"EMAIL", QStringLiteral("contato@mercadinhoboavista.com.br")},
        {"ENQUADRAMENTO_FEDERAL", 1},
        {"CSOSN", 1}, // 102
        {"TIPO_CUPOM", 1},
        {"TIPO_ATENDIMENTO", 1},
        {"FINALIZA_ESTOQUE", 3},
        {"CFOP_ST", 5405},
        {"NFCE_SSL", 0},
        {"TOKEN_NFCE", QStringLiteral("DEMO0000000000000000000000000000000001")},
        {"CERTIFICADO_VALIDADE", today.addYears(1)},
        {"OBSERVACAO_NFCE", QStringLiteral("Obrigado pela preferência!")},
        {"OBSERVACAO_PEDIDO", QStringLiteral("Pedido sujeito à disponibilidade de estoque.")},
        {"OBSERVACAO_ORCAMENTO", QStringLiteral("Orçamento válido por 7 dias.")},
        {"NFE_SERIE", 1},
    };
    // Leaves out columns that the first company fills, such as COMPLEMENTO, TOKEN_NFCE and
    // CERTIFICADO_VALIDADE, so this row also shows a company with those not given.
    Row normal{
        {"COD_GERENCIADOR", demo::kEmpresaNormal},
        {"RAZAO_SOCIAL", QStringLiteral("COMERCIAL PAULISTA DE ALIMENTOS S.A.")},
        {"FANTASIA", QStringLiteral("EMPÓRIO PAULISTA")},
        {"ENDERECO", QStringLiteral("RUA DOMINGOS DE MORAIS")},
        {"NUMERO", QStringLiteral("2781")},
        {"BAIRRO", QStringLiteral("VILA MARIANA")},
        {"COD_CIDADE", 3550308},
        {"CIDADE", QStringLiteral("SÃO PAULO")},
        {"UF", QStringLiteral("SP")},
        {"CEP", QStringLiteral("04035001")},
        {"CNPJ", QString::fromLatin1(demo::kCnpjEmpresaNormal)},
        {"INSCRICAO_ESTADUAL", QStringLiteral("111222330446")},
        {"FONE1", QStringLiteral("1150834400")},
        {"ENQUADRAMENTO_FEDERAL", 0},
        {"ALIQ_ICMS", 18.0}, // internal rate of SP, for CST 00 items
        {"CSOSN", 0},
        {"TIPO_CUPOM", 0},
        {"TIPO_ATENDIMENTO", 1},
        {"FINALIZA_ESTOQUE", 0},
        {"CFOP_ST", 0},
        {"NFCE_SSL", 0},
        {"OBSERVACAO_PEDIDO", QStringLiteral("Entrega em até 2 dias úteis.")},
        {"OBSERVACAO_ORCAMENTO", QStringLiteral("Preços sujeitos a alteração.")},
        {"NFE_SERIE", 1},
    };
    return {simples, normal};
}

// One administrator and one ordinary user. RELATORIOS_NFCE is 0 for the first and 1 for the
// second, while both have NFCE set to 1.
QList<Row> users()
{
    return {
        {{"COD_USUARIO", 1}, {"NOME", QStringLiteral("ADMIN")}, {"SENHA", QStringLiteral("admin")},
         {"TIPO_USUARIO", 1}, {"RELATORIOS_NFCE", 0}, {"NFCE", 1}},
        {{"COD_USUARIO", 2}, {"NOME", QStringLiteral("CAIXA")}, {"SENHA", QStringLiteral("caixa")},
         {"TIPO_USUARIO", 0}, {"RELATORIOS_NFCE", 1}, {"NFCE", 1}},
    };
}

// Builds a product with the common defaults: active, in stock with 100 units, no tax substitution
// and no approximate tax of its own. Barcode, unit and NCM are QVariant so that a product can
// leave them null. Special cases change the returned row before it is added.
Row product(int code, int company, const QString &description, const QVariant &barcode, double price,
            const QVariant &unit, const QVariant &ncm, const QString &sitTrib = QStringLiteral("102"))
{
    return {
        {"COD_PRODUTO", code}, {"COD_GERENCIADOR", company}, {"DESCRICAO", description},
        {"CODIGO_DE_BARRAS", barcode}, {"VALOR_VENDA", price}, {"UNIDADE", unit}, {"NCM", ncm},
        {"SIT_TRIB", sitTrib}, {"SUBST_TRIB", 0}, {"ORIGEM", 0}, {"ICMS_MODALIDADE", 3},
        {"ST_IPI_SAIDA", QStringLiteral("99")}, {"ST_PIS", QStringLiteral("49")}, {"ST_COFINS", QStringLiteral("49")},
        {"VLR_APROX_TRIBUTOS", 0.0}, {"ESTOQUE", 100.0}, {"TIPO_PRODUTO", 1}, {"STATUS", 0}, {"SEM_GTIN", 0},
        {"DATA_CADASTRO", QDate::currentDate()},
    };
}

// Codes 1 to 12, 120 and 312 belong to the first company and 1001 and 1002 to the second. Several
// descriptions share the word CAFE, including the inactive product and the service, so a search by
// that word meets items of different kinds.
QList<Row> products()
{
    QList<Row> p;
    const int c1 = demo::kEmpresaSimples, c2 = demo::kEmpresaNormal;
    p << product(1, c1, QStringLiteral("CAFE TORRADO E MOIDO 500G"), QStringLiteral("7891000000014"), 18.90, QStringLiteral("UN"), QStringLiteral("09012100"));
    p << product(2, c1, QStringLiteral("CAFE EM PO TRADICIONAL 250G"), QStringLiteral("7891000000021"), 9.99, QStringLiteral("UN"), QStringLiteral("09012100"));
    p << product(3, c1, QStringLiteral("DESCAFEINADO SOLUVEL 100G"), QStringLiteral("7891000000038"), 15.49, QStringLiteral("UN"), QStringLiteral("21011110"));
    p << product(4, c1, QStringLiteral("ARROZ BRANCO TIPO 1 5KG"), QStringLiteral("7891000000045"), 24.90, QStringLiteral("UN"), QStringLiteral("10063021"));
    p << product(5, c1, QStringLiteral("FEIJAO CARIOCA 1KG"), QStringLiteral("7891000000052"), 8.49, QStringLiteral("UN"), QStringLiteral("07133319"));
    // Tax substitution needs its parts to agree: SIT_TRIB 500 replaces the default 102, SUBST_TRIB
    // is switched on and a CEST is added.
    Row refri = product(6, c1, QStringLiteral("REFRIGERANTE COLA 2L"), QStringLiteral("7891000000069"), 9.49, QStringLiteral("UN"), QStringLiteral("22021000"), QStringLiteral("500"));
    refri["SUBST_TRIB"] = 1;
    refri["CEST"] = QStringLiteral("0300700");
    p << refri;
    // Sold by weight and without a barcode, so SEM_GTIN is set to say that the missing code is
    // intended.
    Row pao = product(7, c1, QStringLiteral("PAO FRANCES"), QVariant(), 14.90, QStringLiteral("KG"), QStringLiteral("19059090"));
    pao["SEM_GTIN"] = 1;
    p << pao;
    // A price of zero: this item is registered but has no selling price.
    p << product(8, c1, QStringLiteral("BALA DE GOMA A GRANEL"), QStringLiteral("7891000000106"), 0.0, QStringLiteral("UN"), QStringLiteral("17049020"));
    // Unit and NCM are null here, which exercises a product whose tax registration is incomplete.
    p << product(9, c1, QStringLiteral("PRODUTO SEM CADASTRO FISCAL"), QStringLiteral("7891000000113"), 5.00, QVariant(), QVariant());
    // Differs from an ordinary product by STATUS 1, where the default is 0.
    Row inactive = product(10, c1, QStringLiteral("CAFE GOURMET (FORA DE LINHA)"), QVariant(), 39.90, QStringLiteral("UN"), QStringLiteral("09012100"));
    inactive["STATUS"] = 1;
    p << inactive;
    // TIPO_PRODUTO 2 replaces the default 1 for a service, and the NCM is eight zeros because it
    // is not goods.
    Row service = product(11, c1, QStringLiteral("CAFE - SERVICO DE ENTREGA"), QVariant(), 7.00, QStringLiteral("UN"), QStringLiteral("00000000"));
    service["TIPO_PRODUTO"] = 2;
    p << service;
    // Its NCM 04012010 is absent from ibpt(), so the 12.5 set below has a use. Product 5 also
    // lacks a row there but keeps 0.0, which gives the case with neither source.
    Row leite = product(12, c1, QStringLiteral("LEITE INTEGRAL 1L"), QStringLiteral("7891000000120"), 5.79, QStringLiteral("UN"), QStringLiteral("04012010"));
    leite["VLR_APROX_TRIBUTOS"] = 12.5; // own percentage, used when the NCM has no IBPT row
    p << leite;
    p << product(120, c1, QStringLiteral("ACUCAR CRISTAL 2KG"), QStringLiteral("7891000001202"), 10.98, QStringLiteral("UN"), QStringLiteral("17019900"));
    p << product(312, c1, QStringLiteral("OLEO DE SOJA 900ML"), QStringLiteral("7891000003121"), 7.49, QStringLiteral("UN"), QStringLiteral("15079011"));
    // The second company's products pass "000" in place of the default "102", in line with its
    // normal tax regime.
    p << product(1001, c2, QStringLiteral("AZEITE EXTRA VIRGEM 500ML"), QStringLiteral("7891000010013"), 42.90, QStringLiteral("UN"), QStringLiteral("15092000"), QStringLiteral("000"));
    p << product(1002, c2, QStringLiteral("QUEIJO PARMESAO KG"), QVariant(), 119.90, QStringLiteral("KG"), QStringLiteral("04069010"), QStringLiteral("000"));
    return p;
}

// One table holds customers and representatives, told apart by the flags cliente and
// representante. City and state are the same for each row built here, whichever company it belongs
// to.
Row empresa(int code, int company, const QString &name, const QString &fantasia, const QString &doc,
            int cliente, int representante, int status = 0)
{
    return {
        {"COD_EMPRESA", code}, {"COD_GERENCIADOR", company}, {"RAZAO_SOCIAL", name}, {"FANTASIA", fantasia},
        {"CPF_CNPJ", doc}, {"TIPO_CLIENTE", cliente}, {"TIPO_REPRESENTANTE", representante},
        {"TIPO_FORNECEDOR", 0}, {"TIPO_TRANSPORTADORA", 0}, {"STATUS", status},
        {"CIDADE", QStringLiteral("PORTO ALEGRE")}, {"UF", QStringLiteral("RS")}, {"COD_CIDADE", 4314902},
        {"DATA_CADASTRO", QDate::currentDate()},
    };
}

// Codes 1 and 7 are the final consumer of each company and have no document. insertDemoRows
// repeats these two codes in CODIGO_CONSUMIDOR, so they must change together. Code 6 passes status
// 1 and is the inactive customer.
QList<Row> empresas()
{
    const int c1 = demo::kEmpresaSimples, c2 = demo::kEmpresaNormal;
    return {
        empresa(1, c1, QStringLiteral("CONSUMIDOR FINAL"), QStringLiteral("CONSUMIDOR"), QString(), 1, 0),
        empresa(2, c1, QStringLiteral("MARIA APARECIDA DOS SANTOS"), QStringLiteral("MARIA"), QStringLiteral("52998224725"), 1, 0),
        empresa(3, c1, QStringLiteral("PADARIA SAO JORGE LTDA"), QStringLiteral("PADARIA SAO JORGE"), QStringLiteral("45678901000175"), 1, 0),
        empresa(4, c1, QStringLiteral("JOAO CARLOS PEREIRA"), QStringLiteral("JOAO REPRESENTANTE"), QStringLiteral("98765432100"), 0, 1),
        empresa(5, c1, QStringLiteral("ANA PAULA FERREIRA"), QStringLiteral("ANA"), QStringLiteral("11144477735"), 0, 1),
        empresa(6, c1, QStringLiteral("CLIENTE INATIVO DA SILVA"), QStringLiteral("INATIVO"), QStringLiteral("12345678909"), 1, 0, 1),
        empresa(7, c2, QStringLiteral("CONSUMIDOR FINAL"), QStringLiteral("CONSUMIDOR"), QString(), 1, 0),
    };
}

// Each company gets its own copy of the six forms. Only the card forms carry a brand and a CNPJ;
// the others hold empty strings there.
QList<Row> paymentForms()
{
    QList<Row> rows;
    struct F { int code; const char *desc; const char *forma; const char *bandeira; const char *cnpj; };
    const F forms[] = {
        {1, "DINHEIRO", "01 - Dinheiro", "", ""},
        {2, "CHEQUE", "02 - Cheque", "", ""},
        {3, "CARTAO DE CREDITO VISA", "03 - Cartão Crédito", "01 - Visa", "01027058000191"},
        {4, "CARTAO DE CREDITO MASTERCARD", "03 - Cartão Crédito", "02 - Mastercard", "01027058000191"},
        {5, "CARTAO DE DEBITO ELO", "04 - Cartão Débito", "06 - Elo", "01027058000191"},
        {6, "PIX", "17 - PIX", "", ""},
    };
    // SEQUENCIAL runs on across companies while COD_FORMA_PAGAMENTO starts again: the first
    // company gets 1 to 6, the second 7 to 12, both with form codes 1 to 6.
    int seq = 1;
    for (int company : {demo::kEmpresaSimples, demo::kEmpresaNormal})
        for (const F &f : forms)
            rows << Row{{"SEQUENCIAL", seq++}, {"COD_FORMA_PAGAMENTO", f.code}, {"COD_GERENCIADOR", company},
                        {"DESCRICAO", QString::fromUtf8(f.desc)}, {"FORMA_PAGAMENTO", QString::fromUtf8(f.forma)},
                        {"BANDEIRA", QString::fromUtf8(f.bandeira)}, {"CNPJ", QString::fromUtf8(f.cnpj)}};
    return rows;
}

// Declared early because the definition stands in a second unnamed namespace, after loadDemoData.
void insertDemoRows(QSqlDatabase db, QStringList &report);

QList<Row> ibpt()
{
    // Approximate federal burden (percent) per NCM; 07133319 has no row on purpose.
    const QList<QPair<QString, double>> rates = {
        {"09012100", 15.28}, {"21011110", 18.91}, {"10063021", 9.25}, {"22021000", 31.90},
        {"19059090", 17.43}, {"17049020", 33.63}, {"17019900", 16.15}, {"15079011", 13.45},
        {"15092000", 14.53}, {"04069010", 16.20},
    };
    QList<Row> rows;
    for (const auto &r : rates)
        rows << Row{{"NCM_IBPT", r.first}, {"ALIQNACIONAL_IBPT", r.second}};
    return rows;
}

} // namespace

QStringList loadDemoData(QSqlDatabase db)
{
    QStringList report;
    // One existing company is enough to skip the whole load, so real data is not mixed with demo
    // rows and a second run adds nothing.
    if (sql::scalar(db, QStringLiteral("select count(*) from GERENCIADOR")).toInt() > 0)
        return report;
    // All or nothing: a failure leaves the database as it was, so the next run retries.
    tudoOuNada(db, [&] {
        // Cleared inside the unit of work, so lines from an attempt that did not finish are not
        // repeated if the work runs again.
        report.clear();
        insertDemoRows(db, report);
    });
    return report;
}

namespace {
// Companies go in first and the rows that carry their codes follow. Report lines are added after
// the insert they describe, so an exception leaves out the group that failed.
void insertDemoRows(QSqlDatabase db, QStringList &report)
{
    insertAll(db, QStringLiteral("GERENCIADOR"), companies());
    // Points each company at its final consumer in EMPRESAS: 1 for the first, 7 for the second.
    // Those customers are inserted further down, within the same unit of work.
    insertAll(db, QStringLiteral("GERENCIADOR_PARAMETROS"),
              {{{"COD_GERENCIADOR", demo::kEmpresaSimples}, {"CODIGO_CONSUMIDOR", 1}},
               {{"COD_GERENCIADOR", demo::kEmpresaNormal}, {"CODIGO_CONSUMIDOR", 7}}});
    report << QStringLiteral("Empresas de demonstração: 2");
    insertAll(db, QStringLiteral("USUARIOS"), users());
    report << QStringLiteral("Usuários de demonstração: ADMIN (administrador) e CAIXA");
    // Kept in a variable so that the reported count comes from the list actually inserted, here 16
    // products.
    const QList<Row> p = products();
    insertAll(db, QStringLiteral("PRODUTOS"), p);
    report << QStringLiteral("Produtos: %1").arg(p.size());
    const QList<Row> e = empresas();
    insertAll(db, QStringLiteral("EMPRESAS"), e);
    report << QStringLiteral("Clientes e representantes: %1").arg(e.size());
    const QList<Row> f = paymentForms();
    insertAll(db, QStringLiteral("FORMAS_PAGAMENTO"), f);
    report << QStringLiteral("Formas de pagamento: %1").arg(f.size());
    const QList<Row> t = ibpt();
    insertAll(db, QStringLiteral("IBPT"), t);
    report << QStringLiteral("Tabela IBPT: %1 NCM").arg(t.size());
    insertAll(db, QStringLiteral("NFE_AUTORIZADOS"),
              {{{"SEQUENCIAL", 1}, {"DESCRICAO", QStringLiteral("CONTABILIDADE EXATA LTDA")}, {"CPF_CNPJ", QStringLiteral("11222333000181")}}});
    report << QStringLiteral("Autorizados a obter o XML: 1");
}
} // namespace

} // namespace tkavlo

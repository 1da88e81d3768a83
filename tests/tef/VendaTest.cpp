/*
 * Checks the payment side of a TEF sale: payment descriptions, money conversion, totals, payment
 * lookup and the INI file that keeps the operation. Money is compared as whole ten-thousandths, so
 * 96.5 becomes 965000 and sums can be tested for exact equality. Most tests fill a TVenda by
 * assigning its fields and adding payments through pagar, then read the totals or look a payment
 * up. The persistence tests call Gravar on one object and Ler on a second one built on the same
 * path, so nothing can survive in memory between them.
 */
#include "device/TefError.h"
#include "tef/VendaClass.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo::tef;

namespace {

// ASSERT_TRUE needs a void function and ends only this helper when it fails; the calling test goes
// on. The file is closed when f goes out of scope, so the text is on disk before the caller reads
// it.
void escrever(const QString &arquivo, const QByteArray &texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// Adds an entry to v.Pagamentos and hands back its address so that the caller can set further
// flags. Tests keep that pointer while adding more payments, so an entry must not move when the
// list grows.
TPagamento *pagar(TVenda &v, const char *tipo, double valor, const char *nsu = "", const char *rede = "")
{
    TPagamento *p = v.Pagamentos.New();
    p->TipoPagamento = QString::fromUtf8(tipo);
    p->ValorPago = paraDinheiro(valor);
    p->NSU = QString::fromUtf8(nsu);
    p->Rede = QString::fromUtf8(rede);
    return p;
}

} // namespace

TEST(TefFormasPagamento, DescricaoPorCodigoExato)
{
    // A code must match as a whole: "3" is not padded to "03" and "03 " is not trimmed, and both
    // give an empty description, as does the unlisted "07".
    const struct { const char *codigo; const char *descricao; } casos[] = {
        {"01", "Dinheiro"}, {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"}, {"06", "Vale Refeição"},
        {"99", "Outros"}, {"3", ""}, {"07", ""}, {"", ""}, {"03 ", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(DescricaoTipoPagamento(QString::fromUtf8(c.codigo)), QString::fromUtf8(c.descricao)) << c.codigo;
    EXPECT_EQ(TextoFormaPagamento(QStringLiteral("03")), QStringLiteral("03 - Cartão de Crédito"));
}

TEST(TefDinheiro, ConversaoArredondamentoEFormato)
{
    // Ties go to the even cent: 10.125 gives 10.12 and 10.135 gives 10.14. The tie is judged on
    // the decimal value: 2.675 is held in binary slightly below itself, yet 2.68 is expected.
    const struct { double valor; double dois; const char *br; } casos[] = {
        {10.125, 10.12, "10,12"}, {10.135, 10.14, "10,14"}, {0.005, 0.0, "0,00"}, {1234.5, 1234.5, "1.234,50"},
        {-16.5, -16.5, "-16,50"}, {2.675, 2.68, "2,68"},
    };
    for (const auto &c : casos) {
        EXPECT_DOUBLE_EQ(arredonda2(c.valor), c.dois) << c.valor;
        EXPECT_EQ(formatoBr(c.dois), QLatin1String(c.br)) << c.valor;
    }
    EXPECT_EQ(paraDinheiro(0.00005), 1); // rounds to the nearest ten-thousandth
    EXPECT_EQ(paraDinheiro(96.5), 965000);
    // Typed digits count as cents and separators are dropped: "1" is 0.01 and "1.234,56" is read
    // as 123456 cents. Eleven digits are too many and give 0, not a shortened number.
    const struct { const char *texto; double valor; } digitados[] = {
        {"1", 0.01}, {"12345", 123.45}, {"1.234,56", 1234.56}, {"", 0}, {"99999999999", 0},
    };
    for (const auto &d : digitados)
        EXPECT_DOUBLE_EQ(centavosDigitados(QLatin1String(d.texto)), d.valor) << d.texto;
}

TEST(TefVenda, TotaisEmDinheiroExato)
{
    struct Caso {
        double inicial, desconto, acrescimo;
        std::vector<std::pair<double, bool>> pagamentos; // value, cancelled
        double totalVenda, totalPago, troco;
    };
    // The sale total is initial minus discount plus surcharge, 100 - 5 + 1.5 = 96.5, and the
    // change is paid minus total, 80 - 96.5 = -16.5, negative while money is owed. A cancelled
    // payment does not count: 10 and a cancelled 5.55 make 10. With doubles 0.1 + 0.2 would miss
    // 0.3; the integer amounts meet it exactly.
    const Caso casos[] = {
        {100, 5, 1.5, {{80, false}}, 96.5, 80, -16.5},
        {10, 0, 0, {{10, false}, {5.55, true}}, 10, 10, 0},
        {10, 0, 0, {}, 10, 0, -10},
        {10, 0, 0, {{3, true}}, 10, 0, -10},
        {0.1, 0, 0.2, {{0.1, false}, {0.2, false}}, 0.3, 0.3, 0},
        {20, 0, 0, {{10.125, false}}, 20, 10.12, -9.88}, // sum rounded half to even
    };
    for (const Caso &c : casos) {
        TVenda v(QStringLiteral("/nao/usado.ini"));
        v.ValorInicial = paraDinheiro(c.inicial);
        v.TotalDesconto = paraDinheiro(c.desconto);
        v.TotalAcrescimo = paraDinheiro(c.acrescimo);
        for (auto [valor, cancelado] : c.pagamentos)
            pagar(v, "01", valor)->Cancelada = cancelado;
        EXPECT_EQ(v.TotalVenda(), paraDinheiro(c.totalVenda)) << c.inicial;
        EXPECT_EQ(v.TotalPago(), paraDinheiro(c.totalPago)) << c.inicial;
        EXPECT_EQ(v.Troco(), paraDinheiro(c.troco)) << c.inicial;
    }
}

TEST(TefVenda, AcharConfirmarECancelarPagamento)
{
    TVenda v(QStringLiteral("/nao/usado.ini"));
    pagar(v, "03", 10, "000001", "REDE")->Cancelada = true;
    // Same network, NSU and value as the cancelled first payment, so the lookup below shows that
    // the earliest entry wins.
    TPagamento *segundo = pagar(v, "03", 10, "000001", "REDE");
    pagar(v, "04", 20, "000002", "REDE");

    EXPECT_EQ(v.Pagamentos.AcharPagamento("REDE", "000001", 10.0), v.Pagamentos.Objects(0)); // cancelled not skipped
    EXPECT_EQ(v.Pagamentos.AcharPagamento("REDE", "000001", 10.01), nullptr);
    EXPECT_EQ(v.Pagamentos.AcharPagamento("OUTRA", "000001", 10.0), nullptr);
    EXPECT_EQ(v.Pagamentos.AcharPagamento("REDE", "000003", 10.0), nullptr);

    EXPECT_TRUE(v.Pagamentos.ConfirmarPagamento("REDE", "000002", 20.0));
    EXPECT_TRUE(v.Pagamentos.Objects(2)->Confirmada);
    // One cent off the value finds no payment: the call returns false and leaves the flag as it
    // was.
    EXPECT_FALSE(v.Pagamentos.CancelarPagamento("REDE", "000002", 19.99));
    EXPECT_FALSE(v.Pagamentos.Objects(2)->Cancelada);
    EXPECT_FALSE(segundo->Confirmada);
}

TEST(TefVenda, GravarELerDevolvemAMesmaOperacao)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Venda.ini"));
    // Sections from an earlier, longer sale. Gravar must replace the whole file, because a
    // left-over payment section could be read back as part of a later sale.
    escrever(arquivo, "[Antiga]\nX=1\n[Pagto005]\nValor=9\n");
    TVenda v(arquivo);
    v.NumOperacao = 42;
    v.DHInicio = QDateTime(QDate(2026, 3, 1), QTime(9, 8, 7, 654));
    v.Status = stsEmPagamento;
    v.ValorInicial = paraDinheiro(100);
    // Uses all four decimals, so a file that kept only cents would fail the 12345 check below.
    v.TotalDesconto = paraDinheiro(1.2345);
    v.TotalAcrescimo = paraDinheiro(0.5);
    TPagamento *a = pagar(v, "01", 10, "", "");
    a->Confirmada = true;
    TPagamento *b = pagar(v, "03", 30.5, "000123", "REDE SÃO JOÃO");
    b->RedeCNPJ = QStringLiteral("11222333000181");
    b->Saque = 20;
    b->Desconto = 0.1;
    // A third has no finite decimal form; the file must carry enough digits for the value read
    // back to compare equal.
    b->Acrescimo = 1.0 / 3.0;
    TPagamento *c = pagar(v, "04", 5.55, "000124", "REDE");
    c->Cancelada = true;
    // An invalid time must come back invalid and not be filled with the current one.
    c->Hora = QDateTime();
    v.Gravar();

    // The raw text is searched because Ler alone would not reveal a stale section that it skips.
    QFile bruto(arquivo);
    ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
    const QByteArray texto = bruto.readAll();
    EXPECT_FALSE(texto.contains("Antiga"));
    EXPECT_FALSE(texto.contains("Pagto005"));
    EXPECT_TRUE(texto.contains("[Pagto002]"));
    EXPECT_TRUE(texto.contains("Cancelada=1"));

    TVenda lida(arquivo);
    lida.Ler();
    EXPECT_EQ(lida.NumOperacao, 42);
    EXPECT_EQ(lida.DHInicio, v.DHInicio);
    EXPECT_EQ(lida.Status, stsEmPagamento);
    EXPECT_EQ(lida.ValorInicial, v.ValorInicial);
    EXPECT_EQ(lida.TotalDesconto, 12345);
    EXPECT_EQ(lida.TotalAcrescimo, v.TotalAcrescimo);
    ASSERT_EQ(lida.Pagamentos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TPagamento &o = *v.Pagamentos.Objects(i), &l = *lida.Pagamentos.Objects(i);
        EXPECT_EQ(l.TipoPagamento, o.TipoPagamento) << i;
        EXPECT_EQ(l.ValorPago, o.ValorPago) << i;
        EXPECT_EQ(l.Hora, o.Hora) << i;
        EXPECT_EQ(l.NSU, o.NSU) << i;
        EXPECT_EQ(l.Rede, o.Rede) << i;
        EXPECT_EQ(l.RedeCNPJ, o.RedeCNPJ) << i;
        EXPECT_EQ(l.Acrescimo, o.Acrescimo) << i;
        EXPECT_EQ(l.Desconto, o.Desconto) << i;
        EXPECT_EQ(l.Saque, o.Saque) << i;
        EXPECT_EQ(l.Confirmada, o.Confirmada) << i;
        EXPECT_EQ(l.Cancelada, o.Cancelada) << i;
    }
    // 10 + 30.5; the cancelled 5.55 stays out after the reload too.
    EXPECT_EQ(lida.TotalPago(), paraDinheiro(40.5));
}

TEST(TefVenda, LerArquivosIncompletos)
{
    QTemporaryDir dir;
    const struct {
        const char *conteudo;
        int pagamentos;
        const char *tipoPrimeiro;
        int numOperacao;
    } casos[] = {
        {"[Venda]\nNumOperacao=7\n[Pagto000]\nTipoPagamento=03\nValor=1\n[Pagto002]\nTipoPagamento=04\n", 1, "03", 7},
        {"[Pagto000]\nValor=2.5\n", 1, "99", 0},
        {"[Venda]\nNumOperacao=abc\nStatus=x\n[Valores]\nValorInicial=dez\n", 0, "", 0},
        {"", 0, "", 0},
    };
    for (const auto &c : casos) {
        const QString arquivo = dir.filePath(QStringLiteral("v.ini"));
        escrever(arquivo, c.conteudo);
        TVenda v(arquivo);
        // Filled beforehand to prove that Ler replaces the number and the payment list instead of
        // adding to them.
        v.NumOperacao = 99;
        pagar(v, "01", 1);
        v.Ler();
        EXPECT_EQ(v.NumOperacao, c.numOperacao) << c.conteudo;
        EXPECT_EQ(v.Status, stsLivre) << c.conteudo;
        EXPECT_EQ(v.ValorInicial, 0) << c.conteudo;
        ASSERT_EQ(v.Pagamentos.Count(), c.pagamentos) << c.conteudo;
        if (c.pagamentos) {
            EXPECT_EQ(v.Pagamentos.Objects(0)->TipoPagamento, QLatin1String(c.tipoPrimeiro));
        }
    }
    TVenda semArquivo(dir.filePath(QStringLiteral("nao-existe.ini")));
    semArquivo.Ler();
    EXPECT_EQ(semArquivo.NumOperacao, 0);
    EXPECT_LE(qAbs(semArquivo.DHInicio.secsTo(QDateTime::currentDateTime())), 5); // default: now
}

TEST(TefVenda, GravarEmPastaInexistenteLevantaErroSemAlterarAOperacao)
{
    TVenda v(QStringLiteral("/nao/existe/pasta/Venda.ini"));
    v.NumOperacao = 3;
    pagar(v, "01", 1);
    // The failed write surfaces as a TefError, and the operation in memory must stay intact so
    // that the caller still holds it.
    EXPECT_THROW(v.Gravar(), TefError);
    EXPECT_EQ(v.NumOperacao, 3);
    EXPECT_EQ(v.Pagamentos.Count(), 1);
}

// Sales that must end and numbers that must be accounted for: the NFC-e road, the voiding and
// the tax authority (sefaz-sim over TLS) on a database on a private Firebird server.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceInutilizacao.h"
#include "checkout/NfceIssue.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceServicosEmpresa.h"
#include "data/DemoData.h"
#include "engine.hpp"
#include "fiscal/exchange/Inutilizacao.h"
#include "fiscal/exchange/WebServices.h"
#include "core/uf.hpp"
#include "sale/ItemCupom.h"
#include "sale/SaleEntry.h"
#include "tests/support/FirebirdServer.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;
const QString kJustificativa = QStringLiteral("Numeros pulados por falha no sistema");

class FimENumeros : public test::NfceNoServidor {
protected:
    // A sale of company 1 of `n` units of product `produto` rung up one item each, with the
    // items of `cancelados` (1-based) then cancelled on the screen; its number and total.
    std::pair<int, double> venda(int produto, int n, double unitario, QList<int> cancelados = {})
    {
        const Sessao sessao{inst->db(), inst->gerenciador(), {}, 1, true};
        SaleEntry v(sessao, TipoDocumento::Cupom);
        v.inicia(QString());
        const sql::Row p = sql::select(inst->db(), "select * from PRODUTOS where COD_PRODUTO = ?", {produto}).first();
        QList<sql::Row> itens;
        for (int i = 0; i < n; ++i)
            itens << itemcupom::doProduto(p, sessao.gerenciador, v.codCupom(), 1, unitario, std::nullopt);
        v.insereItens(itens);
        for (const int item : cancelados)
            EXPECT_TRUE(v.cancelaItem(item));
        const TotaisDocumento t = v.totais();
        v.cupom()["DESCONTO"] = t.desconto;
        v.cupom()["SUBTOTAL"] = t.total + t.desconto;
        v.cupom()["STATUS"] = 0;
        v.grava();
        return {v.codCupom(), t.total};
    }

    NfceOutcome emitir(const std::pair<int, double> &v, QStringList *linhas = nullptr)
    {
        NfceCallbacks cb;
        cb.writePdf = [](const NfceDanfeJob &job) { return job.pdfFolder + "/danfe.pdf"; };
        cb.appendLine = [linhas](const QString &l) {
            if (linhas)
                *linhas << l;
        };
        return NfceIssue(inst->db(), inst->gerenciador(), inst->local(), cb).emitir(NfceSale{kEmpresa, v.first, v.second});
    }

    // Numbers voided at the authority by someone else (another program of the shop).
    void inutilizadosNaSefaz(int de, int ate)
    {
        NfceServicosEmpresa servicos(inst->db(), kEmpresa, inst->local(), QDate::currentDate());
        fiscal::exchange::PedidoInutilizacao pedido;
        pedido.cUF = fiscal::SiglaParaUF(servicos.settings().uf.toStdString());
        pedido.tpAmb = servicos.settings().ambiente;
        pedido.ano = QDate::currentDate().year();
        pedido.cnpj = servicos.gerenciador().value("CNPJ").toString().trimmed().toStdString();
        pedido.serie = 1;
        pedido.nNFIni = de;
        pedido.nNFFin = ate;
        pedido.xJust = kJustificativa.toStdString();
        const auto r = fiscal::exchange::inutilizar(servicos.webServices(), pedido,
                                                    fiscal::exchange::assinarInutilizacao(pedido, servicos.certificado()),
                                                    servicos.pastaSchemas());
        ASSERT_EQ(r.cStat, 102) << r.xMotivo;
    }

    int nfces() { return inst->contar("select count(*) from NFCE where COD_GERENCIADOR = ?", {kEmpresa}); }

};

} // namespace

// Sales that end: a document the authority would refuse for its size is refused by the till
// before a number is drawn (and never called "perhaps authorised"); the authority refuses such
// a message with 214.
TEST_F(FimENumeros, VendaGrandeDemaisRecusadaAntesDoNumero)
{
    // 990 items with the longest description the first screen keeps: the document passes 500 KB.
    sql::updateRows(inst->db(), "PRODUTOS", {{"DESCRICAO", QString(96, QLatin1Char('X')) + QStringLiteral(" CAFE 500G")}},
                    {{"COD_PRODUTO", 1}});
    const auto grande = venda(1, 990, 1.0);
    QString mensagem;
    try {
        emitir(grande);
        ADD_FAILURE() << "a sale too large was issued";
    } catch (const FalhaNfce &f) {
        EXPECT_EQ(f.classe, FalhaNfce::Classe::Recusada);
        mensagem = QString::fromUtf8(f.what());
    }
    EXPECT_TRUE(mensagem.contains("acima do limite de 500 KB") && mensagem.contains("Divida a venda"))
        << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains("autorizada")) << "never sent, so never perhaps authorised";
    EXPECT_EQ(nfces(), 0) << "no number drawn";
    EXPECT_EQ(inst->sim().requisicoes("enviNFe"), 0);
    EXPECT_TRUE(NfceInutilizacao::lacunas(inst->db(), kEmpresa).isEmpty());
    EXPECT_FALSE(QDirIterator(inst->home() + "/Danfes", {"*-nfe.xml"}, QDir::Files, QDirIterator::Subdirectories).hasNext())
        << "no document saved";

    // The next sale takes number 1.
    const NfceOutcome pequena = emitir(venda(1, 2, 1.0));
    EXPECT_TRUE(pequena.autorizada);
    EXPECT_EQ(pequena.codNfce, 1);

    // The authority itself refuses a batch message above the limit, whole, with 214: the
    // authorised document padded inside its NFe element (still a well-formed batch).
    QFile f(pequena.arquivoXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::string nfe = QString::fromUtf8(f.readAll()).toStdString();
    nfe = nfe.substr(nfe.find("<NFe "), nfe.find("</NFe>") + 6 - nfe.find("<NFe "));
    nfe.insert(nfe.find("</NFe>"), "<!--" + std::string(fiscal::exchange::kTamanhoMaximoLote, 'x') + "-->");
    NfceServicosEmpresa servicos(inst->db(), kEmpresa, inst->local(), QDate::currentDate());
    fiscal::exchange::PedidoServico p;
    p.operacao = "NFeAutorizacao";
    p.dadosMsg = fiscal::exchange::mensagemDoLote("4.00", "1", true, {nfe});
    p.elementosResposta = {"nfeResultMsg"};
    p.prefixo = "grande";
    p.parteEnvio = "env-lot";
    p.parteResposta = "pro-lot";
    fiscal::exchange::ResultadoWS r;
    const std::string resposta = servicos.webServices().trocar(p, r);
    EXPECT_NE(resposta.find("<cStat>214</cStat>"), std::string::npos) << resposta;
}

// Numbers: voiding is for gaps behind the counter; a number the authority holds as voided is
// skipped and recorded; the document numbers its items 1..n.
TEST_F(FimENumeros, NumerosContadosUmaVez)
{
    const NfceOutcome primeira = emitir(venda(1, 1, 10.0));
    ASSERT_TRUE(primeira.autorizada);
    ASSERT_EQ(primeira.codNfce, 1);
    const int ano = QDate::currentDate().year();
    NfceInutilizacao inutilizacao(inst->db(), inst->local());
    struct Faixa {
        int de, ate;
        const char *mensagem;
    } adiante[] = {
        {2, 3, "A faixa passa do último número usado na série 1 (nº 1)"},
        {1, 2, "A faixa passa do último número usado na série 1 (nº 1)"},
    };
    for (const Faixa &f : adiante) {
        SCOPED_TRACE(f.de);
        const InutilizacaoNfce r = inutilizacao.inutilizar(kEmpresa, 1, ano, f.de, f.ate, kJustificativa);
        EXPECT_EQ(r.resultado, InutilizacaoNfce::Resultado::Recusada);
        EXPECT_TRUE(r.mensagem.startsWith(f.mensagem)) << r.mensagem.toStdString();
    }
    EXPECT_EQ(inutilizacao.inutilizar(kEmpresa, 2, ano, 1, 1, kJustificativa).mensagem,
              QStringLiteral("Nenhum número da série 2 foi usado ainda: não há o que inutilizar."));
    EXPECT_EQ(inst->sim().requisicoes("inutNFe"), 0) << "refused before sending";

    // Numbers 2 and 3 voided at the authority by another program: the next sale is refused
    // with 206 under 2 and 3, each recorded as voided, and is authorised under 4.
    inutilizadosNaSefaz(2, 3);
    QStringList linhas;
    const NfceOutcome seguinte = emitir(venda(1, 1, 10.0), &linhas);
    EXPECT_TRUE(seguinte.autorizada) << seguinte.xMotivo.toStdString();
    EXPECT_EQ(seguinte.codNfce, 4);
    EXPECT_TRUE(linhas.contains("O nº 2 já está inutilizado na SEFAZ: a NFC-e segue com o próximo número."))
        << linhas.join("\n").toStdString();
    for (const int n : {2, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(inst->contar("select count(*) from NFCE where COD_GERENCIADOR = ? and COD_NFCE = ? and CSTAT = 206",
                               {kEmpresa, n}),
                  1);
        EXPECT_EQ(inst->contar("select count(*) from NFCE_INUTILIZACOES where COD_GERENCIADOR = ? and NUMERO_INICIAL = ? "
                               "and NUMERO_FINAL = ?",
                               {kEmpresa, n, n}),
                  1);
    }
    EXPECT_TRUE(NfceInutilizacao::lacunas(inst->db(), kEmpresa).isEmpty()) << "voided numbers are no gaps";

    // A voided number above every row is never drawn: the second screen's next NFC-e skips it.
    NfceRecords(inst->db()).registrarInutilizacao(kEmpresa, 1, ano, 5, 7, kJustificativa);
    const Sessao sessao{inst->db(), inst->gerenciador(), {}, 1, true};
    SaleEntry segunda(sessao, TipoDocumento::Nfce);
    segunda.inicia(QString());
    EXPECT_EQ(segunda.numero(), 8);
    segunda.cancela();

    // Item 2 of 3 cancelled on the screen: the document numbers its items 1 and 2, the rows
    // keep 1 and 3.
    const NfceOutcome comGap = emitir(venda(1, 3, 2.5, {2}));
    ASSERT_TRUE(comGap.autorizada) << comGap.xMotivo.toStdString();
    QFile xml(comGap.arquivoXml);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(xml.readAll());
    QStringList nItens;
    for (const auto &m : QRegularExpression(QStringLiteral("<det nItem=\"(\\d+)\"")).globalMatch(texto))
        nItens << m.captured(1);
    EXPECT_EQ(nItens, QStringList({"1", "2"}));
    QList<int> linhasDoBanco;
    for (const sql::Row &r : sql::select(inst->db(),
                                         "select COD_ITEM from NFCE_PRODUTOS where COD_GERENCIADOR = ? and COD_NFCE = ? "
                                         "order by COD_ITEM",
                                         {kEmpresa, comGap.codNfce}))
        linhasDoBanco << r.value("COD_ITEM").toInt();
    EXPECT_EQ(linhasDoBanco, QList<int>({1, 3}));
}

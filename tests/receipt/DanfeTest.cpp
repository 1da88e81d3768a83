/*
 * Renders the consumer receipt and reads the result back as a person or a scanner would: the text
 * of the PDF, the QR code on the page image, or the draw operations when no file is needed. The
 * cases start from an example sale, mostly the authorised one built here, and change the
 * document's fields or the options of the fixture's danfe before rendering. Printing leaves the
 * path of the file in ArquivoPDF, so that is read only after the print call it belongs to.
 */
#include "receipt/TDANFCeReport.h"
#include "receipt/DocumentoDanfe.h"

#include "NfceAutorizada.h"
#include "PrintTestKit.h"
#include "engine.hpp"
#include "reports/ReportError.h"
#include "tests/fiscal/exemplo_nfce.hpp"
#include "xml/nfe_reader.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tkavlo::receipt;
using namespace tkavlo::fiscal;

namespace {

// One key serves for the document's ID, its protocol, the cancellation event and the expected file
// names, so a change here has to be made in kQr and in the grouped key expected below as well.
const char *const kChave = "43230111222333000181650010000001241000123453";
const char *const kQr = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123453|2|1|1|3C5A7D1F2E9B8A6C4D3E2F1A0B9C8D7E6F5A4B3C";

// A procEventoNFe of the cancellation as the till files it (the retEvento of the authority).
std::string procEventoCancelamento(const char *cStat)
{
    // The event carries two protocol numbers: the one being cancelled (ending in 12345) inside
    // detEvento and the cancellation's own (ending in 99999) inside retEvento. They differ so that
    // a reader picking up the wrong one is noticed. Only cStat varies between callers.
    return std::string("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
                       "<infEvento Id=\"ID110111") + kChave + "01\"><tpEvento>110111</tpEvento><detEvento versao=\"1.00\">"
           "<descEvento>Cancelamento</descEvento><nProt>143230000012345</nProt><xJust>Cliente desistiu da compra"
           "</xJust></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb>"
           "<verAplic>SIM</verAplic><cOrgao>43</cOrgao><cStat>" + cStat + "</cStat><xMotivo>Evento registrado</xMotivo>"
           "<chNFe>" + kChave + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2023-01-15T10:40:05-03:00</dhRegEvento><nProt>143230000099999</nProt></infEvento></retEvento>"
           "</procEventoNFe>";
}

// The rich example sale, signed and authorised.
NFe autorizada()
{
    // The sale is filled first and the signed and authorised parts are set over it. Tests that
    // need an unsent document reset procNFe and leave the rest as it is.
    NFe n;
    teste::PreencherNfceRica(n);
    n.infNFe.ID = std::string("NFe") + kChave;
    n.infNFeSupl.qrCode = kQr;
    n.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "143230000012345";
    n.procNFe.dhRecbto = DataHora::De(2023, 1, 15, 10, 21, 2);
    n.procNFe.chNFe = kChave;
    return n;
}

// Each test gets its own temporary folder and a new TDANFCeReport, so options set in one test do
// not reach the next.
class DanfeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TDANFCeReport danfe;

    void SetUp() override
    {
        // These subfolders do not exist yet in the new temporary directory, so writing the PDF
        // depends on their being created along the way.
        danfe.PathPDF = dir.filePath(QStringLiteral("Danfes/202301/NFCe"));
        danfe.MostraPreview = false;
    }
    // The receipt's text as pdftotext reads it, blanks collapsed.
    QString texto(const NFe &n)
    {
        // Passing the document by pointer prints it without an engine. The PDF stays on disk
        // afterwards, which lets a test go on to scan the same file.
        danfe.ImprimirDANFEPDF(&n);
        // Setting TKAVLO_KEEP_PDF to a folder keeps a copy after the temporary directory is gone.
        // QFile::copy does not overwrite, so a file of the same name left by an earlier run stays
        // as it was.
        if (const QString keep = qEnvironmentVariable("TKAVLO_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(danfe.ArquivoPDF(), keep + u'/' + QFileInfo(danfe.ArquivoPDF()).fileName());
        return tkavlo::test::pdfText(danfe.ArquivoPDF()).simplified();
    }
    // The expected texts are UTF-8 literals with accents and dashes, so they are decoded as such
    // before the search.
    static bool has(const QString &text, const char *part) { return text.contains(QString::fromUtf8(part)); }
};

} // namespace

TEST_F(DanfeTest, AuthorisedReceiptReadsAsTheLawAsksAndItsQrCodeScans)
{
    const NFe n = autorizada();
    const QString text = texto(n);
    EXPECT_EQ(danfe.ArquivoPDF(), QDir(danfe.PathPDF).absoluteFilePath(QString::fromLatin1(kChave) + "-nfe.pdf"));
    // The figures hang together: 45,17 less discounts of 1,50 is 43,67, and payments of 20,00 and
    // 28,67 make 48,67, which leaves 5,00 of change. The third item is 0,75 × 14,90 = 11,175,
    // printed as 11,18. Because line breaks are collapsed, one expected string can span several
    // cells or lines.
    for (const char *part : {
             "CNPJ: 11.222.333/0001-81 LOJA EXEMPLO LTDA",
             "RUA DOS ANDRADAS, 100 CENTRO - PORTO ALEGRE - RS 90020-000 Fone: (51) 3333-4444",
             "DANFE NFC-e – Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "# Cód Descrição Qtd Un Vl Unit. Vl Total",
             "001 1 CAFÉ TORRADO 500G 2 UN X 12,50 25,00", "Desconto -1,00 Valor Líquido 24,00",
             "003 3 PÃO FRANCÊS KG 0,75 UN X 14,90 11,18", "QTD. TOTAL DE ITENS 003", "VALOR TOTAL R$ 45,17",
             "Descontos R$ -1,50", "VALOR A PAGAR R$ 43,67", "FORMA DE PAGAMENTO Valor Pago", "Dinheiro 20,00",
             "Cartão de Crédito Visa 28,67", "Troco R$ 5,00", "Consulte pela Chave de Acesso em",
             "www.sefaz.rs.gov.br/nfce/consulta", "4323 0111 2223 3300 0181 6500 1000 0001 2410 0012 3453",
             "CONSUMIDOR CPF: 123.456.789-09 CONSUMIDOR TESTE",
             "NFC-e nº 000000124 Série 001 15/01/2023 10:20:30 Protocolo de Autorização: 143230000012345",
             "Data de Autorização 15/01/2023 10:21:02",
             "Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ 3,69", "Obrigado pela preferência",
             "tKavlo NFC-e - TRAVEK Sistemas"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text.toStdString();
    EXPECT_FALSE(has(text, "Via "));  // no copy marker once authorised
    EXPECT_FALSE(has(text, "HOMOLOGAÇÃO"));
    EXPECT_FALSE(has(text, "NÃO ENVIADA"));

    // Text extraction cannot see the QR code, so the page is turned into an image and scanned.
    // Comparing with a one-element list also requires that exactly one code is found.
    const QString png = tkavlo::test::pdfPageToPng(danfe.ArquivoPDF(), dir.filePath(QStringLiteral("pagina")));
    EXPECT_EQ(tkavlo::test::qrCodesOnImage(png), QStringList{QString::fromLatin1(kQr)});
}

TEST_F(DanfeTest, SignedButNeverSentShowsTheRedNoticeAndTheCopyMarker)
{
    NFe n = autorizada();
    // An empty ProcNFe takes away the status, the protocol and the receipt date together, which is
    // what makes the document count as not sent.
    n.procNFe = ProcNFe{};
    n.ide.tpAmb = TpAmb::taHomologacao;
    danfe.ViaConsumidor = true;
    const QString text = texto(n);
    EXPECT_TRUE(has(text, "NFC-E NÃO ENVIADA PARA SEFAZ"));
    EXPECT_FALSE(has(text, "4323 0111 2223"));
    EXPECT_TRUE(has(text, "15/01/2023 10:20:30 Via Consumidor"));
    EXPECT_FALSE(has(text, "Protocolo de Autorização"));
    EXPECT_TRUE(has(text, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO SEM VALOR FISCAL"));

    // Colour is lost in the extracted text, so the notice is looked up among the draw operations.
    // The flag starts false, so a missing notice fails the test just as a wrong colour does.
    const tkavlo::reports::RenderedReport r = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false);
    bool red = false;
    for (const auto &op : r.pages[0].ops)
        if (op.lines.contains(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ")))
            red = op.font.color == QColor(Qt::red);
    EXPECT_TRUE(red);

    // The same document is printed again with only the option changed, so the copy marker follows
    // ViaConsumidor and nothing in the sale.
    danfe.ViaConsumidor = false;
    EXPECT_TRUE(has(texto(n), "15/01/2023 10:20:30 Via do Estabelecimento"));
}

// The copy the customer takes is the consumer's unless the till asks for the establishment's
// (the second copy of an offline contingency); "Via Empresa" is not a copy the manual knows.
TEST_F(DanfeTest, ContingencyCopiesAreTheConsumersAndTheEstablishments)
{
    NFe n = autorizada();
    n.procNFe = ProcNFe{};
    // Offline emission without an authorisation is what makes a contingency pending. Both
    // conditions are needed: once the protocol is put back at the end, the answer turns false
    // although tpEmis is still offline.
    n.ide.tpEmis = TpEmis::teOffLine;
    EXPECT_TRUE(contingenciaPendente(n));
    // A new TDANFCeReport is used here instead of the fixture's, so the consumer's copy is shown
    // to be the default and not the effect of an option.
    const QString consumidor = TDANFCeReport().Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText().simplified();
    EXPECT_TRUE(has(consumidor, "Via Consumidor")) << consumidor.toStdString();
    danfe.ViaConsumidor = false;
    const QString estabelecimento = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText().simplified();
    EXPECT_TRUE(has(estabelecimento, "Via do Estabelecimento")) << estabelecimento.toStdString();
    for (const QString &t : {consumidor, estabelecimento}) {
        EXPECT_FALSE(has(t, "Via Empresa"));
        EXPECT_TRUE(has(t, "EMITIDA EM CONTINGÊNCIA"));
    }
    n.procNFe = autorizada().procNFe;  // authorised: no copy marker, one copy
    EXPECT_FALSE(contingenciaPendente(n));
}

// What the DANFE of an engine's document prints is what its XML declares, not the sale's
// texts the model was filled with: one row per field where the writer changed the text.
TEST_F(DanfeTest, EnginesDocumentIsDrawnFromItsXml)
{
    NFeEngine engine;
    tkavlo::test::vendaComTextosDaLoja(engine);
    const NFe &venda = engine.NotasFiscais[0].NFe;
    // The XML is parsed into a second model next to the engine's own. venda holds the texts as
    // typed and xml the texts as written, and the receipt has to match the second.
    const NFe xml = LerNFe(engine.NotasFiscais[0].XMLOriginal());
    // Each row pairs a label for failure messages with a getter. Applying the same getter to both
    // models yields the text that must appear and the one that must not.
    const std::vector<std::pair<const char *, std::function<std::string(const NFe &)>>> campos = {
        {"primeiro item em homologação", [](const NFe &n) { return n.det[0].prod.xProd; }},
        {"descrição com acentos e aspas", [](const NFe &n) { return n.det[1].prod.xProd; }},
        {"município do emitente", [](const NFe &n) { return n.emit.EnderEmit.xMun; }},
        {"informações complementares", [](const NFe &n) { return n.infAdic.infCpl; }},
    };
    danfe.SetNFeEngine(&engine);
    danfe.ImprimirDANFEPDF();
    const QString text = tkavlo::test::pdfText(danfe.ArquivoPDF()).simplified();
    for (const auto &[nome, valor] : campos) {
        const QString assinado = QString::fromStdString(valor(xml)), digitado = QString::fromStdString(valor(venda));
        // If the writer had left a field unchanged, the two checks below would contradict each
        // other, so a row without a difference stops the test here.
        ASSERT_NE(assinado, digitado) << nome;
        EXPECT_TRUE(text.contains(assinado)) << nome << ": " << assinado.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(digitado)) << nome << ": " << digitado.toStdString();
    }
    EXPECT_TRUE(has(text, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    EXPECT_TRUE(has(text, "CAFE ESPECIAL"));
    // The typed item had typographic quotes around ESPECIAL, and none may reach the paper.
    EXPECT_FALSE(has(text, "“"));
}

TEST_F(DanfeTest, ConsumerIdentification)
{
    struct Caso {
        const char *cpfCnpj, *estrangeiro, *esperado;
        bool nome;
    };
    // The length of the number picks the label and mask: 11 digits give a CPF, 14 a CNPJ. The last
    // row has neither a number nor a foreign ID, and then the name is left out even though the
    // document still holds one.
    const Caso casos[] = {{"12345678909", "", "CONSUMIDOR CPF: 123.456.789-09", true},
                          {"11222333000181", "", "CONSUMIDOR CNPJ: 11.222.333/0001-81", true},
                          {"", "AB123456", "CONSUMIDOR Id. Estrangeiro: AB123456", true},
                          {"", "", "CONSUMIDOR NÃO IDENTIFICADO", false}};
    for (const Caso &c : casos) {
        NFe n = autorizada();
        n.dest.CNPJCPF = c.cpfCnpj;
        n.dest.idEstrangeiro = c.estrangeiro;
        const QString text = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.esperado))) << c.esperado;
        EXPECT_EQ(text.contains(QStringLiteral("CONSUMIDOR TESTE")), c.nome) << c.esperado;
    }
}

TEST_F(DanfeTest, TotalsPaymentsAndChangeByCondition)
{
    NFe n = autorizada();
    // The discount is stored per item and again in the totals, so both have to be cleared for the
    // receipt to show none.
    for (Det &d : n.det)
        d.prod.vDesc = Decimal4();
    n.total.icmsTot.vDesc = Decimal4();
    // With no change recorded in the document, the 3,50 set on the report itself is what gets
    // printed.
    n.pag.vTroco = Decimal4();
    danfe.vTroco = 3.5;
    danfe.DescricaoPagamentos.autorizacao = true;
    QString text = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
    // With no discount, freight or surcharge the amount to pay equals the total, so the line is
    // dropped. It comes back below once freight and a surcharge are added.
    EXPECT_FALSE(text.contains(QStringLiteral("VALOR A PAGAR R$")));
    EXPECT_FALSE(text.contains(QStringLiteral("Descontos R$")));
    // plainText puts each text on its own line, so the line break in the search marks the end of
    // the item's label.
    EXPECT_FALSE(text.contains(QStringLiteral("Desconto\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Troco R$\n3,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cartão de Crédito Visa - Aut: 123456")));

    // Freight and surcharge go into the item and the totals alike, since the receipt prints them
    // in both places. The second item becomes 8,99 + 2,00 = 10,99 and the third 11,18 + 1,00 =
    // 12,18.
    n.det[1].prod.vFrete = Decimal4(2);
    n.total.icmsTot.vFrete = Decimal4(2);
    n.det[2].prod.vOutro = Decimal4(1);
    n.total.icmsTot.vOutro = Decimal4(1);
    text = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
    for (const char *part : {"Frete\n+2,00\nValor Líquido\n10,99", "Acréscimo\n+1,00\nValor Líquido\n12,18",
                             "Frete R$\n+2,00", "Acréscimos R$\n+1,00", "VALOR A PAGAR R$"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

TEST_F(DanfeTest, SummarisedReceiptKeepsEverythingButTheItems)
{
    const NFe n = autorizada();
    const QString full = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
    const auto resumo = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, true);
    const QString text = resumo.plainText();
    EXPECT_TRUE(full.contains(QStringLiteral("CAFÉ TORRADO")));
    EXPECT_FALSE(text.contains(QStringLiteral("CAFÉ TORRADO")));
    EXPECT_FALSE(text.contains(QStringLiteral("Descrição")));
    for (const char *part : {"VALOR TOTAL R$", "Dinheiro", "4323 0111", "CONSUMIDOR CPF", "Tributos Totais"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    bool qr = false;
    // The QR code is drawn as squares and has no text, so its presence in the summary is read from
    // the kind of the operations.
    for (const auto &op : resumo.pages[0].ops)
        qr = qr || op.kind == tkavlo::reports::DrawOp::Kind::Squares;
    EXPECT_TRUE(qr);
    // Turning the items off by option must give the same text as asking for the summary through
    // the last argument.
    danfe.ImprimeItens = false;
    EXPECT_EQ(danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText(), text);
}

TEST_F(DanfeTest, ItemLineStylesAndLateralQrCode)
{
    NFe n = autorizada();
    danfe.SetImprimeEmUmaLinha(true);
    QString text = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
    // One line per item: the description is cut to what fits beside the numbers.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n001 1 CAFÉ TORRADO \\S* *2 UN X 12,50 25,00\\n"))))
        << text.toStdString();
    // The two line styles exclude each other: choosing two lines switches the single-line one off,
    // with no need to reset it first.
    danfe.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(danfe.ImprimeEmUmaLinha());
    danfe.ImprimeCodigoEan = true;
    text = danfe.Renderizar(n, TDANFCeReport::Layout::Venda, false).plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("001 7891000315507 CAFÉ TORRADO 500G")));
    EXPECT_TRUE(text.contains(QStringLiteral("002 2 REFRIGERANTE 2L")));  // no GTIN: product code

    danfe.ImprimeQRCodeLateral = true;
    // Beside the text the code has less room, so the page is written again and scanned once more
    // to see that it still decodes.
    text = texto(n);
    EXPECT_TRUE(has(text, "NFC-e nº 000000124"));
    EXPECT_TRUE(has(text, "Protocolo de Autorização: 143230000012345"));
    const QString png = tkavlo::test::pdfPageToPng(danfe.ArquivoPDF(), dir.filePath(QStringLiteral("lateral")));
    EXPECT_EQ(tkavlo::test::qrCodesOnImage(png), QStringList{QString::fromLatin1(kQr)});
}

TEST_F(DanfeTest, CancelledReceiptAndItsFileName)
{
    NFe n = autorizada();
    // The cancelled receipt needs both the flag and the data read from the event. The flag alone
    // would give no protocol or time for the cancellation.
    danfe.NFeCancelada = true;
    danfe.ViaConsumidor = false;
    danfe.Cancelamento = cancelamentoDoXml(procEventoCancelamento("135"));
    danfe.ImprimirEVENTOPDF(&n);
    // The different suffix keeps this PDF from replacing the one of the sale, which has the same
    // key and folder.
    EXPECT_TRUE(danfe.ArquivoPDF().endsWith(QString::fromLatin1(kChave) + "-cancelado-nfe.pdf"));
    const QString text = tkavlo::test::pdfText(danfe.ArquivoPDF()).simplified();
    for (const char *part : {"DANFE NFC-e - Documento Auxiliar DOCUMENTO CANCELADO",
                             "CNPJ:11222333000181 IE:096/0000010", "CONSUMIDOR CPF: 123.456.789-09 CONSUMIDOR TESTE",
                             "# Cód Descrição Qtd Un Vl Unit. Vl Total",
                             "001 1 CAFÉ TORRADO 500G 2 UN X 12,50 25,00", "003 3 PÃO FRANCÊS KG 0,75 UN X 14,90 11,18",
                             "Número 000000124 - Série 001", "Emissão 15/01/2023 10:20:30 - Via do Estabelecimento",
                             "NFC-e CANCELADA", "Consulta via leitor de QR Code",
                             "Protocolo de Autorização: 143230000012345 15/01/2023 10:21:02",
                             "Protocolo de Cancelamento: 143230000099999 15/01/2023 10:40:05"})
        EXPECT_TRUE(has(text, part)) << part << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("096/0000010")), 1) << text.toStdString();  // the registration once
}

TEST_F(DanfeTest, CancellationIsReadFromTheRegisteredEventOnly)
{
    struct Caso {
        const char *cStat;
        bool registrado;
    };
    // The three events differ only in cStat, and the 573 one carries a protocol number too. The
    // status alone therefore decides whether a cancellation is taken as registered.
    for (const Caso &c : {Caso{"135", true}, Caso{"155", true}, Caso{"573", false}}) {
        const CancelamentoDanfe lido = cancelamentoDoXml(procEventoCancelamento(c.cStat));
        EXPECT_EQ(!lido.vazio(), c.registrado) << c.cStat;
        if (c.registrado) {
            EXPECT_EQ(lido.nProt, QStringLiteral("143230000099999"));
            // Instants are compared, so the check does not depend on the offset the time was
            // stored with.
            EXPECT_EQ(lido.dhRegEvento.Instante(), DataHora::Ler("2023-01-15T10:40:05-03:00")->Instante());
        }
    }
    EXPECT_TRUE(cancelamentoDoXml("").vazio());
    // XML that breaks off midway gives an empty result, as an empty text does, and not an
    // exception.
    EXPECT_TRUE(cancelamentoDoXml("<procEventoNFe><retEvento>").vazio());
}

TEST_F(DanfeTest, DocumentComesFromTheEngineOrTheCallFails)
{
    // FAIL returns from the test without throwing, so the catch below handles only errors raised
    // by the print call.
    try {
        danfe.ImprimirDANFEPDF();
        FAIL() << "no document and no engine";
    } catch (const tkavlo::reports::ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Componente NFe não atribuído"));
    }
    NFeEngine engine;
    danfe.SetNFeEngine(&engine);
    EXPECT_THROW(danfe.ImprimirDANFEPDF(), tkavlo::reports::ReportError);  // engine with no documents
    engine.NotasFiscais.Add().NFe = autorizada();
    // The file name follows NomeDocumento when it is set, with the .xml extension replaced by
    // .pdf, in place of the key.
    danfe.NomeDocumento = QStringLiteral("copia.xml");
    danfe.ImprimirDANFEPDF();
    EXPECT_TRUE(danfe.ArquivoPDF().endsWith(QStringLiteral("/copia.pdf")));
}

TEST_F(DanfeTest, PrintingGoesToTheNamedPrinterAndFailsClearly)
{
    const NFe n = autorizada();
    // Without an Imprimir callback the name is looked up among the installed printers, and an
    // unknown one is an error that names it, not a silent switch to another printer.
    danfe.Impressora = QStringLiteral("ROLO_INEXISTENTE");
    try {
        danfe.ImprimirDANFE(&n);
        FAIL() << "a missing printer must fail";
    } catch (const tkavlo::reports::ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impressora \"ROLO_INEXISTENTE\" não encontrada."));
    }
    tkavlo::reports::PrintOptions seen;
    QSizeF page;
    danfe.NumCopias = 2;
    // Once set, the callback takes the place of real printing, so the same missing printer no
    // longer fails. It copies the options and the first page's size out for the checks below, and
    // returning true reports success.
    danfe.Imprimir = [&](const tkavlo::reports::RenderedReport &r, const tkavlo::reports::PrintOptions &o) {
        seen = o;
        page = r.pages.value(0).size;
        return true;
    };
    danfe.ImprimirDANFE(&n);
    EXPECT_EQ(seen.printerName, QStringLiteral("ROLO_INEXISTENTE"));
    EXPECT_EQ(seen.copies, 2);
    EXPECT_EQ(seen.jobTitle, QString::fromLatin1(kChave) + "-nfe.xml");
    EXPECT_FALSE(seen.askPrinter);
    EXPECT_EQ(page.width(), 80.0);  // 302 px at 96 dpi
    EXPECT_GT(page.height(), 100.0);
}

TEST_F(DanfeTest, AuthorisedFileReadBackRendersTheSame)
{
    // An nfeProc as the engine stores it after authorisation, read back with the reader.
    const tkavlo::test::NfceAutorizada lida = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta");
    const std::string &chave = lida.chave;
    const QString text = texto(lida.nfe);
    // This protocol number comes from the wrapped file, not from autorizada(), whose number ends
    // in 12345. It can only be here if the reader took it from the protNFe.
    EXPECT_TRUE(has(text, "Protocolo de Autorização: 143230000099999"));
    EXPECT_TRUE(has(text, "VALOR A PAGAR R$ 43,67"));
    EXPECT_TRUE(text.contains(QString::fromStdString(chave).left(4) + u' ' + QString::fromStdString(chave).mid(4, 4)));
}

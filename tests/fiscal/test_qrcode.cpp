/*
 * Checks the QR Code address built for an NFC-e against fixed strings. The fixture loads a small
 * address table and a CSC token with its id; a test then calls QrCodeNfce, which picks the base
 * address by state and environment and appends parameters that end in a SHA-1 hash. Table and
 * configuration are set up afresh for each test, so a test may change them before it asks for the
 * address. As the hash covers the parameters, a changed input needs a recomputed hash in the
 * expected string.
 */
#include <gtest/gtest.h>

#include "core/erro.hpp"
#include "qrcode/qrcode.hpp"

using namespace tkavlo::fiscal;

namespace {
// Hashes below were computed with sha1sum over the parameter strings.
const char* kChave = "43230111222333000181650010000001241000123457";         // online
// Differs from kChave in the 35th digit, 1 to 9, and in the check digit: the sum grows by 8 x 2 =
// 16, its remainder modulo 11 goes from 4 to 9, and 11 - 9 gives 2 instead of 7.
const char* kChaveOff = "43230111222333000181650010000001249000123452";      // tpEmis 9
const char* kDigest = "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=";
// Hex of the base64 characters themselves, not of the decoded digest: "m9" becomes 6D39.
const char* kDigestHexUp = "6D395A7251544B4D7876374131426C6E662F6E6D4E4756582B4E383D";
const char* kDigestHexLow = "6d395a7251544b4d7876374131426c6e662f6e6d4e4756582b4e383d";

// Only the RS_H base already ends in "?p="; the others leave it to the builder.
const char* kTabela = R"([NFCe_RS_P]
URL-QRCode_2.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-QRCode_1.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-ConsultaNFCe_2.00=www.sefaz.rs.gov.br/nfce/consulta
[NFCe_RS_H]
URL-QRCode_2.00=https://homologacao.rs/qrcode?p=
[NFCe_SP_H]
URL-QRCode_2.00=https://homologacao.sp/qrcode
[NFCe_BA_H]
URL-QRCode_2.00=https://homologacao.ba/qrcode
)";

class QRCode : public ::testing::Test {
protected:
    void SetUp() override {
        servicos.DefinirTexto(kTabela);
        geral.SetCSC("  CSCTESTE123 ");
        geral.SetIdCSC("000001");
    }
    std::string V2(int cUF, TpAmb amb, const char* chave) {
        return QrCodeNfce(servicos, geral)
            .GetURLQRCode(cUF, amb, chave, "", DataHora::De(2023, 1, 15, 10, 20, 30), Decimal4(99.5), Decimal4(0),
                          kDigest, 4.00);
    }
    NFeServicos servicos;
    ConfigGeral geral;
};
}  // namespace

TEST_F(QRCode, TokenAparadoEIdCSCComSeisDigitos) {
    EXPECT_EQ(geral.CSC(), "CSCTESTE123");
    // Ids are padded to six digits; text that is not a number, or is empty, becomes zero.
    for (auto [entrada, esperado] : {std::pair{"1", "000001"}, {"000001", "000001"}, {"abc", "000000"}, {"", "000000"}}) {
        geral.SetIdCSC(entrada);
        EXPECT_EQ(geral.IdCSC(), esperado) << entrada;
    }
}

TEST_F(QRCode, Versao2OnlineComIdSemZeros) {
    EXPECT_EQ(V2(43, TpAmb::taProducao, kChave),
              std::string("https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=") + kChave +
                  "|2|1|1|955868888A368E31B14DA2E004D32B3483F9CF44");
}

TEST_F(QRCode, BaseQueJaTemPNaoDuplica) {
    std::string qr = V2(43, TpAmb::taHomologacao, kChave);
    EXPECT_EQ(qr.find("?p="), qr.rfind("?p="));
    EXPECT_EQ(qr.rfind("https://homologacao.rs/qrcode?p=4323", 0), 0u);
}

TEST_F(QRCode, OfflineLevaDiaTotalEDigestNaCaixaDoEstado) {
    struct Caso { int cUF; const char* hex; const char* hash; };
    // The state code passed in decides the letter case and the table section, not the key, which
    // starts with 43 in both cases. From 2023-01-15 only the day, 15, is used.
    for (Caso c : {Caso{29, kDigestHexUp, "82B8E0BCEFB6F36407B9750C23F73AF9BA29E64E"},
                   Caso{35, kDigestHexLow, "16F7B10D5953BCA58DBFC3E0C05663AE3DB873D5"}}) {
        std::string qr = V2(c.cUF, TpAmb::taHomologacao, kChaveOff);
        EXPECT_NE(qr.find(std::string(kChaveOff) + "|2|2|15|99.50|" + c.hex + "|1|" + c.hash), std::string::npos)
            << qr;
    }
    EXPECT_EQ(DigestHex("/=", 41), "2f3d");
    EXPECT_EQ(DigestHex("/=", 50), "2f3d");
    EXPECT_EQ(DigestHex("/=", 43), "2F3D");
}

TEST_F(QRCode, TokenDeReservaSemCSC) {
    geral.SetCSC("");
    // Built from the key and the id: 11222333 (CNPJ root), "TK", 23 (year), 0001 (last four digits
    // of the id).
    EXPECT_EQ(TokenReserva(kChave, "000001"), "11222333TK230001");
    std::string qr = V2(43, TpAmb::taProducao, kChave);
    // The last 41 characters are the separator and the 40 hex digits of the hash.
    EXPECT_EQ(qr.substr(qr.size() - 41), "|894D2C0901F6252BD8312D57833F1EAF8A8E1C83");
}

TEST_F(QRCode, Versao1ComIdDeSeisDigitosEDataEmHex) {
    geral.versaoQRCode = VersaoQRCode::veqr100;
    DataHora dh = DataHora::De(2023, 1, 15, 10, 20, 30);
    // Minus 180 minutes gives the "-03:00" that ends the hex date as 2D30333A3030.
    dh.offsetMinutos = -180;
    std::string qr = QrCodeNfce(servicos, geral)
                         .GetURLQRCode(43, TpAmb::taProducao, kChave, "12345678909", dh, Decimal4(99.5),
                                       Decimal4(1.25), kDigest, 4.00);
    EXPECT_EQ(qr, std::string("https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=") + kChave +
                      "&nVersao=100&tpAmb=1&cDest=12345678909&dhEmi=323032332D30312D31355431303A32303A33302D30333A3030"
                      "&vNF=99.50&vICMS=1.25&digVal=" + kDigestHexUp +
                      "&cIdToken=000001&cHashQRCode=5F5722EA039414DADD3E3875E3D03BB2825B0F4B");
}

TEST_F(QRCode, VersaoAjustadaPeloLayout) {
    EXPECT_EQ(AjustarVersaoQRCode(VersaoQRCode::veqr000, 4.00), 1);
    EXPECT_EQ(AjustarVersaoQRCode(VersaoQRCode::veqr200, 4.00), 2);
    // Layout 3.10 yields 0 even when version 2 is configured.
    EXPECT_EQ(AjustarVersaoQRCode(VersaoQRCode::veqr200, 3.10), 0);
}

TEST_F(QRCode, ConsultaSemEsquemaUsadaComoGravada) {
    EXPECT_EQ(QrCodeNfce(servicos, geral).GetURLConsultaNFCe(43, TpAmb::taProducao, 4.00),
              "www.sefaz.rs.gov.br/nfce/consulta");
}

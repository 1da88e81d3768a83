// Which answers of the authority the till takes for a rejection, and which protocol authorises a
// document under a status code it does not know.
#include <gtest/gtest.h>

#include "fiscal/exchange/WebServices.h"

using namespace tkavlo::fiscal::exchange;

// No simple range fits this table: 201 and 225 are rejections while 204, a duplicate, lies between
// them and is not. Codes that are not known, such as 199 or 1200, must also give false, so that an
// unfamiliar answer is not taken for a refusal.
TEST(ClassificacaoStatus, SoUmStatusConhecidoComoRejeicaoERejeicao) {
    const struct {
        int cStat;
        bool rejeicao;
    } casos[] = {{100, false}, {150, false}, {110, false}, {301, false}, {204, false}, {103, false}, {105, false},
                 {108, false}, {160, false}, {199, false}, {0, false},   {1200, false}, {201, true},  {225, true},
                 {539, true},  {778, true},  {999, true},  {1026, true}, {1119, true}};
    for (const auto& c : casos) EXPECT_EQ(statusRejeicao(c.cStat), c.rejeicao) << c.cStat;
}

// Each refused row breaks a single condition of the first row, so a failure points at the check
// that was lost. The protocol number must be all digits, and 15 or 17 of them pass while 14 do
// not.
TEST(ClassificacaoStatus, AutorizacaoSobStatusDesconhecidoPedeProtocoloEDigest) {
    const std::string digest = "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=";
    const struct {
        const char* caso;
        int cStat;
        std::string nProt, digVal;
        bool autoriza;
    } casos[] = {
        {"unknown status, 15-digit protocol", 160, "135260000000001", digest, true},
        {"unknown status, 17-digit protocol", 1300, "13526000000000001", digest, true},
        {"no protocol number", 160, "", digest, false},
        {"protocol of 14 digits", 160, "13526000000000", digest, false},
        {"protocol with letters", 160, "13526000000000A", digest, false},
        {"no digest", 160, "135260000000001", "", false},
        {"a known rejection with a number", 539, "135260000000001", digest, false},
        {"an authorisation is already known", 100, "135260000000001", digest, false},
    };
    for (const auto& c : casos) {
        ProtocoloNFe p;
        p.cStat = c.cStat;
        p.nProt = c.nProt;
        p.digVal = c.digVal;
        EXPECT_EQ(autorizaComStatusDesconhecido(p), c.autoriza) << c.caso;
    }
}

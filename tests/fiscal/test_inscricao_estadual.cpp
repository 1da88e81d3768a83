// State registrations: one registration with correct check digits and one with a wrong
// digit per state, with the examples each state publishes where it has one.
#include <gtest/gtest.h>

#include "core/inscricao_estadual.hpp"

using tkavlo::fiscal::ValidarIE;

namespace {

// The numbers keep the punctuation in which they are usually written, so the cases also check that
// ValidarIE ignores it.
struct CasoIE {
    const char* uf;
    const char* valida;
    const char* invalida;
};

// A state appears more than once where it has several formats. In TO the long and the short form
// share the check digit 6, because the 01 after the first two digits takes no part in the sum. For
// RS, 224365879 with weights 2, 9, 8 down to 2 sums to 207; 207 mod 11 is 9, and 11 - 9 gives the
// final 2.
const CasoIE kCasos[] = {
    {"AC", "01.004.823/001-12", "01.004.823/001-13"},
    {"AL", "240000048", "240000049"},
    {"AP", "030123459", "030123458"},
    {"AM", "04.155.434-5", "04.155.434-4"},
    {"BA", "123456-63", "123456-64"},
    {"BA", "1000003-06", "1000003-07"},
    {"CE", "06000001-5", "06000001-6"},
    {"DF", "07300001001-09", "07300001001-08"},
    {"ES", "99999999-0", "99999999-1"},
    {"GO", "10.987.654-7", "10.987.654-8"},
    {"MA", "12000038-5", "12000038-6"},
    {"MT", "0013000001-9", "0013000001-8"},
    {"MS", "28.312.345-1", "28.312.345-2"},
    {"MG", "062.307.904/0081", "062.307.904/0082"},
    {"PA", "15-999999-5", "15-999999-4"},
    {"PB", "06000001-5", "06000001-4"},
    {"PR", "123.45678-50", "123.45678-51"},
    {"PE", "0321418-40", "0321418-41"},
    {"PE", "18.1.001.0000004-9", "18.1.001.0000004-8"},
    {"PI", "012345679", "012345678"},
    {"RJ", "99.999.99-3", "99.999.99-4"},
    {"RN", "20.040.040-1", "20.040.040-2"},
    {"RN", "20.0.040.040-0", "20.0.040.040-1"},
    {"RS", "224/3658792", "224/3658793"},
    {"RS", "0961234563", "0961234567"},
    {"RO", "0000000062521-3", "0000000062521-4"},
    {"RO", "101.62521-3", "101.62521-2"},
    {"RR", "24006628-1", "24006628-2"},
    {"SC", "251.040.852", "251.040.853"},
    {"SP", "110.042.490.114", "110.042.490.115"},
    {"SP", "111222330446", "111222333444"},
    {"SP", "P-01100424.3/002", "P-01100424.4/002"},
    {"SE", "27123456-3", "27123456-4"},
    {"TO", "29.01.022783-6", "29.01.022783-7"},
    {"TO", "290227836", "290227835"},
};

}  // namespace

TEST(InscricaoEstadual, DigitosVerificadoresDeCadaEstado) {
    for (const CasoIE& c : kCasos) {
        // The number goes first and the state second, the reverse of the order in CasoIE.
        EXPECT_TRUE(ValidarIE(c.valida, c.uf)) << c.uf << " " << c.valida;
        EXPECT_FALSE(ValidarIE(c.invalida, c.uf)) << c.uf << " " << c.invalida;
    }
}

// Most of these refusals start from the valid RS number 224/3658792, so that the state, the letter
// or the extra digit alone causes them.
TEST(InscricaoEstadual, EstadoErradoIsentoOuTextoNaoValem) {
    EXPECT_FALSE(ValidarIE("224/3658792", "SC"));  // an RS number checked by the SC rule
    // ISENTO is refused like other text: the function judges registration numbers, not the
    // exemption.
    EXPECT_FALSE(ValidarIE("ISENTO", "RS"));
    EXPECT_FALSE(ValidarIE("", "RS"));
    EXPECT_FALSE(ValidarIE("224365879A", "RS"));
    EXPECT_FALSE(ValidarIE("2243658792", "XX"));
    EXPECT_FALSE(ValidarIE("22436587920", "RS"));  // one digit too many
}

#include <gtest/gtest.h>

#include <vector>

#include "core/documento.hpp"
#include "key/chave.hpp"

using namespace tkavlo::fiscal;

namespace {
const DataHora kJan2023 = DataHora::De(2023, 1, 15, 10, 20, 30);
}

TEST(ChaveAcesso, ExemplosComDigito7e0) {
    // weighted sums 356 (r 4 -> 7) and 353 (r 1 -> 0), computed by hand
    EXPECT_EQ(GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, 12345, 1, 124),
              "43230111222333000181650010000001241000123457");
    EXPECT_EQ(GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, 12345, 1, 123),
              "43230111222333000181650010000001231000123450");
}

TEST(ChaveAcesso, CnpjPontuadoECurtoSaoNormalizados) {
    EXPECT_EQ(GerarChaveAcesso(43, kJan2023, "11.222.333/0001-81", 1, -1, 65, 12345, 1, 124),
              GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, 12345, 1, 124));
    std::string k = GerarChaveAcesso(35, kJan2023, "123.456.789-09", 920, -1, 65, 87654321, 1, 5);
    EXPECT_EQ(k.substr(6, 14), "00012345678909");
    EXPECT_TRUE(ValidarChave(k));  // series 920: the issuer is a CPF
}

TEST(ChaveAcesso, CNFSorteadoNuncaProibidoNemIgualAoNumero) {
    // scripted draws: the twenty forbidden codes and the number itself are skipped
    std::vector<int64_t> roteiro{0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                 77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                 56789012, 67890123, 78901234, 89012345, 90123456, 1234567,  124, 4242};
    std::size_t i = 0;
    EXPECT_EQ(SortearCNF(124, [&] { return roteiro.at(i++); }), 4242);
    EXPECT_EQ(i, roteiro.size());
    // real draws: in range, and the key built with them is valid
    for (int k = 0; k < 200; ++k) {
        std::string chave = GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, k % 2 ? 0 : -1, 1, 124);
        int64_t cnf = std::stoll(chave.substr(35, 8));
        ASSERT_TRUE(cnf >= 0 && cnf <= 99999998 && cnf != 124 && !CNFProibido(cnf)) << chave;
        ASSERT_TRUE(ValidarChave(chave)) << chave;
    }
}

TEST(ChaveAcesso, CNFInformadoProibidoEntraSemAlteracao) {
    for (int64_t c : {11111111LL, 12345678LL, 1234567LL}) {
        std::string k = GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, c, 1, 124);
        EXPECT_EQ(std::stoll(k.substr(35, 8)), c);
    }
    // below -1: zero, without drawing
    EXPECT_EQ(GerarChaveAcesso(43, kJan2023, "11222333000181", 1, -1, 65, -7, 1, 124).substr(35, 8), "00000000");
}

TEST(ChaveAcesso, Modulo11) {
    EXPECT_EQ(Modulo11("4323011122233300018165001000000124100012345"), '7');
    EXPECT_EQ(Modulo11("4323011122233300018165001000000123100012345"), '0');
    EXPECT_EQ(Modulo11("0"), '0');
}

struct CasoChave {
    const char* chave;
    bool valida;
};

class ValidacaoChave : public ::testing::TestWithParam<CasoChave> {};

TEST_P(ValidacaoChave, Resultado) { EXPECT_EQ(ValidarChave(GetParam().chave), GetParam().valida) << GetParam().chave; }

INSTANTIATE_TEST_SUITE_P(
    Tabela, ValidacaoChave,
    ::testing::Values(CasoChave{"43230111222333000181650010000001241000123457", true},
                      CasoChave{"NFe43230111222333000181650010000001241000123457", true},
                      CasoChave{"4323 0111 2223 3300 0181 6500 1000 0001 2410 0012 3457", true},
                      CasoChave{"43230111222333000181650010000001241000123458", false},   // check digit
                      CasoChave{"4323011122233300018165001000000124100012345", false},    // 43 digits
                      CasoChave{"432301112223330001816500100000012410001234577", false},  // 45 digits
                      CasoChave{"43231311222333000181650010000001241000123457", false},   // month 13 (dv ok)
                      CasoChave{"99230111222333000181650010000001241000123452", false},   // state 99
                      CasoChave{"43230111222333000182650010000001241000123459", false},   // CNPJ dv wrong
                      CasoChave{"", false}, CasoChave{"abc", false},
                      // alphanumeric CNPJ 12.ABC.345/01DE-35: letters count as ASCII - 48 in the check
                      // digit (7); the digits-only sum would give 4
                      CasoChave{"43261212ABC34501DE35650010000001251000123457", true},
                      CasoChave{"NFe43261212abc34501de35650010000001251000123457", true},
                      CasoChave{"43261212ABC34501DE35650010000001251000123454", false},  // digits-only check digit
                      CasoChave{"43261212ABC34501DE36650010000001251000123456", false},  // CNPJ dv wrong (key dv ok)
                      CasoChave{"43261212ABC34501DE356500100000012510001234A7", false},  // letter outside 7-18
                      CasoChave{"4A261212ABC34501DE35650010000001251000123457", false},  // letter in the state code
                      CasoChave{"3523010001234567890965920000000005187654321" "0", true}));

// The CNPJ check digits: every character counts as its ASCII code - 48 with weights 2..9 from the
// right, so numeric CNPJs keep their digits and the letters of an alphanumeric one take part.
TEST(Cnpj, DigitosVerificadoresNumericosEAlfanumericos) {
    const struct {
        const char* cnpj;
        bool valido;
    } casos[] = {
        {"11222333000181", true},
        {"11.222.333/0001-81", true},
        {"11222333000182", false},
        {"00000000000000", false},
        {"11111111111111", false},  // check digits right, but all equal
        {"12ABC34501DE35", true},   // the federal revenue's example
        {"12.ABC.345/01DE-35", true},
        {"12.abc.345/01de-35", true},  // taken in capitals
        {"12ABC34501DE53", false},
        {"12ABC34501DE3A", false},  // the check digits are digits
        {"AB12CD34EF5602", true},
        {"Z1Y2X3W4V5T617", true},
        {"Z1Y2X3W4V5T618", false},
        {"12ABC34501DE", false},
        {"12ABC34501DE351", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ValidarCNPJ(c.cnpj), c.valido) << c.cnpj;
}

TEST(ChaveAcesso, EmitenteComCnpjAlfanumerico) {
    const DataHora dez2026 = DataHora::De(2026, 12, 15, 10, 20, 30);
    const std::string k = GerarChaveAcesso(43, dez2026, "12.abc.345/01de-35", 1, -1, 65, 12345, 1, 125);
    EXPECT_EQ(k, "43261212ABC34501DE35650010000001251000123457");
    const PartesChave p = DecomporChave(k);
    EXPECT_EQ(p.documento, "12ABC34501DE35");
    EXPECT_EQ(p.nNF, 125);
    EXPECT_EQ(p.cDV, 7);
    EXPECT_EQ(ChaveDe("NFe" + k), k);
    EXPECT_EQ(MotivoChaveInvalida("43261212ABC34501DE356500100000012510001234A7"),
              "A chave só admite letras nas posições 7 a 18 (CNPJ do emitente)");
}

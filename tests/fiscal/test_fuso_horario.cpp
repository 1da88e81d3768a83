// Legal time of the issuer: the zone of each state and the conversion of an instant
// between UTC offsets (what the till does with the zone's offset).
#include <gtest/gtest.h>

#include "core/datahora.hpp"
#include "core/fuso_horario.hpp"

using namespace tkavlo::fiscal;

TEST(FusoHorario, ZonaLegalDoEstadoDoEmitente) {
    const std::pair<const char*, const char*> casos[] = {
        {"SP", "America/Sao_Paulo"}, {"rs", "America/Sao_Paulo"}, {"AM", "America/Manaus"},
        {"MT", "America/Cuiaba"},    {"AC", "America/Rio_Branco"}, {"PE", "America/Recife"},
        {"XX", ""},
    };
    for (const auto& [uf, fuso] : casos) EXPECT_EQ(FusoHorarioDaUF(uf), fuso) << uf;
    EXPECT_EQ(FusoHorarioDaUF("PE", 2605459), "America/Noronha");
}

TEST(FusoHorario, MesmoInstanteEmOutroOffset) {
    struct Caso {
        const char* lido;
        int offset;
        const char* esperado;
    } casos[] = {
        {"2026-12-15T04:16:00+00:00", -180, "2026-12-15T01:16:00-03:00"},
        {"2026-12-15T02:30:00-03:00", -240, "2026-12-15T01:30:00-04:00"},
        {"2026-01-01T02:00:00Z", -300, "2025-12-31T21:00:00-05:00"},   // back across the new year
        {"2024-02-28T23:30:00-03:00", 0, "2024-02-29T02:30:00+00:00"},  // into a leap day
    };
    for (const auto& c : casos) {
        const auto d = DataHora::Ler(c.lido);
        ASSERT_TRUE(d) << c.lido;
        EXPECT_EQ(d->NoOffset(c.offset).FormatarDataHoraTZ(), c.esperado) << c.lido;
    }
    EXPECT_EQ(DataHora::DoInstante(0, -120).FormatarDataHoraTZ(), "1969-12-31T22:00:00-02:00");
}

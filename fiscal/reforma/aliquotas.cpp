/*
 * Picks the IBS and CBS percentages of a year: the published ones first, then the configured ones
 * for each rate still empty.
 */
#include "reforma/aliquotas.hpp"

namespace tkavlo::fiscal::reforma {

AliquotasIbsCbs AliquotasPublicadas(int ano) {
    AliquotasIbsCbs a;
    if (ano == 2025 || ano == 2026) {
        a.ibsUF = Decimal4::DeBruto(1000);  // 0,1 %
        a.ibsMun = Decimal4();
        a.cbs = Decimal4::DeBruto(9000);  // 0,9 %
    } else if (ano == 2027 || ano == 2028) {
        a.ibsUF = Decimal4::DeBruto(500);  // 0,05 %
        a.ibsMun = Decimal4::DeBruto(500);
    }
    return a;
}

AliquotasIbsCbs AliquotasDoAno(int ano, const AliquotasIbsCbs& configuradas) {
    AliquotasIbsCbs a = AliquotasPublicadas(ano);
    // Tests whether a rate is present, not its value: the published zero ibsMun of 2026 stays
    // zero.
    if (!a.ibsUF) a.ibsUF = configuradas.ibsUF;
    if (!a.ibsMun) a.ibsMun = configuradas.ibsMun;
    if (!a.cbs) a.cbs = configuradas.cbs;
    return a;
}

}  // namespace tkavlo::fiscal::reforma

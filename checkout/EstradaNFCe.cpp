/*
 * Keeps a single factory for the NFC-e road and asks it for a new road on each request, falling
 * back to a road that refuses.
 */
#include "checkout/EstradaNFCe.h"

#include <stdexcept>

namespace tkavlo {

namespace {

class EstradaNaoConfigurada : public EstradaNFCe {
public:
    checkout::NfceOutcome emite(QSqlDatabase, const VendaFechada &, const ProgressoNfce &) override
    {
        throw std::runtime_error("A emissão de NFC-e não está configurada nesta versão do tKavlo. "
                                 "Para finalizar sem NFC-e, use TIPO_CUPOM 0 (cupom não fiscal) ou 2 (cupom A4).");
    }
};

FabricaEstradaNFCe &fabrica()
{
    static FabricaEstradaNFCe f;
    return f;
}

} // namespace

void setEstradaNFCe(FabricaEstradaNFCe f) { fabrica() = std::move(f); }

std::unique_ptr<EstradaNFCe> criaEstradaNFCe()
{
    // An unset factory and one that returns null both end in the refusing road, so the caller
    // never gets null.
    if (fabrica())
        if (auto estrada = fabrica()())
            return estrada;
    return std::make_unique<EstradaNaoConfigurada>();
}

} // namespace tkavlo

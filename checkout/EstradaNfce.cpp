/*
 * Lets another module supply the NFC-e road through a stored factory, and hands out a refusing
 * road while there is none.
 */
#include "checkout/EstradaNfce.h"

#include <stdexcept>

namespace tkavlo {

namespace {

class EstradaNaoConfigurada : public EstradaNfce {
public:
    checkout::NfceOutcome emite(QSqlDatabase, const VendaFechada &, const ProgressoNfce &) override
    {
        throw std::runtime_error("A emissão de NFC-e não está configurada nesta versão do tKavlo. "
                                 "Para finalizar sem NFC-e, use TIPO_CUPOM 0 (cupom não fiscal) ou 2 (cupom A4).");
    }
};

FabricaEstradaNfce &fabrica()
{
    // A function-local static is built on first use, so registration works even from another
    // file's static initialiser.
    static FabricaEstradaNfce f;
    return f;
}

} // namespace

void setEstradaNfce(FabricaEstradaNfce f) { fabrica() = std::move(f); }

std::unique_ptr<EstradaNfce> criaEstradaNfce()
{
    if (fabrica())
        if (auto estrada = fabrica()())
            return estrada;
    return std::make_unique<EstradaNaoConfigurada>();
}

} // namespace tkavlo

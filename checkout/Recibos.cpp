#include "Recibos.h"

#include <stdexcept>

namespace tkavlo {

namespace {

// Until the report engine is linked in, asking for a receipt says so plainly.
class RecibosIndisponiveis : public ImpressoraRecibos {
public:
    void pprCupom(const DadosRecibo &) override { falha(); }
    void pprCupomA4(const DadosRecibo &) override { falha(); }

private:
    [[noreturn]] static void falha()
    {
        throw std::runtime_error("A impressão do cupom não fiscal não está disponível nesta versão do tKavlo.");
    }
};

ImpressoraRecibos *g_recibos = nullptr;

} // namespace

ImpressoraRecibos &recibos()
{
    static RecibosIndisponiveis padrao;
    return g_recibos ? *g_recibos : padrao;
}

void setRecibos(ImpressoraRecibos *impressora) { g_recibos = impressora; }

} // namespace tkavlo

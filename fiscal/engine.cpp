#include "engine.hpp"

namespace tkavlo::fiscal {

NFeServicos& NFeEngine::Servicos() {
    const NFeServicos::Opcoes& o = servicos_.GetOpcoes();
    if (o.arquivoServicos != Configuracoes.arquivoServicos || o.pastaInstalacao != Configuracoes.pastaInstalacao ||
        o.pastaSchemas != Configuracoes.PastaSchemas()) {
        NFeServicos::Opcoes n = o;
        n.arquivoServicos = Configuracoes.arquivoServicos;
        n.pastaInstalacao = Configuracoes.pastaInstalacao;
        n.pastaSchemas = Configuracoes.PastaSchemas();
        servicos_.SetOpcoes(n);
    }
    return servicos_;
}

}  // namespace tkavlo::fiscal

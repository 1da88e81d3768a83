#pragma once
// The status service (NFeStatusServico4) and the answers of a paused authority.
#include <string>

#include "Simulador.h"

namespace sefazsim {

// retConsStatServ: 107 "in operation", or the paused status of the scenario (108, 109). `cUF`
// is the request's value, already escaped: echoed as text.
std::string respostaStatus(int tpAmb, const std::string& cUF, const Cenario& cenario, const std::string& dhRecbto);

// True for the services a paused authority answers with 108/109 instead of a verdict.
bool servicoParalisavel(const std::string& raiz);
// The web service that answers a message root ("enviNFe" -> "NFeAutorizacao4").
std::string servicoDe(const std::string& raiz);
// The service's answer element carrying only the paused status: nothing was processed.
std::string respostaParalisado(const std::string& raiz, int tpAmb, int cStat, const std::string& dhRecbto);

}  // namespace sefazsim

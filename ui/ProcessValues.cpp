/*
 * Defines the shared values, with cod_caixa starting at 0.
 */
#include "ProcessValues.h"

namespace tkavlo {

QString codigo_gerenciador;
int cod_caixa = 0;
QString terminalTEF;
QString nome_da_impressora;
QString versaoNFCE;

} // namespace tkavlo

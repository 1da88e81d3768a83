#pragma once
#include <QString>

// Process-wide values published by the login and the main window and read by
// every working window.
namespace tkavlo {

// COD_GERENCIADOR of the company chosen at login, as decimal text.
extern QString codigo_gerenciador;
// travek.ini CAIXA/COD_CAIXA, read when the main window is created (0 when unusable).
extern int cod_caixa;
// travek.ini TEF/TERMINAL.
extern QString terminalTEF;
// travek.ini PARAMETROS_LOCAL/IMPRESSORA.
extern QString nome_da_impressora;
// travek.ini PARAMETROS_LOCAL/VERSAO_NFCE.
extern QString versaoNFCE;

} // namespace tkavlo

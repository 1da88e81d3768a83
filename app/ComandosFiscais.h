#pragma once

namespace tkavlo {

// Support commands for the tax authority's events, without windows. Each prints its outcome
// on standard output (the authority's cStat and message on a refusal) and exits 0 on success,
// 1 on a refusal (by the authority or by a rule checked before sending), 2 when no answer
// was had (bad arguments, wrong credentials, no connection, database errors).
//
// Cancelling and voiding need an administrator: --usuario NOME (or TKAVLO_USUARIO) with the
// password in TKAVLO_SENHA, or no password for the service account of [VENDER] CONTA_SERVICO.

// tkavlo --cancelar CHAVE --justificativa TEXTO [--usuario NOME]
int runCancelarCommand(int argc, char *argv[]);
// tkavlo --inutilizar --empresa N --serie S --ano AAAA --de N --ate N --justificativa TEXTO [--usuario NOME]
int runInutilizarCommand(int argc, char *argv[]);
// tkavlo --tipo-cupom T --empresa N [--usuario NOME]: how the company closes a sale (0 roll
// receipt, 1 NFC-e, 2 A4 receipt, 3 NFC-e in the second layout); an administrator's command.
// Run with the till closed when the database is the embedded one (it admits one program).
int runTipoCupomCommand(int argc, char *argv[]);
// tkavlo --lacunas: one line per gap of every company ("empresa serie ano de ate"); exit 0.
int runLacunasCommand(int argc, char *argv[]);

} // namespace tkavlo

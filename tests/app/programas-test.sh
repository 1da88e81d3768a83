#!/bin/sh
# The two programs: tkavlo (the command-line entries) and tkavlo-janelas (the windows).
# Usage: programas-test.sh TKAVLO
tkavlo="$1"
falha() { echo "$*" >&2; exit 1; }

# A command starts without the windows' libraries (nor libcurl, which only e-mail needs).
carregadas=$(readelf -d "$tkavlo" | grep NEEDED) || falha "readelf não leu $tkavlo"
indevidas=$(echo "$carregadas" | grep -E 'Qt6Widgets|Qt6PrintSupport|Qt6SerialPort|Qt6Network|libcurl')
[ -z "$indevidas" ] || falha "tkavlo carrega bibliotecas das janelas: $indevidas"

# Without a command the windows' program takes over: it refuses the unknown argument itself.
saida=$(QT_QPA_PLATFORM=offscreen "$tkavlo" argumento-desconhecido 2>&1); rc=$?
[ "$rc" = 2 ] || falha "sem comando: saída $rc, esperado 2 ($saida)"
echo "$saida" | grep -q '^Uso: tkavlo' || falha "sem comando: a janela não respondeu ($saida)"

# Without tkavlo-janelas beside it, it says so instead of starting nothing.
sozinho=$(mktemp -d) || exit 2
trap 'rm -rf "$sozinho"' EXIT
cp "$tkavlo" "$sozinho/tkavlo"
saida=$("$sozinho/tkavlo" 2>&1); rc=$?
[ "$rc" = 127 ] || falha "sem tkavlo-janelas: saída $rc, esperado 127"
echo "$saida" | grep -q "Não foi possível abrir as janelas do caixa ($sozinho/tkavlo-janelas)" \
    || falha "sem tkavlo-janelas: mensagem inesperada ($saida)"
echo ok

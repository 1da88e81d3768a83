#!/usr/bin/env bash
# The whole NFC-e road for a newcomer: the embedded demo database, a demo e-CNPJ certificate
# for company 1, the local tax authority (sefaz-sim) on 127.0.0.1, an NFeServicos.ini that sends
# RS homologation there, then the till. The simulator is stopped (by its pid) when the till exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup-packages.sh"
bash "$root/tools/fetch-schemas.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target tkavlo sefaz-sim tkavlo-nfce-demo
"$root/build/app/tkavlo" --init-db

home="${TKAVLO_HOME:-$HOME/.local/share/travek/tKavlo}"
demo="$home/demo-sefaz"
if [ ! -f "$demo/certs/cliente.pfx" ]; then
  # The company record keeps a PIN of up to 10 characters.
  TKAVLO_CERT_PIN="$(openssl rand -hex 5)" bash "$root/tools/make-test-certs.sh" "$demo/certs" \
    12345678000195 "MERCADINHO BOA VISTA LTDA"
fi
mkdir -p "$demo/sim"
"$root/build/tools/sefaz-sim/sefaz-sim" --cert "$demo/certs/servidor.pem" --chave "$demo/certs/servidor.key" \
  --ca-clientes "$demo/certs/ca.pem" --schemas "$home/Schemas" --dados "$demo/sim" \
  --porta 0 > "$demo/sim/saida.txt" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^PORTA ' "$demo/sim/saida.txt" 2>/dev/null && break; sleep 0.1; done
porta="$(sed -n 's/^PORTA \([0-9]*\).*/\1/p' "$demo/sim/saida.txt" | head -1)"
[ -n "$porta" ] || { echo "sefaz-sim não iniciou:"; cat "$demo/sim/saida.txt"; exit 1; }
echo "SEFAZ local (sefaz-sim) em https://127.0.0.1:$porta (pid $sim_pid)"
# TKAVLO_DEMO_TERMICA=PORTA (e.g. /dev/usb/lp0, TCP:host:9100 or a file) prints the DANFE there in ESC/POS.
"$root/build/tools/nfce-demo/tkavlo-nfce-demo" --certificados "$demo/certs" --porta "$porta" \
  ${TKAVLO_DEMO_TERMICA:+--termica "$TKAVLO_DEMO_TERMICA"}
# TKAVLO_DEMO_PROGRAMA runs another program of the build on this installation instead of the till
# (tools/screenshots.sh).
"${TKAVLO_DEMO_PROGRAMA:-$root/build/app/tkavlo}" "$@"

#!/usr/bin/env bash
# The README's run command: sets up a fresh machine, builds the till and opens it on the demo
# installation ready for the whole NFC-e road (embedded demo database, demo certificate, the
# local tax authority sefaz-sim on 127.0.0.1, override service table, homologation).
set -euo pipefail
exec bash "$(cd "$(dirname "$0")" && pwd)/run-nfce-demo.sh" "$@"

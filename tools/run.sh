#!/usr/bin/env bash
# Sets up a fresh machine, builds the till and runs it on its embedded default:
# an embedded Firebird database with demo data in the installation folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup-packages.sh"
bash "$root/tools/fetch-schemas.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target tkavlo
"$root/build/app/tkavlo" --init-db
exec "$root/build/app/tkavlo" "$@"

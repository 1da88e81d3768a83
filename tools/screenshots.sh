#!/usr/bin/env bash
# Pictures of every window of the till, for comparing one change with the next:
#   bash tools/screenshots.sh [FOLDER]      (default docs/screenshots)
# For each resolution (1366x768 and 1024x768) it starts a virtual screen (Xvfb) with a real window
# manager (openbox), prepares a fresh demo installation as tools/run.sh does (embedded database
# with the demo data, demo certificate, sefaz-sim) and runs tkavlo-screenshots on it, which opens
# each window through the till's own commands and keys and saves FOLDER/<resolution>/<window>.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
bash "$root/tools/setup-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target tkavlo-screenshots

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
status=0
for res in 1366x768 1024x768; do
  work="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 "${res}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.txt" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  openbox >"$work/openbox.txt" 2>&1 &
  wm=$!
  pids+=("$wm")
  sleep 1
  mkdir -p "$out/$res"
  rm -f "$out/$res"/*.png
  TKAVLO_HOME="$work/home" QT_QPA_PLATFORM=xcb TKAVLO_DEMO_PROGRAMA="$root/build/tools/screenshots/tkavlo-screenshots" \
    bash "$root/tools/run-nfce-demo.sh" "$out/$res" || status=1
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
done
echo "Telas em $out"
exit $status

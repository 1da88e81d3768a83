#!/bin/sh
# The folder-order check: the real tree passes; a small tree fails on each planted upward or
# peer include, naming file:line, and passes on the allowed ones.
script="$1/tools/check-layers.sh"
fail=0

"$script" "$1" || { echo "the source tree has includes that go up the folder order"; fail=1; }

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
line='`app → shell → orders/history → till → tef → ui → checkout → sale → receipt → reports/device → data → fiscal/settings`'

# case: file|included folder|expected (ok / the file:line the check must name)
while IFS='|' read -r file target expected; do
    rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/$(dirname "$file")"
    printf '# x\n\n%s\n' "$line" > "$tmp/tree/README.md"
    printf '#pragma once\n#include "%s/X.h"\n' "$target" > "$tmp/tree/$file"
    out=$("$script" "$tmp/tree" 2>&1); rc=$?
    if [ "$expected" = ok ]; then
        [ $rc -eq 0 ] || { echo "$file including $target/ refused: $out"; fail=1; }
    else
        [ $rc -ne 0 ] || { echo "$file including $target/ passed"; fail=1; }
        echo "$out" | grep -q "^$expected:" || { echo "$file including $target/: '$expected' not named in: $out"; fail=1; }
    fi
done <<'CASES'
sale/Venda.cpp|data|ok
sale/Venda.cpp|sale|ok
app/main.cpp|fiscal|ok
orders/Pedido.cpp|till|ok
till/Finaliza.cpp|tef|ok
ui/Tela.cpp|checkout|ok
tests/sale/VendaTest.cpp|shell|ok
tools/x/main.cpp|app|ok
sale/Venda.cpp|ui|sale/Venda.cpp:2
data/Conecta.cpp|sale|data/Conecta.cpp:2
receipt/Danfe.h|tef|receipt/Danfe.h:2
checkout/Estrada.cpp|till|checkout/Estrada.cpp:2
ui/Tela.cpp|shell|ui/Tela.cpp:2
till/Tela.cpp|orders|till/Tela.cpp:2
tef/Console.cpp|till|tef/Console.cpp:2
orders/Pedido.cpp|history|orders/Pedido.cpp:2
reports/Report.cpp|device|reports/Report.cpp:2
fiscal/key/Chave.cpp|settings|fiscal/key/Chave.cpp:2
CASES

# Without the order line the check cannot run: it must not pass.
rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/sale" && : > "$tmp/tree/README.md"
printf '#include "ui/X.h"\n' > "$tmp/tree/sale/Venda.cpp"
"$script" "$tmp/tree" >/dev/null 2>&1 && { echo "passed without a folder order"; fail=1; }

exit $fail

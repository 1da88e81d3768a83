#!/bin/sh
# Fails on an include that goes up the folder order of the top README ("How the code is laid
# out"): a source file of one folder may include its own folder and the folders after its
# group in that line, never one before it nor a peer of its own group (folders joined by "/").
# Usage: check-layers.sh [ROOT]   (ROOT: the source tree, by default the one holding this script)
# Scans the tracked sources (every source file when ROOT is not a git work tree) outside
# tests/, bench/ and tools/, and names each offending file:line.
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

order=$(grep -m1 -o '`app → [^`]*`' README.md | tr -d '`')
if [ -z "$order" ]; then
    echo "check-layers: no folder order (\`app → ...\`) in $root/README.md" >&2
    exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.h' '*.hpp' '*.cpp'
else
    find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sed 's|^\./||'
fi | grep -v -E '^(tests|bench|tools|build[^/]*)/' | sort | while IFS= read -r file; do
    awk -v order="$order" -v file="$file" '
        BEGIN {
            n = split(order, groups, / → /)
            for (i = 1; i <= n; i++) {
                m = split(groups[i], peers, "/")
                for (j = 1; j <= m; j++) rank[peers[j]] = i
            }
            split(file, parts, "/")
            own = parts[1]
            if (!(own in rank)) exit 0
        }
        /^[ \t]*#[ \t]*include[ \t]*"[^"\/]+\// {
            target = $0
            sub(/^[^"]*"/, "", target)
            sub(/\/.*/, "", target)
            if (target == own || !(target in rank)) next
            if (rank[target] <= rank[own]) {
                printf "%s:%d: %s includes %s/, which is not below it\n", file, FNR, own, target
                bad = 1
            }
        }
        END { exit bad }
    ' "$file" || echo FAIL
done | awk '/^FAIL$/ { failed = 1; next } { print } END { exit failed }'

#!/bin/sh
# Fails when a file of the workbook reader includes a header of a layer above
# its own. The layers, lowest first; each may include only itself and those
# before it.
#
#   check-layers.sh [ARCHIVE...]
#
# Given the reader's compiled static libraries, it also fails when an object
# file of a layer uses a function or variable that only a layer above defines
# (a declaration in a low header, defined higher up, passes the include check
# but is an upward call all the same). Weak definitions (inline functions,
# templates) are left out: the include check covers where they come from.
LAYERS="base storage records text cells formulas drawing workbook import"

cd "$(dirname "$0")" || exit 2
status=0
rank() {
    i=0
    for layer in $LAYERS; do
        [ "$layer" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}
for dir in $LAYERS; do
    own=$(rank "$dir")
    for file in "$dir"/*.h "$dir"/*.cpp; do
        [ -f "$file" ] || continue
        for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\)\/.*"/\1/p' "$file" | sort -u); do
            other=$(rank "$target")
            if [ "$other" -gt "$own" ]; then
                grep -n "#[[:space:]]*include[[:space:]]*\"$target/" "$file" | sed "s|^|$file:|; s|\$| (a $dir file may not include $target)|"
                status=1
            fi
        done
    done
done

if [ $# -gt 0 ]; then
    # Object file name (as the archives name their members) -> layer rank.
    objects=""
    for dir in $LAYERS; do
        own=$(rank "$dir")
        for file in "$dir"/*.cpp; do
            [ -f "$file" ] && objects="$objects${file##*/}.o $own $dir
"
        done
    done
    for archive in "$@"; do
        if [ ! -f "$archive" ]; then
            echo "$archive: no such library"
            exit 2
        fi
    done
    upward=$(
        { printf '%s' "$objects"; echo "--"; nm -A "$@" 2>/dev/null; } | awk '
            $0 == "--" { listing = 1; next }
            !listing { rank[$1] = $2; layer[$1] = $3; next }
            {
                n = split($0, field, ":")
                if (n < 3) next
                object = field[n - 1]
                if (!(object in rank)) next
                m = split(field[n], word, " ")
                type = word[m - 1]; name = word[m]
                if (type == "U") {
                    uses[++count] = object SUBSEP name
                } else if (type ~ /^[TDBRGS]$/) {
                    if (!(name in lowest) || rank[object] < lowest[name]) {
                        lowest[name] = rank[object]; definer[name] = object
                    }
                }
            }
            END {
                for (i = 1; i <= count; i++) {
                    split(uses[i], pair, SUBSEP)
                    object = pair[1]; name = pair[2]
                    if ((name in lowest) && lowest[name] > rank[object])
                        printf "%s (%s) uses %s, defined only in %s (%s)\n", object, layer[object], name,
                            definer[name], layer[definer[name]]
                }
            }' | c++filt | sort -u
    )
    if [ -n "$upward" ]; then
        echo "$upward" | sed 's/$/: a layer may not call a layer above it/'
        status=1
    fi
fi

[ $status -eq 0 ] && echo "layers in order: $LAYERS"
exit $status

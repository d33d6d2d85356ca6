#!/bin/sh
# Fails when a file of the workbook reader includes a header of a layer above
# its own. The layers, lowest first; each may include only itself and those
# before it.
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
[ $status -eq 0 ] && echo "layers in order: $LAYERS"
exit $status

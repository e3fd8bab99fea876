#!/usr/bin/env bash
# Holds the layout that docs/development.md tells to the table of links in
# check_layers.sh: each library of the table has one item there, "-
# `FOLDER/` what it holds (LINKED, ...).", whose brackets name the folders
# of the libraries it links, in the table's order; a library that links
# none has no brackets.
# Fails naming each item that differs, each library the document leaves out
# and each folder it names that the table lacks.
#
#   check_layout_doc.sh ROOT
#   check_layout_doc.sh CHECK_LAYERS_SCRIPT DOCUMENT
set -euo pipefail
if [ $# -eq 1 ]; then
  set -- "$1/tests/tools/check_layers.sh" "$1/docs/development.md"
fi
layers=$1
doc=$2
label=$(basename "$doc")

declare -A folder_of links_of library_in
order=()
while read -r name folder links; do
  [ -n "$name" ] || continue
  folder_of[$name]=$folder
  links_of[$name]=$links
  library_in[$folder]=$name
  order+=("$name")
done < <(sed -n "/^libraries='\$/,/^'\$/p" "$layers" | sed '1d;$d')
[ ${#order[@]} -gt 0 ] || { echo "FAIL: no table of libraries in $layers"; exit 1; }

# The items of the layout section, each on one line.
items=$(awk '/^## /{ on = ($0 == "## Layout"); next } on' "$doc" | awk '
  /^- `[^`]*\/`/ { if (item != "") print item; item = $0; next }
  /^ / && item != "" { sub(/^ +/, ""); item = item " " $0; next }
  { if (item != "") print item; item = "" }
  END { if (item != "") print item }')

failed=0
declare -A seen
while IFS= read -r item; do
  [ -n "$item" ] || continue
  folder=${item#- \`}
  folder=${folder%%/\`*}
  name=${library_in[$folder]:-}
  if [ -z "$name" ]; then
    echo "FAIL: $label: $folder/ is no library of the table"
    failed=1
    continue
  fi
  seen[$name]=1
  want=""
  for link in ${links_of[$name]}; do want+="${want:+, }${folder_of[$link]}"; done
  got=""
  if [[ $item =~ \(([^()]*)\)\.$ ]]; then got=${BASH_REMATCH[1]}; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $label: $folder/ links (${want:-nothing}), the document says (${got:-nothing})"
    failed=1
  fi
done <<<"$items"
for name in "${order[@]}"; do
  [ -n "${seen[$name]:-}" ] && continue
  echo "FAIL: $label: the layout has no item for ${folder_of[$name]}/ ($name)"
  failed=1
done
[ "$failed" -eq 0 ] && echo "$label's layout holds the links of all ${#order[@]} libraries"
exit "$failed"

#!/bin/bash
# Each folder uses only the folders below it. Lists every #include of a file
# in a folder above the includer's and fails if there is one. tests/ stands
# above all of them and is not looked at; tools/ may include everything but
# tests/. Usage: floors.sh [source root]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2
floors=(settings protocol link ui app tools tests)
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done
dirs=()
for d in "${floors[@]:0:6}"; do
  if [ -d "$d" ]; then dirs+=("$d"); fi
done
if [ ${#dirs[@]} -eq 0 ]; then
  echo "floors.sh: no source folders under $PWD" >&2
  exit 2
fi

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">]'
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ ${rest#*:} =~ $pattern ]] || continue
  target=${BASH_REMATCH[1]}
  # "../app/x.h" is app/x.h however it is spelt.
  if [[ $target == *../* ]]; then target=$(realpath -m --relative-to=. "$(dirname "$file")/$target"); fi
  to=${target%%/*}
  [[ $target == */* && -n ${rank[$to]+set} ]] || continue
  from=${file%%/*}
  if (( rank[$to] > rank[$from] )); then
    echo "$file:$line: includes $target, but $to/ stands above $from/" >&2
    status=1
  fi
done < <(grep -rIn -E '^[[:space:]]*#[[:space:]]*include' "${dirs[@]}" | LC_ALL=C sort -t: -k1,1 -k2,2n)
if [ $status -ne 0 ]; then
  printf -v order ' < %s' "${floors[@]:0:6}"
  echo "each folder includes only those below it: ${order:3}" >&2
fi
exit $status

#!/bin/bash
# Each folder uses only the folders below it. Lists every #include of a file
# in a folder above the includer's and fails if there is one. tests/ stands
# above all of them and is not looked at; tools/ may include everything but
# tests/. Inside tools/dimctl its parts stand on each other the same way
# (dimctl_floors); the files directly in tools/dimctl (main, the verbs'
# table) stand on all of them. Usage: floors.sh [source root]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2
floors=(settings protocol link ui app tools tests)
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done
dimctl_floors=(platform command files device site)
declare -A dimctl_rank
for i in "${!dimctl_floors[@]}"; do dimctl_rank[${dimctl_floors[$i]}]=$i; done
dimctl_top=${#dimctl_floors[@]}

# The floor of a path inside tools/dimctl: its part's rank, or the top's for
# a file directly in tools/dimctl; "" for a folder that is no part.
dimctl_floor() {
  local rest=${1#tools/dimctl/}
  if [[ $rest != */* ]]; then echo "$dimctl_top"; else echo "${dimctl_rank[${rest%%/*}]:-}"; fi
}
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
  elif [[ $file == tools/dimctl/* && $target == tools/dimctl/* ]]; then
    from_floor=$(dimctl_floor "$file")
    to_floor=$(dimctl_floor "$target")
    if [[ -z $from_floor || -z $to_floor ]]; then
      echo "$file:$line: includes $target, but $(dirname "$([[ -z $to_floor ]] && echo "$target" || echo "$file")")/ is no part of tools/dimctl (${dimctl_floors[*]})" >&2
      status=1
    elif (( to_floor > from_floor )); then
      echo "$file:$line: includes $target, but $(dirname "$target")/ stands above $(dirname "$file")/" >&2
      status=1
    fi
  fi
done < <(grep -rIn -E '^[[:space:]]*#[[:space:]]*include' "${dirs[@]}" | LC_ALL=C sort -t: -k1,1 -k2,2n)
if [ $status -ne 0 ]; then
  printf -v order ' < %s' "${floors[@]:0:6}"
  printf -v inner ' < %s' "${dimctl_floors[@]}"
  echo "each folder includes only those below it: ${order:3}; inside tools/dimctl: ${inner:3} < the verbs' table" >&2
fi
exit $status

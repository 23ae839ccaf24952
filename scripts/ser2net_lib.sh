# Sourced by the scripts that run dimctl through Debian's ser2net: a work
# folder, devsims and ser2net started and stopped by their PIDs, free ports.
# Needs $sim (devsim) and $dimctl.

need_ser2net() {  # NAME
  local f
  for f in "$dimctl" "$sim"; do [ -x "$f" ] || { echo "$1: $f is not built" >&2; exit 1; }; done
  command -v ser2net >/dev/null || { echo "$1: ser2net is not installed (bash scripts/setup.sh)" >&2; exit 1; }
}

# work_dir PREFIX: $work, removed with every process in $pids at exit.
work_dir() {
  work="$(mktemp -d "/tmp/$1.XXXXXX")"
  pids=()
  trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done 2>/dev/null; rm -rf "$work"' EXIT
}

# free_ports N: N free TCP ports on 127.0.0.1 (all held at once, so none is given twice).
free_ports() {
  python3 -c "
import socket
s = [socket.socket() for _ in range($1)]
for x in s: x.bind(('127.0.0.1', 0))
print(*[x.getsockname()[1] for x in s])"
}

start_devsim() {  # name, devsim options...: pid_NAME, the pty as $work/NAME
  local name="$1"; shift
  "$sim" --link "$work/$name" --save "$work/$name.saved.SDT" --log "$work/$name.log" "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
}

wait_devsim() {  # name
  for _ in $(seq 100); do [ -e "$work/$1" ] && return 0; sleep 0.05; done
  echo "ser2net: devsim $1 did not start" >&2; exit 1
}

start_ser2net() {  # name, then "accepter|device" pairs: pid_NAME
  local name="$1"; shift
  : >"$work/$name.yaml"
  local i=0
  for pair in "$@"; do
    i=$((i + 1))
    printf 'connection: &c%d\n  accepter: %s\n  connector: serialdev,%s,9600n81,local\n' \
      "$i" "${pair%%|*}" "${pair#*|}" >>"$work/$name.yaml"
  done
  ser2net -n -c "$work/$name.yaml" >"$work/$name.s2n.log" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
}

wait_listening() {  # port [host]
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('${2:-127.0.0.1}', $1), 0.2).close()" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "ser2net: nothing listens on $1" >&2; exit 1
}

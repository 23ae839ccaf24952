#!/bin/bash
# dimctl through a real serial device server: Debian's ser2net on 127.0.0.1
# in front of devsim's ptys, with both kinds of accepter (telnet(rfc2217) and
# raw tcp). The verbs through both URL kinds, a file whose records hold 0xFF
# bytes (Telnet's IAC) byte-exact at the device, ser2net killed in a read and
# in a write, a busy port, a refused port, an unknown host, a server that
# accepts and never answers; read and write over a relay that delays each
# way by 50 ms and by 200 ms (their times printed); and a site of three
# controllers behind URLs (status, plan, apply twice). Independent cases run
# side by side.
#   bash scripts/ser2net_test.sh NATIVE_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:?usage: ser2net_test.sh NATIVE_BUILD_DIR}")"
dimctl="$build/tools/dimctl"
sim="$build/tools/devsim"
source scripts/ser2net_lib.sh
need_ser2net ser2net_test
work_dir dim-ser2net
read -r p_rfc p_raw p_kread p_kwrite p_refused p_silent p_d50 p_d200 p_v6 p_gate p_park p_east < <(free_ports 12)

start_devsim a --version 2.10.5  # behind rfc2217://
start_devsim b                   # behind socket://
start_devsim ref                 # on its pty directly: what a cable gives
start_devsim kr --rate 120       # slow lines, for killing ser2net in the middle
start_devsim kw --rate 120
start_devsim d50 --rate 960   # 9600 baud, behind the delaying relays
start_devsim d200 --rate 960
start_devsim v6 --version 6.06.6  # behind rfc2217://[::1]:
# Records full of 0xFF: Telnet's IAC, doubled on the way out.
python3 tests/support/site_sdt.py "$work/site.SDT"
# A copy for each run that reads it beside the others: a settings file is
# opened for reading without sharing, so two at one moment would refuse one.
for run in rfc raw kw ref; do cp "$work/site.SDT" "$work/$run.site.SDT"; done
# A site: gate and east hold site.SDT (loaded as a write leaves it), park holds nothing yet.
start_devsim gate --load "$work/site.SDT"
start_devsim park
start_devsim east --load "$work/site.SDT"
for name in a b ref kr kw d50 d200 v6 gate park east; do wait_devsim "$name"; done
start_ser2net main "telnet(rfc2217),tcp,127.0.0.1,$p_rfc|$work/a" "tcp,127.0.0.1,$p_raw|$work/b" \
  "telnet(rfc2217),tcp,127.0.0.1,$p_d50|$work/d50" "telnet(rfc2217),tcp,127.0.0.1,$p_d200|$work/d200" \
  "telnet(rfc2217),tcp,::1,$p_v6|$work/v6" "telnet(rfc2217),tcp,127.0.0.1,$p_gate|$work/gate" \
  "tcp,127.0.0.1,$p_park|$work/park" "telnet(rfc2217),tcp,::1,$p_east|$work/east"
start_ser2net kread "telnet(rfc2217),tcp,127.0.0.1,$p_kread|$work/kr"
start_ser2net kwrite "tcp,127.0.0.1,$p_kwrite|$work/kw"
# Accepts and never says a word.
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $p_silent)); s.listen(4)
held = []
end = time.time() + 60
while time.time() < end:
    s.settimeout(1)
    try: held.append(s.accept()[0])
    except OSError: pass" &
pids+=($!)
for p in "$p_rfc" "$p_raw" "$p_kread" "$p_kwrite" "$p_silent" "$p_d50" "$p_d200" "$p_gate" "$p_park"; do
  wait_listening "$p"
done
for p in "$p_v6" "$p_east"; do wait_listening "$p" ::1; done
relay() {  # name, target port, delay ms: the relay's port in $work/NAME.port
  python3 tests/support/delay_relay.py "$2" "$3" 60 >"$work/$1.port" &
  pids+=($!)
}
relay r50 "$p_d50" 50
relay r200 "$p_d200" 200
for name in r50 r200; do
  for _ in $(seq 100); do [ -s "$work/$name.port" ] && break; sleep 0.05; done
  eval "$name=\$(cat "$work/$name.port")"
done
rfc="rfc2217://127.0.0.1:$p_rfc"
raw="socket://127.0.0.1:$p_raw"


# Each case group logs to its own file; a FAILED line anywhere fails the test.
check() {  # log, what, wanted status, command...
  local log="$1" what="$2" wanted="$3"; shift 3
  local got=0 start end
  start=$(date +%s.%N)
  "$@" >"$work/$log.out" 2>"$work/$log.err" || got=$?
  end=$(date +%s.%N)
  elapsed=$(python3 -c "print(f'{$end - $start:.2f}')")
  if [ "$got" == "$wanted" ]; then echo "  ok: $what ($elapsed s)" >>"$work/$log.results"
  else { echo "  FAILED: $what: status $got, wanted $wanted"; cat "$work/$log.out" "$work/$log.err"; } >>"$work/$log.results"; fi
}
contains() {  # log, what, text, file
  if grep -qF -- "$3" "$4"; then echo "  ok: $2" >>"$work/$1.results"
  else { echo "  FAILED: $2: no '$3' in"; cat "$4"; } >>"$work/$1.results"; fi
}
faster() {  # log, what, seconds
  if python3 -c "import sys; sys.exit(0 if $elapsed < $3 else 1)"; then echo "  ok: $2 within $3 s" >>"$work/$1.results"
  else echo "  FAILED: $2 took $elapsed s, more than $3" >>"$work/$1.results"; fi
}
saved() {  # devsim name: its contents now, in NAME.saved.SDT
  local pid; eval "pid=\$pid_$1"
  rm -f "$work/$1.saved.SDT"
  kill -USR1 "$pid"
  for _ in $(seq 100); do [ -s "$work/$1.saved.SDT" ] && return 0; sleep 0.05; done
}

verbs() {  # log, url, devsim name
  local log="$1" url="$2" name="$3"
  check "$log" "version through $url" 0 "$dimctl" version "$url"
  [ "$name" != a ] || contains "$log" "the version is the device's" "2.10.5" "$work/$log.out"
  check "$log" "write --verify through $url" 0 "$dimctl" write "$url" "$work/$log.site.SDT" --verify --lang en
  contains "$log" "write --verify verified" "verified: the device holds" "$work/$log.out"
  check "$log" "verify through $url" 0 "$dimctl" verify "$url" "$work/$log.site.SDT"
  check "$log" "read through $url" 0 "$dimctl" read "$url" -o "$work/$log.read.SDT"
  saved "$name"
  if cmp -s "$work/$log.read.SDT" "$work/$name.saved.SDT"; then echo "  ok: the file read through $url is what the device holds" >>"$work/$log.results"
  else echo "  FAILED: the file read through $url differs from the device's contents" >>"$work/$log.results"; fi
  check "$log" "clock through $url" 0 "$dimctl" clock "$url"
  check "$log" "clock --set through $url" 0 "$dimctl" clock "$url" --set 2031-05-06T07:08
}

killed() {  # log, url, ser2net name, devsim name, verb...
  local log="$1" url="$2" server="$3" name="$4"; shift 4
  saved "$name"; cp "$work/$name.saved.SDT" "$work/$name.before.SDT"
  local pid; eval "pid=\$pid_$server"
  ( sleep 1.5; kill -9 "$pid"; date +%s.%N >"$work/$log.killed" ) &
  local start=$(date +%s.%N) got=0
  "$dimctl" "$@" >"$work/$log.out" 2>"$work/$log.err" || got=$?
  local end=$(date +%s.%N)
  wait
  elapsed=$(python3 -c "print(f'{$end - $(cat "$work/$log.killed"):.2f}')")
  if [ "$got" == 3 ]; then echo "  ok: $1: exit 3 $elapsed s after ser2net was killed ($(python3 -c "print(f'{$end - $start:.1f}')") s in all)" >>"$work/$log.results"
  else { echo "  FAILED: $log: status $got, wanted 3"; cat "$work/$log.err"; } >>"$work/$log.results"; fi
  faster "$log" "the end after the kill" 1.5
  contains "$log" "the reason is the closed connection" "the server closed the connection" "$work/$log.err"
}

# The 20-s time-out first: the rest runs meanwhile.
( check silent "a server that never answers: the 20-s time-out" 3 "$dimctl" version "socket://127.0.0.1:$p_silent" --lang en
  contains silent "the time-out's message" "no answer to V1 within 20 s" "$work/silent.err"
  faster silent "no more than the time-out" 24 ) &
waits=($!)
( verbs rfc "$rfc" a ) &
waits+=($!)
( verbs raw "$raw" b ) &
waits+=($!)
# --retries never asks again once the line is gone.
( killed kread "rfc2217://127.0.0.1:$p_kread" kread kr read "rfc2217://127.0.0.1:$p_kread" -o "$work/kread.SDT" --retries 2 --lang en
  if grep -q "again (" "$work/kread.err"; then echo "  FAILED: a read whose line was gone was tried again" >>"$work/kread.results"
  else echo "  ok: no second attempt once the line was gone" >>"$work/kread.results"; fi
  if [ -e "$work/kread.SDT" ]; then echo "  FAILED: a read cut off left $work/kread.SDT" >>"$work/kread.results"
  else echo "  ok: no file from the read cut off" >>"$work/kread.results"; fi
  saved kr
  cmp -s "$work/kr.saved.SDT" "$work/kr.before.SDT" && echo "  ok: the read changed nothing at the device" >>"$work/kread.results" \
    || echo "  FAILED: the read cut off changed the device" >>"$work/kread.results" ) &
waits+=($!)
( killed kwrite "socket://127.0.0.1:$p_kwrite" kwrite kw write "socket://127.0.0.1:$p_kwrite" "$work/kw.site.SDT"
  saved kw ) &
waits+=($!)
for d in 50 200; do
  eval "port=\$r$d"
  # A file of its own: a load holds its file exclusively, and both run at once.
  cp "$work/site.SDT" "$work/site-d$d.SDT"
  ( url="rfc2217://127.0.0.1:$port"
    check "d$d" "write --verify with $d ms more each way" 0 "$dimctl" write "$url" "$work/site-d$d.SDT" --verify
    echo "benchmark: write --verify through a relay adding $d ms each way: $elapsed s" >>"$work/d$d.results"
    # The relay passes the close on $d ms late; till then ser2net has the port in use.
    sleep 0.5
    check "d$d" "read with $d ms more each way" 0 "$dimctl" read "$url" -o "$work/d$d.SDT"
    echo "benchmark: read through a relay adding $d ms each way: $elapsed s" >>"$work/d$d.results" ) &
  waits+=($!)
done
# A site behind URLs: status, plan (park alone differs), apply (park backed
# up, written, verified; journalled with its URL), and a second apply that
# writes nothing and leaves nothing; in Japanese, the verbs' default, or with --lang en.
site_run() {
  local log=site
  mkdir "$work/site"
  cp "$work/site.SDT" "$work/site/park.SDT"
  printf 'name,port,model,colours,settings,note\n' >"$work/site/park.csv"
  printf 'gate,rfc2217://127.0.0.1:%s,0,,park.SDT,\npark,socket://127.0.0.1:%s,0,,park.SDT,\neast,rfc2217://[::1]:%s,0,,park.SDT,IPv6\n' \
    "$p_gate" "$p_park" "$p_east" >>"$work/site/park.csv"
  local csv="$work/site/park.csv"
  check site "site status through URLs" 1 "$dimctl" site status "$csv"
  for want in "gate  rfc2217://127.0.0.1:$p_gate  " "park.SDT と同じ" "park  socket://127.0.0.1:$p_park " \
      "項目が異なる" "east  rfc2217://[::1]:$p_east "; do
    contains site "status shows '$want'" "$want" "$work/site.out"
  done
  # URLs of three lengths: each column as wide as its widest cell, under the header row.
  python3 - "$work/site.out" >>"$work/site.results" <<'PY'
import sys, unicodedata
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
def column(line, text):
    at = line.find(text)
    return -1 if at < 0 else sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line[:at])
heading = column(lines[0], "バージョン") if lines else -1
rows = [l for l in lines[1:] if "1.02.0" in l]
ok = len(rows) == 3 and heading > 0 and all(column(l, "1.02.0") == heading for l in rows)
print("  ok: status's columns line up under its header row" if ok else "  FAILED: status's columns: " + " | ".join(lines))
PY
  check site "site plan through URLs" 1 "$dimctl" site plan "$csv"
  cp "$work/site.out" "$work/site.plan"
  contains site "plan: gate holds" "gate (rfc2217://127.0.0.1:$p_gate): 制御装置の設定は park.SDT と同じです" "$work/site.plan"
  contains site "plan: park to write" "park (socket://127.0.0.1:$p_park): " "$work/site.plan"
  contains site "plan: east holds" "east (rfc2217://[::1]:$p_east): 制御装置の設定は park.SDT と同じです" "$work/site.plan"
  [ "$(grep -c 'を書き込みます（制御装置 -> ' "$work/site.plan")" == 1 ] && echo "  ok: plan lists one to write" >>"$work/site.results" \
    || { echo "  FAILED: plan lists other than one to write:"; cat "$work/site.plan"; } >>"$work/site.results"
  [ ! -e "$work/site/park.journal.jsonl" ] && echo "  ok: plan journals nothing" >>"$work/site.results" \
    || echo "  FAILED: plan wrote a journal" >>"$work/site.results"
  check site "site apply --yes through URLs" 0 "$dimctl" site apply "$csv" --yes --lang en
  contains site "apply wrote park" "park (socket://127.0.0.1:$p_park): written" "$work/site.out"
  check site "a second apply --yes" 0 "$dimctl" site apply "$csv" --yes
  contains site "the second apply has nothing to write" "書き込むものはありません" "$work/site.out"
  saved park
  python3 - "$work/site/park.journal.jsonl" "$work/park.saved.SDT" "$p_gate" "$p_park" "$p_east" >>"$work/site.results" <<'PY'
import hashlib, json, os, sys
journal, held, gate, park, east = sys.argv[1:]
lines = [json.loads(l) for l in open(journal)]
ports = {"gate": f"rfc2217://127.0.0.1:{gate}", "park": f"socket://127.0.0.1:{park}", "east": f"rfc2217://[::1]:{east}"}
verbs = [(l["name"], l["verb"]) for l in lines]
# The write's intent, then its result, after the backups; the second apply
# wrote nothing: it leaves no line (nor a backup folder).
want = [(n, "backup") for n in ports] + [("park", "apply")] * 2
fails = []
if sorted(verbs[:3]) != sorted(want[:3]) or verbs[3:] != want[3:]:
    fails.append(f"journal lines {verbs}")
folders = os.listdir(os.path.join(os.path.dirname(journal), "backups"))
if len(folders) != 1:
    fails.append(f"backup folders {folders}")
for l in lines:
    if l["port"] != ports[l["name"]]: fails.append(f"port {l['port']} for {l['name']}")
    if l["verb"] == "backup" and os.path.basename(l["backup"] or "") != l["name"] + ".SDT":
        fails.append(f"backup file {l['backup']} for {l['name']}")
applied = [l for l in lines if l["verb"] == "apply"]
backup = [l for l in lines[:3] if l["verb"] == "backup" and l["name"] == "park"]
if len(applied) == 2 and backup:
    i, a, b = applied[0], applied[1], backup[0]
    if i["result"] != "begun" or i["backup"] != b["backup"] or i["before_sha256"] != b["before_sha256"]:
        fails.append(f"the write's intent {i}")
    if i["image_sha256"] != hashlib.sha256(open(held, "rb").read()).hexdigest():
        fails.append("the intent's image_sha256 is not what the write left")
    if a["result"] != "written": fails.append(f"apply result {a['result']}")
    if a["backup"] != b["backup"] or hashlib.sha256(open(b["backup"], "rb").read()).hexdigest() != a["before_sha256"]:
        fails.append("the apply's backup is not the device's contents before")
    if a["after_sha256"] != hashlib.sha256(open(held, "rb").read()).hexdigest():
        fails.append("after_sha256 is not what the device holds")
print("  FAILED: site journal: " + "; ".join(fails) if fails else
      "  ok: the journal: backups then park's write, its intent and its result (its URL, its backup park.SDT, before and after), nothing of the second apply")
PY
  # A controller whose server refuses: a communication failure, the others still shown.
  printf 'name,port,model,colours,settings\ngate,rfc2217://127.0.0.1:%s,0,,park.SDT\nshed,socket://127.0.0.1:%s,0,,park.SDT\n' \
    "$p_gate" "$p_refused" >"$work/site/down.csv"
  check site "site status with a server that refuses" 3 "$dimctl" site status "$work/site/down.csv" --lang en
  contains site "the refusal named" "shed  socket://127.0.0.1:$p_refused  " "$work/site.out"
  contains site "the others shown" "holds park.SDT" "$work/site.out"
  if cmp -s "$work/park.saved.SDT" "$work/gate.saved.SDT" || { saved gate; cmp -s "$work/park.saved.SDT" "$work/gate.saved.SDT"; }; then
    echo "  ok: park holds what gate was loaded with" >>"$work/site.results"
  else echo "  FAILED: park holds other bytes than gate" >>"$work/site.results"; fi
}
( site_run ) &
waits+=($!)
# The cable's result for the same file, to hold the network's against.
( check cable "write --verify on the pty itself" 0 "$dimctl" write "$work/ref" "$work/ref.site.SDT" --verify
  saved ref ) &
waits+=($!)
( check fast "a port nobody listens on" 3 "$dimctl" read "rfc2217://127.0.0.1:$p_refused" -o "$work/refused.SDT"
  contains fast "says refused" "rfc2217://127.0.0.1:$p_refused: ポートを開けません: connection refused。サーバのアドレス" "$work/fast.err"
  faster fast "the refusal" 1
  check fast "an unknown host" 3 "$dimctl" version "rfc2217://controller.invalid:2001"
  contains fast "says unknown host" "unknown host controller.invalid" "$work/fast.err"
  faster fast "the unknown host" 1
  check fast "rfc2217:// to a server that never negotiates" 3 "$dimctl" version "rfc2217://127.0.0.1:$p_silent" --connect-timeout 1
  contains fast "says what went unanswered" "no answer from the server to the COM-PORT option within 1 s" "$work/fast.err"
  faster fast "the connect time-out" 2.5
  check fast "IPv6: version through rfc2217://[::1]:$p_v6" 0 "$dimctl" version "rfc2217://[::1]:$p_v6"
  contains fast "the version of the device behind ::1" "6.06.6" "$work/fast.out"
  check fast "a bad URL is a usage error" 2 "$dimctl" version "rfc2217://127.0.0.1"
  contains fast "says what is missing" "TCP ポートがありません" "$work/fast.err" ) &
waits+=($!)
for w in "${waits[@]}"; do wait "$w"; done

saved a; saved b
for name in a b; do
  if cmp -s "$work/$name.saved.SDT" "$work/ref.saved.SDT"; then echo "  ok: devsim $name holds what a cable writes of the file, byte for byte" >>"$work/cable.results"
  else echo "  FAILED: devsim $name holds other bytes than a cable writes" >>"$work/cable.results"; fi
done
python3 - "$work/kw.saved.SDT" "$work/kw.before.SDT" "$work/ref.saved.SDT" >>"$work/kwrite.results" <<'PY'
import sys
now, before, written = (open(p, "rb").read() for p in sys.argv[1:])
blocks = [now[i:i + 64] in (before[i:i + 64], written[i:i + 64]) for i in range(0, 384, 64)]
new = sum(now[i:i + 64] == written[i:i + 64] != before[i:i + 64] for i in range(0, 384, 64))
print(f"  ok: after the write cut off each block is the old or the new one ({new} of 6 new)" if all(blocks)
      else f"  FAILED: a torn block after the write cut off: {blocks}")
PY

# Busy: a second client while one holds the port.
python3 -c "
import socket, time
s = socket.create_connection(('127.0.0.1', $p_raw)); time.sleep(2)" &
holder=$!
sleep 0.5
check busy "a port in use" 3 "$dimctl" version "$raw"
contains busy "ser2net's reason" "the server closed the connection: Port already in use" "$work/busy.err"
faster busy "the busy port" 1
wait "$holder"

# Both URL kinds in a --ports file; each file named by its host and port.
sleep 0.5
printf '# site A\n%s\n%s\n' "$rfc" "$raw" >"$work/ports.txt"
mkdir "$work/out"
check many "read --ports with URLs" 0 "$dimctl" read --ports "$work/ports.txt" -o "$work/out/"
for p in "$p_rfc" "$p_raw"; do
  [ -s "$work/out/127_0_0_1_$p.SDT" ] && echo "  ok: 127_0_0_1_$p.SDT" >>"$work/many.results" \
    || { echo "  FAILED: no 127_0_0_1_$p.SDT in"; ls "$work/out"; } >>"$work/many.results"
done

cat "$work"/*.results
! grep -q FAILED "$work"/*.results

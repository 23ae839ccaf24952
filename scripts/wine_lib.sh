# Sourced by the scripts that run the tool in a Wine prefix ($WINEPREFIX).

# need_built NAME FILE...: NAME stops here when a FILE has not been built.
need_built() {
  local name="$1" f
  shift
  for f in "$@"; do
    [ -f "$f" ] || { echo "$name: $f is missing; build it first" >&2; exit 2; }
  done
}

# use_prefix DIR: what follows runs in the Wine prefix DIR, made on first use.
use_prefix() {
  bash scripts/wineprefix.sh "$1"
  export WINEPREFIX="$1" WINEDEBUG=-all LANG=ja_JP.UTF-8
}

# hold_wineserver: one server of $WINEPREFIX for a script's many short wine
# runs, which the script ends (wineserver -k): a wine started just as an idle
# server shuts down can lose its connection ("wine client error: recvmsg").
hold_wineserver() {
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine's services start here, away from the script's output, which they
  # would hold open for as long as the server lives.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# served_pty OUT PID: the pty that the devsim PID, printing to OUT, says it
# serves; empty when it ends or says nothing within ten seconds.
served_pty() {
  local pty=""
  for _ in $(seq 100); do
    pty="$(sed -n 's/^devsim: serving on \([^ ]*\).*/\1/p' "$1")"
    if [ -n "$pty" ] || ! kill -0 "$2" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "$pty"
}

# start_display FROM: a 1024x768 virtual display numbered FROM to FROM+99 for
# what follows; xvfb_pid is its server, for the caller's clean-up.
start_display() {
  local display=":$(($1 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
}

# The tool's window titles, by which tests/wine/driver finds its windows.
STARTUP="【起動設定】 TORVALE 調光コントローラ 設定ツール "
GLOBE="グローブ部 光色選択"
MAIN="TORVALE 調光コントローラ 設定ツール"
CLOCK="制御装置 日時設定"
VERSION="制御装置バージョン"
ABOUT="TORVALE 調光コントローラ 設定TOOL について"  # Wine's ShellAbout box, Japanese

# map_com_port N PATH: COMn of the prefix opens PATH.
map_com_port() {
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 || return 1
  # Wine renews its device links from the registry only as it starts up, and
  # a program may open the port before that; the link set here agrees at once.
  ln -sfn "$2" "$WINEPREFIX/dosdevices/com$1"
}

# on_one_desktop NAME: the tool and the driver share the 1024x768 Wine
# desktop NAME, which draws the window frames that a bare X server would not.
on_one_desktop() {
  for app in KRV_PZ_Mnt.exe wine_driver.exe; do
    wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$app\\Explorer" /v Desktop /t REG_SZ /d "$1" /f >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$1" /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
}

# as_bare_windows: the tool and the driver as windows of the X display.
as_bare_windows() {
  for app in KRV_PZ_Mnt.exe wine_driver.exe; do
    wine reg delete "HKCU\\Software\\Wine\\AppDefaults\\$app\\Explorer" /f >/dev/null 2>&1 || true
  done
}

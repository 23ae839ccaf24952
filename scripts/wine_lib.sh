# Sourced by the scripts that run the tool in a Wine prefix ($WINEPREFIX).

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

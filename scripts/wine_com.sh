# Sourced by the scripts that give a Wine prefix ($WINEPREFIX) a COM port.

# map_com_port N PATH: COMn of the prefix opens PATH.
map_com_port() {
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 || return 1
  # Wine renews its device links from the registry only as it starts up, and
  # a program may open the port before that; the link set here agrees at once.
  ln -sfn "$2" "$WINEPREFIX/dosdevices/com$1"
}

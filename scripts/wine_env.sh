# Sourced by the Windows test scripts: WINE_BUILD (the Windows build folder)
# must be set. Gives this shell a private X server, started before any wine
# program, and the build's own wine prefix; stops both on exit. The build's
# wine-run.sh does the rest of wine's set-up.
export WINEPREFIX="$(cd "$WINE_BUILD" && pwd)/wine-prefix"

wine_display=90
while [ -e "/tmp/.X11-unix/X$wine_display" ] || [ -e "/tmp/.X$wine_display-lock" ]; do
  wine_display=$((wine_display + 1))
done
Xvfb ":$wine_display" -screen 0 1600x1000x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
wine_xvfb=$!
export DISPLAY=":$wine_display"
stop_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  kill "$wine_xvfb" 2>/dev/null || true
}
trap stop_wine EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$wine_display" ] && break
  sleep 0.1
done

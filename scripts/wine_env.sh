# Sourced by the Windows test scripts: WINE_BUILD (the Windows build folder)
# must be set. Starts a private X server and wine's server for this shell,
# with a wine prefix inside the build folder, and stops both on exit.
export VORREX_WINE=/usr/lib/wine/wine64
[ -x "$VORREX_WINE" ] || VORREX_WINE=$(command -v wine64 || command -v wine)
export WINEPREFIX="$(cd "$WINE_BUILD" && pwd)/wine-prefix"
mkdir -p "$WINEPREFIX"   # wineserver will not start in a missing prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="   # no Mono or Gecko install prompts
export LC_ALL=C.UTF-8                        # non-ASCII file names need it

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

# The server is started first and kept running, so each test program does
# not wait seconds for one; it must not hold this shell's output open.
wineserver -p </dev/null >/dev/null 2>&1
"$VORREX_WINE" wineboot -i </dev/null >/dev/null 2>&1
# A crash fails the test instead of waiting on a dialog.
"$VORREX_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  </dev/null >/dev/null 2>&1

#!/bin/bash
# The Windows programs end to end under wine, in the environment that
# scripts/wine_env.sh sets up: test_windows_e2e.sh LINUX_BUILD WINDOWS_BUILD
#  - vorrex-search.exe prints the same rows as the Linux vorrex-search for the
#    same tree (a tree with non-ASCII names, CR LF lines, a folder link that
#    loops back and a file above the size limit), and ends with the same
#    status where there is nothing to print; the same with -i, -S, -w and
#    patterns, and status 2 with PCRE2's message for an invalid pattern;
#  - vorrex.exe, given that folder and a query on its command line, opens its
#    1000-pixel-wide window on the dark background, shows the rows with the
#    match on its highlight, and a left
#    click on a match row runs left_click_cmd, a right click right_click_cmd;
#    typed text searches again and is saved, Alt+W and Alt+C flip the match
#    toggles and search again, Enter on the bare root C:/ searches it (a
#    click on the match of a file directly in it names C:/NAME) until the
#    path changes, and Alt+F4 ends the program with
#    status 0 (the last screenshot stays in WINDOWS_BUILD/e2e/vorrex.png);
#    without its font it prints why on standard output and ends with 1.
set -euo pipefail
linux_build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
work=$(mktemp -d)
app_pid=
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The tree: its folder name has a space and non-ASCII letters, so wine quotes it
# on the command line and the program must take the line as UTF-16.
tree="$work/Grüße tree"
mkdir -p "$tree/sub/deeper" "$tree/日本 dir"
printf 'alpha needle one\nbeta\nneedle again needle\r\nlast\n' >"$tree/a.txt"
printf 'nothing to see\n' >"$tree/b.txt"
printf 'x needle\n' >"$tree/日本 dir/ü.txt"
printf 'needle in deep\n' >"$tree/sub/deeper/d.txt"
printf 'zz needle' >"$tree/sub/c.txt"
: >"$tree/empty.txt"
printf 'needle' >"$tree/big.txt" && truncate -s 11M "$tree/big.txt"
ln -s .. "$tree/sub/deeper/loop"

# Rows with the searched folder cut off, grouped by file with each file's rows
# in their own order: the order of the files follows each system's listing.
rows_below() { sed "s|^$1/||" | sort -s -t: -k1,1; }

"$linux_build/vorrex-search" "$tree" needle | rows_below "$tree" >"$work/linux.txt"
timeout 60 "$windows_build/wine-run.sh" "$windows_build/vorrex-search.exe" "Z:$tree" needle | tr -d '\r' |
  rows_below "Z:$tree" >"$work/windows.txt"
if [ ! -s "$work/linux.txt" ]; then
  fail "the Linux search found nothing"
elif ! diff "$work/linux.txt" "$work/windows.txt"; then
  fail "vorrex-search.exe rows differ from the Linux build's"
fi
echo "vorrex-search.exe: $(wc -l <"$work/windows.txt") rows"
# How a query matches: the same rows for ignoring case, whole words and
# patterns (PCRE2 as built into the .exe, with its JIT).
for options in "-i|NEEDLE" "-S|needle" "-w|needle" "-iw|NEEDLE" "-e|ne+dle\s*\$" "-ie|^\S*\s?N[E]EDLE"; do
  option=${options%%|*} query=${options#*|}
  if [ "${option: -1}" = e ]; then
    linux_arguments=("$option" "$query" "$tree") windows_arguments=("$option" "$query" "Z:$tree")
  else
    linux_arguments=("$option" "$tree" "$query") windows_arguments=("$option" "Z:$tree" "$query")
  fi
  "$linux_build/vorrex-search" "${linux_arguments[@]}" | rows_below "$tree" >"$work/linux.txt"
  timeout 60 "$windows_build/wine-run.sh" "$windows_build/vorrex-search.exe" "${windows_arguments[@]}" |
    tr -d '\r' | rows_below "Z:$tree" >"$work/windows.txt"
  if [ ! -s "$work/linux.txt" ]; then
    fail "the Linux search with $option $query found nothing"
  elif ! diff "$work/linux.txt" "$work/windows.txt"; then
    fail "vorrex-search.exe rows with $option $query differ from the Linux build's"
  fi
done
status=0
timeout 60 "$windows_build/wine-run.sh" "$windows_build/vorrex-search.exe" -e "a(" "Z:$tree" >/dev/null 2>"$work/error.txt" ||
  status=$?
[ "$status" = 2 ] && grep -q 'missing closing parenthesis' "$work/error.txt" ||
  fail "vorrex-search.exe with an invalid pattern ended with $status and said [$(cat "$work/error.txt")]"
# The same exit status on both systems: no row, a missing folder, a file.
for arguments in "|no such text" "/missing|needle" "/a.txt|needle"; do
  folder=$tree${arguments%%|*} query=${arguments#*|}
  linux_status=0 windows_status=0
  "$linux_build/vorrex-search" "$folder" "$query" >/dev/null 2>&1 || linux_status=$?
  timeout 60 "$windows_build/wine-run.sh" "$windows_build/vorrex-search.exe" "Z:$folder" "$query" >/dev/null 2>&1 ||
    windows_status=$?
  [ "$linux_status" = "$windows_status" ] ||
    fail "vorrex-search.exe ends with $windows_status, the Linux build with $linux_status, for $arguments"
done

# The program in a folder of its own, since it keeps its settings and saved
# lists next to itself. The left click starts the Windows test program, which
# records the command line it was given when VORREX_RECORD_TO names a file.
app="$work/app"
mkdir -p "$app"
cp "$windows_build/vorrex.exe" "$windows_build/source_code_pro.otf" "$app/"
recorder="Z:$windows_build/test_platform_win32.exe"
{
  printf 'left_click_cmd "%s" {vorx_row} {vorx_column} "{vorx_file_folder}/{vorx_file_name}"\r\n' "$recorder"
  printf 'right_click_cmd "%s" right "{vorx_file_folder_bs}\\{vorx_file_name}" {vorx_byte}\r\n' "$recorder"
} >"$app/settings.txt"
export VORREX_RECORD_TO="Z:$work/clicked.txt"
(cd "$app" && exec "$windows_build/wine-run.sh" "$app/vorrex.exe" "Z:$tree" -needle) >"$work/vorrex.out" 2>&1 &
app_pid=$!
window=
for _ in $(seq 150); do
  window=$(xdotool search --name '^Vorrex  \|  0\.9\.5$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.2
done

# Clicks the button where the pointer is and sets clicked to the command line
# the started recorder received.
click_and_record() {
  rm -f "$work/clicked.txt"
  xdotool click "$1"
  for _ in $(seq 100); do
    [ -s "$work/clicked.txt" ] && break
    sleep 0.1
  done
  clicked=$(cat "$work/clicked.txt" 2>/dev/null || true)
}

# Background colour of the pixel at x y of the screenshot, as RRGGBB.
pixel() { convert "$shot" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
# Whether the 15-pixel row slot at y holds anything but background, left of
# the scroll bar. Its first 2 pixels are left out: the slots begin 2 pixels
# above the rows, where a match's highlight fills the row above to its bottom.
row_drawn() {
  [ "$(convert "$shot" -crop "950x13+0+$(($1 + 2))" +repage -fill black -opaque '#1A1A1A' -format '%[max]' info:)" != 0 ]
}
# Whether the status line's row (below its separator at y 880) holds words.
status_drawn() {
  [ "$(convert "$shot" -crop "950x15+0+883" +repage -fill black -opaque '#1A1A1A' -format '%[max]' info:)" != 0 ]
}
# Takes screenshots until the result row slots 0 to $1 that hold something
# are "$2" (the slot numbers, each followed by a space), for 20 seconds at
# most; drawn is then what the last screenshot showed. Below three field rows
# of 23 pixels and their separators, each result row takes a 15-pixel slot.
top=72
wait_for_rows() {
  for _ in $(seq 40); do
    import -window "$window" "$shot"
    drawn=""
    for slot in $(seq 0 "$1"); do
      row_drawn $((top + slot * 15)) && drawn="$drawn$slot " || true
    done
    [ "$drawn" = "$2" ] && return
    sleep 0.5
  done
}

shot="$windows_build/e2e/vorrex.png"
mkdir -p "$(dirname "$shot")"
if [ -z "$window" ]; then
  fail "vorrex.exe opened no window titled \"Vorrex  |  0.9.5\""
else
  # 1000 wide and 0.9 times the work area high: the whole 1000-pixel-high
  # screen here, with no task bar.
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
  [ "$size" = 1000x900 ] || fail "the window is $size pixels, not 1000x900"
  # Four file headers and five matches, nothing after them.
  wait_for_rows 11 "0 1 2 3 4 5 6 7 8 "
  [ "$drawn" = "0 1 2 3 4 5 6 7 8 " ] || fail "result rows drawn in slots ${drawn:-none}, not 0 to 8"
  [ "$(pixel 990 870)" = 1A1A1A ] || fail "the background is $(pixel 990 870), not 1A1A1A"
  # The status line: a separator above its row of line height + 4 pixels.
  [ "$(pixel 990 880)" = 505050 ] || fail "the status line's separator is $(pixel 990 880), not 505050"
  # The first match row (from y 87) has its match on its highlight: after the
  # label ":1 " and "alpha ", nine columns of 6 pixels from x 30.
  [ "$(pixel 84 87)" = 6A5314 ] || fail "the match's highlight is $(pixel 84 87), not 6A5314"

  # The first match row is a.txt's line 1, its match at column 7.
  xdotool mousemove --window "$window" 300 $((top + 15 + 7))
  sleep 0.3
  click_and_record 1
  expected="\"$recorder\" 1 7 \"Z:$tree/a.txt\""
  [ "$clicked" = "$expected" ] || fail "the left click ran [$clicked], not [$expected]"
  # The right button on a.txt's line 3, whose match starts the line at byte 22.
  xdotool mousemove --window "$window" 300 $((top + 30 + 7))
  sleep 0.3
  click_and_record 3
  backslashed=$(printf '%s' "Z:$tree/a.txt" | tr / '\\')
  expected="\"$recorder\" right \"$backslashed\" 22"
  [ "$clicked" = "$expected" ] || fail "the right click ran [$clicked], not [$expected]"

  # Typing replaces the selected query: a new search, and the saved queries
  # file rewritten whole with the new text on its first line.
  xdotool type --delay 50 be
  wait_for_rows 5 "0 1 "
  [ "$drawn" = "0 1 " ] || fail "after typing, result rows drawn in slots ${drawn:-none}, not 0 and 1"
  [ "$(cat "$app/saved_queries.txt" 2>/dev/null)" = be ] || fail "saved_queries.txt does not hold the typed query"
  leftovers=$(ls "$app" | grep -v -x -e vorrex.exe -e source_code_pro.otf -e settings.txt -e saved_queries.txt || true)
  [ -z "$leftovers" ] || fail "files left next to the program: $leftovers"

  # Alt+W makes "be" a whole word, which no line holds; Alt+W again finds
  # "beta" once more. Neither types into the query; the toggles are kept.
  # The pointer leaves the rows first, which it would mark.
  xdotool mousemove --window "$window" 500 890
  xdotool key alt+w
  wait_for_rows 5 ""
  [ "$drawn" = "" ] || fail "after Alt+W, result rows drawn in slots $drawn"
  xdotool key alt+w alt+c
  wait_for_rows 5 "0 1 "
  [ "$drawn" = "0 1 " ] || fail "after Alt+W and Alt+C, result rows drawn in slots ${drawn:-none}, not 0 and 1"
  [ "$(cat "$app/saved_queries.txt" 2>/dev/null)" = be ] || fail "Alt+W or Alt+C typed into the query"
  toggles=$(tr -d '\r' <"$app/saved_toggles.txt" 2>/dev/null | tr '\n' ' ')
  [ "$toggles" = "ignore_case yes whole_word no regex no " ] || fail "saved_toggles.txt holds [$toggles]"

  # Enter on the bare root "C:/" searches it instead of taking its first
  # folder: the one file directly in the root comes first, a click on its
  # match names it as "C:/vorrex-root.txt", and typing into the path stops
  # the search. The root typed alone lists its folders and no status.
  root_file="$WINEPREFIX/drive_c/vorrex-root.txt"
  printf 'be here\r\n' >"$root_file"
  xdotool key Tab
  xdotool type --delay 50 C:/
  for _ in $(seq 40); do
    import -window "$window" "$shot"
    row_drawn "$top" && ! status_drawn && break
    sleep 0.5
  done
  row_drawn "$top" && ! status_drawn || fail "C:/ typed alone lists no folders, or shows a status"
  xdotool key Return
  for _ in $(seq 40); do
    import -window "$window" "$shot"
    status_drawn && [ "$(pixel 500 879)" = FFFF00 ] && break
    sleep 0.5
  done
  [ "$(pixel 500 879)" = FFFF00 ] || fail "Enter on C:/ started no search"
  xdotool mousemove --window "$window" 300 $((top + 15 + 7))
  sleep 0.3
  click_and_record 1
  expected="\"$recorder\" 1 1 \"C:/vorrex-root.txt\""
  [ "$clicked" = "$expected" ] || fail "the left click on the root's file ran [$clicked], not [$expected]"
  xdotool mousemove --window "$window" 500 890
  xdotool type --delay 50 x
  for _ in $(seq 40); do
    import -window "$window" "$shot"
    [ "$(pixel 500 879)" != FFFF00 ] && break
    sleep 0.5
  done
  [ "$(pixel 500 879)" != FFFF00 ] || fail "typing into the path did not stop the search of C:/"
  [ "$(cat "$app/saved_paths.txt" 2>/dev/null)" = C:/x ] || fail "saved_paths.txt does not hold C:/x"
  rm -f "$root_file"

  # Alt+F4 closes the window and the program ends with status 0.
  xdotool key alt+F4
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "vorrex.exe still runs after Alt+F4"
  else
    status=0
    wait "$app_pid" || status=$?
    [ "$status" = 0 ] || fail "vorrex.exe ended with status $status after its window closed"
  fi
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=

# Without its font the program says so on standard output and ends with 1.
mkdir "$work/no-font"
cp "$windows_build/vorrex.exe" "$work/no-font/"
status=0
timeout 60 "$windows_build/wine-run.sh" "$work/no-font/vorrex.exe" >"$work/no-font.out" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "vorrex.exe without a font ended with $status, not 1"
grep -q 'source_code_pro\.otf' "$work/no-font.out" || fail "vorrex.exe without a font printed [$(cat "$work/no-font.out")]"

[ "$failures" -eq 0 ] && echo "Windows end-to-end: passed" || echo "Windows end-to-end: $failures failed"
[ "$failures" -eq 0 ]

#!/bin/sh
# The app in a real window on a 1920x1080 virtual display (run under xvfb-run): the 720x1280
# surface is scaled so the window fits the screen, a click at the scaled position of the login
# screen's "Create Account" opens the registration, and the surface (F12) matches headless.
# usage: window-fit.sh ZEDEZADA WORK_DIR
set -u
app=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") work=$2
here=$(dirname "$0")
rm -rf "$work"
mkdir -p "$work/window" "$work/headless" || exit 1
fail() { echo "FAILED: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; tail -n 20 "$work/window.log"; exit 1; }

"$app" --size 720x1280 --data-dir "$work/window" >"$work/window.log" 2>&1 &
pid=$!
id=
for i in $(seq 1 200); do
  id=$(xdotool search --class '^zedezada$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && grep -q "@@@ Login_Scene" "$work/window.log" && break
  kill -0 "$pid" 2>/dev/null || fail "the app ended"
  sleep 0.1
done
[ -n "$id" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$id")"
screen=$(xdpyinfo 2>/dev/null | sed -n 's/ *dimensions: *\([0-9]*x[0-9]*\).*/\1/p')
echo "window ${WIDTH}x${HEIGHT} on a ${screen:-?} screen"
[ "$HEIGHT" -le 1080 ] && [ "$WIDTH" -le 1920 ] || fail "the ${WIDTH}x${HEIGHT} window does not fit 1920x1080"
[ "$HEIGHT" -ge 900 ] || fail "the window is needlessly small: ${WIDTH}x${HEIGHT}"
# The surface's aspect, to a pixel.
diff=$((WIDTH * 1280 - HEIGHT * 720)); [ "$diff" -lt 0 ] && diff=$((-diff))
[ "$diff" -le 1280 ] || fail "the window ${WIDTH}x${HEIGHT} is not 9:16"

sleep 1
xdotool key --window "$id" F12
for i in $(seq 1 100); do [ -f "$work/window/screenshot-1.png" ] && break; sleep 0.1; done
[ -f "$work/window/screenshot-1.png" ] || fail "F12 saved no screenshot"

# "Create Account" is centred at (0.5 W, 0.15 H) of the surface, from the bottom.
x=$((360 * WIDTH / 720)); y=$(((1280 - 192) * HEIGHT / 1280))
xdotool mousemove --window "$id" "$x" "$y" click 1
for i in $(seq 1 100); do grep -q "@@@ Register_Scene" "$work/window.log" && break; sleep 0.1; done
grep -q "@@@ Register_Scene" "$work/window.log" || fail "the click at ($x, $y) did not open the registration"

# Resized by the user to a wider shape: the picture keeps its aspect between bars, and the
# back button (surface (43, 35) from the top-left) is still where a click finds it.
xdotool windowsize "$id" 1000 900
sleep 1
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 900 ] || fail "the window did not take the size 1000x900 (${WIDTH}x${HEIGHT})"
x=$(( (1000 - 720 * 900 / 1280) / 2 + 43 * 900 / 1280 )); y=$((35 * 900 / 1280))
xdotool mousemove --window "$id" "$x" "$y" click 1
for i in $(seq 1 100); do grep -q "@@@ Login_Scene ==> Slide_Left" "$work/window.log" && break; sleep 0.1; done
grep -q "@@@ Login_Scene ==> Slide_Left" "$work/window.log" || fail "the click at ($x, $y) in the resized window missed the back button"
kill "$pid"; wait "$pid"
pid=

printf 'wait 0.2\nscreenshot login.png\n' >"$work/headless/shot.txt"
(cd "$work/headless" && "$app" --headless --size 720x1280 --data-dir "$work/headless/data" --script shot.txt) \
  >"$work/headless.log" 2>&1 || { tail -n 20 "$work/headless.log"; echo "FAILED: headless run"; exit 1; }
python3 "$here/png_diff.py" "$work/window/screenshot-1.png" "$work/headless/login.png" ||
  { echo "FAILED: the window's surface differs from the headless picture (see $work)"; exit 1; }
echo "passed"

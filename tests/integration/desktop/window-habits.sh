#!/bin/sh
# The desktop habits through a real window's keyboard and mouse (run under xvfb-run, driven by
# xdotool): Tab and Shift+Tab between the registration's fields, Ctrl+A/X/V on the window
# system's clipboard, Return in the last field creating the account, Escape closing a message
# box, and "Take Photo" with a camera (GStreamer's test source): the live preview, Capture.
# usage: window-habits.sh ZEDEZADA WORK_DIR
set -u
app=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") work=$2
rm -rf "$work"
mkdir -p "$work/data" || exit 1
log="$work/window.log"
fail() { echo "FAILED: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; tail -n 20 "$log"; exit 1; }
await() { # await TEXT: a log line holding TEXT within 10 s
  for i in $(seq 1 100); do grep -qF -- "$1" "$log" && return 0; sleep 0.1; done
  fail "no log line holds \"$1\""
}

ZEDEZADA_CAMERA="videotestsrc pattern=smpte" "$app" --size 720x1280 --window-scale 0.75 --data-dir "$work/data" \
  >"$log" 2>&1 &
pid=$!
id=
for i in $(seq 1 200); do
  id=$(xdotool search --class '^zedezada$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && grep -q "@@@ Login_Scene" "$log" && break
  kill -0 "$pid" 2>/dev/null || fail "the app ended"
  sleep 0.1
done
[ -n "$id" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$id")"
# A click at a point of the surface (engine points, origin bottom left).
click() { xdotool mousemove --window "$id" $(($1 * WIDTH / 720)) $(((1280 - $2) * HEIGHT / 1280)) click 1; sleep 0.4; }
keys() { xdotool key --window "$id" "$@"; sleep 0.2; }
typed() { xdotool type --window "$id" --delay 20 "$1"; sleep 0.2; }
sleep 1

click 360 192
await "@@@ Register_Scene"
sleep 1 # the slide
# Shift+Tab from no field goes to the last one (Zip Code); Tab goes round to the first.
keys shift+Tab
typed "10001"
keys Tab
typed "Win User"
keys Tab
typed "pass123"
keys Tab
typed "pass123"
keys Tab
typed "win@example.com"
# Cut and pasted back through the window system's clipboard.
keys ctrl+a ctrl+x
keys ctrl+v ctrl+v
keys BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
# The Phone Number field is empty: Return in the last field (Zip Code) presses Create Account.
keys Tab Tab
keys Return
await "acct/createAccount.php?id=0&uname=Win%20User&email=win%40example%2Ecom&"
await "@@@ Home_Scene"
sleep 1
# The reminder box closes with Escape; then the card screen by keyboard.
keys Escape
click 576 960
await "@@@ Send_Email_Scene"
sleep 1
keys Tab
typed "win@example.com"
keys Return
await "@@@ Camera__Scene"
sleep 1
click 360 900
click 222 497
# Any answer to the notice brings up the camera: Escape is its close button.
keys Escape
await "Camera started: videotestsrc"
sleep 1
keys F12
for i in $(seq 1 50); do [ -f "$work/data/screenshot-1.png" ] && break; sleep 0.1; done
[ -f "$work/data/screenshot-1.png" ] || fail "F12 saved no screenshot of the preview"
click 504 361
await "Camera: captured a still of 320x240"
kill "$pid"; wait "$pid"
pid=
echo "passed"

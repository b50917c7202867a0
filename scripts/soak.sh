#!/usr/bin/env bash
# Soak run: the emulator in a private X server for MINUTES (10 by default)
# while random keys are typed into its window, some at a person's pace (held
# 50-100 ms), some in bursts as fast as the X server takes them, with F11
# resets (and now and then F1 and F12) among them; never F10 until the end.
# Resident memory (VmRSS) is measured once the machine has booted and again
# at the end; the run passes when the program is alive throughout, its memory
# has not grown by more than GROWTH_KB (default 8192), and F10 at the end
# quits it with status 0 within 30 seconds.
#
#   scripts/soak.sh [MINUTES] [PROGRAM] [ROM-DIRECTORY]
#
# PROGRAM defaults to build/orvane; ROM-DIRECTORY to the machine's own ROM in
# ../shared/firmware when it is there, else the project's firmware next to
# the program. SOAK_SEED fixes the random keys.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
program="$(realpath "${2:-$top/build/orvane}")"
if [ -n "${3:-}" ]; then romdir="$3"
elif [ -f "$top/../shared/firmware/sam_rom0.rom" ]; then romdir="$top/../shared/firmware"
else romdir="$(dirname "$program")/firmware"; fi
romdir="$(realpath "$romdir")"
growth_limit_kb="${GROWTH_KB:-8192}"
seed="${SOAK_SEED:-$$}"
RANDOM=$seed

fail() { echo "soak: FAILED: $*"; exit 1; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
[ -x "$program" ] || fail "no program at $program"
[ -f "$romdir/sam_rom0.rom" ] && [ -f "$romdir/sam_rom1.rom" ] || fail "no ROM images in $romdir"

work="$(mktemp -d /tmp/orvane-soak-XXXXXX)"
xvfb_pid=""; emu_pid=""
cleanup() {
  [ -n "$emu_pid" ] && kill -9 "$emu_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private server, so the keys typed reach nothing else.
exec 3<> "$work/displayfd"
# -noreset: xdotool polls for the window below with short connections, and
# a server that resets as the last of them leaves drops the program's own
# connection while it is still being set up.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do grep -q '[0-9]' "$work/displayfd" 2>/dev/null && break; sleep 0.1; done
number="$(tr -dc '0-9' < "$work/displayfd")"
[ -n "$number" ] || fail "Xvfb did not start"
export DISPLAY=":$number"

cp "$romdir/sam_rom0.rom" "$romdir/sam_rom1.rom" "$work/"
cd "$work"
# ASan's quarantine would hold on to freed memory and read as growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=1}"
ORVANE_PRINTER="$work/printer.out" "$program" >"$work/stdout.log" 2>"$work/stderr.log" &
emu_pid=$!

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$emu_pid/status" 2>/dev/null; }
alive() { kill -0 "$emu_pid" 2>/dev/null && [ "$(awk '/^State:/ {print $2}' "/proc/$emu_pid/status")" != Z ]; }
show_logs() { echo "--- stdout"; tail -5 "$work/stdout.log"; echo "--- stderr"; tail -20 "$work/stderr.log"; }

window=""
for _ in $(seq 300); do
  window="$(xdotool search --name '^Orvane$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  alive || { show_logs; fail "the program ended before its window appeared"; }
  sleep 0.1
done
[ -n "$window" ] || fail "no window within 30 s"
xdotool mousemove --window "$window" 100 100 windowfocus --sync "$window" 2>/dev/null
sleep 5  # the ROM's start-up: memory test, screen set-up
rss_start="$(rss_kb)"
echo "soak: seed $seed, $minutes min, program $program, ROM $romdir"
echo "soak: VmRSS at start ${rss_start} kB"

keys=(a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9
      space Return BackSpace Tab Escape minus equal bracketleft bracketright semicolon apostrophe
      grave backslash comma period slash Up Down Left Right Home End Prior Next Insert Delete
      Shift_L Shift_R Control_L Control_R Alt_L Caps_Lock KP_Enter KP_Divide KP_Multiply KP_Add
      shift+a shift+2 shift+apostrophe shift+semicolon shift+9 ctrl+c)
pick() { echo "${keys[RANDOM % ${#keys[@]}]}"; }

end=$(( $(date +%s) + minutes * 60 ))
typed=0; resets=0; bursts=0; max_rss="$rss_start"; next_sample=$(( $(date +%s) + 30 ))
while [ "$(date +%s)" -lt "$end" ]; do
  alive || { show_logs; fail "the program died after $typed keys"; }
  case $(( RANDOM % 10 )) in
    0|1)  # a burst as fast as the server takes it
      burst=(); for _ in $(seq 200); do burst+=("$(pick)"); done
      xdotool key --delay 0 "${burst[@]}" 2>/dev/null
      typed=$((typed + 200)); bursts=$((bursts + 1)) ;;
    2)
      if [ $(( RANDOM % 2 )) -eq 0 ]; then
        xdotool key F11 2>/dev/null; resets=$((resets + 1))
      elif [ $(( RANDOM % 8 )) -eq 0 ]; then
        xdotool key "$([ $(( RANDOM % 2 )) -eq 0 ] && echo F1 || echo F12)" 2>/dev/null
      fi ;;
    *)    # a person typing: each key held 50-100 ms
      for _ in $(seq 10); do
        k="$(pick)"
        xdotool keydown "$k" 2>/dev/null
        sleep "0.0$(( 5 + RANDOM % 5 ))"
        xdotool keyup "$k" 2>/dev/null
        sleep "0.$(( RANDOM % 2 ))$(( RANDOM % 10 ))"
      done
      typed=$((typed + 10)) ;;
  esac
  now_rss="$(rss_kb)"; [ -n "$now_rss" ] && [ "$now_rss" -gt "$max_rss" ] && max_rss="$now_rss"
  if [ "$(date +%s)" -ge "$next_sample" ]; then
    echo "soak: $(( (end - $(date +%s)) / 60 )) min left, $typed keys, $resets resets, VmRSS ${now_rss} kB"
    next_sample=$(( $(date +%s) + 60 ))
  fi
done

alive || { show_logs; fail "the program died after $typed keys"; }
# Let a last burst drain before the final figure.
sleep 3
rss_end="$(rss_kb)"
echo "soak: typed $typed keys ($bursts bursts of 200), $resets resets"
echo "soak: VmRSS at start ${rss_start} kB, at end ${rss_end} kB, highest ${max_rss} kB"

# Still responding: F10 quits with status 0.
xdotool mousemove --window "$window" 100 100 windowfocus --sync "$window" 2>/dev/null
for _ in $(seq 10); do xdotool key F10 2>/dev/null; alive || break; sleep 0.2; done
status=""
for _ in $(seq 300); do
  if ! kill -0 "$emu_pid" 2>/dev/null || [ "$(awk '/^State:/ {print $2}' "/proc/$emu_pid/status")" = Z ]; then
    wait "$emu_pid"; status=$?; break
  fi
  sleep 0.1
done
[ -n "$status" ] || { show_logs; fail "F10 did not end the program within 30 s"; }
emu_pid=""
[ "$status" -eq 0 ] || { show_logs; fail "the program ended with status $status"; }
growth=$(( rss_end - rss_start ))
[ "$growth" -le "$growth_limit_kb" ] || fail "resident memory grew by $growth kB (limit $growth_limit_kb kB)"
echo "soak: passed: F10 quit with status 0; memory grew by $growth kB"

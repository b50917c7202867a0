#!/usr/bin/env bash
# CPU use of the emulator at the BASIC prompt over 10 s, from /proc/PID/stat.
# usage: bench/idle_cpu.sh ORVANE_BINARY ROM_DIR [real|max]
# Needs Xvfb and xdotool (apt-get install xdotool); sound is off, as Xvfb
# machines have no sound device.
set -euo pipefail
bin=$1; roms=$2; speed=${3:-real}
work=$(mktemp -d)
cp "$roms"/sam_rom0.rom "$roms"/sam_rom1.rom "$work"/
exec 3> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xpid=$!
for i in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/displayfd")
cd "$work"
ORVANE_SOUND=off ORVANE_SPEED=$speed ORVANE_PRINTER=$work/printer "$bin" > "$work/orvane.log" 2>&1 &
opid=$!
for i in $(seq 100); do xdotool search --name Orvane > /dev/null 2>&1 && break; sleep 0.2; done
win=$(xdotool search --name Orvane | head -1)
sleep 4   # the ROM's start-up to the copyright screen
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool keydown space; sleep 0.08; xdotool keyup space
sleep 3   # to the BASIC prompt
ticks=$(getconf CLK_TCK)
read_ticks() { awk '{print $14 + $15}' /proc/$opid/stat; }
t0=$(read_ticks); s0=$(date +%s.%N)
sleep 10
t1=$(read_ticks); s1=$(date +%s.%N)
python3 -c "print('cpu %.2f %% of one core over %.2f s (%d ticks at %d Hz)' % (100.0*($t1-$t0)/$ticks/($s1-$s0), $s1-$s0, $t1-$t0, $ticks))"
# Proof that it was at the prompt: a line typed now is run.
for k in L P R I N T space 7 Return; do xdotool keydown $k; sleep 0.08; xdotool keyup $k; sleep 0.08; done
for i in $(seq 50); do [ -s "$work/printer" ] && break; sleep 0.1; done
echo "printed: $(od -c "$work/printer" | head -2 | tr -s ' ')"
kill "$opid"; wait "$opid" 2>/dev/null || true
kill "$xpid"; wait "$xpid" 2>/dev/null || true
echo "work dir: $work"

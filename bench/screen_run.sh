#!/usr/bin/env bash
# Times one year for Moscow with the default catalogue (8 mag, precise)
# through the interactive program in tmux, from the place dialog's Enter to
# the results window on the screen, and through tarvin-predict on one thread
# (--threads 1: the interactive program computes on one thread too), and
# prints the ratio. The interactive program runs with its own pauses
# shortened (TARVIN_SHORT_PAUSES=1, as the screen tests run it): the loading
# window's 2 s become 0.2 s and the silent closing tones' 0.5 s become
# 0.05 s; those 0.25 s are also subtracted for the ratio of the work alone.
# Usage: bench/screen_run.sh [BUILD_DIR] [YEAR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
year=${2:-2027}
work=$(mktemp -d)
trap 'tmux -L tarvin-bench kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$build/tarvin" "$build/tarvin.dat" "$work/"
printf 'tarvin.dat\r\n3\r\n2\r\ntarvin.res\r\n1\r\n0\r\n' > "$work/tarvin.cfg"

tm() { tmux -L tarvin-bench "$@"; }
key() { tm send-keys -t bench "$@"; sleep 0.35; }
wait_for() {
  for _ in $(seq 1 6000); do
    tm capture-pane -p -t bench | grep -qF -- "$1" && return 0
    sleep 0.01
  done
  echo "timed out waiting for: $1" >&2
  return 1
}
field() { key BSpace BSpace BSpace BSpace BSpace; tm send-keys -t bench -l "$1"; sleep 0.35; }

tm -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TARVIN_SHORT_PAUSES=1 ./tarvin"
wait_for "Звезды для расчета"
key Enter
key F9
wait_for "Укажите интервал расчета"
field "$year"; key Tab; field 1; key Tab; field 1; key Tab; field "$year"; key Tab; field 12; key Tab; field 31
key Enter
wait_for "Уточните разность"
field 69
key Enter
wait_for "Выберите место наблюдений"
tm send-keys -t bench -l "Мос"
sleep 0.35
start=$(date +%s.%N)
tm send-keys -t bench Enter
wait_for "Покрытия звезд Луной / Москва /  Метод расчета - точный"
end=$(date +%s.%N)
key M-x

cli_start=$(date +%s.%N)
"$build/tarvin-predict" --catalogue "$work/tarvin.dat" --place Москва --from "$year-01-01" --to "$year-12-31" \
  --mag 8 --method precise --delta-t 69 --threads 1 > "$work/cli.txt" 2>/dev/null
cli_end=$(date +%s.%N)

awk -v s="$start" -v e="$end" -v cs="$cli_start" -v ce="$cli_end" -v lines="$(wc -l < "$work/cli.txt")" 'BEGIN {
  screen = e - s; cli = ce - cs; net = screen - 0.25
  printf "table lines: %d\n", lines
  printf "tarvin in tmux, pauses shortened (Enter on the place to the results window): %.2f s\n", screen
  printf "  less its shortened pauses (0.25 s): %.2f s\n", net
  printf "tarvin-predict --threads 1: %.2f s\n", cli
  printf "ratio, both on one thread: %.1f, %.1f without the pauses\n", screen / cli, net / cli
}'

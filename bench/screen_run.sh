#!/usr/bin/env bash
# Times one year for Moscow with the default catalogue (8 mag, precise)
# through the interactive program in tmux, from the place dialog's Enter to
# the results window on the screen, and through tarvin-predict, and prints
# the ratio. The interactive run includes its fixed waits: the loading
# window stays 2 s and the closing tones take 0.5 s.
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

tm -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" "env LANG=C.UTF-8 LC_ALL=C.UTF-8 ./tarvin"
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
  --mag 8 --method precise --delta-t 69 > "$work/cli.txt" 2>/dev/null
cli_end=$(date +%s.%N)

awk -v s="$start" -v e="$end" -v cs="$cli_start" -v ce="$cli_end" -v lines="$(wc -l < "$work/cli.txt")" 'BEGIN {
  screen = e - s; cli = ce - cs; net = screen - 2.5
  printf "table lines: %d\n", lines
  printf "tarvin in tmux (Enter on the place to the results window): %.2f s\n", screen
  printf "  less the fixed waits (2.5 s): %.2f s\n", net
  printf "tarvin-predict: %.2f s\n", cli
  printf "ratio: %.1f, %.1f without the fixed waits\n", screen / cli, net / cli
}'

#!/usr/bin/env bash
# A match between two UCI engines through xboard in its no-GUI match mode (under xvfb-run, with
# polyglot as xboard's adapter for UCI engines), in several xboard processes at once, then one
# summary of the merged PGN: the first engine's wins, draws and losses, its score, the Elo
# difference with its 95% error, and a check that every game ended by the rules (no illegal move,
# no crash or lost engine, no loss on time by either side).
#
# usage: uci_match.sh OUT GAMES PARALLEL TC MPS CMD1 DIR1 OPTIONS1 CMD2 DIR2 OPTIONS2 [NAME1 NAME2]
#   OUT       folder for the results (made if missing; its earlier results are replaced)
#   GAMES     games in all; PARALLEL xboard processes share them out, each in OUT/pN with its
#             own PGN, log and polyglot logs; OUT/games.pgn holds them all
#   TC MPS    xboard's time control: TC minutes (or minutes:seconds) for MPS moves
#   CMDn      the engine's command; DIRn its working folder (where it finds its files)
#   OPTIONSn  its UCI options, "Name=value,Other=value" (xboard's -firstOptions), may be "";
#             a check option's true or false is handed on as xboard's 1 or 0 (xboard drops any
#             other value for it, and an option that the engine does not announce)
#   NAMEn     its name in the PGN (default: the command's name, with the options if any)
# Hash and Threads are not UCI options here: polyglot sets them from xboard's memory and cores
# commands, the same for both engines: HASH megabytes (environment, default 16) and one thread.
#
# example: 20 games of 40 moves in 1 minute, 4 at once, strong search against the console's:
#   tests/client/uci_match.sh match 20 4 1 40 build/kestran-uci . Search=Strong \
#     build/kestran-uci . Search=Classic
# The exit status is 0 when all the games were played and ended by the rules.
set -euo pipefail
if [ $# -ne 11 ] && [ $# -ne 13 ]; then
  sed -n '8,24p' "$0" >&2
  exit 2
fi
out=$1 games=$2 parallel=$3 time_control=$4 moves=$5
hash_mb=${HASH:-16}
export PATH="/usr/games:$PATH"

for program in xboard polyglot xvfb-run; do
  if ! command -v "$program" >/dev/null; then
    echo "missing $program: apt-get install -y xboard polyglot xvfb xauth" >&2
    exit 1
  fi
done
if [ "$parallel" -lt 1 ] || [ "$games" -lt 1 ]; then
  echo "GAMES and PARALLEL must be at least 1" >&2
  exit 2
fi
[ "$parallel" -le "$games" ] || parallel=$games

# 1. The engines: commands made absolute (xboard starts them from their own folders), and the
#    names that tell them apart in the PGN even when both say the same "id name".
engine_command() {
  local word=${1%% *} rest=
  [ "$word" = "$1" ] || rest=" ${1#* }"
  if [[ "$word" == */* ]]; then word=$(realpath "$word"); else word=$(command -v "$word"); fi
  echo "$word$rest"
}
xboard_options() { sed -E 's/=true(,|$)/=1\1/g; s/=false(,|$)/=0\1/g' <<<"$1"; }
cmd1=$(engine_command "$6") dir1=$(realpath "$7") opt1=$8
cmd2=$(engine_command "$9") dir2=$(realpath "${10}") opt2=${11}
xopt1=$(xboard_options "$opt1") xopt2=$(xboard_options "$opt2")
default_name() { local base; base=$(basename "${1%% *}"); echo "$base${2:+ $2}"; }
name1=${12:-$(default_name "$6" "$opt1")}
name2=${13:-$(default_name "$9" "$opt2")}
if [ "$name1" = "$name2" ]; then name1="$name1 (1)" name2="$name2 (2)"; fi
[[ "$name1$name2" != *\"* ]] || { echo "names must not hold a double quote" >&2; exit 2; }

mkdir -p "$out"
out=$(realpath "$out")
rm -rf "$out"/p[0-9]* "$out/games.pgn" "$out/summary.txt"

# 2. The matches.  Each process plays its share with alternating colours, the first engine of the
#    process White in its first game; a process with an odd share every second time starts with
#    the second engine, so that both engines get White equally often overall.  Pondering is off,
#    xboard calls every flag, and a polyglot log per engine shows what the engine was sent and
#    said.  A process is ended (and fails the check below) when it outlives what its games could
#    take if each ran to 300 moves on both clocks, and at least ten minutes a game.
tc_seconds=$(awk -F: '{ print int($1 * 60 + $2) }' <<<"$time_control")
game_limit=$((2 * tc_seconds * 300 / moves + 120))
[ "$game_limit" -ge 600 ] || game_limit=600
pids=() odd=0
for ((p = 1; p <= parallel; p++)); do
  share=$(((games * p) / parallel - (games * (p - 1)) / parallel))
  folder="$out/p$p"
  mkdir -p "$folder"
  swap=0
  if [ $((share % 2)) -eq 1 ]; then
    [ $((odd % 2)) -eq 1 ] && swap=1
    odd=$((odd + 1))
  fi
  if [ "$swap" -eq 0 ]; then
    first=("$cmd1" "$dir1" "$xopt1" "$name1") second=("$cmd2" "$dir2" "$xopt2" "$name2")
  else
    first=("$cmd2" "$dir2" "$xopt2" "$name2") second=("$cmd1" "$dir1" "$xopt1" "$name1")
  fi
  # xboard fills in %fcp/%fd (%scp/%sd for the second engine) and %fn (%sn): the PGN name.
  adapter="polyglot -noini -log true -lf \"$folder/polyglot-%fn.log\" -ec \"%fcp\" -ed \"%fd\""
  (
    cd "$folder"
    status=0
    timeout --kill-after=10 $((share * game_limit)) xvfb-run -a xboard -noGUI -xexit \
      -saveSettingsOnExit false -adapterCommand "$adapter" \
      -fcp "${first[0]}" -fd "${first[1]}" -fUCI -firstOptions "${first[2]}" \
      -fn "${first[3]}" -scp "${second[0]}" -sd "${second[1]}" -sUCI \
      -secondOptions "${second[2]}" -sn "${second[3]}" \
      -defaultHashSize "$hash_mb" -defaultCacheSizeEGTB 0 -smpCores 1 \
      -tc "$time_control" -mps "$moves" -mg "$share" -matchPause 2000 -sgf "$folder/games.pgn" \
      -autoCallFlag true -xponder -debug -nameOfDebugFile "$folder/xboard-debug.txt" \
      >"$folder/xboard.log" 2>&1 || status=$?
    echo "$status" >"$folder/status"
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

# 3. The games, merged in the order of the folders: one line each with White, Black, the result
#    and the closing comment.
failures=0 problems=""
problem() { problems+="$1"$'\n'; failures=$((failures + 1)); }
for ((p = 1; p <= parallel; p++)); do
  status=$(cat "$out/p$p/status" 2>/dev/null || echo "?")
  if [ "$status" != 0 ]; then
    problem "p$p: xboard ended with status $status"
  fi
  if [ -s "$out/p$p/games.pgn" ]; then
    cat "$out/p$p/games.pgn" >>"$out/games.pgn"
    echo >>"$out/games.pgn"
  fi
done
[ -s "$out/games.pgn" ] || { echo "no games saved" >&2; exit 1; }
table=$(tr '\n' ' ' <"$out/games.pgn" | sed 's/\[Event /\n[Event /g' | awk 'NF {
  white = $0; sub(/.*\[White "/, "", white); sub(/".*/, "", white)
  black = $0; sub(/.*\[Black "/, "", black); sub(/".*/, "", black)
  result = $0; sub(/.*\[Result "/, "", result); sub(/".*/, "", result)
  comment = $0; n = split(comment, parts, "{"); comment = parts[n]; sub(/}.*/, "", comment)
  print white "|" black "|" result "|" comment
}')

# 4. The verdicts, from the first engine's side.
played=0 wins=0 draws=0 losses=0
while IFS='|' read -r white black result comment; do
  played=$((played + 1))
  if [ "$white" = "$name1" ] && [ "$black" = "$name2" ]; then side=White
  elif [ "$white" = "$name2" ] && [ "$black" = "$name1" ]; then side=Black
  else problem "game $played: unknown players $white - $black"; continue
  fi
  case "$result" in
    1-0) if [ "$side" = White ]; then wins=$((wins + 1)); else losses=$((losses + 1)); fi ;;
    0-1) if [ "$side" = Black ]; then wins=$((wins + 1)); else losses=$((losses + 1)); fi ;;
    1/2-1/2) draws=$((draws + 1)) ;;
    *) problem "game $played ($white - $black): unfinished ($result) {$comment}"; continue ;;
  esac
  case "$comment" in
    *llegal* | *orfeit* | *alse* | *invalid* | *crash* | *exit* | *disconnect* | *"on time"* | \
      *"out of time"* | *flag*)
      problem "game $played ($white - $black, $result): {$comment}" ;;
    *mate* | *Mate* | *Stalemate* | *resign* | *epetition* | *fifty* | *50* | *nsufficient* | \
      *Draw* | *draw*) ;;
    *) problem "game $played ($white - $black, $result): unexpected ending {$comment}" ;;
  esac
done <<<"$table"

# 5. The summary.  The Elo difference comes from the score s as -400 log10(1/s - 1); its 95%
#    error from the games' spread of points around s (1.96 standard errors of the mean score),
#    each bound turned into Elo and the half-width given (the bounds too when they are lopsided).
summary=$(awk -v w="$wins" -v d="$draws" -v l="$losses" -v a="$name1" -v b="$name2" 'BEGIN {
  n = w + d + l
  if (n == 0) { print a " vs " b ": no games"; exit }
  s = (w + d / 2) / n
  var = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
  se = sqrt(var / n)
  lo = s - 1.96 * se; hi = s + 1.96 * se
  line = sprintf("%s vs %s: games %d, +%d =%d -%d, score %.1f%%", a, b, n, w, d, l, 100 * s)
  if (s <= 0 || s >= 1) {
    # All won or all lost: no spread, so the bound is the win rate that would give n wins out
    # of n in 2.5% of matches.
    edge = -400 * log(1 / 0.025 ^ (1 / n) - 1) / log(10)
    line = line (s >= 1 ? sprintf(", Elo +inf (95%%: at least %+.0f)", edge) \
                        : sprintf(", Elo -inf (95%%: at most %+.0f)", -edge))
  }
  else {
    elo = -400 * log(1 / s - 1) / log(10)
    elo_lo = (lo <= 0) ? "-inf" : -400 * log(1 / lo - 1) / log(10)
    elo_hi = (hi >= 1) ? "+inf" : -400 * log(1 / hi - 1) / log(10)
    if (elo_lo == "-inf" || elo_hi == "+inf") {
      line = line sprintf(", Elo %+.0f (95%%: %s to %s)", elo,
        elo_lo == "-inf" ? "-inf" : sprintf("%+.0f", elo_lo),
        elo_hi == "+inf" ? "+inf" : sprintf("%+.0f", elo_hi))
    } else {
      line = line sprintf(", Elo %+.0f +/- %.0f (95%%: %+.0f to %+.0f)", elo,
        (elo_hi - elo_lo) / 2, elo_lo, elo_hi)
    }
  }
  print line
}')
verdict="all $played games ended by the rules"
[ "$failures" -eq 0 ] || verdict="$failures problem(s):"$'\n'"${problems%$'\n'}"
[ "$played" -eq "$games" ] || verdict="only $played of $games games saved; $verdict"
{
  echo "$table"
  echo "$summary"
  echo "$verdict"
} | tee "$out/summary.txt"
[ "$played" -eq "$games" ] && [ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Games of the engine against Fairy-Max (or another engine of the xboard protocol) through xboard
# in its no-GUI match mode (under xvfb-run), the engine speaking UCI with polyglot as xboard's
# adapter, or the xboard protocol itself; then a check of the PGN that xboard saves: every game
# ended by the rules (a claim of the engine's included, which xboard checks), with no illegal move,
# no false claim and no loss on time by the engine.
#
# usage: xboard_match.sh [--xboard] [--opponent PROGRAM] ENGINE BOOK_FOLDER OUT_FOLDER
#                        [GAMES [TIME_CONTROL [MOVES [INCREMENT]]]]
#   --xboard: the engine speaks the xboard protocol (xboard's default for it), without polyglot.
#   --opponent: the other engine's program (default fairymax), found on the PATH with /usr/games.
#   TIME_CONTROL is xboard's (minutes, or minutes:seconds) for MOVES moves (default 0:20 for 40;
#   MOVES 0 for the whole game), INCREMENT seconds added after each move (default none).
set -euo pipefail
protocol=uci
opponent_program=fairymax
while [ $# -gt 0 ]; do
  case "$1" in
    --xboard) protocol=xboard; shift ;;
    --opponent) opponent_program=$2; shift 2 ;;
    *) break ;;
  esac
done
engine=$(realpath "$1")
book_folder=$(realpath "$2")
out=$3
games=${4:-1}
time_control=${5:-0:20}
moves=${6:-40}
increment=${7:-}
export PATH="/usr/games:$PATH"

needed="xboard $opponent_program xvfb-run"
[ "$protocol" = uci ] && needed+=" polyglot"
for program in $needed; do
  if ! command -v "$program" >/dev/null; then
    echo "missing $program: apt-get install -y xboard polyglot fairymax xvfb xauth" >&2
    exit 1
  fi
done

mkdir -p "$out"
out=$(realpath "$out")
pgn="$out/games.pgn"
rm -f "$pgn"
cd "$out"

# 1. The opponent, without xboard's "computer" command (which now and then makes Fairy-Max crash
#    at the start of a game; it only tells the engine that its opponent is a program).
opponent="$out/opponent"
cat >"$opponent" <<WRAPPER
#!/bin/sh
grep --line-buffered -vx computer | exec $(command -v "$opponent_program") "\$@"
WRAPPER
chmod +x "$opponent"
protocol_options=()
[ "$protocol" = uci ] && protocol_options=(-fUCI)
[ -n "$increment" ] && protocol_options+=(-inc "$increment")

# 2. The match.  xboard saves every game when it ends and exits after the last one; a match
#    that outlives ten minutes a game is ended (and fails the check below).
status=0
timeout --kill-after=10 $((games * 600)) xvfb-run -a xboard -noGUI -xexit \
  -saveSettingsOnExit false -fcp "$engine" -fd "$book_folder" "${protocol_options[@]}" \
  -scp "$opponent" -sd "$out" \
  -tc "$time_control" -mps "$moves" -mg "$games" -sgf "$pgn" -autoCallFlag true -xponder \
  -debug -nameOfDebugFile "$out/xboard-debug.txt" >"$out/xboard.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then echo "xboard ended with status $status" >&2; fi

# 3. The games: one line each with the engine's colour, the result and the closing comment.
[ -s "$pgn" ] || { echo "no games saved" >&2; exit 1; }
summary=$(tr '\n' ' ' <"$pgn" | sed 's/\[Event /\n[Event /g' | awk 'NF {
  white = $0; sub(/.*\[White "/, "", white); sub(/".*/, "", white)
  result = $0; sub(/.*\[Result "/, "", result); sub(/".*/, "", result)
  comment = $0; n = split(comment, parts, "{"); comment = parts[n]; sub(/}.*/, "", comment)
  side = (white ~ /^Kestran( |$)/) ? "White" : "Black"
  print side "|" result "|" comment
}')
echo "$summary"

# 4. The verdicts.
played=0 failures=0 points=0
while IFS='|' read -r side result comment; do
  played=$((played + 1))
  case "$result" in
    1-0) [ "$side" = White ] && points=$((points + 2)) ;;
    0-1) [ "$side" = Black ] && points=$((points + 2)) ;;
    1/2-1/2) points=$((points + 1)) ;;
    *) echo "game $played: unfinished ($result)" >&2; failures=$((failures + 1)); continue ;;
  esac
  case "$comment" in
    *llegal* | *orfeit* | *invalid* | *crash* | *exit* | *disconnect* | *alse* | *rror*)
      echo "game $played: $comment" >&2; failures=$((failures + 1)) ;;
    *"wins on time"*)
      winner=${comment%% wins on time*}
      if [ "${winner##* }" != "$side" ]; then
        echo "game $played: the engine lost on time" >&2; failures=$((failures + 1))
      fi ;;
    *mate* | *Mate* | *Stalemate* | *resign* | *epetition* | *fifty* | *50* | *nsufficient* | \
      *Draw* | *draw*) ;;
    "Xboard adjudication")
      # xboard's own end of a game whose loser is left with a bare king: taken for a win of the
      # engine only.
      if ! { [ "$result" = 1-0 ] && [ "$side" = White ]; } &&
        ! { [ "$result" = 0-1 ] && [ "$side" = Black ]; }; then
        echo "game $played: adjudicated against the engine" >&2; failures=$((failures + 1))
      fi ;;
    *) echo "game $played: unexpected ending: $comment" >&2; failures=$((failures + 1)) ;;
  esac
done <<<"$summary"

echo "games $played of $games, engine score $((points / 2))$([ $((points % 2)) = 1 ] && echo .5)"
[ "$played" -eq "$games" ] || { echo "only $played of $games games saved" >&2; exit 1; }
[ "$failures" -eq 0 ]

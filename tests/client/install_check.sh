#!/usr/bin/env bash
# The installed programs: `cmake --install` into a fresh prefix puts the programs, the library and
# the README in place; the installed UCI engine and the installed console, started in an unrelated
# folder, find the installed library and play a library move; and the
# Debian package that `cpack` makes holds the same files.
#
# usage: install_check.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/kestran_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "$*" >&2; exit 1; }

# 1. The install.
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in games/kestran games/kestran-uci share/kestran/openlibr.bok share/doc/kestran/README.md; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# 2. The UCI engine from an unrelated folder: a book move for the initial position.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
answer=$( (printf 'uci\nsetoption name OwnBook value true\nisready\nposition startpos\n'
  printf 'go wtime 60000 btime 60000\n'; sleep 3; printf 'quit\n') | "$prefix/games/kestran-uci")
grep -qx 'info string book move' <<<"$answer" || fail "no book move: $answer"
grep -q '^bestmove [a-h][1-8][a-h][1-8]$' <<<"$answer" || fail "no bestmove: $answer"

# 3. The console there: it reads the installed library, says nothing on standard error, and
# answers 1. e4 with a library move (no position searched, depth 0).
output=$(printf '0\nlist.txt\ne2e4\nquit\n\n9\n' | "$prefix/games/kestran" 2>"$work/errors")
[ ! -s "$work/errors" ] || fail "console wrote to standard error: $(cat "$work/errors")"
grep -q '^Reading opening library\.\.\.*$' <<<"$output" || fail "console read no library"
grep -qx 'Pos: 0 Hash: 0 Depth: 0 Pos/sec: 0 Time: 0 Tot time: 0m 0s' <<<"$output" ||
  fail "console played no library move: $output"

# 4. The package: the programs and the library, unpacking to the installed files.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
package=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$package")
for file in usr/games/kestran usr/games/kestran-uci usr/share/kestran/openlibr.bok; do
  grep -q " \./$file\$" <<<"$contents" || fail "not in the package: $file"
done
dpkg-deb -f "$package" Depends | grep -q 'libstdc++6' || fail "no dependency on the C++ runtime"
dpkg-deb -x "$package" "$work/unpacked"
installed=$(cd "$prefix" && find . -type f | sort)
unpacked=$(cd "$work/unpacked/usr" && find . -type f | sort)
[ "$installed" = "$unpacked" ] || fail "package and install differ: $installed / $unpacked"
while read -r file; do
  cmp -s "$prefix/$file" "$work/unpacked/usr/$file" || fail "package and install differ: $file"
done <<<"$installed"
echo "installed and packaged: $(tr '\n' ' ' <<<"$installed")"

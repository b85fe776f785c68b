#!/usr/bin/env bash
# The installed programs: `cmake --install` into a fresh prefix puts the programs (the tools
# among them, whatever the build's options), the library, the manual pages, the documents and the
# engine's entries for the GUIs' plugin folders in place; the installed UCI engine and the installed
# console, started in an empty folder, find the installed library and play a library move; the
# Debian package that `cpack` makes holds the same files with its programs stripped, carries the
# project's version and versioned dependencies, and lintian finds no error or warning in it.
#
# usage: install_check.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/kestran_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "$*" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
programs="kestran kestran-uci kestran-perft kestran-pgn kestran-epd kestran-datagen kestran-tune
  kestran-match"

# 1. The install.
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="share/kestran/openlibr.bok share/doc/kestran/README.md share/doc/kestran/copyright
  share/doc/kestran/changelog.gz share/games/plugins/xboard/kestran.eng
  share/games/plugins/uci/kestran.eng share/games/plugins/logos/kestran.png"
for program in $programs; do expected+=" games/$program share/man/man6/$program.6.gz"; done
for file in $expected; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for program in $programs; do
  gzip -t "$prefix/share/man/man6/$program.6.gz" || fail "broken manual page: $program"
  zcat "$prefix/share/man/man6/$program.6.gz" | grep -q '^\.TH [^ ]* 6 ' ||
    fail "manual page of $program is not in section 6"
done
# Each plugin entry as the build wrote it: the format line of the GUIs' plugin folders, the
# engine's command (found on the PATH of a desktop session, /usr/games among it, as for the other
# engines there) and the game it plays.
for protocol in xboard uci; do
  entry=$(cat "$prefix/share/games/plugins/$protocol/kestran.eng")
  cmp -s "$prefix/share/games/plugins/$protocol/kestran.eng" "$build/plugins/kestran.eng" &&
    [ "$(sed -n 1p <<<"$entry")" = "plugin "sp"ec 0.0" ] &&
    [ "$(sed -n '2,$p' <<<"$entry")" = "kestran-uci
chess" ] || fail "plugin entry for $protocol: $entry"
done
# A build without the tests installs the same programs and pages (its folder only configured).
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
cmake -S "$source" -B "$work/plain" -DKESTRAN_TESTS=OFF >/dev/null
for program in $programs; do
  grep -q "/$program\"" "$work/plain/cmake_install.cmake" ||
    fail "a build without the tests does not install $program"
  grep -q "/$program.6" "$work/plain/cmake_install.cmake" ||
    fail "a build without the tests does not install the manual page of $program"
done
zcat "$prefix/share/doc/kestran/changelog.gz" | head -n 1 | grep -qF "kestran ($version) " ||
  fail "the change log's latest entry is not version $version"

# 2. The UCI engine from an empty folder: a book move for the initial position.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
answer=$( (printf 'uci\nsetoption name OwnBook value true\nisready\nposition startpos\n'
  printf 'go wtime 60000 btime 60000\n'; sleep 3; printf 'quit\n') | "$prefix/games/kestran-uci")
grep -qx 'info string book move' <<<"$answer" || fail "no book move: $answer"
grep -q '^bestmove [a-h][1-8][a-h][1-8]$' <<<"$answer" || fail "no bestmove: $answer"

# 3. The console from an empty folder (CONSOLE): it reads the installed library, says nothing on
# standard error, and answers 1. e4 with a library move (no position searched, depth 0).
check_console() {
  local console=$1 folder
  folder=$(mktemp -d "$work/console_XXXXXX")
  local output
  output=$(cd "$folder" && printf '0\nlist.txt\ne2e4\nquit\n\n9\n' | "$console" 2>"$work/errors")
  [ ! -s "$work/errors" ] || fail "$console wrote to standard error: $(cat "$work/errors")"
  grep -q '^Reading opening library\.\.\.*$' <<<"$output" || fail "$console read no library"
  grep -qx 'Pos: 0 Hash: 0 Depth: 0 Pos/sec: 0 Time: 0 Tot time: 0m 0s' <<<"$output" ||
    fail "$console played no library move: $output"
  grep -q '^Move #: 1  My move is [A-H][1-8]-[A-H][1-8] ' <<<"$output" ||
    fail "$console made no move: $output"
}
check_console "$prefix/games/kestran"

# 4. The package: the installed files, its programs stripped as `cmake --install --strip` strips
# them; its version the project's; Depends with versions, from the programs' libraries.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
package=$(ls "$work"/package/*.deb)
[ "$(basename "$package")" = "kestran_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file name: $package"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$package" Depends)
grep -qE '(^|, )libstdc\+\+6 \(>= [^)]+\)' <<<"$depends" || fail "Depends: $depends"
grep -qE '(^|, )libc6 \(>= [^)]+\)' <<<"$depends" || fail "Depends: $depends"
cmake --install "$build" --prefix "$work/stripped" --strip >/dev/null
dpkg-deb -x "$package" "$work/unpacked"
installed=$(cd "$prefix" && find . -type f | sort)
unpacked=$(cd "$work/unpacked/usr" && find . -type f | sort)
[ "$installed" = "$unpacked" ] || fail "package and install differ: $installed / $unpacked"
while read -r file; do
  cmp -s "$work/stripped/$file" "$work/unpacked/usr/$file" || fail "package and install differ: $file"
done <<<"$installed"
for program in $programs; do
  ! cmp -s "$prefix/games/$program" "$work/unpacked/usr/games/$program" ||
    fail "not stripped in the package: $program"
done
check_console "$work/unpacked/usr/games/kestran"

# 5. lintian: no error and no warning (informational tags are shown, and allowed).
command -v lintian >/dev/null || fail "missing lintian: apt-get install -y lintian"
report=$(lintian --display-info --fail-on error,warning "$package" 2>&1) ||
  fail "lintian: $report"
grep -E '^[EW]: ' <<<"$report" && fail "lintian: $report"
echo "installed and packaged: $(tr '\n' ' ' <<<"$installed")"
report=$(grep -v "^running with root privileges" <<<"$report" || true)
echo "lintian: ${report:-no tags}"

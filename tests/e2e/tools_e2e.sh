#!/bin/bash
# The data tools against hostile files and outputs, one case per run:
#   tools_e2e.sh CASE XDATOOL PFARC INSPECT3DS RES_DIR SHOW
# CASE: special-files, endless-input, nesting, scene-path, output.
# Every run is bounded by a timeout: a tool that reads without end fails the
# case instead of holding the test runner.
set -u
CASE=$1 XDATOOL=$2 PFARC=$3 INSPECT=$4 RES=$5 SHOW=$6
WORK=$(mktemp -d /tmp/grelbit-tools-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; echo "--- stderr:"; cat "$WORK/err" 2>/dev/null; exit 1; }

mkdir -p "$WORK/tree/sub"
printf 'hello' >"$WORK/tree/a.txt"
printf 'nested' >"$WORK/tree/sub/b.txt"

# run STATUS REGEX TOOL ARGS...: the tool ends within 60 s with STATUS and
# a line on stderr that matches REGEX.
run() {
  local want=$1 words=$2; shift 2
  timeout -s KILL 60 "$@" >"$WORK/out" 2>"$WORK/err"
  local status=$?
  [ "$status" = 137 ] && fail "$* still ran after 60 s"
  [ "$status" = "$want" ] || fail "exit status $status, not $want, for: $*"
  [ -z "$words" ] || grep -q -- "$words" "$WORK/err" || fail "no '$words' for: $*"
}

case "$CASE" in
special-files)
  # A device or pipe as the output is refused and left as it is; so is a
  # link planted at a name beside the output, and a failed write leaves the
  # old file whole. Device nodes of our own (root only), never /dev's.
  mkfifo "$WORK/fifo"
  specials=("$WORK/fifo")
  if [ "$(id -u)" = 0 ] && mknod "$WORK/full" c 1 7 && mknod "$WORK/null" c 1 3; then
    specials+=("$WORK/full" "$WORK/null")
  fi
  for special in "${specials[@]}"; do
    type=$(stat -c %F "$special")
    run 1 "$special: is a" "$PFARC" unpack "$RES/filter.pfarc" "$special"
    run 1 "$special: is a" "$XDATOOL" create "$special" "$WORK/tree"
    [ "$(stat -c %F "$special")" = "$type" ] || fail "$special is now a $(stat -c %F "$special")"
  done
  echo victim >"$WORK/victim"
  ln -s "$WORK/victim" "$WORK/a.vtl.tmp"
  run 0 "" "$XDATOOL" create "$WORK/a.vtl" "$WORK/tree"
  [ "$(cat "$WORK/victim")" = victim ] || fail "written through the link at a.vtl.tmp"
  "$XDATOOL" verify "$WORK/a.vtl" "$WORK/tree" || fail "the archive made beside a planted link is wrong"
  [ -z "$(ls "$WORK" | grep 'a.vtl.tmp-')" ] || fail "temporary files left: $(ls "$WORK")"
  # A folder where a file is expected: named as such, on every tool.
  run 1 "$WORK/tree: is a folder" "$XDATOOL" list "$WORK/tree"
  run 1 "$WORK/tree: is a folder" "$PFARC" info "$WORK/tree"
  run 1 "$WORK/tree: is a folder" "$INSPECT" "$WORK/tree"
  : >"$WORK/empty.3ds"
  run 1 "empty.3ds: empty file" "$INSPECT" --tree "$WORK/empty.3ds"
  ;;
endless-input)
  # A device that never ends, and a file far beyond what the format holds:
  # refused before (or while) reading, never read whole.
  run 1 "/dev/zero: is a device" "$XDATOOL" list /dev/zero
  run 1 "/dev/zero: is a device" "$PFARC" pack /dev/zero "$WORK/out.pfarc"
  run 1 "/dev/zero: is a device" "$INSPECT" /dev/zero
  truncate -s 3G "$WORK/huge.xm"
  run 1 "huge.xm: larger than 64 MiB" "$PFARC" pack "$WORK/huge.xm" "$WORK/out.pfarc"
  run 1 "huge.xm: larger than 64 MiB" "$PFARC" info "$WORK/huge.xm"
  [ ! -e "$WORK/out.pfarc" ] || fail "an output was written"
  ;;
nesting)
  # create makes nothing that verify and extract refuse: 64 levels of nested
  # archives go, 65 are refused at once.
  deep() { local d="$WORK/$1"; for _ in $(seq "$2"); do d="$d/d"; done; mkdir -p "$d"; echo x >"$d/f"; }
  deep ok 64
  deep deep 65
  run 0 "" "$XDATOOL" create "$WORK/ok.vtl" "$WORK/ok"
  "$XDATOOL" verify "$WORK/ok.vtl" "$WORK/ok" >/dev/null 2>"$WORK/err" || fail "verify refuses what create made"
  "$XDATOOL" extract "$WORK/ok.vtl" "$WORK/ok-out" 2>"$WORK/err" || fail "extract refuses what create made"
  # The folder too deep is named as typed, with the system's separators.
  too_deep="$WORK/deep"
  for _ in $(seq 65); do too_deep="$too_deep/d"; done
  for typed in "$WORK/deep" "$WORK/deep/"; do
    run 1 "^xdatool: $too_deep: folders nested too deeply" "$XDATOOL" create "$WORK/deep.vtl" "$typed"
    [ ! -e "$WORK/deep.vtl" ] || fail "an archive was written"
  done
  ;;
output)
  # What a program prints is its result: when it cannot all be written (a
  # full device, a closed stdout) the run fails with one line saying why.
  # The listing is longer than one stdio buffer, so that the write fails
  # while it is being printed, not only at the final flush.
  [ -c /dev/full ] || { echo "SKIP ($CASE): no /dev/full"; exit 77; }
  mkdir "$WORK/many"
  for i in $(seq 3000); do : >"$WORK/many/file$i"; done
  "$XDATOOL" create "$WORK/many.vtl" "$WORK/many" 2>"$WORK/err" || fail "cannot make the archive"
  # printers FUNCTION: runs FUNCTION NAME PROGRAM ARGS... for every command
  # that prints its result on stdout.
  printers() {
    local tool
    for tool in "xdatool $XDATOOL" "pfarc $PFARC" "inspect3ds $INSPECT" "grelbit $SHOW"; do
      "$1" ${tool%% *} "${tool#* }" --help
      "$1" ${tool%% *} "${tool#* }" --version
    done
    "$1" grelbit "$SHOW" -help
    "$1" xdatool "$XDATOOL" list "$WORK/many.vtl"
    "$1" xdatool "$XDATOOL" verify "$WORK/many.vtl" "$WORK/many"
    "$1" pfarc "$PFARC" info "$RES/filter.pfarc"
    "$1" inspect3ds "$INSPECT" "$RES/styar.3ds"
    "$1" inspect3ds "$INSPECT" --tree "$RES/styar.3ds"
    "$1" inspect3ds "$INSPECT" --node 0 --frame 10 "$RES/styar.3ds"
  }
  # unwritten NAME PROGRAM ARGS...: prints to a file, and fails with one
  # line on stderr to /dev/full and to a closed stdout.
  unwritten() {
    local name=$1 to status reason; shift
    timeout -s KILL 60 "$@" >"$WORK/out" 2>"$WORK/err" || fail "exit status $? to a file for: $*"
    [ -s "$WORK/out" ] || fail "nothing printed by: $*"
    for to in full closed; do
      if [ "$to" = full ]; then
        reason="No space left on device"
        timeout -s KILL 60 "$@" >/dev/full 2>"$WORK/err"
      else
        reason="Bad file descriptor"
        timeout -s KILL 60 "$@" >&- 2>"$WORK/err"
      fi
      status=$?
      [ "$status" = 1 ] || fail "exit status $status, not 1, with stdout $to for: $*"
      [ "$(cat "$WORK/err")" = "$name: cannot write the output: $reason" ] ||
        fail "not the one line \"$name: cannot write the output: $reason\" with stdout $to for: $*"
    done
  }
  printers unwritten
  # A tool that prints nothing has nothing to lose on a closed stdout.
  "$XDATOOL" create "$WORK/again.vtl" "$WORK/many" >&- 2>"$WORK/err" || fail "create fails with stdout closed"
  "$XDATOOL" extract "$WORK/again.vtl" "$WORK/again" >&- 2>"$WORK/err" || fail "extract fails with stdout closed"
  ;;
scene-path)
  # A ';' in the scene file's folder is no separator: the file named is the
  # one loaded, or it is refused; another folder's scene is never shown.
  mkdir -p "$WORK/semi" "$WORK/semi;other"
  cp "$RES/styar.3ds" "$WORK/semi;other/s.3ds"
  cp "$RES/makai.3ds" "$WORK/semi/s.3ds"
  cd "$WORK"
  run 1 "holds ';'" "$INSPECT" --scene "semi;other/s.3ds"
  ! grep -q "segment" "$WORK/out" || fail "another folder's scene was printed"
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"

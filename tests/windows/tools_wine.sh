#!/bin/bash
# The Windows builds of the data tools (xdatool, pfarc, inspect3ds) under
# Wine, held against the Linux builds of the same sources:
#   tools_wine.sh EXE_FOLDER NATIVE_BUILD
# EXE_FOLDER holds xdatool.exe, pfarc.exe and inspect3ds.exe; NATIVE_BUILD is
# a native build folder with its tools and the show's data (show/res).
# Every file a Windows tool writes must equal the Linux tool's byte for byte,
# and what it prints must read the same (Windows ends its lines with CR LF,
# which is taken off before comparing). Names outside ASCII, '\' separators
# and an archive replaced in place are part of the cases, since that is where
# Windows differs. (Which DLLs the .exe files import is checked with the
# show's, in wine_tests.sh.)
# Prints "ok NAME" or "FAIL NAME: reason" per case, then "N passed, N failed";
# the exit status is 1 when a case failed, 77 (skipped) without Wine.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 EXE_FOLDER NATIVE_BUILD" >&2
  exit 2
fi
command -v wine >/dev/null || { echo "SKIP: wine is not installed"; exit 77; }

exes=$(cd "$1" && pwd) || exit 2
native=$(cd "$2" && pwd) || exit 2
for tool in xdatool pfarc inspect3ds; do
  [ -f "$exes/$tool.exe" ] || { echo "$0: $exes/$tool.exe is missing" >&2; exit 2; }
  [ -x "$native/tools/$tool/$tool" ] || { echo "$0: $native/tools/$tool/$tool is missing" >&2; exit 2; }
done
res=$native/show/res

# Wine hands our arguments to the program as UTF-8 only in a UTF-8 locale.
export WINEDEBUG=-all LC_ALL=C.UTF-8
work=$(mktemp -d /tmp/grelbit-tools-wine-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# A run may never hang the suite; a healthy one takes a second or two.
win() {
  local tool=$1
  shift
  timeout 300 wine "$exes/$tool.exe" "$@"
}
lin() {
  local tool=$1
  shift
  "$native/tools/$tool/$tool" "$@"
}
# Standard output without Windows' CR before each LF.
unix_lines() { tr -d '\r'; }
# The tool's own message lines, without anything Wine itself reports.
tool_lines() { tr -d '\r' | grep "^$1: "; }

passed=0
failed=0
# Runs a case: a function that prints its reason and returns non-zero when it
# fails.
run_case() {
  local name=$1 reason
  shift
  if reason=$("$@" 2>&1); then
    echo "ok $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: $(printf '%s' "${reason:-failed}" | tr '\n' ' ' | cut -c1-400)"
    failed=$((failed + 1))
  fi
}

# Same bytes, or a reason naming the first difference.
same_file() {
  cmp "$1" "$2" >/dev/null 2>&1 && return 0
  echo "$2 differs from $1 ($(stat -c %s "$1" 2>/dev/null || echo no) vs $(stat -c %s "$2" 2>/dev/null || echo no) bytes; $(cmp "$1" "$2" 2>&1 | head -1))"
  return 1
}
same_text() {
  [ "$1" = "$2" ] && return 0
  echo "Linux printed [$1], Windows printed [$2]"
  return 1
}

# --- The tree packed by xdatool: nested folders, an empty one, names outside
# ASCII and bytes a text-mode file would change (CR LF, ^Z, NUL).
mkdir -p "tree/Grüße/tief" tree/sub tree/leer
printf 'hello' >tree/a.txt
printf 'line\r\nend\032\n\000\r\r\n' >"tree/Grüße/χ.png"
head -c 100000 /dev/urandom >"tree/Grüße/tief/noise.bin"
printf 'nested' >tree/sub/B.TXT
printf 'hidden' >tree/.hidden
lin xdatool create linux.vtl tree || echo "setup: the Linux xdatool could not pack the tree" >&2

case_version() {
  local tool
  for tool in xdatool pfarc inspect3ds; do
    same_text "$(lin "$tool" --version)" "$(win "$tool" --version 2>/dev/null | unix_lines)" || return 1
  done
}

case_create_new() {
  win xdatool create new.vtl tree || { echo "exit status $?"; return 1; }
  same_file linux.vtl new.vtl
}

# The archive already there is replaced, and nothing is left beside it.
case_create_over_existing() {
  head -c 300000 /dev/urandom >old.vtl
  win xdatool create old.vtl tree || { echo "exit status $?"; return 1; }
  same_file linux.vtl old.vtl || return 1
  [ ! -e old.vtl.tmp ] || { echo "old.vtl.tmp was left behind"; return 1; }
}

# A folder named with '\' and outside ASCII packs as its Linux twin does.
case_create_backslash_folder() {
  lin xdatool create linux-sub.vtl "tree/Grüße" || return 1
  win xdatool create "Grüße.vtl" 'tree\Grüße' || { echo "exit status $?"; return 1; }
  same_file linux-sub.vtl "Grüße.vtl"
}

case_list() {
  same_text "$(lin xdatool list linux.vtl)" "$(win xdatool list linux.vtl 2>/dev/null | unix_lines)"
}

case_verify() {
  local out
  out=$(win xdatool verify linux.vtl tree 2>&1 | unix_lines) || { echo "exit status $?: $out"; return 1; }
  same_text "linux.vtl: ok" "$out"
}

case_verify_finds_a_change() {
  cp -r tree changed && printf 'changed' >"changed/Grüße/χ.png"
  local linux windows status
  linux=$(lin xdatool verify linux.vtl changed 2>&1)
  win xdatool verify linux.vtl changed >verify.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  windows=$(tool_lines xdatool <verify.out)
  same_text "$linux" "$windows"
}

# Into a missing folder named outside ASCII, and into an empty folder named
# with a trailing '\'; no staging folder stays behind.
case_extract() {
  win xdatool extract linux.vtl "Ausgabe ü" || { echo "exit status $? (missing folder)"; return 1; }
  diff -r tree "Ausgabe ü" || return 1
  mkdir empty
  win xdatool extract linux.vtl "empty\\" || { echo "exit status $? (empty folder)"; return 1; }
  diff -r tree empty || return 1
  local left
  left=$(ls -d ./*.part* 2>/dev/null)
  [ -z "$left" ] || { echo "left behind: $left"; return 1; }
}

case_extract_refuses_a_full_folder() {
  mkdir -p full && printf 'x' >full/kept
  local linux status
  linux=$(lin xdatool extract linux.vtl full 2>&1)
  win xdatool extract linux.vtl full >extract.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  same_text "$linux" "$(tool_lines xdatool <extract.out)" || return 1
  same_text "kept" "$(ls full)"
}

case_missing_archive() {
  local linux status
  linux=$(lin xdatool list missing.vtl 2>&1)
  win xdatool list missing.vtl >missing.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  same_text "$linux" "$(tool_lines xdatool <missing.out)"
}

# --- pfarc: the show's packed music, restored by the Linux tool, is the module.
lin pfarc unpack "$res/filter.pfarc" module.xm ||
  echo "setup: the Linux pfarc could not unpack $res/filter.pfarc" >&2
lin pfarc pack module.xm linux.pfarc >/dev/null 2>&1

case_pfarc_pack() {
  win pfarc pack module.xm "Musik ü.pfarc" || { echo "exit status $?"; return 1; }
  same_file linux.pfarc "Musik ü.pfarc"
}

case_pfarc_unpack() {
  win pfarc unpack linux.pfarc "zurück.xm" || { echo "exit status $?"; return 1; }
  same_file module.xm "zurück.xm"
}

case_pfarc_info() {
  same_text "$(lin pfarc info linux.pfarc)" "$(win pfarc info linux.pfarc 2>/dev/null | unix_lines)"
}

case_pfarc_refuses_damage() {
  head -c 200 linux.pfarc >cut.pfarc
  local linux status
  linux=$(lin pfarc unpack cut.pfarc never.xm 2>&1)
  win pfarc unpack cut.pfarc never.xm >cut.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  same_text "$linux" "$(tool_lines pfarc <cut.out)" || return 1
  [ ! -e never.xm ] || { echo "never.xm was written"; return 1; }
}

# --- inspect3ds: every scene the show ships, from a folder named outside
# ASCII, the chunk tree and the scene both.
case_inspect3ds() {
  local scenes=("$res"/*.3ds) scene name status
  [ -f "${scenes[0]}" ] || { echo "no .3ds file in $res"; return 1; }
  mkdir -p "Szenen ü"
  for scene in "${scenes[@]}"; do
    name=$(basename "$scene")
    cp "$scene" "Szenen ü/$name"
    lin inspect3ds "Szenen ü/$name" >linux.txt 2>/dev/null || { echo "$name: the Linux tool failed"; return 1; }
    win inspect3ds "Szenen ü\\$name" 2>windows.err | unix_lines >windows.txt
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || { echo "$name: exit status $status: $(head -3 windows.err)"; return 1; }
    diff -q linux.txt windows.txt >/dev/null || { echo "$name: $(diff linux.txt windows.txt | head -4)"; return 1; }
  done
}

case_inspect3ds_missing_file() {
  local linux status
  linux=$(lin inspect3ds --scene missing.3ds 2>&1)
  win inspect3ds --scene missing.3ds >inspect.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  same_text "$linux" "$(tool_lines inspect3ds <inspect.out)"
}

# What a tool prints, sent where it cannot be written (a full device, a
# closed stdout): the run fails with the Linux tool's one line.
case_output_unwritable() {
  local command to linux status
  for command in "xdatool --help" "xdatool list linux.vtl" "pfarc info linux.pfarc" \
                 "inspect3ds --tree $res/styar.3ds"; do
    for to in full closed; do
      if [ "$to" = full ]; then
        linux=$(lin $command 2>&1 >/dev/full)
        win $command >/dev/full 2>output.err
      else
        linux=$(lin $command 2>&1 >&-)
        win $command >&- 2>output.err
      fi
      status=$?
      [ "$status" -eq 1 ] || { echo "$command with stdout $to: exit status $status, not 1"; return 1; }
      same_text "$linux" "$(tool_lines "${command%% *}" <output.err)" || return 1
    done
  done
}

# A folder nested too deeply is named as typed, with Windows' separators.
case_create_too_deep() {
  local deep=deep status
  for _ in $(seq 65); do deep="$deep/d"; done
  mkdir -p "$deep" && printf 'x' >"$deep/f"
  win xdatool create deep.vtl deep >deep.out 2>&1
  status=$?
  [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
  same_text "xdatool: ${deep//\//\\}: folders nested too deeply (at most 64 levels of nested archives are read)" \
    "$(tool_lines xdatool <deep.out)" || return 1
  [ ! -e deep.vtl ] || { echo "deep.vtl was written"; return 1; }
}

run_case "versions" case_version
run_case "xdatool create a new archive" case_create_new
run_case "xdatool create over an existing archive" case_create_over_existing
run_case "xdatool create from a folder named with backslash" case_create_backslash_folder
run_case "xdatool list" case_list
run_case "xdatool verify" case_verify
run_case "xdatool verify finds a changed file" case_verify_finds_a_change
run_case "xdatool extract" case_extract
run_case "xdatool extract refuses a full folder" case_extract_refuses_a_full_folder
run_case "xdatool missing archive" case_missing_archive
run_case "pfarc pack" case_pfarc_pack
run_case "pfarc unpack" case_pfarc_unpack
run_case "pfarc info" case_pfarc_info
run_case "pfarc refuses a damaged file" case_pfarc_refuses_damage
run_case "inspect3ds on the show's scenes" case_inspect3ds
run_case "inspect3ds missing file" case_inspect3ds_missing_file
run_case "output that cannot be written" case_output_unwritable
run_case "xdatool create refuses a tree nested too deeply" case_create_too_deep

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

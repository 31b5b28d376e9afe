#!/bin/sh
# The archive tool as a person uses it: create, list, verify, extract, and
# refusing an archive that lies.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/sub/deeper"
printf 'hello' > "$work/tree/a.txt"
printf 'nested' > "$work/tree/sub/B.TXT"
head -c 100000 /dev/urandom > "$work/tree/sub/deeper/noise.bin"

"$tool" create "$work/one.vtl" "$work/tree"
"$tool" create "$work/two.vtl" "$work/tree"
cmp "$work/one.vtl" "$work/two.vtl"
"$tool" list "$work/one.vtl" | grep -q 'noise.bin  100000'
"$tool" verify "$work/one.vtl" "$work/tree"
"$tool" extract "$work/one.vtl" "$work/out"
diff -r "$work/tree" "$work/out"

printf 'changed' > "$work/out/a.txt"
if "$tool" verify "$work/one.vtl" "$work/out" 2>/dev/null; then echo "verify missed a change"; exit 1; fi
head -c 40 "$work/one.vtl" > "$work/cut.vtl"
if "$tool" list "$work/cut.vtl" 2>/dev/null; then echo "a truncated archive was listed"; exit 1; fi
if "$tool" bogus 2>"$work/err"; then echo "a bad command succeeded"; exit 1; else test $? -eq 2; fi
grep -q '^xdatool: unknown command bogus$' "$work/err"
grep -q '^usage:' "$work/err"
if "$tool" list 2>"$work/err"; then echo "list without an archive succeeded"; exit 1; else test $? -eq 2; fi
grep -q '^xdatool: list takes one archive$' "$work/err"
if "$tool" list "$work/missing.vtl" 2>"$work/err"; then echo "a missing archive was listed"; exit 1; fi
grep -q "^xdatool: $work/missing.vtl: No such file or directory\$" "$work/err"
"$tool" --help | grep -q usage
"$tool" --version | grep -q '^xdatool (Grelbit) [0-9]'
echo "xdatool ok"

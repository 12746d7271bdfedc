#!/usr/bin/env bash
# No function over 120 lines in the game's own sources: clang-tidy's
# readability-function-size (and only that check) over every source file of
# engine/, game/, app/ and tools/, one clang-tidy per file, as many at once as
# there are cores. Headers of those folders are checked through the files that
# include them. tests/, bench/ and fuzz/ are not checked: a test or a benchmark
# reads best as one piece.
#
# Desktop sources are read with their own flags from the dev build's
# compile_commands.json; the browser's (engine/platform/web/, app/web/) with
# Emscripten's compile flags, as the web build compiles them.
#
# Not checked:
#   app/sanitizer_keep_libraries.cpp  sanitizer builds only: it includes a header
#                                     those builds generate, and holds two one-line functions.
# Generated tables are never read: the build writes them under build/, outside
# these folders.
#
# Functions still over the limit are named in function-size-allow.txt with
# their length today. Such a function may shrink but not grow, and an entry
# whose function is back under the limit (or gone) fails the step until it is
# taken off the list: the list only gets shorter.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
limit=120
allow=scripts/check.d/function-size-allow.txt
db=build/dev/compile_commands.json

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "function size: clang-tidy is not installed (scripts/packages.d/function-size.txt)" >&2; exit 1; }
[ -f "$db" ] || { echo "function size: $db is missing: configure the dev build first (cmake --preset dev)" >&2; exit 1; }
command -v em++ >/dev/null || { echo "function size: em++ is not installed (scripts/packages.d/web.txt)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Emscripten's own flags for the browser's sources (its -mllvm options are the
# code generator's, which clang-tidy does not run). Debian's JSON and stb
# headers come through a folder of their own, as in the web build: /usr/include
# itself would put the host's C library in front of Emscripten's.
mkdir "$work/sysinc"
ln -s /usr/include/nlohmann "$work/sysinc/nlohmann"
ln -s /usr/include/stb "$work/sysinc/stb"
em++ --cflags | tr ' ' '\n' | awk '$0 == "-mllvm" { skip = 1; next } skip { skip = 0; next } NF' > "$work/webflags"
printf '%s\n' -std=c++20 "-I$root" -isystem "$root/cmake/web-include" -isystem "$work/sysinc" \
  -fwasm-exceptions -msimd128 >> "$work/webflags"

# The sources, each with how it is read.
python3 - "$root" "$db" > "$work/files" <<'EOF'
import json, os, sys
root, db = sys.argv[1], sys.argv[2]
skip = {"app/sanitizer_keep_libraries.cpp"}
web = ("engine/platform/web/", "app/web/")
built = {os.path.relpath(os.path.join(e["directory"], e["file"]), root) for e in json.load(open(db))}
missing = []
for top in ("engine", "game", "app", "tools"):
    for d, _, names in os.walk(top):
        for n in sorted(names):
            f = os.path.join(d, n)
            if not n.endswith((".cpp", ".c")) or f in skip:
                continue
            if f.startswith(web):
                print("web", f)
            elif f in built:
                print("dev", f)
            else:
                missing.append(f)
if missing:
    sys.stderr.write("function size: not in the dev build, so not checked: %s\n"
                     "(add each to its target, or to the list of files this step leaves out, with the reason)\n"
                     % " ".join(missing))
    sys.exit(1)
EOF

# One clang-tidy per file, each writing its own report (parallel output would interleave).
export TIDY="$tidy" ROOT="$root" WORK="$work" LIMIT="$limit"
# shellcheck disable=SC2016
xargs -P "$(nproc 2>/dev/null || echo 2)" -n 2 sh -c '
  mode=$1 f=$2
  out="$WORK/$(echo "$f" | tr / _).out"
  cfg="{Checks: \"-*,readability-function-size\", CheckOptions: [{key: readability-function-size.LineThreshold, value: $LIMIT}]}"
  filter="^$ROOT/(engine|game|app|tools)/"
  if [ "$mode" = web ]; then
    "$TIDY" --quiet --config="$cfg" --header-filter="$filter" "$f" -- $(cat "$WORK/webflags") -w > "$out" 2>&1
  else
    "$TIDY" --quiet --config="$cfg" --header-filter="$filter" -p build/dev --extra-arg=-w "$f" > "$out" 2>&1
  fi || { echo "function size: clang-tidy could not read $f:" >&2; cat "$out" >&2; exit 255; }
' sh < "$work/files"

# "file:line:col: warning: function 'name' exceeds ..." then "file:line:col: note: N lines including ...".
cat "$work"/*.out | awk -v root="$root/" '
  / warning: function .* exceeds recommended size/ {
    split($1, at, ":"); file = at[1]; sub("^" root, "", file)
    name = $0; sub(/^[^'\'']*'\''/, "", name); sub(/'\''.*/, "", name)
    where = file ":" at[2]; next
  }
  where != "" && / note: [0-9]+ lines including/ {
    n = $0; sub(/.* note: /, "", n); sub(/ .*/, "", n)
    print where "\t" file "\t" name "\t" n; where = ""
  }' | sort -u > "$work/over"

python3 - "$work/over" "$allow" "$limit" <<'EOF'
import sys
over_path, allow_path, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
allowed = {}
for no, line in enumerate(open(allow_path), 1):
    line = line.split("#", 1)[0].split()
    if not line:
        continue
    if len(line) != 3 or not line[2].isdigit():
        sys.exit(f"{allow_path}:{no}: expected 'file function lines'")
    allowed[(line[0], line[1])] = int(line[2])
failed, seen = False, set()
for row in open(over_path):
    where, file, name, n = row.rstrip("\n").split("\t")
    n, key = int(n), (file, name)
    if key in allowed and n <= allowed[key]:
        print(f"{where}: function '{name}' is {n} lines (on the allow-list at {allowed[key]})")
        seen.add(key)
    elif key in allowed:
        print(f"{where}: function '{name}' is {n} lines, longer than the {allowed[key]} it is allowed: split it")
        seen.add(key)
        failed = True
    else:
        print(f"{where}: function '{name}' is {n} lines, over the limit of {limit}: split it")
        failed = True
for (file, name), n in sorted(allowed.items()):
    if (file, name) not in seen:
        print(f"{allow_path}: '{name}' in {file} is no longer over {limit} lines (or is gone): take it off the list")
        failed = True
if failed:
    sys.exit(1)
print(f"function size: no function over {limit} lines beside the allow-list")
EOF

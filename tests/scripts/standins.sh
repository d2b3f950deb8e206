# Sourced by the script tests: a temporary folder of the test's own in $work,
# removed when the test ends, with a bin/ folder that stands for PATH, and
# the helpers that fill it. Nothing outside $work is changed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# link_tools TOOL...: the system's tools, as links in bin/.
link_tools() {
  local tool
  for tool in "$@"; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
  done
}

# stand_in NAME BODY: a bash script in bin/ that runs BODY. It alone is made
# executable: chmod follows the links to the system's tools.
stand_in() {
  printf '#!%s\n%s\n' "$BASH" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# fail WHAT: says what went wrong and what the script under test printed
# ($work/out, and $work/err where it is kept apart), and ends the test.
fail() {
  echo "FAIL: $1"
  local file
  for file in "$work/out" "$work/err"; do
    [ ! -e "$file" ] || { echo "--- ${file##*/}:"; cat "$file"; }
  done
  exit 1
}

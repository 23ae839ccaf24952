# Sourced by the scripts that check things one by one and count them:
# each check passes or fails with its line, and $failures ends the script.
failures=0
checks=0
pass() { checks=$((checks + 1)); echo "  ok: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "  FAILED: $1" >&2; }
expect() {  # what, wanted, got
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: wanted '$2', got '$3'"; fi
}
has() {  # what, pattern (grep -E), text
  if grep -Eq -- "$2" <<<"$3"; then pass "$1"; else fail "$1: no '$2' in: $3"; fi
}

#!/bin/bash
# floors.sh on a small tree: it fails, and names exactly the includes that
# run up a floor (expected.txt), however they are spelt, and none that run down.
here="$(cd "$(dirname "$0")" && pwd)"
got=$(bash "$here/../../scripts/floors.sh" "$here/tree" 2>&1)
status=$?
if [ $status -ne 1 ]; then
  echo "floors.sh ended with $status on a tree with includes that run up, not 1" >&2
  exit 1
fi
diff "$here/expected.txt" <(printf '%s\n' "$got")

#!/usr/bin/env bash
# Runs a piece of code with kestrel-dev eval and compares what it prints with
# the expected output beside it. Usage: run_eval_test.sh KESTREL_DEV CODE_FILE
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
code=$(realpath "$2")
# A first line that names --draw asks for the real graphics device.
flags=()
if head -1 "$code" | grep -q -- '--draw'; then flags=(--draw); fi
# A program that makes reports on purpose ends with status 1, one that makes
# none with 0.
status=0
(cd "$work" && "$1" eval "$code" "${flags[@]}" >output.txt 2>errors.txt) || status=$?
expected_status=0
if grep -q '^ERROR in' "$work/errors.txt"; then expected_status=1; fi
if [[ $status != "$expected_status" ]] || grep -q 'Sanitizer' "$work/errors.txt"; then
  cat "$work/errors.txt" >&2
  echo "eval ended with status $status" >&2
  exit 1
fi
diff -u "${code%.ks}.expected" "$work/output.txt"

#!/usr/bin/env bash
# Game code that exhausts memory ends the game with a fatal report instead of
# killing the program: the report reaches standard error and the log, the
# status is 1, and a file the game was writing is whole.
# Memory is limited as a player's system limits it (ulimit -v). Under
# AddressSanitizer, whose shadow memory cannot start under such a limit, the
# sanitizer's largest allocation stands in for it; its allocator aborts
# instead of failing an allocation made with new, so there only strings (made
# with malloc) can run out.
# Usage: out_of_memory_test.sh KESTREL_DEV
set -euo pipefail

tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$*" >&2; exit 1; }

sanitized=false
if ldd "$tool" | grep -q libasan; then sanitized=true; fi
limited() {
  if $sanitized; then
    ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256 "$@"
  else
    (ulimit -v 1500000 && "$@")
  fi
}

cat >doubling.ks <<'EOF'
file = file_text_open_write('kept.txt');
file_text_write_string(file, 'whole');
s = 'x';
while (true) s += s;
EOF
# Rows of 32000 elements, one for every first index.
cat >rows.ks <<'EOF'
file = file_text_open_write('kept.txt');
file_text_write_string(file, 'whole');
for (i = 0; i < 32000; i += 1) a[i, 31999] = i;
EOF
programs=(doubling.ks)
if ! $sanitized; then programs+=(rows.ks); fi

for program in "${programs[@]}"; do
  rm -f kept.txt game_errors.log
  status=0
  limited "$tool" eval "$program" >out.txt 2>err.txt || status=$?
  [[ $status == 1 ]] || fail "$program: status $status: $(head -c 2000 err.txt)"
  message="Out of memory: the game asked for more memory than the system could give, so it ends."
  grep -qxF "$message" err.txt || fail "$program: no report: $(head -c 2000 err.txt)"
  grep -q "^FATAL ERROR in" game_errors.log || fail "$program: the log has no fatal report"
  grep -qF "$message" game_errors.log || fail "$program: the log has no report of memory"
  [[ $(cat kept.txt) == whole ]] || fail "$program: the game's file is not whole: $(cat kept.txt)"
done
echo "running out of memory ends the game with a report"

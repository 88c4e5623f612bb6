#!/usr/bin/env bash
# The developer tool as a game's maker uses it: a folder is played as it
# stands, reports point into the folder's files (also through a built game's
# source map), check finds the same mistakes without playing, new makes a
# project that plays at once, and the command line explains itself.
# Usage: dev_tool_test.sh KESTREL_DEV TESTS_APP_FOLDER
set -euo pipefail

tool=$1
here=$2
faulty=$here/faulty_step
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$*" >&2; exit 1; }
# expect_errors FILE: FILE matches faulty_step/expected_errors.txt, with the
# folder named PROJECT there.
expect_errors() { sed "s#$faulty#PROJECT#g" "$1" | diff -u "$faulty/expected_errors.txt" -; }

# A folder plays without a build step; the report of the compile error in
# its step code is followed by the place in the project file.
status=0
"$tool" run "$faulty" --headless >run.out 2>run.err || status=$?
[[ $status == 1 ]] || fail "the faulty folder's run ended with status $status"
expect_errors run.err
[[ ! -s run.out ]] || fail "the faulty game printed: $(cat run.out)"

# An error while playing points into the folder too.
games=$here/../games
status=0
"$tool" run "$games/error_reports" --headless --frames 100 >/dev/null 2>playing.err || status=$?
[[ $status == 1 ]] || fail "a run that made reports ended with status $status"
grep -qxF "$games/error_reports/objects/obj_faulty/alarm.ks:2:5: Unknown variable never_set" \
  playing.err || fail "the error while playing has no place: $(cat playing.err)"

# check names the same place, shows the line and fails; a clean folder passes.
if "$tool" check "$faulty" >check.out 2>check.err; then fail "check passed a faulty folder"; fi
grep -qxF "$faulty/objects/obj_faulty/step.ks:3:32: Unexpected symbol in expression." check.err ||
  fail "check did not name the place: $(cat check.err)"
grep -qxF "  if (steps == 2) { x = steps + 1); }" check.err || fail "check did not show the line"
# A block left open is shown at the end of its last line, where "}" is missing.
cp -r "$faulty" open_block
printf 'steps = 0;\nif (steps > 2) {\n  x = 1;\n\n' >open_block/objects/obj_faulty/step.ks
if "$tool" check open_block 2>open_block.err; then fail "check passed an open block"; fi
grep -qxF "open_block/objects/obj_faulty/step.ks:3:9: Symbol } expected." open_block.err &&
  grep -qxF "    x = 1;" open_block.err || fail "the open block: $(cat open_block.err)"
"$tool" check "$games/collisions" | grep -qx "$games/collisions: no problems found" ||
  fail "check did not say the clean folder is clean"

# A built game is byte for byte the same with and without its map; the map
# makes its reports point into the folder, and a map from another build is
# ignored with a warning.
"$tool" build "$faulty" --data-only -o plain.game
"$tool" build "$faulty" --data-only -o mapped.game --map
cmp plain.game mapped.game || fail "--map changed the built game"
[[ ! -e plain.game.map.json && -s mapped.game.map.json ]] || fail "the map is missing or misplaced"
"$tool" run mapped.game --headless >/dev/null 2>mapped.err || true
expect_errors mapped.err
cp mapped.game.map.json plain.game.map.json
printf 'x' >>plain.game
"$tool" run plain.game --headless >/dev/null 2>stale.err || true
grep -q "plain.game.map.json: it was made for another build of the game" stale.err ||
  fail "a stale map was not reported: $(cat stale.err)"
if grep -q "step.ks" stale.err; then fail "a stale map was used"; fi

# A faulty folder gives the builder's message and status 1, and nothing is written.
cp -r "$faulty" broken
sed -i 's/"events"/"evnts"/' broken/objects/obj_faulty/object.json
for command in "run broken --headless" "check broken" "build broken -o broken.game"; do
  status=0
  $tool $command >/dev/null 2>broken.err || status=$?
  [[ $status == 1 ]] || fail "$command: status $status"
  grep -q 'broken/objects/obj_faulty/object.json:2: unknown key "evnts"' broken.err ||
    fail "$command: $(cat broken.err)"
done
[[ ! -e broken.game ]] || fail "a failed build left a file"

# A new project plays at once, prints only what the game prints, and checks clean.
"$tool" new mygame >new.out
"$tool" check mygame
"$tool" run mygame --headless --frames 30 >play.out 2>play.err
[[ ! -s play.err ]] || fail "the new game's headless run printed on standard error: $(cat play.err)"
grep -qx "Move with the arrow keys." play.out || fail "the new game did not start: $(cat play.out)"
if "$tool" new mygame 2>/dev/null; then fail "new wrote over a project"; fi
# Actions in the short form the docs teach, keys by name, and a game id of its own.
grep -q '"function": "action_set_motion"' mygame/objects/obj_player/object.json ||
  fail "new wrote actions in the long form"
grep -q '"number": "vk_left"' mygame/objects/obj_player/object.json || fail "new wrote key numbers"
"$tool" new othergame >/dev/null
[[ $(grep -o '"game_id": [0-9]*' mygame/game.json) != $(grep -o '"game_id": [0-9]*' othergame/game.json) ]] ||
  fail "two new games share their game id"

# Small slips get plain answers: a screenshot past the last step, a build into
# a folder that does not exist.
status=0
"$tool" run mygame --headless --frames 5 --screenshot 9:late.png 2>late.err || status=$?
[[ $status == 2 ]] && grep -q "the run has no step 9" late.err || fail "--screenshot 9 of 5: $(cat late.err)"
if "$tool" build mygame -o no_such_folder/game 2>folder.err; then fail "build made a folder"; fi
grep -q "the folder no_such_folder does not exist" folder.err || fail "build -o: $(cat folder.err)"

# The reference, one entry at a time.
"$tool" doc instance_create | grep -q "^instance_create: built-in function" ||
  fail "doc has no entry for instance_create"
if "$tool" doc instance_craete 2>doc.err; then fail "doc found a misspelt name"; fi
grep -q 'did you mean "instance_create"' doc.err || fail "doc: $(cat doc.err)"

# A built-in function's own report points at its call, and an action argument
# written in object.json at its place inside the JSON string.
cp -r mygame slips
player=slips/objects/obj_player
printf 'b = ds_list_find_value(999, 0);\n' >>"$player/create.ks"
call_line=$(wc -l <"$player/create.ks")
"$tool" run slips --headless --frames 1 >/dev/null 2>call.err || true
grep -qxF "$player/create.ks:$call_line:5: Data structure with index does not exist." call.err ||
  fail "the function's report has no place: $(cat call.err)"
sed -i '0,/"180"/s//"180 +* "/' "$player/object.json"
# The column counts the line up to the "*", the sixth character of the argument.
read -r argument_line argument_column < <(awk -v quoted='"180 +* "' \
  'index($0, quoted) { print NR, index($0, quoted) + 6; exit }' "$player/object.json")
argument_place="$player/object.json:$argument_line:$argument_column: Unexpected symbol in expression."
if "$tool" check slips 2>argument.err; then fail "check passed a faulty argument"; fi
grep -qxF "$argument_place" argument.err || fail "check: $(cat argument.err)"
"$tool" run slips --headless >/dev/null 2>argument_run.err || true
grep -qxF "$argument_place" argument_run.err || fail "run: $(cat argument_run.err)"

# eval points into the file it read.
printf 'x = 1;\ny = string_copy(5);\n' >slip.ks
"$tool" eval slip.ks >/dev/null 2>eval.err || true
grep -qxF "slip.ks:2:18: Wrong number of arguments to function or script." eval.err ||
  fail "eval: $(cat eval.err)"

# The command line: plain words for bad numbers, the usage without a command,
# and an example in every command's help.
status=0
"$tool" run mygame --frames abc 2>frames.err || status=$?
[[ $status != 0 ]] && grep -q "^--frames: expected a whole number, got 'abc'" frames.err ||
  fail "--frames abc: status $status, $(cat frames.err)"
status=0
"$tool" 2>usage.err || status=$?
[[ $status == 2 ]] && grep -q "^usage: kestrel-dev" usage.err || fail "no command: status $status"
for command in new check run build extract info eval doc; do
  "$tool" "$command" --help | grep -q "^Example:" || fail "$command --help has no example"
done
# A folder given where a file belongs is named as one, with status 1.
mkdir -p folder
for command in "eval folder" "run mygame --headless --input folder"; do
  status=0
  $tool $command >/dev/null 2>folder.err || status=$?
  [[ $status == 1 ]] || fail "$command: status $status"
  grep -qxF "kestrel-dev ${command%% *}: folder: it is a folder, not a file" folder.err ||
    fail "$command: $(cat folder.err)"
done
echo "the developer tool's commands behave"

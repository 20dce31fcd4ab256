#!/usr/bin/env bash
# End to end: the real marivo binary under Xvfb against our tracking and tile servers.
# First start from an empty working directory, then a second start with both servers gone,
# then a start on the race the server runs now, taken in and opened as ./run --live does.
set -euo pipefail
src=$1
build=$2
# CTest runs the unit tests offscreen; this one needs the real (virtual) display
unset QT_QPA_PLATFORM
for tool in xvfb-run xdpyinfo xdotool xprop sqlite3 import curl; do
    command -v $tool >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

tmp=$(mktemp -d)
export MARIVO_SERVER_PIDS=$tmp/servers
: >"$MARIVO_SERVER_PIDS"
cleanup() {
    while read -r p; do kill "$p" 2>/dev/null || true; done <"$MARIVO_SERVER_PIDS"
    [ -n "${KEEP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_CONFIG_HOME=$tmp/config
work=$tmp/work
"$src/scripts/prepare-workdir" "$src/data" "$work"
source "$src/scripts/serve"
MARIVO_TRACKING_URL=$(start_server "$build/tools/trackd/marivo-trackd" "$tmp/trackd.log")
MARIVO_TILE_URL=$(start_server "$build/tools/tiled/marivo-tiled" "$tmp/tiled.log" \
    --coast "$src/data/coast/adriatic.txt")
export MARIVO_TRACKING_URL MARIVO_TILE_URL

# what the first start must store: every fix after the start of Siroccata 2010
expected=$(server_fix_count "$MARIVO_TRACKING_URL" 10 88 1270458000)
[ "$expected" -ge 1000 ] || fail "tracking server holds only $expected fixes"

echo "first start against $MARIVO_TRACKING_URL, expecting $expected fixes"
# a display number picked at random: on :99, xvfb-run's first pick, the program has been
# seen failing to connect right after the display answered
MARIVO_EXPECT_FIXES=$expected xvfb-run -n $((200 + RANDOM % 700)) -a -s "-screen 0 1280x860x24" \
    "$src/scripts/run-headless" "$build/marivo" "$work" "$tmp/first.png" >"$tmp/first.log" 2>&1 \
    || { cat "$tmp/first.log"; fail "first start did not close cleanly"; }

db=$work/db/marivo.db
ships=$(sqlite3 "$db" "select count(*) from ship where regatta_id=10")
fixes=$(sqlite3 "$db" "select count(*) from track where regatta_id=10")
version=$(sqlite3 "$db" "select version from version where id=0")
echo "stored: $ships boats, $fixes fixes, schema $version"
[ "$version" = 8 ] || fail "schema version $version"
[ "$ships" -ge 20 ] || fail "fleet not stored ($ships boats)"
[ "$fixes" -ge 1000 ] || fail "fixes not stored ($fixes)"
[ "$fixes" = "$expected" ] || fail "$fixes fixes stored, the server holds $expected"
boats_without=$(sqlite3 "$db" "select count(*) from ship s where regatta_id=10 and not exists (select 1 from track t where t.ship_id=s.id)")
[ "$boats_without" = 0 ] || fail "$boats_without boats without fixes"
tiles=$(find "$work/maps" -name '*.png' | wc -l)
[ "$tiles" -ge 4 ] || fail "no tiles written under maps/ ($tiles)"
conf=$XDG_CONFIG_HOME/Marivo/Marivo.conf
[ -f "$conf" ] || fail "settings file missing"
for key in geomMainwindow splitterOpen eventId taskId; do
    grep -q "^$key=" "$conf" || fail "settings key $key missing"
done
grep -q '^eventId=10$' "$conf" || fail "eventId not 10"
grep -q '^taskId=88$' "$conf" || fail "taskId not 88"

echo "second start offline"
while read -r p; do kill "$p" 2>/dev/null || true; done <"$MARIVO_SERVER_PIDS"
export MARIVO_TRACKING_URL=http://127.0.0.1:9 MARIVO_TILE_URL=http://127.0.0.1:9
rm -f "$conf"
MARIVO_EXPECT_FIXES=$fixes xvfb-run -n $((200 + RANDOM % 700)) -a -s "-screen 0 1280x860x24" \
    "$src/scripts/run-headless" "$build/marivo" "$work" "$tmp/second.png" >"$tmp/second.log" 2>&1 \
    || { cat "$tmp/second.log"; fail "offline start did not close cleanly"; }
grep -q "Initialisierung" "$tmp/second.log" && fail "database created again"
[ "$(sqlite3 "$db" "select count(*) from track where regatta_id=10")" = "$fixes" ] \
    || fail "offline start changed the stored fixes"
[ -f "$conf" ] || fail "settings not written at the offline close"
# the offline replay puts boats on the map: the screenshot must hold more than tiles and grey
colours=$(convert "$tmp/second.png" -format %k info:)
[ "$colours" -ge 50 ] || fail "offline screenshot looks empty ($colours colours)"
echo "live race"
MARIVO_TRACKING_URL=$(start_server "$build/tools/trackd/marivo-trackd" "$tmp/live.log" --live)
MARIVO_TILE_URL=$(start_server "$build/tools/tiled/marivo-tiled" "$tmp/tiled2.log" \
    --coast "$src/data/coast/adriatic.txt")
IFS='|' read -r live_name live_from live_to \
    < <(curl -fsS "$MARIVO_TRACKING_URL/neuest/api/race.php?rg=21&wf=120")
(cd "$work" && "$build/marivo" --add-race "$live_name" --event 21 --task 120 \
    --from "$live_from" --to "$live_to") || fail "live race not taken in"
"$src/scripts/remember-race" 21 120
grep -q '^eventId=21$' "$conf" && grep -q '^taskId=120$' "$conf" || fail "live race not remembered"
grep -q '^geomMainwindow=' "$conf" || fail "remembering the race lost the other settings"
live_expected=$(server_fix_count "$MARIVO_TRACKING_URL" 21 120 "$live_from")
[ "$live_expected" -ge 100 ] || fail "the live race holds only $live_expected fixes"
MARIVO_EXPECT_EVENT=21 MARIVO_EXPECT_FIXES=$live_expected \
    xvfb-run -n $((200 + RANDOM % 700)) -a -s "-screen 0 1280x860x24" \
    "$src/scripts/run-headless" "$build/marivo" "$work" "$tmp/live.png" >"$tmp/live-run.log" 2>&1 \
    || { cat "$tmp/live-run.log"; fail "live start did not close cleanly"; }
live_fixes=$(sqlite3 "$db" "select count(*) from track where regatta_id=21")
echo "live race: $live_fixes fixes stored, the server held $live_expected"
[ "$live_fixes" -ge "$live_expected" ] || fail "the live race's fixes were not fetched"
grep -q '^eventId=21$' "$conf" || fail "the live race was not the one shown"
[ "$(sqlite3 "$db" "select count(*) from track where regatta_id=10")" = "$fixes" ] \
    || fail "the live start changed the 2010 race"
echo "1 passed, 0 failed"

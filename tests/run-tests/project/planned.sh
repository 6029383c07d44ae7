# A test that does what the file named after it in PLAN_DIR says: pass (also
# when there is none), fail, or fail-once (fails at its first run only). Each
# run adds a line to NAME.runs there.
name=$1
echo run >>"$PLAN_DIR/$name.runs"
runs=$(wc -l <"$PLAN_DIR/$name.runs")
plan=$(cat "$PLAN_DIR/$name" 2>/dev/null || echo pass)
case $plan in
pass) exit 0 ;;
fail) exit 1 ;;
fail-once) [ "$runs" -gt 1 ] ;;
*) echo "unknown plan $plan" >&2; exit 2 ;;
esac

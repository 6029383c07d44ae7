# shellcheck shell=bash
# The stages of a CI run, for a script to source (.ci/run does). Each stage
# is one command, run as
#     stage COMMAND [ARGUMENT...]
# which tells its start, and at its end its time and how many of its tests
# passed only when run again alone (what tools/run-tests adds to the file
# VIVLINGS_RERUN_RECORD names). A stage that fails does not stop the run: the
# next stage runs all the same, and the failure is counted. A stage that is a
# shell function runs without errexit (bash lifts it in a command whose
# status is tested), so such a function checks its own commands.
#
# At the end, stages_report prints a table of the stages (result, time,
# reruns) whose last line is "N passed, M failed", and fails when one did.

stage_names=()
stage_results=()
stage_seconds=()
stage_reruns=()
stages_started=$SECONDS

# How many lines the rerun record holds (none when it is unset or missing).
stage_rerun_count() {
    if [ -n "${VIVLINGS_RERUN_RECORD:-}" ] && [ -s "$VIVLINGS_RERUN_RECORD" ]; then
        grep -c . "$VIVLINGS_RERUN_RECORD" || true
    else
        echo 0
    fi
}

stage() {
    local stage_started=$SECONDS reruns_before status=0
    reruns_before=$(stage_rerun_count)
    echo "== CI stage: $*"
    "$@" || status=$?
    local seconds=$((SECONDS - stage_started))
    local reruns=$(($(stage_rerun_count) - reruns_before))
    local result=passed
    [ "$status" -eq 0 ] || result="FAILED ($status)"
    local rerun_note="no test rerun"
    [ "$reruns" -eq 0 ] ||
        rerun_note="PASSED ONLY WITH RERUNS: $reruns test(s) failed and then passed alone"
    echo "== CI stage: $* $result, took $seconds s ($((SECONDS - stages_started)) s in all); $rerun_note"
    stage_names+=("$*")
    stage_results+=("$result")
    stage_seconds+=("$seconds")
    stage_reruns+=("$reruns")
}

# The table of every stage run, in order, then "N passed, M failed"; fails
# when a stage did.
stages_report() {
    local passed=0 failed=0 i
    echo "== CI stages ($((SECONDS - stages_started)) s in all):"
    for i in "${!stage_names[@]}"; do
        local reruns=
        [ "${stage_reruns[$i]}" -eq 0 ] || reruns="${stage_reruns[$i]} passed only with reruns"
        printf '   %-12s %6s s  %s%s\n' "${stage_results[$i]}" "${stage_seconds[$i]}" \
            "${stage_names[$i]}" "${reruns:+  ($reruns)}"
        if [ "${stage_results[$i]}" = passed ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
        fi
    done
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

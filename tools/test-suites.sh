# shellcheck shell=bash
# ./test's suites, for it to source: each is a build folder that
#     run_suite BUILD_DIR [CMAKE_OPTION...]
# configures from the source folder (SUITES_SOURCE, default the current
# folder), builds and tests with tools/run-tests, which keeps the tests that
# passed only when run again alone in a record of the run's own; then
#     suites_end WHO
# names them all (tools/tell-reruns). At the exit the record is handed on to
# a caller that keeps one of its own (VIVLINGS_RERUN_RECORD, as .ci/run does).

suites_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suites_source=${SUITES_SOURCE:-.}
suites_jobs=$(nproc)
suites_record=$(mktemp)
suites_outer_record=${VIVLINGS_RERUN_RECORD:-}
suites_finish() {
    [ -z "$suites_outer_record" ] || cat "$suites_record" >>"$suites_outer_record"
    rm -f "$suites_record"
}
trap suites_finish EXIT

run_suite() {
    local dir=$1
    shift
    cmake -S "$suites_source" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$suites_jobs"
    VIVLINGS_RERUN_RECORD=$suites_record "$suites_tools/run-tests" "$dir"
}

suites_end() {
    "$suites_tools/tell-reruns" "$1" "$suites_record"
}

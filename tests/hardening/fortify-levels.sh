# shellcheck shell=bash
# What the fortify checks read of compile lines, for a script to source
# (tests/hardening/check, tests/builds/run).

# The fortify levels that compile line LINE defines ("_FORTIFY_SOURCE=N"
# words, in order, on one line).
fortify_levels_of() {
    grep -o '_FORTIFY_SOURCE=[0-9]*' <<<"$1" | paste -s -d ' '
}

# Every compile line of COMPILE_COMMANDS (a compile_commands.json) defines
# _FORTIFY_SOURCE=LEVEL, once, and no other level; a line that defines none,
# another, or two, is printed.
keeps_fortify_level() {
    local commands=$1 level=$2
    local lines=0 wrong=0 line levels
    while IFS= read -r line; do
        lines=$((lines + 1))
        levels=$(fortify_levels_of "$line")
        if [ "$levels" != "_FORTIFY_SOURCE=$level" ]; then
            [ "$wrong" -ne 0 ] || echo "compile lines that do not define _FORTIFY_SOURCE=$level alone:" >&2
            echo "    \"$levels\": $line" >&2
            wrong=$((wrong + 1))
        fi
    done < <(grep '"command":' "$commands")
    if [ "$lines" -eq 0 ] || [ "$wrong" -ne 0 ]; then
        echo "$wrong of $lines compile lines do not define _FORTIFY_SOURCE=$level alone" >&2
        return 1
    fi
    echo "all $lines compile lines keep _FORTIFY_SOURCE=$level"
}

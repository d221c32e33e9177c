# Sourced by the shell tests: each check prints one "ok" or "FAIL" line and
# counts the failures in FAILURES, so that a script runs all its checks and
# ends with a verdict on all of them.
FAILURES=0
# check WHAT EXPECTED ACTUAL
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" == "$actual" ]; then
        echo "ok    $what"
    else
        # Several lines read as one, so that a failure stays on its line.
        echo "FAIL  $what: expected '${expected//$'\n'/ }', got '${actual//$'\n'/ }'"
        FAILURES=$((FAILURES + 1))
    fi
}
# check_true WHAT COMMAND...
check_true() {
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; FAILURES=$((FAILURES + 1)); return 1; fi
}

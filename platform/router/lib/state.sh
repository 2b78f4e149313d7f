# The stand-in router's state: files under $QVAGENT_ROOT/router, changed under one lock.
# Sourced by every stand-in tool; `tool` names the tool in its messages.

tab=$(printf '\t')
newline='
'

die() {
    printf '%s: %s\n' "$tool" "$*" >&2
    exit 1
}

[ -n "$QVAGENT_ROOT" ] || { printf '%s: QVAGENT_ROOT is not set\n' "$tool" >&2; exit 2; }
state="$QVAGENT_ROOT/router"
[ -d "$state" ] || die "no router under $QVAGENT_ROOT (run make-scratch-router)"

# Holds the router's lock until the tool exits; the kernel drops it with the descriptor.
lock_state() {
    exec 9>>"$state/lock" || die "cannot open the lock"
    flock 9 || die "cannot take the lock"
}

# Refuses a value that the tab-separated state files cannot hold.
check_field() {
    case "$2" in
        *"$tab"* | *"$newline"*) die "$1 holds a tab or a line break" ;;
    esac
}

# Replaces state file $1 by the standard input, whole or not at all.
replace_state() {
    cat >"$state/$1.new" && mv "$state/$1.new" "$state/$1" || die "cannot write $1"
}

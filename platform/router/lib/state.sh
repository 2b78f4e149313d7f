# The stand-in router's state: files under $QVAGENT_ROOT/router, changed under one lock.
# Sourced by every stand-in tool; `tool` names the tool in its messages.

tab='	'  # a tab character, written as itself: a listing starts no subshell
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

# Calls `each` once for every line of state file $1 (none when it is missing), with the fields
# between its tabs in f1 to f6, exactly: an empty field stays empty and one that is not there is
# empty. A listing runs often and reads a file that is only ever replaced whole, so it takes no
# lock and starts no program.
each_line() {
    [ -e "$state/$1" ] || return 0
    while IFS= read -r line || [ -n "$line" ]; do
        rest=$line
        for field in f1 f2 f3 f4 f5 f6; do
            case $rest in
                *"$tab"*) eval "$field=\${rest%%\"\$tab\"*}"; rest=${rest#*"$tab"} ;;
                *) eval "$field=\$rest"; rest= ;;
            esac
        done
        each
    done <"$state/$1"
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

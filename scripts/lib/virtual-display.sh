# A virtual X display for the demo and the desktop tests, sourced by both.
#
#   start_virtual_display WIDTHxHEIGHT WM   WM: openbox or none
#   stop_virtual_display
#
# The X server picks a free display number itself (-displayfd), so several
# can run side by side; start_virtual_display returns once it accepts
# clients and, with a window manager, once the manager has taken the screen
# (it has announced itself on the root window). DISPLAY is exported; the
# processes started are stopped by stop_virtual_display, and end by
# themselves when the shell that started them is killed outright (a test's
# time-out), where they can.

virtual_display_pids=()
virtual_display_dir=""

# Becomes (exec) a command that gets SIGTERM when this shell dies: called
# in the background (tied_to_shell COMMAND... &), the command is then this
# shell's own child.
tied_to_shell() {
    if command -v setpriv >/dev/null && setpriv --help 2>&1 | grep -q -- --pdeathsig; then
        exec setpriv --pdeathsig TERM -- "$@"
    fi
    exec "$@"
}

# wait_for SECONDS COMMAND...: runs the command every tenth of a second
# until it succeeds; false when it never did within the time.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

start_virtual_display() {
    local size=$1 wm=$2
    virtual_display_dir=$(mktemp -d "${TMPDIR:-/tmp}/loktara-display.XXXXXX")
    local number=$virtual_display_dir/number
    tied_to_shell Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -dpi 96 9>"$number" \
        >"$virtual_display_dir/xvfb.log" 2>&1 &
    virtual_display_pids+=($!)
    if ! wait_for 60 test -s "$number"; then
        echo "virtual display: Xvfb did not start" >&2
        cat "$virtual_display_dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -1 "$number")"
    case "$wm" in
        none) ;;
        openbox)
            tied_to_shell openbox --sm-disable >"$virtual_display_dir/wm.log" 2>&1 &
            virtual_display_pids+=($!)
            if ! wait_for 60 window_manager_running; then
                echo "virtual display: openbox did not take the screen" >&2
                cat "$virtual_display_dir/wm.log" >&2
                return 1
            fi
            ;;
        *) echo "virtual display: unknown window manager $wm" >&2; return 2 ;;
    esac
}

# True when a window manager following the freedesktop hints runs on
# DISPLAY: its check window is named on the root window.
window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

stop_virtual_display() {
    local i
    for ((i = ${#virtual_display_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${virtual_display_pids[i]}" 2>/dev/null || true
        wait "${virtual_display_pids[i]}" 2>/dev/null || true
    done
    virtual_display_pids=()
    [ -n "$virtual_display_dir" ] && rm -rf "$virtual_display_dir"
    virtual_display_dir=""
}

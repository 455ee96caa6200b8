#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARG]...
#
# Runs COMMAND under a private X server: Xvfb picks a free display itself
# (-displayfd, so parallel runs never race for one), COMMAND gets DISPLAY and
# the xcb platform, and the server is stopped afterwards. The status is
# COMMAND's. No window manager runs: tests place, size and activate their
# windows themselves.
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with-xvfb: Xvfb is not installed (bash scripts/setup installs it)" >&2
    exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/snapvale-xvfb-XXXXXX")"
server=""
cleanup() {
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 "${SNAPVALE_XVFB_SCREEN:-1920x1200x24}" -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 200); do
    [[ -s "$work/display" ]] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
display="$(tr -d '[:space:]' < "$work/display")"
if [[ -z "$display" ]]; then
    echo "with-xvfb: Xvfb gave no display within 10 s" >&2
    exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"

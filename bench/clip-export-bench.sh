#!/usr/bin/env bash
# Clip export against the ffmpeg tool, in one run: ten minutes of 704x576 at
# 25 pictures a second, recorded by a simulated server (orlo-sim), exported
# by `orlo-probe --export` as recorded ("original") and re-encoded ("mp4"),
# for an H.264 camera and a JPEG camera; against `ffmpeg -c copy` remuxing the
# same pictures and `ffmpeg -c:v libx264 -preset veryfast -crf 23` encoding
# them, both reading the exported original file.
#
#   bench/clip-export-bench.sh [BUILD_DIR]     (default: build/normal)
#
# Environment: CLIP_BENCH_SECONDS (default 600) shortens the range for a
# quick try; CLIP_BENCH_KEEP=1 keeps the work folder; CLIP_BENCH_STAMP=on
# (default off) as below.
#
# Each line gives our time and processor time (user + system), the
# simulator's processor time during the export, ffmpeg's time and processor
# time, both ratios (ours / ffmpeg's) and our real-time factors (range length
# / time), and the pictures in each file. Our exports read the pictures from
# the server over a local TCP connection, one request a picture; ffmpeg
# reads a local file. The simulator serves its recorded pictures from its
# picture loop (--archive-stamp off), made once, as a server reading from
# disk would; CLIP_BENCH_STAMP=on has it write the recording time across
# every picture and encode each anew. Our encode has no B-frames (a picture
# shown after a pause in the recording is never decoded before it);
# ffmpeg's command line keeps the preset's.
#
# When this orlo-probe has no --export, only the ffmpeg half runs, on input
# files ffmpeg makes of its own test pattern (same size, rate and length).
# Figures of a run are in the README.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/normal}
bin=$build/bin
seconds=${CLIP_BENCH_SECONDS:-600}
fps=25

for tool in ffmpeg ffprobe; do
    command -v "$tool" >/dev/null || { echo "clip-export-bench: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
[ -x "$bin/orlo-probe" ] && [ -x "$bin/orlo-sim" ] || {
    echo "clip-export-bench: build orlo-probe and orlo-sim in $build first" >&2
    exit 1
}

work=$(mktemp -d /tmp/clip-export-bench.XXXXXX)
sim_pid=
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    if [ "${CLIP_BENCH_KEEP:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# "WALL CPU": the seconds a command takes and the processor seconds (user +
# system) it and its children use; its output goes to $work/log.
elapsed() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" >>"$work/log" 2>&1; } 2>&1) || {
        echo "clip-export-bench: failed: $*" >&2
        tail -5 "$work/log" >&2
        exit 1
    }
    awk -v t="$times" 'BEGIN { split(t, v, " "); printf "%.2f %.2f", v[1], v[2] + v[3] }'
}

# The processor seconds the simulated server has used so far.
sim_cpu() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$sim_pid/stat"
}

pictures() {
    ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}

results=()
# row NAME "OURS_WALL OURS_CPU" SIM_CPU "FFMPEG_WALL FFMPEG_CPU" OUR_FILE FFMPEG_FILE
row() {
    results+=("$(awk -v name="$1" -v ours="$2" -v sim="$3" -v theirs="$4" -v span="$seconds" \
        -v a="$(pictures "$5")" -v b="$(pictures "$6")" 'BEGIN {
            split(ours, o, " "); split(theirs, t, " ")
            printf "%-26s %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f %8.1f %8.1f %7d %7d", name, o[1], o[2], sim,
                   t[1], t[2], o[1] / t[1], o[2] / t[2], span / o[1], span / o[2], a, b }')")
}
row_ffmpeg_only() {
    results+=("$(awk -v name="$1" -v theirs="$2" -v span="$seconds" -v b="$(pictures "$3")" 'BEGIN {
            split(theirs, t, " ")
            printf "%-26s %8s %8s %8s %8.2f %8.2f %7s %7s %8s %8s %7s %7d", name, "-", "-", "-", t[1], t[2],
                   "-", "-", "-", "-", "-", b }')")
}

ffmpeg_copy() { ffmpeg -nostdin -y -v error -i "$1" -c copy "$2"; }
ffmpeg_x264() {
    ffmpeg -nostdin -y -v error -i "$1" -fps_mode passthrough -c:v libx264 -preset veryfast -crf 23 \
        -pix_fmt yuv420p "$2"
}

if "$bin/orlo-probe" --help 2>/dev/null | grep -q -- '--export'; then
    # Camera 1 sends JPEG, camera 2 H.264; both 704x576 at 25 per second.
    "$bin/orlo-sim" --port 0 --cameras 2 --h264 2 --archive-stamp "${CLIP_BENCH_STAMP:-off}" </dev/null >"$work/sim.out" 2>&1 &
    sim_pid=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's/^orlo-sim listening on [^:]*:\([0-9]*\),.*/\1/p' "$work/sim.out")
        [ -n "$port" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "clip-export-bench: orlo-sim did not start" >&2; cat "$work/sim.out" >&2; exit 1; }
    # The recording starts an hour before the server; its gaps come 20 and 40
    # minutes in. The range starts a minute in (the servers' clock is UTC).
    started=$(date -u +%s)
    from=$((started - 3600 + 60))
    to=$((from + seconds))
    when() { date -u -d "@$1" '+%d.%m.%Y %H:%M:%S'; }
    mkdir -p "$work/data"
    export XDG_CONFIG_HOME=$work/config # the protected key's secret stays here
    export_clip() { # CAMERA FORMAT FILE
        "$bin/orlo-probe" --timeout 30 "127.0.0.1:$port" --export "$1" --from "$(when $from)" --to "$(when $to)" \
            --format "$2" --data-dir "$work/data" --station bench "$3"
    }
    for camera in 2 1; do
        if [ "$camera" = 2 ]; then kind=H.264 suffix=mp4; else kind=JPEG suffix=mkv; fi
        original=$work/camera$camera-original.$suffix
        sim_before=$(sim_cpu)
        ours=$(elapsed export_clip "$camera" original "$original")
        sim=$(awk -v a="$sim_before" -v b="$(sim_cpu)" 'BEGIN { printf "%.2f", b - a }')
        theirs=$(elapsed ffmpeg_copy "$original" "$work/camera$camera-ffmpeg-copy.$suffix")
        row "$kind original / -c copy" "$ours" "$sim" "$theirs" "$original" "$work/camera$camera-ffmpeg-copy.$suffix"
        sim_before=$(sim_cpu)
        ours=$(elapsed export_clip "$camera" mp4 "$work/camera$camera-mp4.mp4")
        sim=$(awk -v a="$sim_before" -v b="$(sim_cpu)" 'BEGIN { printf "%.2f", b - a }')
        theirs=$(elapsed ffmpeg_x264 "$original" "$work/camera$camera-ffmpeg-x264.mp4")
        row "$kind mp4 / libx264" "$ours" "$sim" "$theirs" "$work/camera$camera-mp4.mp4" \
            "$work/camera$camera-ffmpeg-x264.mp4"
    done
    note="orlo-probe --export from orlo-sim at 127.0.0.1:$port, $(when $from) to $(when $to) UTC"
else
    # Inputs like the recorded ones, made by ffmpeg from its test pattern.
    pattern=(-f lavfi -i "testsrc2=size=704x576:rate=$fps:duration=$seconds")
    ffmpeg -nostdin -y -v error "${pattern[@]}" -c:v libx264 -preset ultrafast -tune zerolatency -bf 0 \
        -pix_fmt yuv420p "$work/h264.mp4"
    ffmpeg -nostdin -y -v error "${pattern[@]}" -c:v mjpeg -q:v 5 -pix_fmt yuvj420p "$work/jpeg.mkv"
    for input in h264.mp4 jpeg.mkv; do
        if [ "$input" = h264.mp4 ]; then kind=H.264 suffix=mp4; else kind=JPEG suffix=mkv; fi
        theirs=$(elapsed ffmpeg_copy "$work/$input" "$work/$kind-copy.$suffix")
        row_ffmpeg_only "$kind original / -c copy" "$theirs" "$work/$kind-copy.$suffix"
        theirs=$(elapsed ffmpeg_x264 "$work/$input" "$work/$kind-x264.mp4")
        row_ffmpeg_only "$kind mp4 / libx264" "$theirs" "$work/$kind-x264.mp4"
    done
    note="this orlo-probe has no --export: ffmpeg only, on its own test pattern"
fi

echo "Clip export, $seconds s of 704x576 at $fps per second ($note)"
printf '%-26s %8s %8s %8s %8s %8s %7s %7s %8s %8s %7s %7s\n' "" "ours s" "ours cpu" "sim cpu" "ffm s" "ffm cpu" \
    "wall x" "cpu x" "wall RT" "cpu RT" "ours n" "ffm n"
printf '%s\n' "${results[@]}"

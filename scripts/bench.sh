#!/usr/bin/env bash
# Start-up benchmark: how soon Glimmora shows a file and how much memory it
# then keeps, measured on a private virtual X server, beside other viewers
# where they are installed (none of them is a dependency).
#
#   scripts/bench.sh [ROUNDS] [djvu]   (default 8 rounds after one warm-up;
#                                       "djvu": the DjVu documents only)
#
# First paint: the time from exec until the file's marker is visible on
# screen (a large red block, or lines of text), for a 24 MP JPEG of noise, a
# 24 MP photo-like JPEG, a 1080p PNG (beside "feh -F"), the first page of a
# one-page PDF (beside zathura and mupdf), the first frame of an 800x600
# animated GIF (beside "nsxiv -a"), and the first text of a small English
# text, of a text of 3,000 distinct ideographs (as many glyphs), of a text
# of 25,000 distinct characters from every plane (many scripts, each
# character once, 60 to a line), of a 10 MB, a 200 MB and a 1 GB log (beside mousepad; on the 1 GB log the wait is 120 s
# instead of 30, since mousepad reads the whole of it first). Before every
# start the helper waits until the screen is back to its background, so
# that the previous window is gone and a frame of it cannot pass for the
# new one. In each row the order of the programs rotates: round k starts
# with program k mod n.
# The logs are real ones, lines of text all through, and end alike: a few
# dozen lines of full blocks, which draw as one large solid area no other
# line gives, then a last line with a word found nowhere else in the log.
# End to the last line: once the first text of the 200 MB or the 1 GB log
# shows, the key a user presses for the end (End; in mousepad Ctrl+End),
# and the time from the key until the block lines are on screen.
# Search: a fresh start on the 1 GB log (Glimmora only: mousepad searches
# as the word is typed, in a bar of its own, and takes more than a minute
# to show such a log at all); once its first text shows, Ctrl+F, the last
# line's word typed into the search box, then Enter, and the time from
# Enter until the match is selected on screen (the highlight filling the
# word).
# Memory at rest: the resident memory 3 s after the paint, summed over the
# program's processes (for Glimmora its glimmora-decoder child too; the
# output names the processes summed); for each log also 3 s after the first
# text, after End and after the search ("-" when that did not show).
# A long line (Glimmora only, which wraps it): a 30 MB log whose middle
# third is one line of 10 MB; once its first text shows, the text's scroll
# bar is pressed at 50 %, 45 % and 55 % of its height, each inside that
# line, and the highest of the three memory figures, each 3 s after its
# press, is recorded.
# Rendered Markdown of many pictures (Glimmora only): a fresh start on a
# Markdown file of one paragraph that names ten 300x200 pictures 8,000
# times; once its text shows, Ctrl+R, and the time from the key until the
# pictures are on screen; then the memory at rest and the peak resident
# memory of the program itself (VmHWM). Then a fresh start again, Ctrl+R,
# and at once the hand-over of the green picture, timed as the other
# hand-overs: the window answers while the view is made.
# Paged through (Glimmora only): a fresh start on a 2 MB text of 20,000
# distinct ideographs (each once, then again in the same order, 40 to a
# line), shown a stretch at a time; once its first text shows and 3 s
# later its memory at rest, 480 Page Downs, then Ctrl+End and Ctrl+Home
# (sent with xdotool, 2 s apart); the peak resident memory of the program
# itself (VmHWM) and the memory at rest after.
# Also per round: the hand-over of a second picture to the running instance
# (exec of the second start until its green block is visible), the same
# after the 10 MB and the 200 MB log (for the latter once its end is in
# view), right after the first text of the 25,000 distinct characters
# shows (a fresh start: the second start follows at once, without the 3 s
# of rest), and the time of "--process-only" on the noise JPEG.
# Large pictures in the window (Glimmora only): a fresh start on an
# 8000x8000 PNG (a red half beside a white one) and one on an animated GIF
# of two 8000x8000 frames (two reds); once the picture shows and 3 s after,
# the peak resident memory of the program itself (VmHWM), the GIF's beside
# the PNG's: the frames of an animation are fitted to the window as a
# still picture is.
# Also per round: the peak resident memory of "--process-only" (the program
# itself; what it decodes here, Qt decodes in its own process) on an
# 8000x8000 PNG with alpha (a red half beside a transparent one) and on the
# same picture without alpha (the red half beside white), both under an
# ending no list holds, so that they are rendered to JPEG as a page of a
# comic book is: laying the transparency on white takes no second copy.
# Also per round: the peak resident memory of the program itself (VmHWM)
# once it shows an e-book whose cover is a 16000x16000 JPEG, beside that of
# the 8000x8000 PNG without alpha shown in the window.
# Beside the pictures and the GIF also the floor: "bare Qt Quick", a bare
# Qt Quick window of Glimmora's default size that shows the same file and
# nothing else (built with the helper), for what the toolkit and the
# graphics driver cost before any of Glimmora's own work.
# Printed: medians over the rounds; beside a peer both the ratio of the
# medians and the paired ratio (the median over rounds of each round's
# Glimmora/peer ratio, on which the verdicts rest); then the targets.
# Every series runs in fresh HOME/XDG folders of its own; no instance is
# left behind.
# Then, when Debian's libdjvulibre-dev has put its DjVu documents in
# /usr/share/doc, "--process-only" on each of them beside its first page
# saved alone (djvused, package djvulibre-bin): time, status and the
# decoder's peak memory.
# Needs the build in build/ (or GLIMMORA_BUILD_DIR) and xdotool, which sends
# the keys; builds the helpers. The logs take about 1.3 GB in /tmp while it
# runs.
# GLIMMORA_PROGRAM=/path/to/glimmora measures another build (an older one,
# with its glimmora-decoder beside it), so that a session can measure
# before and after.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLIMMORA_BUILD_DIR:-$repo/build}"
rounds="${1:-8}"
only="${2:-}"
timeout_ms=30000
# a peer that reads the whole 1 GB log before it shows any of it
long_timeout_ms=120000

# A desktop has a session bus: without one Qt looks for a way to start one
# at every start, which a desktop user never waits for.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi

if [ -n "${GLIMMORA_PROGRAM:-}" ]; then
    ninja -C "$build" -j3 glimmora-bench glimmora-bench-bare >/dev/null
else
    ninja -C "$build" -j3 glimmora glimmora-decoder glimmora-bench glimmora-bench-bare >/dev/null
fi
probe="$build/glimmora-bench"
bare="$build/glimmora-bench-bare"
glimmora="${GLIMMORA_PROGRAM:-$build/glimmora}"

work="$(mktemp -d /tmp/glimmora-bench.XXXXXX)"
xvfb_pid=""
cleanup() {
    if [ -f "$work/started" ]; then
        while read -r pid; do kill -KILL -- "-$pid" 2>/dev/null || true; done <"$work/started"
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

touch "$work/started"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" "$probe" fixtures "$work/files"
noise_jpg="$work/files/noise-24mp.jpg"
photo_jpg="$work/files/photo-24mp.jpg"
png="$work/files/screen-1080p.png"
second="$work/files/handover-1080p.png"
pdf="$work/files/document-1page.pdf"
gif="$work/files/animation-800x600.gif"
many_md="$work/files/markdown/many-pictures.md"
# the 8000x8000 PNGs for "--process-only", with and without alpha (".dat":
# an ending no list holds)
declare -A large_png=([alpha]="$work/files/large-alpha.dat" [opaque]="$work/files/large-opaque.dat")
# the 8000x8000 PNG for the window, and the animated GIF of two 8000x8000
# frames (a few KB: each frame one colour)
large_window_png="$work/files/large-8000.png"
large_gif="$work/files/large-8000x2.gif"
python3 "$repo/tests/fixtures/make_large_gif.py" "$large_gif" 8000 8000 ff0000 dc0a0a
python3 - "${large_png[alpha]}" "${large_png[opaque]}" "$large_window_png" <<'EOF'
import struct, sys, zlib

def png(path, side, alpha):
    pixel = (b"\xff\x00\x00\xff", b"\x00\x00\x00\x00") if alpha else (b"\xff\x00\x00", b"\xff\xff\xff")
    row = b"\x00" + pixel[1] * (side // 2) + pixel[0] * (side - side // 2)
    deflate = zlib.compressobj(1)
    data = b"".join(deflate.compress(row) for _ in range(side)) + deflate.flush()
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", side, side, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))

png(sys.argv[1], 8000, True)
png(sys.argv[2], 8000, False)
png(sys.argv[3], 8000, False)
EOF
# an e-book whose cover is a red JPEG of 16000x16000 (every block after the first the same colour,
# written as a few zero bits: 4.5 MB)
large_cover_epub="$work/files/large-cover.epub"
python3 - "$large_cover_epub" <<'EOF'
import struct, sys, zipfile

def jpeg(side, ycc):
    def segment(marker, body):
        return struct.pack(">HH", marker, len(body) + 2) + body
    # quantisation of 1 everywhere: a block's DC is 8 x (level - 128)
    dqt = segment(0xFFDB, b"\x00" + b"\x01" * 64)
    sof = segment(0xFFC0, struct.pack(">BHHB", 8, side, side, 3) + b"".join(bytes([c + 1, 0x11, 0]) for c in range(3)))
    # DC: the categories 0, 9 and 10 (codes 00, 01, 10); AC: the end of a
    # block alone (code 0)
    dht = segment(0xFFC4, b"\x00" + bytes([0, 3] + [0] * 14) + bytes([0, 9, 10])
                  + b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    sos = segment(0xFFDA, bytes([3, 1, 0, 2, 0, 3, 0, 0, 63, 0]))
    codes = {0: "00", 9: "01", 10: "10"}
    first = ""
    for level in ycc:
        dc = 8 * (level - 128)
        size = abs(dc).bit_length()
        value = dc if dc >= 0 else dc + (1 << size) - 1
        first += codes[size] + (format(value, "0%db" % size) if size else "") + "0"
    # then every other block: its DC unchanged, its end (three zero bits);
    # the last byte padded with ones
    total = len(first) + ((side // 8) ** 2 - 1) * 3 * 3
    bits = first + "0" * (-len(first) % 8)
    data = bytearray(int(bits, 2).to_bytes(len(bits) // 8, "big")).replace(b"\xff", b"\xff\x00")
    data += bytes((total + 7) // 8 - len(bits) // 8)
    if total % 8:
        data[-1] |= (1 << (8 - total % 8)) - 1
    return b"\xff\xd8" + dqt + sof + dht + sos + bytes(data) + b"\xff\xd9"

opf = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>Large Cover</dc:title><meta name="cover" content="img"/></metadata>
<manifest><item id="img" href="cover.jpg" media-type="image/jpeg"/>
<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>
<spine><itemref idref="c1"/></spine></package>
"""
side = 16000
with zipfile.ZipFile(sys.argv[1], "w") as book:
    book.writestr("mimetype", "application/epub+zip", zipfile.ZIP_STORED)
    book.writestr("OEBPS/content.opf", opf, zipfile.ZIP_DEFLATED)
    # red: Y 76, Cb 85, Cr 255
    book.writestr("OEBPS/cover.jpg", jpeg(side, (76, 85, 255)), zipfile.ZIP_DEFLATED)
    book.writestr("OEBPS/c1.xhtml", "<html><body><p>one</p></body></html>", zipfile.ZIP_DEFLATED)
EOF
# the logs (the helper names the word of their last line)
mkdir -p "$work/text"
ten_log="$work/text/ten.log"
two_hundred_log="$work/text/two-hundred.log"
gigabyte_log="$work/text/gigabyte.log"
"$probe" textlog "$ten_log" 10 >/dev/null
"$probe" textlog "$two_hundred_log" 200 >/dev/null
last_word=$("$probe" textlog "$gigabyte_log" 1024)
# a text of 3,000 distinct ideographs (7,000 characters, lines of 40) and a
# small English text of about the same size, 21 KB
distinct_txt="$work/text/distinct.txt"
small_txt="$work/text/small.txt"
for ((i = 0; i < 7000; i++)); do
    printf '\\u%04x' $((0x4e00 + (i < 3000 ? i : i * 7919 % 3000)))
    ((i % 40 != 39)) || printf '\\n'
done | LC_ALL=C.UTF-8 xargs -0 printf '%b' >"$distinct_txt"
for ((i = 0; i < 350; i++)); do
    echo "Line $i of a small text, a sentence of plain words in English."
done >"$small_txt"
# a text of 25,000 distinct characters from every plane, 60 to a line (90 KB)
glyphs_txt="$work/text/glyphs.txt"
"$probe" glyphs "$glyphs_txt" 25000
# 2 MB of 20,000 distinct ideographs, the same order over and over, 40 to a
# line
paged_txt="$work/text/paged.txt"
python3 - "$paged_txt" <<'EOF'
import sys
once = "".join(chr(0x4e00 + k) + ("\n" if k % 40 == 39 else "") for k in range(20000)).encode()
with open(sys.argv[1], "wb") as out:
    out.write(once * (2 * 1024 * 1024 // len(once) + 1))
EOF
# the 10 MB log, a line of 10 MB ("abcdefghij" over and over), the log again
long_line_log="$work/text/long-line.log"
{ cat "$ten_log"; head -c $((10 * 1024 * 1024)) < <(yes abcdefghij | tr -d '\n'); echo; cat "$ten_log"; } >"$long_line_log"

# A private X server; -displayfd picks a free display number.
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

# Fresh folders for one series (once): HOME and the XDG folders.
declare -A home
series_home() {
    [ -z "${home[$1]:-}" ] || return 0
    local dir="$work/home-$1"
    mkdir -p "$dir"/{config,cache,data,runtime}
    chmod 700 "$dir/runtime"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$dir/.asoundrc"
    # a user who has run it before: no welcome window over the picture
    mkdir -p "$dir/config/Glimmora"
    printf '[General]\nversion=5.0\n' >"$dir/config/Glimmora/settings"
    home[$1]="$dir"
}
in_home() {
    local dir="$1"; shift
    HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
        XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/runtime" "$@"
}

# rss PID: "<MB> <names>": resident memory summed over the process and all
# its descendants, and their names joined by "+" (e.g.
# "glimmora+glimmora-decoder"); "- gone" when the process has ended.
rss() {
    [[ "$1" =~ ^[0-9]+$ ]] && kill -0 "$1" 2>/dev/null || { echo "- gone"; return; }
    local pids=("$1") i=0 pid kb name total=0 names=()
    while ((i < ${#pids[@]})); do
        pids+=($(pgrep -P "${pids[i]}" || true))
        i=$((i + 1))
    done
    for pid in "${pids[@]}"; do
        kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$kb" ] || continue # ended meanwhile, or a zombie
        total=$((total + kb))
        name=$(readlink "/proc/$pid/exe" 2>/dev/null) || name=$(cat "/proc/$pid/comm" 2>/dev/null) || name="?"
        names+=("${name##*/}")
    done
    echo "$((total / 1024)) $(printf '%s\n' "${names[@]}" | awk '
        { if (!n[$0]++) order[++k] = $0 }
        END { for (i = 1; i <= k; i++) printf "%s%s%s", (i > 1 ? "+" : ""), order[i], (n[order[i]] > 1 ? "x" n[order[i]] : "") }')"
}

stop() {
    [[ "${1:-}" =~ ^[0-9]+$ ]] || return 0
    kill -TERM -- "-$1" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
    kill -KILL -- "-$1" 2>/dev/null || true
    sed -i "/^$1\$/d" "$work/started"
}

# paint HOME LOOK PROGRAM ARGS...: waits until the screen is back to its
# background, starts the program and prints the milliseconds until LOOK
# (red, green or text) showed ("timeout", or "unclear" when the screen did
# not clear); keeps the program's pid in $work/painted (it runs in a command
# substitution, whose variables do not come back). hand_over: the same,
# waiting only until LOOK is gone (the running instance stays on screen).
paint() { probe_paint paint "$@"; }
hand_over() { probe_paint handover "$@"; }
probe_paint() {
    local mode="$1" dir="$2" look="$3"; shift 3
    local out pid
    out=$(in_home "$dir" "$probe" "$mode" "$look" "${paint_timeout_ms:-$timeout_ms}" "$@" 2>>"$work/log")
    pid="${out%% *}"
    echo "$pid" >"$work/painted"
    [[ "$pid" =~ ^[0-9]+$ ]] && echo "$pid" >>"$work/started"
    echo "${out#* }"
}
painted() { cat "$work/painted"; }
# press LOOK COMMAND...: gives the largest window on screen the keyboard
# focus, has xdotool carry out the COMMANDs (lines of its script, e.g.
# "key End", "type WORD") and prints the milliseconds from the last one
# until LOOK (blocks: the log's end; selection: a selected word) showed;
# "timeout", or "early" when it showed before the last command.
press() {
    local look="$1"; shift
    "$probe" press "$look" "$timeout_ms" "$@" 2>>"$work/log" || echo failed
}

record() { echo "$2" >>"$work/$1"; }
is_number() { [[ "$1" =~ ^[0-9]+(\.[0-9]+)?$ ]]; }
# at_rest NAME PID FIGURE: 3 s later, the memory of PID and its
# descendants as NAME_rss and NAME_procs; nothing when FIGURE (the time
# of what it rests after) is no number, since it then did not show.
at_rest() {
    local mb procs
    is_number "$3" || return 0
    sleep 3
    read -r mb procs <<<"$(rss "$2")"
    record "$1_rss" "$mb"
    record "$1_procs" "$procs"
}

# The programs: Glimmora and the peers that are installed.
have() { command -v "$1" >/dev/null; }
declare -A label=([gy]=Glimmora [bare]="bare Qt Quick" [feh]="feh -F" [zathura]=zathura [mupdf]=mupdf [nsxiv]="nsxiv -a" [mousepad]=mousepad)
declare -A missing=()
have feh || missing[feh]="not installed"
have nsxiv || missing[nsxiv]="not installed"
have mousepad || missing[mousepad]="not installed"
have xdotool || { echo "xdotool is needed (package xdotool)" >&2; exit 1; }
if ! have zathura; then
    missing[zathura]="not installed"
elif ! compgen -G "/usr/lib/*/zathura/*pdf*" >/dev/null; then
    missing[zathura]="not installed: no PDF plug-in"
fi
mupdf=""
for name in mupdf-x11 mupdf; do
    if have "$name"; then mupdf="$(command -v "$name")"; break; fi
done
[ -n "$mupdf" ] || missing[mupdf]="not installed"
installed() { [ -z "${missing[$1]:-}" ]; }

# command_of PROGRAM FILE: the command line, in the array cmd.
command_of() {
    case "$1" in
        gy) cmd=("$glimmora" "$2") ;;
        bare) cmd=("$bare" "$2") ;;
        feh) cmd=(feh -F "$2") ;;
        zathura) cmd=(zathura "$2") ;;
        mupdf) cmd=("$mupdf" "$2") ;;
        nsxiv) cmd=(nsxiv -a "$2") ;;
        mousepad) cmd=(mousepad "$2") ;;
    esac
}
# the key a user of the program presses for the end of a text
declare -A end_key=([gy]=End [mousepad]=ctrl+End)

# compare ROUND KEEP ROW LOOK FILE PEER...: the first paint of FILE by
# Glimmora and each installed peer, then (when kept) its memory at rest;
# recorded as PROGRAM_ROW and PROGRAM_ROW_rss / _procs. With end_after set,
# the program's key for the end is then pressed, until the log's last lines
# show (PROGRAM_ROW_end, and its memory at rest). With handover_after set,
# Glimmora's instance is then handed the green picture (ROW_handover).
# paint_timeout_ms set: the wait for the first paint.
compare() {
    local round="$1" keep="$2" row="$3" look="$4" file="$5"; shift 5
    local programs=(gy) p i t n instance
    for p in "$@"; do installed "$p" && programs+=("$p"); done
    n=${#programs[@]}
    for ((i = 0; i < n; i++)); do
        p="${programs[(round + i) % n]}"
        series_home "${p}_$row"
        command_of "$p" "$file"
        t=$(paint "${home[${p}_$row]}" "$look" "${cmd[@]}")
        instance="$(painted)"
        if [ "$keep" = 1 ]; then
            record "${p}_$row" "$t"
            at_rest "${p}_$row" "$instance" "$t"
        fi
        if [ -n "${end_after:-}" ]; then
            # from the first text only: "-" when it did not show
            if is_number "$t"; then t=$(press blocks "key ${end_key[$p]}"); else t="-"; fi
            if [ "$keep" = 1 ]; then
                record "${p}_${row}_end" "$t"
                at_rest "${p}_${row}_end" "$instance" "$t"
            fi
        fi
        if [ "$p" = gy ] && [ -n "${handover_after:-}" ]; then
            t=$(hand_over "${home[${p}_$row]}" green "$glimmora" "$second")
            [ "$keep" = 1 ] && record "${row}_handover" "$t"
            stop "$(painted)"
        fi
        stop "$instance"
    done
}

one_round() {
    local round="$1" keep="$2" t instance
    compare "$round" "$keep" jpg red "$noise_jpg" bare feh
    compare "$round" "$keep" photo red "$photo_jpg" bare feh
    compare "$round" "$keep" png red "$png" bare feh
    compare "$round" "$keep" pdf red "$pdf" zathura mupdf
    compare "$round" "$keep" gif red "$gif" bare nsxiv
    # hand-over: a running instance shows the PNG, a second start hands it another one
    series_home handover
    t=$(paint "${home[handover]}" red "$glimmora" "$png")
    instance="$(painted)"
    sleep 0.5
    t=$(hand_over "${home[handover]}" green "$glimmora" "$second")
    [ "$keep" = 1 ] && record handover "$t"
    stop "$(painted)"
    stop "$instance"
    series_home processonly
    t=$(in_home "${home[processonly]}" "$probe" run "$timeout_ms" "$glimmora" --process-only "$noise_jpg" 2>>"$work/log" | tail -n1)
    [ "$keep" = 1 ] && record processonly "$t"
    # its peak memory on the large PNG, with alpha and without ("failed",
    # or the helper's word when it timed out or the screen did not clear)
    local kind status ms own child
    for kind in alpha opaque; do
        read -r status ms own child <<<"$(in_home "${home[processonly]}" "$probe" measure "$timeout_ms" "$glimmora" \
            --process-only "${large_png[$kind]}" 2>>"$work/log" | tail -n1)"
        [ "$status" = 0 ] || own="${status/#[0-9]*/failed}"
        [ "$keep" = 1 ] && record "processonly_${kind}_mb" "$own"
    done
    # text: first lines of a log, memory at rest, End to the last lines
    # and memory at rest again, then a picture handed over
    handover_after=1 compare "$round" "$keep" textsmall text "$small_txt" mousepad
    handover_after=1 compare "$round" "$keep" textdistinct text "$distinct_txt" mousepad
    compare "$round" "$keep" textglyphs text "$glyphs_txt" mousepad
    glyphs_handover "$keep"
    handover_after=1 compare "$round" "$keep" text10 text "$ten_log" mousepad
    end_after=1 handover_after=1 compare "$round" "$keep" text200 text "$two_hundred_log" mousepad
    paint_timeout_ms=$long_timeout_ms end_after=1 compare "$round" "$keep" text1g text "$gigabyte_log" mousepad
    search_last_line "$keep"
    long_line "$keep"
    paged_glyphs "$keep"
    markdown_pictures "$keep"
    large_picture "$keep" largepng "$large_window_png"
    large_picture "$keep" largegif "$large_gif"
    large_picture "$keep" epubcover "$large_cover_epub"
    return 0
}

# large_picture KEEP ROW FILE: a fresh start of Glimmora on FILE; once it
# shows, and 3 s after, the peak resident memory of the program itself
# (VmHWM, MB) as gy_ROW_peak ("-" when it did not show).
large_picture() {
    local keep="$1" row="$2" file="$3" t instance peak=""
    series_home "gy_$row"
    t=$(paint "${home[gy_$row]}" red "$glimmora" "$file")
    instance="$(painted)"
    if is_number "$t"; then
        sleep 3
        peak=$(awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$instance/status" 2>/dev/null || true)
    fi
    [ "$keep" = 1 ] && record "gy_${row}_peak" "${peak:--}"
    stop "$instance"
}

# glyphs_handover KEEP: a fresh start of Glimmora on the text of 25,000
# distinct characters; as soon as its first text shows, a second start
# hands over the green picture: the time until it shows
# (textglyphs_handover).
glyphs_handover() {
    local keep="$1" t instance
    series_home gy_glyphs_handover
    t=$(paint "${home[gy_glyphs_handover]}" text "$glimmora" "$glyphs_txt")
    instance="$(painted)"
    if is_number "$t"; then
        t=$(hand_over "${home[gy_glyphs_handover]}" green "$glimmora" "$second")
        stop "$(painted)"
    else
        t="-"
    fi
    [ "$keep" = 1 ] && record textglyphs_handover "$t"
    stop "$instance"
}

# paged_glyphs KEEP: a fresh start of Glimmora on the 2 MB text of 20,000
# distinct ideographs; its memory at rest once its first text shows
# (gy_textpaged_start), then 480 Page Downs, Ctrl+End and Ctrl+Home: the
# peak of the program itself (gy_textpaged_peak, MB) and the memory at rest
# after (gy_textpaged).
paged_glyphs() {
    local keep="$1" t instance peak
    series_home gy_textpaged
    t=$(paint "${home[gy_textpaged]}" text "$glimmora" "$paged_txt")
    instance="$(painted)"
    if is_number "$t" && [ "$keep" = 1 ]; then
        at_rest gy_textpaged_start "$instance" "$t"
    fi
    if is_number "$t"; then
        # (the keys sent, nothing waited for: the text is in view already,
        # so the helper leaves out the last command, which is no key)
        "$probe" press text 1 "key --delay 20 --repeat 480 Page_Down" "sleep 2" "key ctrl+End" "sleep 2" \
            "key ctrl+Home" "sleep 0.1" >/dev/null 2>>"$work/log" || true
        if [ "$keep" = 1 ]; then
            at_rest gy_textpaged "$instance" "$t"
            peak=$(awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$instance/status" 2>/dev/null || true)
            record gy_textpaged_peak "${peak:--}"
        fi
    fi
    stop "$instance"
}

# markdown_pictures KEEP: a fresh start of Glimmora on the Markdown file of
# 8,000 pictures; once its text shows, Ctrl+R: the time until the pictures
# show (mdpictures), the memory at rest and the peak (gy_mdpictures_peak,
# MB of the program itself). Then a fresh start, Ctrl+R and at once a
# picture handed over (mdpictures_handover).
markdown_pictures() {
    local keep="$1" t instance peak
    series_home gy_mdpictures
    t=$(paint "${home[gy_mdpictures]}" text "$glimmora" "$many_md")
    instance="$(painted)"
    if is_number "$t"; then t=$(press red "key ctrl+r"); else t="-"; fi
    if [ "$keep" = 1 ]; then
        record gy_mdpictures "$t"
        at_rest gy_mdpictures "$instance" "$t"
        peak=$(awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$instance/status" 2>/dev/null || true)
        record gy_mdpictures_peak "${peak:--}"
    fi
    stop "$instance"
    t=$(paint "${home[gy_mdpictures]}" text "$glimmora" "$many_md")
    instance="$(painted)"
    if is_number "$t"; then
        # (the key sent, nothing waited for)
        "$probe" press red 1 "key ctrl+r" >/dev/null 2>>"$work/log" || true
        t=$(hand_over "${home[gy_mdpictures]}" green "$glimmora" "$second")
        stop "$(painted)"
    else
        t="-"
    fi
    [ "$keep" = 1 ] && record mdpictures_handover "$t"
    stop "$instance"
}

# search_last_line KEEP: a fresh start of Glimmora on the 1 GB log; once its
# first text shows, Ctrl+F, the last line's word typed, Enter: the time
# from Enter until the match is selected on screen (text1g_search), then
# the memory at rest. The box takes the keys once it has faded in; Enter
# follows the word at once, before the box would search on its own.
search_last_line() {
    local keep="$1" t instance
    series_home gy_search
    t=$(paint "${home[gy_search]}" text "$glimmora" "$gigabyte_log")
    instance="$(painted)"
    if is_number "$t"; then
        t=$(press selection "key ctrl+f" "sleep 0.5" "type $last_word" "key Return")
    else
        t="-"
    fi
    if [ "$keep" = 1 ]; then
        record gy_text1g_search "$t"
        at_rest gy_text1g_search "$instance" "$t"
    fi
    stop "$instance"
}

# long_line KEEP: a fresh start of Glimmora on the log with the 10 MB line;
# once its first text shows, three presses on the text's scroll bar, 3 s
# after each the memory: the highest as textlongline_rss ("-" when the
# window was not found or the program ended). The bar runs along the right
# edge of the text area, 10 px wide, from the area's top to 40 px above its
# bottom; the area lies 45 px below the window's top (under the bar of
# icons) and 5 px inside its other edges (no window manager: no frame).
long_line() {
    local keep="$1" t instance share mb procs=- highest=""
    local WINDOW X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN
    series_home gy_longline
    t=$(paint "${home[gy_longline]}" text "$glimmora" "$long_line_log")
    instance="$(painted)"
    if is_number "$t"; then
        eval "$(xdotool search --onlyvisible --pid "$instance" --class glimmora getwindowgeometry --shell 2>>"$work/log" || true)"
        for share in 50 45 55; do
            ((WIDTH > 0)) || { highest="-"; break; }
            xdotool mousemove --sync $((X + WIDTH - 10)) $((Y + 45 + (HEIGHT - 90) * share / 100)) click 1 2>>"$work/log" || true
            sleep 3
            read -r mb procs <<<"$(rss "$instance")"
            is_number "$mb" || { highest="-"; break; }
            ((${highest:-0} >= mb)) || highest="$mb"
        done
        if [ "$keep" = 1 ]; then
            record gy_textlongline_rss "$highest"
            record gy_textlongline_procs "$procs"
        fi
    fi
    stop "$instance"
}

# median NAME: of the recorded figures; "-" when none, the word itself
# (timeout, unclear) when a round has one.
median() {
    [ -s "$work/$1" ] || { echo "-"; return; }
    local word
    word=$(grep -vxE '[0-9]+(\.[0-9]+)?' "$work/$1" | head -n1 || true)
    [ -z "$word" ] || { echo "$word"; return; }
    sort -n "$work/$1" | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a+0 > 0 && b+0 > 0) printf "%.2f", a/b; else print "-" }'; }
# paired A B: the median over rounds of each round's ratio A/B.
paired() {
    [ -s "$work/$1" ] && [ -s "$work/$2" ] || { echo "-"; return; }
    local word
    word=$(cat "$work/$1" "$work/$2" | grep -vxE '[0-9]+(\.[0-9]+)?' | head -n1 || true)
    [ -z "$word" ] || { echo "$word"; return; }
    paste "$work/$1" "$work/$2" | awk '$1 > 0 && $2 > 0 { print $1 / $2 }' | sort -g |
        awk '{v[NR]=$1} END { if (NR == 0) print "-"; else printf "%.2f\n", (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2 }'
}
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { if (v !~ /^[0-9.]+$/) print "n/a"; else print (v+0 <= limit+0 ? "met" : "NOT met") }'; }
# against PEER ROW LIMIT: the verdict on the paired ratio to an installed peer.
against() {
    installed "$1" || { echo "not measured (peer ${missing[$1]})"; return; }
    local r
    r=$(paired "gy_$2" "$1_$2")
    echo "$(verdict "$r" "$3") (paired ratio $r)"
}
# at_most VALUE LIMIT UNIT: an absolute target.
at_most() { echo "$(verdict "$1" "$2") ($1 $3)"; }
# processes NAME: the processes summed, each different set once.
processes() { [ -s "$work/$1" ] && sort -u "$work/$1" | paste -sd/ || echo "-"; }

# DjVu documents: a document of many pages costs what its first page alone
# costs.
djvu_documents() {
    djvu_dir=/usr/share/doc/libdjvulibre-dev
    djvu_docs=()
    for name in djvu2spec djvu3spec djvulibre-book-en djvulibre-book-ru lizard2002 lizard2007; do
        if [ -f "$djvu_dir/$name.djvu" ]; then djvu_docs+=("$name"); fi
    done
    if ((${#djvu_docs[@]} == 0)) || ! command -v djvused >/dev/null; then
        echo
        echo "DjVu documents: skipped (needs libdjvulibre-dev's documents and djvused of djvulibre-bin)"
        return 0
    fi
    mkdir -p "$work/djvu"
    series_home djvu
    for name in "${djvu_docs[@]}"; do
        djvused "$djvu_dir/$name.djvu" -e "select 1; save-page-with $work/djvu/$name-page1.djvu"
    done
    # measure NAME FILE: one "--process-only" run, recorded as NAME_status,
    # NAME_ms and NAME_mb (the decoder's peak)
    measure() {
        local out status ms own child
        # longer than the decoder's own time limit
        out=$(in_home "${home[djvu]}" "$probe" measure 60000 "$glimmora" --process-only "$2" 2>>"$work/log" | tail -n1)
        read -r status ms own child <<<"$out"
        record "$1_status" "$status"
        if [ "$status" = timeout ]; then ms=timeout; fi
        record "$1_ms" "$ms"
        record "$1_mb" "${child:--}"
    }
    echo "DjVu documents ..." >&2
    for keep in 0 $(seq "$rounds"); do
        for name in "${djvu_docs[@]}"; do
            if [ "$keep" = 0 ]; then
                measure warmup "$djvu_dir/$name.djvu"
                continue
            fi
            measure "djvu_$name" "$djvu_dir/$name.djvu"
            measure "page_$name" "$work/djvu/$name-page1.djvu"
        done
    done
    largest() { sort -n "$work/$1" | tail -n1; }
    statuses() { sort -u "$work/$1" | paste -sd, -; }
    echo
    echo "DjVu documents, --process-only (medians of $rounds rounds; decoder peak the largest seen)"
    printf '%-24s %6s %11s %7s %9s %13s %6s %11s\n' "document" "pages" "page size" "status" "ms" "page 1 alone" "ratio" "decoder MB"
    worst_ratio=0
    worst_mb=0
    all_shown=1
    for name in "${djvu_docs[@]}"; do
        pages=$(djvused "$djvu_dir/$name.djvu" -e n)
        size=$(djvused "$djvu_dir/$name.djvu" -e 'select 1; size' | sed -E 's/width=([0-9]+) height=([0-9]+).*/\1x\2/')
        ms=$(median "djvu_${name}_ms"); alone=$(median "page_${name}_ms"); mb=$(largest "djvu_${name}_mb")
        status=$(statuses "djvu_${name}_status")
        r=$(ratio "$ms" "$alone")
        printf '%-24s %6s %11s %7s %9s %13s %6s %11s\n' "$name" "$pages" "$size" "$status" "$ms" "$alone" "$r" "$mb"
        [ "$status" = 0 ] || all_shown=0
        worst_ratio=$(awk -v a="$worst_ratio" -v b="$r" 'BEGIN { print (b == "-" ? 99 : (b + 0 > a + 0 ? b : a)) }')
        worst_mb=$(awk -v a="$worst_mb" -v b="$mb" 'BEGIN { print (b == "-" ? 99999 : (b + 0 > a + 0 ? b : a)) }')
    done
    echo
    echo "Targets"
    echo "  every document shown (status 0):              $( [ "$all_shown" = 1 ] && echo met || echo 'NOT met')"
    echo "  document <= 1.2 x its first page alone:       $(verdict "$worst_ratio" 1.2)"
    echo "  decoder resident memory < 300 MB:             $(verdict "$worst_mb" 299)"
}

if [ "$only" = djvu ]; then
    djvu_documents
    exit 0
fi

echo "warm-up round ..." >&2
one_round 0 0
for r in $(seq "$rounds"); do
    echo "round $r of $rounds ..." >&2
    one_round "$r" 1
done

# first-paint rows: ROW, its title, its peers
rows=("jpg|first paint, 24 MP JPEG (noise)|bare feh"
      "photo|first paint, 24 MP JPEG (photo-like)|bare feh"
      "png|first paint, 1080p PNG|bare feh"
      "pdf|first page, one-page PDF|zathura mupdf"
      "gif|first frame, 800x600 animated GIF|bare nsxiv"
      "textsmall|first text, 21 KB English|mousepad"
      "textdistinct|first text, 3,000 distinct ideographs|mousepad"
      "textglyphs|first text, 25,000 distinct characters|mousepad"
      "text10|first text, 10 MB log|mousepad"
      "text200|first text, 200 MB log|mousepad"
      "text1g|first text, 1 GB log|mousepad"
      "text200_end|End to the last line, 200 MB log|mousepad"
      "text1g_end|End to the last line, 1 GB log|mousepad"
      "text1g_search|search to the last line, 1 GB log|"
      "mdpictures|Ctrl+R to 8,000 Markdown pictures|")
echo
echo "Glimmora: $glimmora"
echo "First paint: ms from exec to the marker on screen; End: ms from the key (mousepad: Ctrl+End) to the"
echo "log's last lines on screen; search: ms from Enter to the match selected on screen. Medians of"
echo "$rounds rounds; ratios Glimmora/peer: of the medians, and paired (the median of each round's ratio)"
printf '%-38s %9s  %-13s %9s %7s %7s\n' "" "Glimmora" "peer" "peer ms" "ratio" "paired"
for entry in "${rows[@]}"; do
    IFS='|' read -r row title peers <<<"$entry"
    g=$(median "gy_$row")
    [ -n "$peers" ] || printf '%-38s %9s\n' "$title" "$g"
    first=1
    for p in $peers; do
        shown="$title"; own="$g"
        [ "$first" = 1 ] || { shown=""; own=""; }
        first=0
        if installed "$p"; then
            m=$(median "${p}_$row")
            printf '%-38s %9s  %-13s %9s %7s %7s\n' "$shown" "$own" "${label[$p]}" "$m" "$(ratio "$g" "$m")" "$(paired "gy_$row" "${p}_$row")"
        else
            printf '%-38s %9s  %-13s %s\n' "$shown" "$own" "${label[$p]}" "${missing[$p]}"
        fi
    done
done
ho=$(median handover)
printf '%-38s %9s  %-20s %7s %7s\n' "hand-over to the running instance" "$ho" "fresh start, PNG" "$(ratio "$ho" "$(median gy_png)")" "$(paired handover gy_png)"
for entry in "textsmall|the English text" "textdistinct|the ideographs" "textglyphs|25,000 characters (at once)" \
             "text10|the 10 MB log" "text200|the 200 MB log"; do
    IFS='|' read -r row title <<<"$entry"
    h=$(median "${row}_handover")
    printf '%-38s %9s  %-20s %7s %7s\n' "hand-over after $title" "$h" "picture hand-over" "$(ratio "$h" "$ho")" "$(paired "${row}_handover" handover)"
done
h=$(median mdpictures_handover)
printf '%-38s %9s  %-20s %7s %7s\n' "hand-over while Markdown is rendered" "$h" "picture hand-over" "$(ratio "$h" "$ho")" "$(paired mdpictures_handover handover)"
printf '%-38s %9s\n' "--process-only, 24 MP JPEG (noise)" "$(median processonly)"
echo "(hand-over: a second start hands a picture to the instance, ms until it shows; ratios to the"
echo "fresh start of the PNG, and after a text to the hand-over after a picture; after the 25,000"
echo "distinct characters at once when their first text shows, while Markdown of 8,000 pictures is"
echo "rendered (Ctrl+R just pressed), else 3 s after it)"

# memory rows: ROW, its title, its peers
memory_rows=("jpg|picture, 24 MP JPEG (noise)|bare feh"
             "photo|picture, 24 MP JPEG (photo-like)|bare feh"
             "png|picture, 1080p PNG|bare feh"
             "pdf|PDF, one page|zathura mupdf"
             "gif|GIF, 800x600 animated|bare nsxiv"
             "textsmall|text, 21 KB English|mousepad"
             "textdistinct|text, 3,000 distinct ideographs|mousepad"
             "textglyphs|text, 25,000 distinct characters|mousepad"
             "text10|text, 10 MB log|mousepad"
             "text200|text, 200 MB log|mousepad"
             "text1g|text, 1 GB log|mousepad"
             "text200_end|text, 200 MB log, after End|mousepad"
             "text1g_end|text, 1 GB log, after End|mousepad"
             "text1g_search|text, 1 GB log, after the search|"
             "textlongline|text, 10 MB line, after the bar|"
             "textpaged_start|text, 20,000 distinct ideographs, 2 MB|"
             "textpaged|the same after 480 Page Downs, End, Home|"
             "mdpictures|Markdown, 8,000 pictures rendered|")
echo
echo "Memory at rest: resident MB 3 s after the paint (or the key; after the bar the highest of three presses),"
echo "medians, summed over the processes named"
printf '%-34s %9s  %-28s %s\n' "" "Glimmora" "processes" "peers (MB, processes)"
for entry in "${memory_rows[@]}"; do
    IFS='|' read -r row title peers <<<"$entry"
    others=()
    for p in $peers; do
        if installed "$p"; then
            others+=("${label[$p]}: $(median "${p}_${row}_rss") ($(processes "${p}_${row}_procs"))")
        else
            others+=("${label[$p]}: ${missing[$p]}")
        fi
    done
    printf '%-34s %9s  %-28s %s\n' "$title" "$(median "gy_${row}_rss")" "$(processes "gy_${row}_procs")" \
        "$( ((${#others[@]})) && printf '%s; ' "${others[@]}" | sed 's/; $//')"
done

printf '%-34s %9s  %s\n' "Markdown, 8,000 pictures: peak" "$(median gy_mdpictures_peak)" "glimmora (VmHWM, the program itself)"
printf '%-34s %9s  %s\n' "8000x8000 PNG: peak" "$(median gy_largepng_peak)" "glimmora (VmHWM, the program itself)"
printf '%-34s %9s  %s\n' "8000x8000 GIF, 2 frames: peak" "$(median gy_largegif_peak)" \
    "glimmora (VmHWM), $(ratio "$(median gy_largegif_peak)" "$(median gy_largepng_peak)") x the PNG's"
printf '%-34s %9s  %s\n' "20,000 ideographs paged: peak" "$(median gy_textpaged_peak)" "glimmora (VmHWM, the program itself)"
printf '%-34s %9s  %s\n' "e-book, 16000x16000 JPEG cover: peak" "$(median gy_epubcover_peak)" "glimmora (VmHWM, the program itself)"

echo
echo "--process-only on an 8000x8000 PNG rendered to JPEG: peak resident MB of the program, medians"
printf '%-34s %9s %9s %7s %7s\n' "" "alpha" "no alpha" "ratio" "paired"
po_alpha=$(median processonly_alpha_mb)
po_opaque=$(median processonly_opaque_mb)
printf '%-34s %9s %9s %7s %7s\n' "peak memory, PNG with and without" "$po_alpha" "$po_opaque" "$(ratio "$po_alpha" "$po_opaque")" \
    "$(paired processonly_alpha_mb processonly_opaque_mb)"

echo
echo "Targets (ratios: the paired ones)"
printf '  %-60s %s\n' \
    "first paint, 24 MP JPEG (noise) <= 1.0 x feh:" "$(against feh jpg 1.0)" \
    "first paint, 24 MP JPEG (photo-like) <= 1.0 x feh:" "$(against feh photo 1.0)" \
    "first paint, 1080p PNG <= 1.3 x feh:" "$(against feh png 1.3)" \
    "first page of a one-page PDF <= 1.5 x zathura:" "$(against zathura pdf 1.5)" \
    "first frame of an 800x600 GIF <= 1.7 x nsxiv:" "$(against nsxiv gif 1.7)" \
    "first text, 10 MB log <= 1.0 x mousepad:" "$(against mousepad text10 1.0)" \
    "first text, 200 MB log <= 1000 ms:" "$(at_most "$(median gy_text200)" 1000 ms)" \
    "first text, 1 GB log <= 1000 ms:" "$(at_most "$(median gy_text1g)" 1000 ms)"
r=$(paired handover gy_png)
printf '  %-60s %s\n' "hand-over <= 0.6 x fresh start:" "$(verdict "$r" 0.6) (paired ratio $r)"
r=$(paired text200_handover handover)
printf '  %-60s %s\n' "hand-over after a large text <= after a picture (+10 %):" "$(verdict "$r" 1.1) (paired ratio $r)"
for entry in "jpg|picture, 24 MP JPEG (noise)|120" "photo|picture, 24 MP JPEG (photo-like)|120" "png|picture, 1080p PNG|120" \
             "pdf|PDF|150" "gif|GIF|150" "text10|text, 10 MB log|150" "text200|text, 200 MB log|150"; do
    IFS='|' read -r row title limit <<<"$entry"
    printf '  %-60s %s\n' "memory at rest, $title <= $limit MB:" "$(at_most "$(median "gy_${row}_rss")" "$limit" MB)"
done
printf '  %-60s %s\n' "peak, 8000x8000 GIF of 2 frames in the window < 700 MB:" "$(at_most "$(median gy_largegif_peak)" 699 MB)"
printf '  %-60s %s\n' "memory at rest after a 1 GB log < 300 MB:" "$(at_most "$(median gy_text1g_rss)" 299 MB)"
printf '  %-60s %s\n' "memory at rest, 3,000 distinct ideographs <= 400 MB:" "$(at_most "$(median gy_textdistinct_rss)" 400 MB)"
printf '  %-60s %s\n' "hand-over after 3,000 distinct ideographs <= 1000 ms:" "$(at_most "$(median textdistinct_handover)" 1000 ms)"
printf '  %-60s %s\n' "memory at rest, 25,000 distinct characters <= 400 MB:" "$(at_most "$(median gy_textglyphs_rss)" 400 MB)"
printf '  %-60s %s\n' "hand-over at once after 25,000 distinct characters <= 1000 ms:" "$(at_most "$(median textglyphs_handover)" 1000 ms)"
printf '  %-60s %s\n' "peak, 20,000 distinct ideographs paged through <= 400 MB:" "$(at_most "$(median gy_textpaged_peak)" 400 MB)"
r=$(paired gy_textpaged_rss gy_textpaged_start_rss)
printf '  %-60s %s\n' "at rest after paging <= 1.5 x before:" "$(verdict "$r" 1.5) (paired ratio $r)"
printf '  %-60s %s\n' "hand-over while Markdown of 8,000 pictures renders <= 1000 ms:" "$(at_most "$(median mdpictures_handover)" 1000 ms)"
printf '  %-60s %s\n' "peak, e-book of a 16000x16000 JPEG cover < 700 MB:" "$(at_most "$(median gy_epubcover_peak)" 699 MB)"
r=$(paired processonly_alpha_mb processonly_opaque_mb)
printf '  %-60s %s\n' "--process-only peak, PNG with alpha <= 1.1 x without:" "$(verdict "$r" 1.1) (paired ratio $r)"
echo "  --process-only: compare with the figure of the earlier build (target: at most 60 %)"

djvu_documents

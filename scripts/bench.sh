#!/usr/bin/env bash
# Start-up benchmark: how soon Glimmora's picture is on screen, measured on
# a private virtual X server, beside feh when feh is installed.
#
#   scripts/bench.sh [ROUNDS] [djvu]   (default 8 rounds after one warm-up;
#                                       "djvu": the DjVu documents only)
#
# Per round, interleaved: first paint of a 24 MP JPEG and of a 1080p PNG
# (time from exec until the picture's red block is visible on screen),
# resident memory 3 s after the paint, the hand-over of a second file to
# the running instance (exec of the second start until its green block is
# visible), and the time of "--process-only" on the JPEG. Text rows: first
# text of a 10 MB and a 200 MB log (exec until lines of text are on
# screen), memory 3 s after it (also after a 1 GB log, sparse past its
# first megabyte, since only the beginning is read), and the hand-over of
# the picture to the instance that shows the log; beside mousepad's first
# text when mousepad is installed. Every series runs in fresh HOME/XDG
# folders of its own; no instance is left behind.
# Then, when Debian's libdjvulibre-dev has put its DjVu documents in
# /usr/share/doc, "--process-only" on each of them beside its first page
# saved alone (djvused, package djvulibre-bin): time, status and the
# decoder's peak memory.
# Needs the build in build/ (or GLIMMORA_BUILD_DIR); builds the helper.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLIMMORA_BUILD_DIR:-$repo/build}"
rounds="${1:-8}"
only="${2:-}"
timeout_ms=15000

# A desktop has a session bus: without one Qt looks for a way to start one
# at every start, which a desktop user never waits for.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi

# GLIMMORA_PROGRAM measures another build of the program (e.g. an older
# one, with its glimmora-decoder beside it).
if [ -n "${GLIMMORA_PROGRAM:-}" ]; then
    ninja -C "$build" -j3 glimmora-bench >/dev/null
else
    ninja -C "$build" -j3 glimmora glimmora-decoder glimmora-bench >/dev/null
fi
probe="$build/glimmora-bench"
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

"$probe" fixtures "$work/pictures"
jpg="$work/pictures/photo-24mp.jpg"
png="$work/pictures/screen-1080p.png"
second="$work/pictures/handover-1080p.png"
mkdir -p "$work/text"
"$probe" textlog "$work/text/ten.log" 10
"$probe" textlog "$work/text/two-hundred.log" 200
"$probe" textlog "$work/text/gigabyte.log" 1
truncate -s 1G "$work/text/gigabyte.log"

# A private X server; -displayfd picks a free display number.
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

# Fresh folders for one series: sets HOME and the XDG folders.
series_home() {
    local home="$work/home-$1"
    mkdir -p "$home"/{config,cache,data,runtime}
    chmod 700 "$home/runtime"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$home/.asoundrc"
    # a user who has run it before: no welcome window over the picture
    mkdir -p "$home/config/Glimmora"
    printf '[General]\nversion=5.0\n' >"$home/config/Glimmora/settings"
    echo "$home"
}
in_home() {
    local home="$1"; shift
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$@"
}

# Resident memory in MB of a process and its children.
rss_mb() {
    local total=0 pid kb
    [ -n "$1" ] || { echo 0; return; }
    for pid in "$1" $(pgrep -P "$1" || true); do
        kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
        total=$((total + ${kb:-0}))
    done
    echo $((total / 1024))
}

stop() {
    [ -n "$1" ] || return 0
    kill -TERM -- "-$1" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
    kill -KILL -- "-$1" 2>/dev/null || true
}

# paint HOME COLOUR PROGRAM ARGS...: prints the milliseconds until the
# colour showed and keeps the program's pid in $work/painted (it runs in a
# command substitution, whose variables do not come back).
paint() {
    local home="$1" colour="$2"; shift 2
    local out
    out=$(in_home "$home" "$probe" paint "$colour" "$timeout_ms" "$@" 2>>"$work/log")
    echo "${out%% *}" >"$work/painted"
    echo "${out%% *}" >>"$work/started"
    echo "${out#* }"
}
painted() { cat "$work/painted"; }

have_feh=0
command -v feh >/dev/null && have_feh=1
have_mousepad=0
command -v mousepad >/dev/null && have_mousepad=1

declare -A home
for s in gy_jpg gy_png feh_jpg feh_png handover processonly gy_text mp_text djvu; do home[$s]="$(series_home "$s")"; done

record() { echo "$2" >>"$work/$1"; }

one_round() {
    local keep="$1" t
    for kind in jpg png; do
        local file="$jpg"; [ "$kind" = png ] && file="$png"
        t=$(paint "${home[gy_$kind]}" red "$glimmora" "$file")
        [ "$keep" = 1 ] && record "gy_$kind" "$t"
        sleep 3
        [ "$keep" = 1 ] && record "gy_${kind}_rss" "$(rss_mb "$(painted)")"
        stop "$(painted)"
        if [ "$have_feh" = 1 ]; then
            t=$(paint "${home[feh_$kind]}" red feh -F "$file")
            [ "$keep" = 1 ] && record "feh_$kind" "$t"
            sleep 3
            [ "$keep" = 1 ] && record "feh_${kind}_rss" "$(rss_mb "$(painted)")"
            stop "$(painted)"
        fi
    done
    # hand-over: a running instance shows the PNG, a second start hands it another one
    t=$(paint "${home[handover]}" red "$glimmora" "$png")
    local instance
    instance="$(painted)"
    sleep 0.5
    t=$(paint "${home[handover]}" green "$glimmora" "$second")
    [ "$keep" = 1 ] && record handover "$t"
    stop "$(painted)"
    stop "$instance"
    t=$(in_home "${home[processonly]}" "$probe" run "$timeout_ms" "$glimmora" --process-only "$jpg" 2>>"$work/log" | tail -n1)
    [ "$keep" = 1 ] && record processonly "$t"
    # text: first lines of a log, memory at rest, then a picture handed over
    for size in 10 200; do
        local log="$work/text/ten.log"; [ "$size" = 200 ] && log="$work/text/two-hundred.log"
        t=$(paint "${home[gy_text]}" text "$glimmora" "$log")
        [ "$keep" = 1 ] && record "gy_text$size" "$t"
        local instance
        instance="$(painted)"
        sleep 3
        [ "$keep" = 1 ] && record "gy_text${size}_rss" "$(rss_mb "$instance")"
        t=$(paint "${home[gy_text]}" green "$glimmora" "$second")
        [ "$keep" = 1 ] && record "text${size}_handover" "$t"
        stop "$(painted)"
        stop "$instance"
        if [ "$have_mousepad" = 1 ]; then
            t=$(paint "${home[mp_text]}" text mousepad "$log")
            [ "$keep" = 1 ] && record "mp_text$size" "$t"
            stop "$(painted)"
        fi
    done
    t=$(paint "${home[gy_text]}" text "$glimmora" "$work/text/gigabyte.log")
    sleep 3
    [ "$keep" = 1 ] && record gy_text1g_rss "$(rss_mb "$(painted)")"
    stop "$(painted)"
    return 0
}

median() {
    [ -s "$work/$1" ] || { echo "-"; return; }
    if grep -q timeout "$work/$1"; then echo "timeout"; return; fi
    sort -n "$work/$1" | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a+0 > 0 && b+0 > 0) printf "%.2f", a/b; else print "-" }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { if (v == "-" || v == "timeout") print "n/a"; else print (v+0 <= limit+0 ? "met" : "NOT met") }'; }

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
one_round 0
for r in $(seq "$rounds"); do
    echo "round $r of $rounds ..." >&2
    one_round 1
done

gj=$(median gy_jpg); gp=$(median gy_png); fj=$(median feh_jpg); fp=$(median feh_png)
ho=$(median handover); po=$(median processonly)
rss_png=$(median gy_png_rss); rss_jpg=$(median gy_jpg_rss)
echo
echo "Medians of $rounds rounds (ms from exec to the picture on screen; memory 3 s after it)"
printf '%-34s %10s %10s %8s\n' "" "Glimmora" "feh -F" "ratio"
printf '%-34s %10s %10s %8s\n' "first paint, 24 MP JPEG" "$gj" "$fj" "$(ratio "$gj" "$fj")"
printf '%-34s %10s %10s %8s\n' "first paint, 1080p PNG" "$gp" "$fp" "$(ratio "$gp" "$fp")"
printf '%-34s %10s %10s\n' "resident MB, 24 MP JPEG" "$rss_jpg" "$(median feh_jpg_rss)"
printf '%-34s %10s %10s\n' "resident MB, 1080p PNG" "$rss_png" "$(median feh_png_rss)"
printf '%-34s %10s %10s %8s\n' "hand-over to the running instance" "$ho" "" "$(ratio "$ho" "$gp")"
printf '%-34s %10s\n' "--process-only, 24 MP JPEG" "$po"
gt10=$(median gy_text10); gt200=$(median gy_text200); mt10=$(median mp_text10); mt200=$(median mp_text200)
ho10=$(median text10_handover); ho200=$(median text200_handover)
peer="mousepad"
[ "$have_mousepad" = 1 ] || peer="(mousepad not installed)"
echo
printf '%-34s %10s %10s %8s\n' "" "Glimmora" "mousepad" "ratio"
printf '%-34s %10s %10s %8s\n' "first text, 10 MB log" "$gt10" "$mt10" "$(ratio "$gt10" "$mt10")"
printf '%-34s %10s %10s %8s\n' "first text, 200 MB log" "$gt200" "$mt200" "$(ratio "$gt200" "$mt200")"
printf '%-34s %10s\n' "resident MB, 10 MB log" "$(median gy_text10_rss)"
printf '%-34s %10s\n' "resident MB, 200 MB log" "$(median gy_text200_rss)"
printf '%-34s %10s\n' "resident MB, 1 GB log" "$(median gy_text1g_rss)"
printf '%-34s %10s %10s %8s\n' "hand-over after the 10 MB log" "$ho10" "" "$(ratio "$ho10" "$ho")"
printf '%-34s %10s %10s %8s\n' "hand-over after the 200 MB log" "$ho200" "" "$(ratio "$ho200" "$ho")"
[ "$have_mousepad" = 1 ] || echo "mousepad is not installed: no peer figures"
echo "(hand-over ratios: to the hand-over after a picture above)"

echo
echo "Targets"
echo "  JPEG first paint <= 1.0 x feh:  $(verdict "$(ratio "$gj" "$fj")" 1.0)"
echo "  PNG first paint  <= 2.0 x feh:  $(verdict "$(ratio "$gp" "$fp")" 2.0)"
echo "  hand-over <= 0.6 x fresh start: $(verdict "$(ratio "$ho" "$gp")" 0.6)"
echo "  resident memory (PNG) < 140 MB: $(verdict "$rss_png" 139)"
echo "  --process-only: compare with the figure of the earlier build (target: at most 60 %)"
echo "  first text, 10 MB log <= 1.0 x $peer: $(verdict "$(ratio "$gt10" "$mt10")" 1.0)"
echo "  first text, 200 MB log <= 1000 ms: $(verdict "$gt200" 1000)"
echo "  hand-over after a large text <= after a picture (10 % for noise): $(verdict "$(ratio "$ho200" "$ho")" 1.1)"
echo "  resident memory after a 1 GB log < 300 MB: $(verdict "$(median gy_text1g_rss)" 299)"

djvu_documents

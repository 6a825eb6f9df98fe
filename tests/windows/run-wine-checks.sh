#!/usr/bin/env bash
# The 64-bit Windows build under Wine, on a virtual display of its own and in
# a Wine prefix made for the run (and removed after it):
#
# - sc68render.exe renders the tune bit for bit as the Linux sc68render does,
#   at two rates; sc68info.exe prints what sc68info prints, the file's path
#   as Windows spells it (Z:\...\tune.sc68); without SC68_HOME the library
#   keeps its configuration in %APPDATA%\sc68, rewritten over the old file at
#   every run, with no "\r\n".
# - examples/render_wav.c, linked with the music library's DLL, renders the
#   tune bit for bit as sc68render does: the DLL loads with no runtime DLL
#   beside it.
# - The intro, once answering Yes and once No with the keyboard: the question
#   box with its text; with Wine's sound drivers off (no sound device), the
#   two boxes captioned "Error" with the system's text for the failing call;
#   the window the intro asked for (class Edit, title ZR0113, 800 x 600
#   centred with a dialog frame, or over the whole screen); for Yes, a
#   picture that is not black 8 s in; Escape ends it with status 0.
# - The intro once more with a sound device (ALSA's null output, which takes
#   samples as fast as they come): no box; the buffers are refilled on
#   WINMM's callback thread (the library counts more music played than the
#   two buffers of the start); Escape, with refills under way, still ends it
#   with status 0.
#
# Usage: tests/windows/run-wine-checks.sh [WINDOWS_BUILD [LINUX_BUILD]]
#   WINDOWS_BUILD  the x86-64 build (default build-win64)
#   LINUX_BUILD    a Linux build with sc68render and sc68info (default build)
# The screenshot and the programs' output are left in WINDOWS_BUILD/wine-checks/.
set -euo pipefail

screenWidth=1920
screenHeight=1080

if [[ -z ${ZR_WINE_CHECKS_DISPLAY:-} ]]; then
    export ZR_WINE_CHECKS_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 ${screenWidth}x${screenHeight}x24 -nolisten tcp" "$0" "$@"
fi

windowsBuild=$(realpath "${1:-build-win64}")
linuxBuild=$(realpath "${2:-build}")
source=$(realpath "$(dirname "$0")/../..")
tune=$source/assets/tune.sc68
probe=$windowsBuild/tests/zr-wine-probe.exe
example=$windowsBuild/tests/render_wav.exe
out=$windowsBuild/wine-checks

for program in "$windowsBuild/bin/zr0113.exe" "$windowsBuild/bin/sc68render.exe" \
               "$windowsBuild/bin/sc68info.exe" "$probe" "$example" "$linuxBuild/bin/sc68render" "$linuxBuild/bin/sc68info"; do
    [[ -x $program ]] || { echo "missing: $program" >&2; exit 2; }
done
for command in wine wineserver xdotool xwininfo import convert; do
    command -v "$command" >/dev/null || { echo "missing command: $command" >&2; exit 2; }
done

scratch=$(mktemp -d /tmp/zr-wine-checks.XXXXXX)
rm -rf "$out"
mkdir -p "$out"

# A fresh prefix, quiet, without the Mono and Gecko installers, and with the
# sound drivers off: the machine has no sound device as far as Windows knows.
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
withoutInstallers="mscoree,mshtml="
export WINEDLLOVERRIDES="$withoutInstallers;winealsa.drv,winepulse.drv,wineoss.drv=d"

# The library's directories are the ones each run gives it.
unset SC68_HOME SC68_DATA

# For the run with a sound device: ALSA's default output is its null one.
alsaHome=$scratch/alsa-home
mkdir -p "$alsaHome"
printf 'pcm.!default {\n    type null\n}\n' >"$alsaHome/.asoundrc"

finish()
{
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$scratch"
}
trap finish EXIT

failures=0
pass() { echo "ok    $*"; }
fail()
{
    echo "FAIL  $*"
    failures=$((failures + 1))
}
# check DESCRIPTION EXPECTED ACTUAL
check()
{
    if [[ $2 == "$3" ]]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}

# A Windows path for a file of this machine (Wine's drive Z: is /).
windowsPath() { printf 'Z:%s' "${1//\//\\}"; }

# Runs a console program of the Windows build; its text lines lose the "\r".
# Its output only: a failure shows in what it printed.
wineRun() { wine "$@" | tr -d '\r' || true; }

milliseconds() { date +%s%3N; }
started=$(milliseconds)
seconds() { awk -v ms="$(($(milliseconds) - started))" 'BEGIN { printf "%.1f", ms / 1000 }'; }

mkdir -p "$WINEPREFIX"
wineserver -p  # stays up between the programs: each starts in a fraction of a second
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
echo "Wine prefix made in $(seconds) s"

# ---- the music library's tools ---------------------------------------------

linuxHome=$scratch/linux-home
for rate in 44100 48000; do
    SC68_HOME=$linuxHome "$linuxBuild/bin/sc68render" "$tune" -s 90 -r "$rate" -o "$scratch/linux.wav" >/dev/null
    wineRun "$windowsBuild/bin/sc68render.exe" "$(windowsPath "$tune")" -s 90 -r "$rate" \
        -o "$(windowsPath "$scratch/windows.wav")" >"$out/sc68render-$rate.txt"
    if cmp -s "$scratch/linux.wav" "$scratch/windows.wav"; then
        pass "sc68render.exe renders the tune at $rate Hz bit for bit like sc68render ($(stat -c %s "$scratch/windows.wav") bytes)"
    else
        fail "sc68render.exe at $rate Hz differs from sc68render: $(cmp "$scratch/linux.wav" "$scratch/windows.wav" 2>&1 || true)"
    fi
done

# The "File:" line names the file as each system spells its path: the Linux
# output with the Windows path in its place is what sc68info.exe prints.
linuxInfo=$(SC68_HOME=$linuxHome "$linuxBuild/bin/sc68info" "$tune")
printf '%s\n' "${linuxInfo//"$tune"/"$(windowsPath "$tune")"}" >"$scratch/expected-info.txt"
wineRun "$windowsBuild/bin/sc68info.exe" "$(windowsPath "$tune")" >"$out/sc68info.txt"
if diff -q "$scratch/expected-info.txt" "$out/sc68info.txt" >/dev/null; then
    pass "sc68info.exe prints what sc68info prints, its path as Windows spells it"
else
    fail "sc68info.exe differs from sc68info: $(diff "$scratch/expected-info.txt" "$out/sc68info.txt" | head -5)"
fi

# Both renders above ran without SC68_HOME: the file is in %APPDATA%\sc68.
appData=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Roaming)
config=$appData/sc68/config.txt
if [[ -f $config ]]; then
    pass "the library keeps its configuration in %APPDATA%\\sc68"
    check "config.txt has no carriage return" 0 "$(tr -cd '\r' <"$config" | wc -c)"
    # Each run adds its seconds of music to total_time: the second file was
    # written over the first.
    check "config.txt rewritten over the old one (total_time of two 90 s renders)" \
        "total_time=180" "$(grep '^total_time=' "$config")"
else
    fail "no configuration in %APPDATA%\\sc68 (${config})"
fi

# The example, linked with the music library's DLL (found on WINEPATH): the
# DLL loads with nothing beside it and plays as the static library does.
SC68_HOME=$scratch/linux-example-home "$linuxBuild/bin/sc68render" "$tune" -s 10 -r 44100 \
    -o "$scratch/linux.wav" >/dev/null
WINEPATH=$(windowsPath "$windowsBuild/bin") SC68_HOME=$(windowsPath "$scratch/example-home") \
    wineRun "$example" "$(windowsPath "$tune")" "$(windowsPath "$scratch/example.wav")" 10 >"$out/render_wav.txt"
if cmp -s "$scratch/linux.wav" "$scratch/example.wav"; then
    pass "render_wav.exe, through libapi68.dll, renders 10 s of the tune bit for bit like sc68render"
else
    fail "render_wav.exe through libapi68.dll: $(head -3 "$out/render_wav.txt") $(cmp "$scratch/linux.wav" "$scratch/example.wav" 2>&1 || true)"
fi

# ---- the intro ---------------------------------------------------------------

question="  -- QUARVELIN PRESENTS NEW STUFF --"
questionText='QUARVELIN Cracktro By Lumenhaze+Vardo\r\r> RUN IN WINDOWED MODE 800 X 600? <'
invalidHandle=5  # MMSYSERR_INVALHANDLE: the buffers are prepared on a device that did not open
errorText=$(wineRun "$probe" wave-error "$invalidHandle")

# waitFor SECONDS COMMAND...: polls every quarter second until COMMAND succeeds.
waitFor()
{
    local deadline=$(($(milliseconds) + $1 * 1000))
    shift
    until "$@"; do
        (($(milliseconds) > deadline)) && return 1
        sleep 0.25
    done
}

# The X window of a visible top-level window with exactly this name.
xWindowNamed() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true; }
xWindowShown() { [[ -n $(xWindowNamed "$1") ]]; }
xWindowGone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# The intro's own X window: "ID WIDTH HEIGHT LEFT TOP". Wine gives it no
# name (an Edit window keeps its text to itself); the program's other X
# windows have one.
introXWindow()
{
    xwininfo -root -tree | awk '/\(has no name\): \("zr0113.exe" "zr0113.exe"\)/ {
        split($0, g, /\) +/); split(g[2], size, /[x+ ]/)
        print $1, size[1], size[2], size[3], size[4]; exit }'
}
windowMade() { wine "$probe" window Edit >/dev/null 2>&1; }

# Focuses the X window and presses a key long enough for a program that polls.
pressKey() { xdotool windowfocus --sync "$1" keydown "$2" sleep 0.4 keyup "$2"; }

# runIntro KEY NAME [sound]: one run of the intro, answering the question
# with KEY (Return: Yes, the window; n: No, the whole screen; a Yes/No box has
# no Cancel, so Escape does nothing in it), without a sound device or with one.
runIntro()
{
    local answer=$1 name=$2 sound=${3:-} home=$scratch/home-$2 log=$out/intro-$2.log
    mkdir -p "$home"
    # trace+win: Wine reports each window made with its class and title, the
    # one place where the Edit window's title can be seen from outside.
    local settings=("SC68_HOME=$(windowsPath "$home")" "WINEDEBUG=-all,trace+win")
    local boxes=(1 2)
    if [[ -n $sound ]]; then
        settings+=("HOME=$alsaHome" "WINEDLLOVERRIDES=$withoutInstallers")
        boxes=()
    fi
    env "${settings[@]}" wine "$windowsBuild/bin/zr0113.exe" >"$log" 2>&1 &
    local intro=$!
    local runStart=$SECONDS

    if ! waitFor 60 xWindowShown "$question"; then
        fail "$name: no question box"
        kill "$intro" 2>/dev/null
        return
    fi
    check "$name: the question's text" "$questionText" "$(wineRun "$probe" text "$question")"
    pressKey "$(xWindowNamed "$question")" "$answer"

    local box
    for box in "${boxes[@]}"; do
        if ! waitFor 30 xWindowShown Error; then
            fail "$name: no error box $box of 2"
            kill "$intro" 2>/dev/null
            return
        fi
        local id
        id=$(xWindowNamed Error)
        check "$name: error box $box says what failed" "$errorText" "$(wineRun "$probe" text Error)"
        pressKey "$id" Return
        waitFor 10 xWindowGone "$id" || fail "$name: error box $box stays after Return"
    done

    if ! waitFor 30 windowMade; then
        fail "$name: no window after the boxes"
        kill "$intro" 2>/dev/null
        return
    fi
    local shownAt=$SECONDS
    local window xId width height left top
    window=$(introXWindow)
    read -r xId width height left top <<<"$window"
    xWindowShown Error && fail "$name: a third error box"
    local created
    created=$(grep -o 'WIN_CreateWindowEx "ZR0113" L"Edit" ex=00000000 style=[0-9a-f]* [-0-9,]* [0-9x]*' "$log" |
              head -1 || true)
    local windows
    windows=$(wineRun "$probe" window Edit)

    if [[ -n $sound ]]; then
        sleep 5
        if xWindowShown Error; then
            fail "$name: an error box with a sound device: $(wineRun "$probe" text Error)"
        else
            pass "$name: no error box with a sound device"
        fi
    elif [[ $answer == Return ]]; then
        # WS_POPUP | WS_VISIBLE | WS_DLGFRAME, centred, 800 x 600 with the
        # frame; the client area is what the 3-pixel dialog frame leaves.
        # Windows adds WS_CLIPSIBLINGS (0x04000000) to every top-level window.
        local x=$(((screenWidth - 800) / 2)) y=$(((screenHeight - 600) / 2))
        check "$name: the window asked for" \
            "WIN_CreateWindowEx \"ZR0113\" L\"Edit\" ex=00000000 style=90400000 $x,$y 800x600" "$created"
        check "$name: the window Windows made" \
            "class=Edit style=0x94400000 x=$x y=$y width=800 height=600 client=794x594" "$windows"
        check "$name: its client area on the display" "794x594+$((x + 3))+$((y + 3))" "${width}x${height}+$left+$top"

        local wait=$((shownAt + 8 - SECONDS))
        ((wait > 0)) && sleep "$wait"
        import -window root -crop "${width}x${height}+$left+$top" +repage "$out/scene.png"
        local mean colours
        mean=$(convert "$out/scene.png" -colorspace Gray -format '%[fx:mean]' info:)
        colours=$(convert "$out/scene.png" -format '%k' info:)
        if awk -v mean="$mean" 'BEGIN { exit !(mean > 0.05) }' && ((colours > 1000)); then
            pass "$name: frames drawn 8 s in (mean brightness $mean, $colours colours)"
        else
            fail "$name: the picture 8 s in is black or flat (mean brightness $mean, $colours colours)"
        fi
    else
        # WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, maximised over the screen.
        # Wine leaves the X side of a maximised window to the window manager,
        # and the virtual display has none: the X window stays 1 x 1 and the
        # picture is not looked at.
        check "$name: the window asked for" \
            "WIN_CreateWindowEx \"ZR0113\" L\"Edit\" ex=00000000 style=91000000 0,0 0x0" "$created"
        check "$name: the window Windows made" \
            "class=Edit style=0x95000000 x=0 y=0 width=$screenWidth height=$screenHeight client=${screenWidth}x$screenHeight" \
            "$windows"
    fi

    pressKey "$xId" Escape
    local status=none
    if waitFor 10 bash -c "! kill -0 $intro 2>/dev/null"; then
        status=0
        wait "$intro" || status=$?
    else
        kill "$intro" 2>/dev/null
    fi
    check "$name: Escape ends it with status 0 (after $((SECONDS - runStart)) s)" 0 "$status"
    if [[ -f $home/config.txt ]]; then
        check "$name: the library's config.txt has no carriage return" 0 "$(tr -cd '\r' <"$home/config.txt" | wc -c)"
    else
        fail "$name: the library wrote no config.txt into SC68_HOME"
        return
    fi
    if [[ -n $sound ]]; then
        # The two buffers of the start are half a second; whole seconds count.
        local played
        played=$(sed -n 's/^total_time=//p' "$home/config.txt")
        if ((played >= 2)); then
            pass "$name: the buffers were refilled on WINMM's thread ($played s of music played)"
        else
            fail "$name: no refill: total_time=$played"
        fi
    fi
}

runIntro Return windowed
runIntro n fullscreen
runIntro Return sound sound

echo "Wine checks took $(seconds) s in all"
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all Wine checks passed"

#!/usr/bin/env bash
# What can be checked of the Windows builds without running them (the 32-bit
# one cannot run here):
# - every program in bin/ is a Windows executable for the build's processor
#   and imports only DLLs that every Windows has (the runtime is linked in);
# - so does the music library's DLL, bin/libapi68.dll, which exports the
#   functions that api68.h declares and nothing else;
# - the music library does no arithmetic on the x87 stack, so that the 32-bit
#   build rounds as the 64-bit ones do (moving values through it, to return
#   them or to convert them to 64-bit integers exactly, is no arithmetic).
#
# Usage: tests/windows/check-builds.sh [BUILD_WIN32 [BUILD_WIN64]]
#        (default build-win32 and build-win64)
set -euo pipefail

systemDlls="kernel32.dll user32.dll gdi32.dll winmm.dll opengl32.dll glu32.dll msvcrt.dll"
x87Arithmetic='^f(i?add|i?sub|i?subr|i?mul|i?div|i?divr|sqrt|sin|cos|sincos|ptan|patan|prem1?|scale|2xm1|yl2x|yl2xp1|rndint)p?[slt]?$'

source=$(realpath "$(dirname "$0")/../..")
header=$source/sc68/include/api68.h

failures=0
pass() { echo "ok    $*"; }
fail()
{
    echo "FAIL  $*"
    failures=$((failures + 1))
}

# checkImage FILE OBJDUMP FORMAT: a program or DLL for the processor, needing
# only system DLLs. Fails when it is not.
checkImage()
{
    local file=$1 objdump=$2 format=$3
    if ! "$objdump" -f "$file" | grep -q "file format $format"; then
        fail "$file is not $format"
        return 1
    fi
    local dll foreign=()
    for dll in $("$objdump" -p "$file" | awk '/DLL Name:/ { print tolower($3) }' | sort -u); do
        [[ " $systemDlls " == *" $dll "* ]] || foreign+=("$dll")
    done
    if ((${#foreign[@]} == 0)); then
        pass "$file: $format, system DLLs only"
    else
        fail "$file needs ${foreign[*]}"
        return 1
    fi
}

# The names a DLL exports, one a line, sorted.
exportedNames()
{
    "$2" -p "$1" | awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
                        table && /^\t\[/ { print $NF; next }
                        { table = 0 }' | sort
}

# The functions api68.h declares, one a line, sorted.
declaredFunctions()
{
    grep -E '^[a-z]' "$header" | grep -oE '[ *]api68_[a-z0-9_]+\(' | tr -d ' *(' | sort
}

# checkBuild DIRECTORY OBJDUMP FORMAT
checkBuild()
{
    local build=$1 objdump=$2 format=$3
    local programs=("$build"/bin/*.exe)
    if [[ ! -e ${programs[0]} ]]; then
        fail "$build: no programs in bin/"
        return
    fi
    local program
    for program in "${programs[@]}"; do
        checkImage "$program" "$objdump" "$format" || true
    done

    local library=$build/bin/libapi68.dll
    if [[ ! -e $library ]]; then
        fail "$build: no music library DLL ($library)"
    else
        checkImage "$library" "$objdump" "$format" || true
        local exported declared
        exported=$(exportedNames "$library" "$objdump")
        declared=$(declaredFunctions)
        if [[ $exported == "$declared" ]]; then
            pass "$library exports the $(wc -l <<<"$declared") functions of api68.h, nothing else"
        else
            fail "$library exports other than api68.h's functions: $(diff <(echo "$declared") <(echo "$exported") |
                 grep '^[<>]' | head -5 | tr '\n' ' ')"
        fi
    fi

    local archive=$build/sc68/libapi68.a x87
    if [[ ! -e $archive ]]; then
        fail "$build: no static music library ($archive)"
        return
    fi
    x87=$("$objdump" -d "$archive" | awk -F'\t' 'NF >= 3 { split($3, word, " "); print word[1] }' |
          grep -cE "$x87Arithmetic" || true)
    if ((x87 == 0)); then
        pass "$build: the music library does no x87 arithmetic"
    else
        fail "$build: the music library has $x87 x87 arithmetic instructions"
    fi
}

checkBuild "${1:-build-win32}" i686-w64-mingw32-objdump pei-i386
checkBuild "${2:-build-win64}" x86_64-w64-mingw32-objdump pei-x86-64

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi

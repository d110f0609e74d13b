#!/usr/bin/env bash
# Builds one program and the logger emulator, and starts the program with the
# emulated logger attached as COM9. In the Connect dialog choose "Direct",
# port COM9 and Connect: the program shows the logger's live readings (tick
# "Sample Continuously" for a new reading every second). The logger holds
# three days of quarter-hour readings: Get History downloads them into
# the viewer, whose Save to File exports them.
#
# The emulated logger can log while the program talks to it and fill its
# memory: --records N gives it N readings at the start (at most 81760, what
# its memory holds), --log-every S logs one more every S seconds, and
# --wrap on|off sets its settings' "Wrap records at end of storage" (on in
# the programs' default settings): with it on, a full memory overwrites its
# oldest page, with it off the logger stops logging. For instance
# --records 81750 --log-every 1 shows a memory that wraps a few seconds in.
#
#   scripts/run-demo.sh [--xvfb] [program] [its switches, e.g. -l7]
#   scripts/run-demo.sh [program] [--xvfb] [its switches]
#   scripts/run-demo.sh --help
#
# program is TavimoDOMonitor (the default), TavimoLoggerII or
# TavimoFlowMonitor; the emulated logger, with three analog channels and
# one pulse channel, is prepared as that program prepares a logger.
# TavimoAccess starts the radio emulator with three loggers behind it
# instead (scripts/access-demo.sh).
#
# The program's settings live in the demo's own folder, which goes when the
# demo ends: the settings of your own programs stay as they are.
#
# The program needs a display. Without one the script says so at once,
# before it builds anything, unless --xvfb runs the program on a virtual
# display (Xvfb), for instance to check that it starts;
# scripts/screenshot.sh takes a picture.
set -euo pipefail
# The top folder, without a command substitution (the shell can forget a
# Ctrl+C that comes while it reads one).
case "$0" in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac

usage() {
  cat <<'USAGE'
Usage: scripts/run-demo.sh [--xvfb] [LOGGER OPTIONS] [PROGRAM] [SWITCHES]
       scripts/run-demo.sh [PROGRAM] [--xvfb] [LOGGER OPTIONS] [SWITCHES]
Builds PROGRAM and the emulator it talks to, and starts it against an
emulated logger (TavimoAccess: a radio emulator with three loggers).

  PROGRAM    TavimoDOMonitor (the default), TavimoLoggerII,
             TavimoFlowMonitor or TavimoAccess
  --xvfb     start the program on a virtual display (Xvfb)
  --help     this text

The emulated logger of TavimoDOMonitor, TavimoLoggerII and TavimoFlowMonitor:
  --records N     its readings at the start (default 288, three days of
                  quarter hours; at most 81760, what its memory holds)
  --log-every S   it logs a reading every S seconds while the program runs
                  (a fraction allowed, e.g. 0.5)
  --wrap on|off   its "Wrap records at end of storage" (default: on, as the
                  program's default settings): a full memory overwrites its
                  oldest page, or, off, takes no more readings

The program's switches, after its name:
  TavimoDOMonitor, TavimoLoggerII: -d, -i, -l N (language: 7 German,
             9 English), -w N (the logger's reply time-out over a modem,
             1 to 32000 tenths of a second); -l N or -w N comes last,
             so only one of them: -d -l7
  TavimoFlowMonitor: -d, -i, -w N (last)
  TavimoAccess: none
USAGE
}

refuse() {
  echo "run-demo: $*" >&2
  echo "  (scripts/run-demo.sh --help lists the programs and their switches)" >&2
  exit 2
}

use_xvfb=0
program_name=""
records=288
logger_options=()
# The value of a logger option ($1) in $2, checked as the emulator reads it.
logger_option() {
  local name=$1 value=${2-}
  [ $# -ge 2 ] || refuse "$name needs a value (see --help)"
  case "$name" in
    --records) [[ "$value" =~ ^[0-9]{1,7}$ ]] && [ $((10#$value)) -le 81760 ] ||
                 refuse "--records takes a number of readings, 0 to 81760 (what the memory holds), not $value"
               records=$((10#$value)) ;;
    --log-every) [[ "$value" =~ ^[0-9]*\.?[0-9]+$ ]] ||
                   refuse "--log-every takes seconds, e.g. 0.5 or 2, not $value"
                 logger_options+=(--log-every "$value") ;;
    --wrap) [[ "$value" = on || "$value" = off ]] || refuse "--wrap takes on or off, not $value"
            logger_options+=(--wrap "$value") ;;
  esac
}
# --xvfb, the logger options and the program's name, in any order, come
# first; what follows is for the program.
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --xvfb) [ $use_xvfb -eq 0 ] || refuse "--xvfb is given twice (once is enough)"
            use_xvfb=1; shift ;;
    --records|--log-every|--wrap)
      if [ $# -ge 2 ]; then logger_option "$1" "$2"; shift 2; else logger_option "$1"; fi ;;
    TavimoDOMonitor|TavimoLoggerII|TavimoFlowMonitor|TavimoAccess)
      [ -z "$program_name" ] || refuse "two programs, $program_name and $1: the demo starts one of them"
      program_name=$1; shift ;;
    *) break ;;
  esac
done
for word in "$@"; do
  case "$word" in --help|-h) usage; exit 0 ;; esac
done
# The first word for the program must be one of its switches: anything
# else is a program name mistyped (DOMonitor) or an option of the script it
# does not have.
if [ $# -gt 0 ]; then
  case "$1" in
    ''|-[A-Za-z]*) ;;
    --*) refuse "there is no option $1 (the script's options are --xvfb, --records, --log-every, --wrap and --help)" ;;
    *) refuse "there is no program $1 (TavimoDOMonitor, TavimoLoggerII, TavimoFlowMonitor or TavimoAccess)" ;;
  esac
fi
program_name=${program_name:-TavimoDOMonitor}

# Every word for the program, checked as the program reads its command line:
# -d and -i stand anywhere; the number of -l and of -w is the whole rest of
# the line, so either comes last, and a word after it would be taken as part
# of that number (and the switch ignored). A word the program does not know
# would be ignored in silence.
case "$program_name" in
  TavimoDOMonitor|TavimoLoggerII) switches="-d, -i, -l N and -w N" ;;
  TavimoFlowMonitor) switches="-d, -i and -w N" ;;
  TavimoAccess) switches="" ;;
esac
words=("$@")
i=0
while [ $i -lt ${#words[@]} ]; do
  word=${words[$i]}
  # An empty word (a quoted "" or an unset variable) would reach the
  # program as a switch of no letters.
  if [ -z "$word" ]; then
    if [ -z "$switches" ]; then
      refuse "an empty word (\"\") for $program_name, which takes no switches"
    fi
    refuse "an empty word (\"\") for $program_name, which takes $switches"
  fi
  if [ -z "$switches" ]; then
    refuse "$program_name takes no switches, not $word"
  fi
  case "$word" in
    -d|-i) i=$((i + 1)); continue ;;
    -l*) [ "$program_name" != TavimoFlowMonitor ] || refuse "$program_name has no switch $word (it takes $switches)"
         name=-l lowest=0 highest=32767 what="a language number" example="-l7 (German) or -l9 (English)" ;;
    -w*|-W*) name=${word:0:2} lowest=1 highest=32000 what="a number of tenths of a second, 1 to 32000"
             example="${word:0:2}8" ;;
    --xvfb) others=("${words[@]:0:$i}" "${words[@]:$((i + 1))}")
            refuse "--xvfb goes before $program_name's switches, not among them: scripts/run-demo.sh --xvfb $program_name ${others[*]}" ;;
    TavimoDOMonitor|TavimoLoggerII|TavimoFlowMonitor|TavimoAccess)
      refuse "two programs, $program_name and $word: the demo starts one of them" ;;
    *) refuse "$program_name has no switch $word (it takes $switches)" ;;
  esac
  # The number: the rest of the word (-l7) or the next word (-l 7), and
  # nothing after it.
  number=${word:2}
  typed=$word
  rest=$((i + 1))
  if [ -z "$number" ] && [ $rest -lt ${#words[@]} ]; then
    number=${words[$rest]}
    typed="$word $number"
    rest=$((rest + 1))
  fi
  [ -n "$number" ] || refuse "$name needs a number after it ($what), e.g. $example"
  if ! [[ "$number" =~ ^[0-9]+$ ]] || [ ${#number} -gt 5 ] || [ $((10#$number)) -lt $lowest ] ||
     [ $((10#$number)) -gt $highest ]; then
    refuse "$name takes $what, not $number"
  fi
  [ $rest -ge ${#words[@]} ] ||
    refuse "$name N comes last (the program reads the rest of the line as its number): ${words[*]:$rest} follows $typed"
  break
done

# TavimoAccess needs the radio emulator, loggers behind it and an address
# book: scripts/access-demo.sh sets them up (and looks for a display first).
if [ "$program_name" = TavimoAccess ]; then
  if [ "$records" != 288 ] || [ ${#logger_options[@]} -gt 0 ]; then
    refuse "--records, --log-every and --wrap are for the logger programs' emulated logger, not TavimoAccess's loggers"
  fi
  if [ $use_xvfb -eq 1 ]; then exec scripts/access-demo.sh run --xvfb "$@"; fi
  exec scripts/access-demo.sh run "$@"
fi

source scripts/lib/build.sh
if [ $use_xvfb -eq 0 ]; then
  need_display "$program_name" "its main window with live readings" scripts/screenshot.sh
fi

# Only the program, the emulator it talks to and the demo's helper.
build_demo "$program_name" tavimo-logger-emulator tavimo-logger-demo

source scripts/lib/emulator.sh
# The program's settings in the demo's folder, never over your own.
demo_settings
# A logger with three analog channels and one pulse channel, prepared as the
# program prepares one and set to sample every 15 minutes, with three days
# of those readings.
"$build/tests/tavimo-logger-demo" prepare "$program_name" "$tmp/logger.bin"
start_emulator run-demo "logger emulator" "$tmp/logger" - \
  "$build/emulators/tavimo-logger-emulator" --link "$tmp/logger" --analog 3 --pulse 1 \
  --memory "$tmp/logger.bin" --records "$records" ${logger_options[@]+"${logger_options[@]}"}

export TAVIMO_COMPORTS="COM9=$tmp/logger"
echo "run-demo: logger emulator on COM9 ($tmp/logger). Connect: Direct, COM9, Connect;"
echo "  then Get History for its $records readings, and Save to File in the viewer."
case "$program_name" in
  TavimoDOMonitor) program="$build/builds/oxygen/TavimoDOMonitor" ;;
  TavimoLoggerII) program="$build/builds/general/TavimoLoggerII" ;;
  TavimoFlowMonitor) program="$build/builds/flow/TavimoFlowMonitor" ;;
esac
if [ $use_xvfb -eq 1 ]; then
  run_on_virtual_display run-demo "$program" "$@"
else
  run_program "$program" "$@"
fi

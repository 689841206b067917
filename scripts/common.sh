# Shared by ./run, ./test and scripts/with-wine. Sourced, not run.
# Everything it starts (Xvfb, a Wine prefix's wineserver) it records, and
# q_cleanup ends only those.

Q_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
Q_PACKAGES="cmake ninja-build g++ g++-mingw-w64-x86-64-posix mingw-w64-tools
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang-14 libclang-rt-14-dev wine wine64 xvfb x11-apps imagemagick
  fonts-noto-cjk x11-utils zip unzip"

# The version, as project(... VERSION ...) in CMakeLists.txt sets it.
q_version() { sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$Q_ROOT/CMakeLists.txt"; }

q_say() { printf '== %s\n' "$*"; }

# Installs what is missing, quietly; nothing when all is there.
q_install_packages() {
  local missing=()
  for p in $Q_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  q_say "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages and not root: ${missing[*]}" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

Q_XVFB_PIDS=()
Q_PREFIXES=()

# Starts a virtual display unless one is given; exports DISPLAY.
q_start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${Q_FORCE_XVFB:-}" ]; then return 0; fi
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  Q_XVFB_PIDS+=("$!")
  for _ in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
}

# What our prefixes are set to; a prefix made with other settings gets them
# anew.
Q_PREFIX_SETTINGS=2

# Fonts mapped to a CJK font, and unmanaged X11 windows: with no window
# manager, a managed window makes Wine wait about two seconds each time a
# shown window is destroyed.
q_wine_settings() {
  local key='HKCU\Software\Wine\Fonts\Replacements'
  for f in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI" "Microsoft YaHei" \
           "Microsoft YaHei UI" "SimSun" "宋体" "微软雅黑"; do
    wine reg add "$key" /v "$f" /t REG_SZ /d "Noto Sans CJK SC" /f >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  echo "$Q_PREFIX_SETTINGS" > "$WINEPREFIX/.quorvane-prefix"
}

# Creates (once) a private Wine prefix with q_wine_settings and exports
# WINEPREFIX. Never touches a prefix that it did not create.
q_wine_prefix() {
  local prefix=$1
  q_wine_env "$prefix"
  if [ -f "$prefix/.quorvane-prefix" ]; then
    [ "$(cat "$prefix/.quorvane-prefix")" = "$Q_PREFIX_SETTINGS" ] || q_wine_settings
    q_wine_warm
    return 0
  fi
  if [ -e "$prefix" ] && [ -n "$(ls -A "$prefix" 2>/dev/null)" ]; then
    echo "$prefix exists and is not a prefix of ours; not touching it" >&2
    return 1
  fi
  mkdir -p "$prefix"
  q_say "creating Wine prefix $prefix"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  q_wine_settings
  wineserver -w
  q_wine_warm
}

# Exports WINEPREFIX (and the quiet settings of every Wine run) and records
# the prefix for q_cleanup, without making or starting anything.
q_wine_env() {
  export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  export WINEPREFIX=$1
  Q_PREFIXES+=("$1")
}

# A persistent wineserver, and the desktop process started here with its
# output closed: started from inside ctest they would hold its output pipe open
# and ctest would wait for them forever.
q_wine_warm() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The current prefix's screen at DPI (96, 144, ...), as Windows keeps it; the
# wineserver is restarted so that programs started next read it.
q_wine_dpi() {
  local dpi=$1
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k || true
  q_wine_warm
}

# A second desktop for the Windows tests: a display and a prefix (with its own
# wineserver, so its own focus and foreground window) of their own, exported as
# Q_DESKTOP2_DISPLAY and Q_DESKTOP2_PREFIX for scripts/wine-test; DISPLAY and
# WINEPREFIX stay as they are. The test programs that show windows are split
# between the two desktops and run two at a time instead of one.
q_second_desktop() {
  local display=${DISPLAY:-} prefix=${WINEPREFIX:-}
  Q_FORCE_XVFB=1 q_start_xvfb || return 1
  q_wine_prefix "$1" || return 1
  export Q_DESKTOP2_DISPLAY=$DISPLAY Q_DESKTOP2_PREFIX=$WINEPREFIX
  export DISPLAY=$display WINEPREFIX=$prefix
}

# The locale of a Chinese Windows for the Wine processes started after this:
# code page 936 (GetACP and GetOEMCP), Chinese system texts and message-box
# buttons. Debian does not generate zh_CN.UTF-8 on these machines, so LOCPATH
# points at build/locale, whose zh_CN.UTF-8 is a link to the C.UTF-8 locale;
# the machine's own locales stay as they are.
q_chinese_locale() {
  local c dir="$Q_ROOT/build/locale"
  for c in /usr/lib/locale/C.utf8 /usr/lib/locale/C.UTF-8 ""; do
    [ -n "$c" ] && [ -d "$c" ] && break
  done
  if [ -z "$c" ]; then
    echo "no C.UTF-8 locale in /usr/lib/locale to stand in for zh_CN.UTF-8" >&2
    return 1
  fi
  mkdir -p "$dir"
  ln -sfn "$c" "$dir/zh_CN.UTF-8"
  export LOCPATH="$dir"
  # This shell itself cannot switch (it reads LOCPATH only at its start); the
  # programs it starts can.
  export LC_ALL=zh_CN.UTF-8 2>/dev/null
}

q_cleanup() {
  local p
  # Steps still running when the script ends (a build failed, Ctrl+C): their
  # whole sessions, so nothing they started makes a prefix after this.
  for p in "${Q_STEP_PIDS[@]}"; do
    kill -TERM -- "-$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  for p in "${Q_PREFIXES[@]}"; do
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
  done
  for p in "${Q_XVFB_PIDS[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}

# As many jobs as the machine has cores.
q_jobs() { nproc 2>/dev/null || echo 2; }

# cmake configure + build of one preset; extra arguments go to the build.
q_build() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(q_jobs)" "$@"
}

# The X window id of a top-level window with this exact name, or nothing.
q_find_window() {
  xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\"" 'index($0, name) { print $1; exit }'
}

# The X window id of the window with this title once it is up (at most 30 s);
# fails when it never comes.
q_wait_window() {
  local win _
  for _ in $(seq 1 150); do
    win=$(q_find_window "$1")
    [ -n "$win" ] && { echo "$win"; return 0; }
    sleep 0.2
  done
  return 1
}

# Steps that run beside each other (./test): q_step_start NAME command...
# runs the command in a session of its own with its output in
# $Q_STEP_LOGS/NAME.log; q_step_wait NAME waits for it, says how long it took,
# shows its log (a build's only when it failed) and returns its status.
Q_STEP_LOGS=${Q_STEP_LOGS:-$Q_ROOT/build/test-logs}
Q_STEP_PIDS=()
declare -A Q_STEP_PID=() Q_STEP_BEGAN=() Q_STEP_TOOK=()
Q_STEP_ORDER=()
Q_STEP_EPOCH=$(date +%s.%N)

q_step_start() {
  local name=$1; shift
  mkdir -p "$Q_STEP_LOGS"
  Q_STEP_BEGAN[$name]=$(date +%s.%N)
  # The step notes when it ended, for q_step_wait's figure.
  setsid bash -c '"$@"; rc=$?; date +%s.%N >"$0"; exit "$rc"' "$Q_STEP_LOGS/$name.end" "$@" \
    </dev/null >"$Q_STEP_LOGS/$name.log" 2>&1 &
  Q_STEP_PID[$name]=$!
  Q_STEP_PIDS+=("$!")
  Q_STEP_ORDER+=("$name")
}

q_step_wait() {
  local name=$1 rc pid p rest=()
  pid=${Q_STEP_PID[$name]:-}
  [ -n "$pid" ] || { echo "no step $name" >&2; return 1; }
  wait "$pid"; rc=$?
  for p in "${Q_STEP_PIDS[@]}"; do [ "$p" = "$pid" ] || rest+=("$p"); done
  Q_STEP_PIDS=("${rest[@]}")
  local ended
  ended=$(cat "$Q_STEP_LOGS/$name.end" 2>/dev/null) || ended=$(date +%s.%N)
  Q_STEP_TOOK[$name]=$(awk -v a="${Q_STEP_BEGAN[$name]}" -v b="$ended" 'BEGIN { printf "%.0f", b - a }')
  if [ "$rc" -eq 0 ]; then
    q_say "$name: done in ${Q_STEP_TOOK[$name]} s"
    case $name in *-build|prefix*) ;; *) cat "$Q_STEP_LOGS/$name.log" ;; esac
  else
    q_say "$name: FAILED (exit $rc) after ${Q_STEP_TOOK[$name]} s; its output:"
    cat "$Q_STEP_LOGS/$name.log"
  fi
  return "$rc"
}

# "name start+duration s" of each step waited for, in the order started,
# seconds since common.sh was read.
q_step_times() {
  local name out=""
  for name in "${Q_STEP_ORDER[@]}"; do
    [ -n "${Q_STEP_TOOK[$name]:-}" ] || continue
    out+="${out:+, }$name $(awk -v a="$Q_STEP_EPOCH" -v b="${Q_STEP_BEGAN[$name]}" 'BEGIN { printf "%.0f", b - a }')+${Q_STEP_TOOK[$name]} s"
  done
  echo "$out"
}

# A "wine" for a run of the Windows tests beside another: the real one, with
# each GoogleTest report that would go to test-results going to the folder
# given instead. Put DIR first in that run's PATH: ctest (through
# scripts/wine-test) and scripts/package-test.sh call "wine" by name.
q_report_moving_wine() {
  local dir=$1 reports real
  real=$(command -v wine) || return 1
  reports=$(realpath -m "$2") || return 1
  reports="Z:${reports//\//\\}"  # the Linux root is drive Z:
  mkdir -p "$dir"
  {
    echo '#!/usr/bin/env bash'
    printf 'real=%q reports=%q\n' "$real" "$reports"
    cat <<'SHIM'
args=()
for a in "$@"; do
  case $a in
    '--gtest_output=xml:'*'\test-results\'*) a="--gtest_output=xml:$reports\\${a##*\\}" ;;
  esac
  args+=("$a")
done
exec "$real" "${args[@]}"
SHIM
  } >"$dir/wine"
  chmod +x "$dir/wine"
}

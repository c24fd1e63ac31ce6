# Starts Debian's xrootd for a test, sourced by the test scripts: serves a
# folder on a free port of this machine, reached at 127.0.0.1, with its admin
# path and log in a folder of the scratch space. xrootd refuses to run as root:
# as root it runs as nobody (-R nobody), which must be able to write its admin
# folder and read the served files. The caller stops it by its process id.
#
#   start_xrootd SCRATCH SERVED [CONFIG-LINE...]
#                                  sets xrootd_pid, xrootd_port, xrootd_log, xrootd_url
#   stop_xrootd                    stops it (TERM, then KILL), by xrootd_pid

# A TCP port on which nothing listens.
xrootd_free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    if ! (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      printf '%s\n' "$port"
      return
    fi
  done
  return 1
}

xrootd_show_log() {
  echo "----- xrootd log $xrootd_log -----" >&2
  if [ -s "$xrootd_log" ]; then tail -n 60 -- "$xrootd_log" >&2; else echo "(empty or missing)" >&2; fi
  if [ -s "$xrootd_log.out" ]; then tail -n 20 -- "$xrootd_log.out" >&2; fi
}

start_xrootd() {
  local scratch=$1 served=$2
  shift 2
  command -v xrootd >/dev/null || { echo "xrootd not found: install xrootd-server (scripts/install-deps)" >&2; return 1; }
  local admin=$scratch/xrootd-admin
  mkdir -p "$admin"
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    as=(-R nobody)
    chown nobody "$admin"
    # The served files and every folder above them must be readable by nobody.
    chmod -R a+rX "$served"
    local d=$served
    while [ "$d" != / ]; do chmod a+x "$d"; d=$(dirname "$d"); done
  fi
  cat >"$admin/xrootd.cfg" <<CFG
all.export /
oss.localroot $served
all.adminpath $admin
all.pidpath $admin
CFG
  local line
  for line in "$@"; do printf '%s\n' "$line" >>"$admin/xrootd.cfg"; done
  xrootd_port=$(xrootd_free_port) || { echo "no free TCP port found" >&2; return 1; }
  xrootd_log=$admin/xrootd.log
  xrootd "${as[@]}" -p "$xrootd_port" -c "$admin/xrootd.cfg" -l "$xrootd_log" -n qeltest \
    >"$xrootd_log.out" 2>&1 &
  xrootd_pid=$!
  # -n puts the log in a folder of that name.
  xrootd_log=$admin/qeltest/xrootd.log
  xrootd_url=root://127.0.0.1:$xrootd_port/
  local i
  for i in $(seq 150); do
    if ! kill -0 "$xrootd_pid" 2>/dev/null; then
      xrootd_show_log
      echo "xrootd exited at start" >&2
      return 1
    fi
    (: <"/dev/tcp/127.0.0.1/$xrootd_port") 2>/dev/null && return 0
    sleep 0.1
  done
  xrootd_show_log
  echo "xrootd did not listen on port $xrootd_port" >&2
  return 1
}

stop_xrootd() {
  [ -n "${xrootd_pid:-}" ] || return 0
  kill -CONT "$xrootd_pid" 2>/dev/null || true
  kill -TERM "$xrootd_pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$xrootd_pid" 2>/dev/null || break; sleep 0.1; done
  { kill -KILL "$xrootd_pid" && wait "$xrootd_pid"; } 2>/dev/null || true
  xrootd_pid=
}

# Kills the server at once (the connection drops, nothing is said to clients).
kill_xrootd() {
  { kill -KILL "$xrootd_pid" && wait "$xrootd_pid"; } 2>/dev/null || true
  xrootd_pid=
}

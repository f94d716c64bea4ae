#!/usr/bin/env bash
# scripts/setup's password branch for a server it installed just now, against a real second
# Firebird server: its own folder, port, configuration, security database and lock files, so the
# machine's server on 127.0.0.1:3050 is never asked, stopped or changed. Only the service
# manager's start and stop are this instance's.
#   setup_fresh_server_test.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?source folder}
fb_root=/usr/lib/x86_64-linux-gnu/firebird/3.0
security_sql=/usr/share/firebird/3.0/security.sql
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the server runs as root here, like setup"
  exit 77
fi
for needed in /usr/sbin/firebird "$fb_root/plugins" "$security_sql"; do
  if [ ! -e "$needed" ]; then
    echo "SKIP: $needed is missing (Firebird 3 server package)"
    exit 77
  fi
done

work=$(mktemp -d)
chmod 0755 "$work"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

port_listens() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

# The instance's process id is kept in a file: setup's functions start and stop it from a
# subshell.
stop_instance() {
  local pid
  pid=$(cat "$work/server.pid" 2>/dev/null) || return 0
  [ -n "$pid" ] || return 0
  # A server that has served a network login may not end on SIGTERM alone (the package's init
  # script also sends SIGKILL after a while).
  for signal in TERM KILL; do
    kill -s "$signal" "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
      alive "$pid" || break
      sleep 0.05
    done
    alive "$pid" || break
  done
  rm -f "$work/server.pid"
}

start_instance() {
  [ ! -s "$work/server.pid" ] || return 0
  /usr/sbin/firebird >>"$work/server.log" 2>&1 &
  echo $! >"$work/server.pid"
}

cleanup() {
  stop_instance
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
security_db=$work/system/security3.fdb

# The instance's root: the package's engine and plugins, its own configuration. Without its own
# SecurityDatabase an embedded connection would open the machine's security database.
mkdir -p "$work/root" "$work/system" "$work/lock" "$work/tmp"
for part in UDF intl lib plugins firebird.msg; do
  ln -s "$fb_root/$part" "$work/root/$part"
done
cp "$fb_root/plugins.conf" "$work/root/plugins.conf"
cat >"$work/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = localhost
UdfAccess = None
SecurityDatabase = $security_db
CONF
cat >"$work/root/databases.conf" <<CONF
security.db = $security_db
{
	RemoteAccess = false
}
CONF
export FIREBIRD=$work/root FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work/tmp
unset ISC_USER ISC_PASSWORD

# A fresh security database as the package makes it: SYSDBA has no password yet.
echo "create database '$security_db';" | isql-fb -q || { echo "FAIL: no security database" >&2; exit 1; }
isql-fb -q -user SYSDBA -i "$security_sql" "$security_db" || { echo "FAIL: security schema" >&2; exit 1; }

# Installed and started by the package just now, never logged in to: it holds its security
# database. The package's password file holds no password yet.
start_instance
for _ in $(seq 1 100); do port_listens "$port" && break; sleep 0.1; done
port_listens "$port" || { echo "FAIL: the second server does not listen on $port" >&2; cat "$work/server.log" >&2; exit 1; }
printf '# Password for firebird SYSDBA user\nISC_USER=sysdba\nISC_PASSWORD=\n' >"$work/SYSDBA.password"

# Runs setup's choice of the password with setup's own functions; $1 the security database.
# Sets result_status and result_password.
# shellcheck disable=SC2034 # setup's settings are read by its functions
run_setup() {
  (
    # shellcheck source=/dev/null
    source "$source_dir/scripts/setup"
    set +e
    fb_port=$port
    fb_security_db=$1
    fb_password_file=$work/SYSDBA.password
    server_installed_now=1
    server_was_running=0
    firebird_service_start() { start_instance; }
    firebird_service_stop() { stop_instance; }
    choose_admin_password >"$work/stdout" 2>"$work/stderr"
    printf '%s' "$?" >"$work/status"
    printf '%s' "$admin_password" >"$work/chosen"
  )
  result_status=$(cat "$work/status")
  result_password=$(cat "$work/chosen")
}

# Whether the instance takes SYSDBA with password $1 over the network.
server_takes() {
  local probe
  probe=$(mktemp -d "$work/probe.XXXXXX") && chmod 0777 "$probe"
  printf "create database 'localhost/%s:%s/p.fdb';\ndrop database;\n" "$port" "$probe" |
    ISC_USER=SYSDBA ISC_PASSWORD="$1" isql-fb -q >/dev/null 2>&1
}

# The branch itself: the server takes the new password, then the file gets it.
run_setup "$security_db"
if [ "$result_status" != 0 ]; then
  fail "no password set on a fresh server: $(cat "$work/stderr")"
else
  port_listens "$port" || fail "the server does not run after the change"
  [ -n "$result_password" ] && server_takes "$result_password" || fail "the server does not take the chosen password"
  grep -qx "ISC_PASSWORD=\"$result_password\"" "$work/SYSDBA.password" || fail "the password file does not hold the new password"
  [ "$(stat -c %a "$work/SYSDBA.password")" = 600 ] || fail "the password file is readable by others"
  ! grep -q "$result_password" "$work/stdout" "$work/stderr" || fail "the password was printed"
fi

# Setting it fails (here: no such security database): the server runs on with the password it
# had, and the file keeps what it held.
stale_file='# Password for firebird SYSDBA user
ISC_USER=sysdba
ISC_PASSWORD="stale"'
printf '%s\n' "$stale_file" >"$work/SYSDBA.password"
earlier_password=$result_password
run_setup "$work/system/missing.fdb"
[ "$result_status" != 0 ] || fail "a password that could not be set counts as set"
[ -z "$result_password" ] || fail "a password that could not be set was chosen"
[ "$(cat "$work/SYSDBA.password")" = "$stale_file" ] || fail "the password file was rewritten though the server has no new password"
port_listens "$port" || fail "the server was left stopped after a failed change"
[ -z "$earlier_password" ] || server_takes "$earlier_password" || fail "the server lost its password"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all cases passed"

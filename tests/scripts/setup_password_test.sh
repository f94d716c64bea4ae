#!/usr/bin/env bash
# scripts/setup's choice of the Firebird administrator password, against stand-ins for isql-fb,
# dpkg-query and apt-get first on PATH: the machine's own server is never asked or changed.
# A server that ran or was installed before keeps its password; a fresh one may get a new one.
#   setup_password_test.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# isql-fb: "create or alter user SYSDBA password '...'" sets the server's password, and fails
# while the server runs (it holds its security database); any other run is a login that
# succeeds when ISC_PASSWORD is that password. Every run is logged.
mkdir -p "$work/bin"
cat >"$work/bin/isql-fb" <<'FAKE'
#!/usr/bin/env bash
input=$(cat)
printf 'isql-fb %s\n%s\n' "$*" "$input" >>"$FAKE_LOG"
if [[ $input =~ create\ or\ alter\ user\ SYSDBA\ password\ \'([^\']*)\' ]]; then
  if [ -e "$FAKE_RUNNING" ]; then
    echo 'I/O error during "lock" operation' >&2
    exit 1
  fi
  printf '%s' "${BASH_REMATCH[1]}" >"$FAKE_SERVER_PASSWORD"
  exit 0
fi
[ "${ISC_PASSWORD:-}" = "$(cat "$FAKE_SERVER_PASSWORD")" ]
FAKE
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${*: -1}
for missing in $FAKE_MISSING; do
  [ "$missing" = "$package" ] && exit 1
done
printf 'install ok installed'
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
FAKE
chmod +x "$work/bin/"*

# Runs one case in a subshell with setup's functions: $1 the server's password, $2 the password
# file's ($3 "none": no file), $4 installed now, $5 running before; then the case's checks.
# Sets result_status, result_password, result_stderr, result_log, result_file.
run_case() {
  local server=$1 file=$2 installed=$3 running=$4 case_dir
  case_dir=$(mktemp -d "$work/case.XXXXXX")
  printf '%s' "$server" >"$case_dir/server"
  if [ "$file" != none ]; then
    printf '# Password for firebird SYSDBA user\nISC_USER=sysdba\nISC_PASSWORD="%s"\n' \
      "$file" >"$case_dir/SYSDBA.password"
  fi
  : >"$case_dir/log"
  : >"$case_dir/running"
  (
    export PATH="$work/bin:$PATH" FAKE_LOG="$case_dir/log" FAKE_SERVER_PASSWORD="$case_dir/server"
    export FAKE_RUNNING="$case_dir/running"
    # shellcheck source=/dev/null
    source "$source_dir/scripts/setup"
    set +e
    # The stand-in server runs while its flag file is there; the machine's is never asked.
    firebird_listens() { [ -e "$FAKE_RUNNING" ]; }
    firebird_service_stop() { echo "service stop" >>"$FAKE_LOG"; rm -f "$FAKE_RUNNING"; }
    firebird_service_start() { echo "service start" >>"$FAKE_LOG"; : >"$FAKE_RUNNING"; }
    fb_password_file=$case_dir/SYSDBA.password
    server_installed_now=$installed
    server_was_running=$running
    choose_admin_password 2>"$case_dir/stderr" >"$case_dir/stdout"
    status=$?
    printf '%s' "$status" >"$case_dir/status"
    printf '%s' "$admin_password" >"$case_dir/chosen"
  )
  result_status=$(cat "$case_dir/status")
  result_password=$(cat "$case_dir/chosen")
  result_stderr=$(cat "$case_dir/stderr")
  result_log=$(cat "$case_dir/log")
  result_file=$(cat "$case_dir/SYSDBA.password" 2>/dev/null || echo none)
  result_server=$(cat "$case_dir/server")
}

expect_kept() {
  local what=$1 server=$2 file_before=$3
  [ "$result_status" != 0 ] || fail "$what: setup went on without a password"
  [ "$result_server" = "$server" ] || fail "$what: the server's password was changed"
  [[ $result_log != *"alter user"* ]] || fail "$what: a new password was sent to the server"
  [ "$result_file" = "$file_before" ] || fail "$what: the password file was rewritten"
  [[ $result_stderr == *ISC_PASSWORD* ]] || fail "$what: the message does not say how to pass the password: $result_stderr"
}

# The package's file holds the server's password: it is taken, nothing is changed.
unset ISC_PASSWORD
run_case secret1 secret1 0 1
[ "$result_status" = 0 ] && [ "$result_password" = secret1 ] || fail "working file password not taken"
[[ $result_log != *"alter user"* ]] || fail "working file password: server changed"

# A running server whose password the file does not hold, or no file at all, or a server that
# was installed before and only started now: left alone, with the way to pass the password.
for case in "wrong-file:secret2:stale:0:1" "no-file:secret3:none:0:1" \
  "installed-before:secret4:stale:0:0" "running-though-installed-now:secret5:stale:1:1"; do
  IFS=: read -r what server file installed running <<<"$case"
  before=$(printf '# Password for firebird SYSDBA user\nISC_USER=sysdba\nISC_PASSWORD="%s"' "$file")
  [ "$file" = none ] && before=none
  run_case "$server" "$file" "$installed" "$running"
  expect_kept "$what" "$server" "$before"
done

# The password passed in ISC_PASSWORD is taken before the file; a wrong one stops setup even on
# a server installed just now.
export ISC_PASSWORD=secret6
run_case secret6 stale 0 1
[ "$result_status" = 0 ] && [ "$result_password" = secret6 ] || fail "ISC_PASSWORD not taken"
[[ $result_log != *"alter user"* ]] || fail "ISC_PASSWORD: server changed"
export ISC_PASSWORD=wrong
run_case secret7 stale 1 0
[ "$result_status" != 0 ] && [ "$result_server" = secret7 ] || fail "wrong ISC_PASSWORD: setup went on or changed the server"
[[ $result_stderr == *ISC_PASSWORD* ]] || fail "wrong ISC_PASSWORD: message does not name it"
unset ISC_PASSWORD

# A server this run installed and started, whose package left no working password: it gets a
# new one, written to the password file and taken.
run_case fresh-unknown none 1 0
[ "$result_status" = 0 ] || fail "fresh server: no password set: $result_stderr"
[ -n "$result_password" ] && [ "$result_server" = "$result_password" ] || fail "fresh server: the new password is not the server's"
[[ $result_file == *"ISC_PASSWORD=\"$result_password\""* ]] || fail "fresh server: the password file does not hold the new password"
order=$(grep -oE '^service (stop|start)|alter user' <<<"$result_log" | paste -sd,)
[ "$order" = "service stop,alter user,service start" ] || fail "fresh server: password not set while the server was stopped: $order"

# note_running_server and install_packages tell a new server from one that was there.
{
  (
    export PATH="$work/bin:$PATH" FAKE_LOG="$work/install.log" FAKE_MISSING="firebird3.0-server"
    source "$source_dir/scripts/setup"
    install_packages >/dev/null
    [ "$server_installed_now" = 1 ] || echo "FAIL: the server package installed now is not noticed" >&2
  )
  (
    export PATH="$work/bin:$PATH" FAKE_LOG="$work/install.log" FAKE_MISSING="socat"
    source "$source_dir/scripts/setup"
    install_packages >/dev/null
    [ "$server_installed_now" = 0 ] || echo "FAIL: a server package installed before counts as new" >&2
    firebird_listens() { return 0; }
    note_running_server
    [ "$server_was_running" = 1 ] || echo "FAIL: a running server is not noticed" >&2
  )
  (
    source "$source_dir/scripts/setup"
    firebird_listens() { return 1; }
    note_running_server
    [ "$server_was_running" = 0 ] || echo "FAIL: a server that does not run counts as running" >&2
  )
} 2>"$work/flags.err"
if [ -s "$work/flags.err" ]; then
  cat "$work/flags.err" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all cases passed"

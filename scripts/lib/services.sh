# Test services for one run, sourced by scripts/test and scripts/dev-services.
# Each service lives in one private temporary folder ($TB_SERVICES_DIR) and
# listens on a Unix socket there and/or on a free loopback port.

tb_free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % 30000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"; return 0
    fi
  done
  echo "no free port found" >&2; return 1
}

tb_services_dir() {
  if [ -z "${TB_SERVICES_DIR:-}" ]; then
    TB_SERVICES_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tillbay-services.XXXXXX")
    export TB_SERVICES_DIR
  fi
}

# Starts a private MariaDB server and exports TB_TEST_MYSQL_*.
tb_start_mariadb() {
  tb_services_dir
  local dir="$TB_SERVICES_DIR/mariadb"
  mkdir -p "$dir/data" "$dir/tmp"
  local user_args=()
  [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
  mariadb-install-db --no-defaults --datadir="$dir/data" "${user_args[@]}" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
      cat "$dir/install.log" >&2; echo "mariadb-install-db failed" >&2; return 1; }
  local port; port=$(tb_free_port)
  mariadbd --no-defaults --datadir="$dir/data" "${user_args[@]}" \
    --socket="$dir/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/mysqld.pid" --tmpdir="$dir/tmp" --log-error="$dir/error.log" \
    --skip-name-resolve --skip-log-bin --max-connections=1000 \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
    --innodb-doublewrite=0 --sync-frm=0 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --max-allowed-packet=256M \
    >/dev/null 2>&1 &
  echo $! > "$dir/launcher.pid"
  for _ in $(seq 1 120); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      export TB_TEST_MYSQL_SOCKET="$dir/mysqld.sock"
      export TB_TEST_MYSQL_HOST=127.0.0.1
      export TB_TEST_MYSQL_PORT="$port"
      export TB_TEST_MYSQL_USER=root
      export TB_TEST_MYSQL_PASSWORD=
      return 0
    fi
    if ! kill -0 "$(cat "$dir/launcher.pid")" 2>/dev/null; then break; fi
    sleep 0.5
  done
  echo "the test MariaDB server did not start:" >&2
  tail -n 30 "$dir/error.log" >&2 2>/dev/null
  return 1
}

tb_stop_mariadb() {
  local dir="$TB_SERVICES_DIR/mariadb"
  [ -f "$dir/mysqld.pid" ] || [ -f "$dir/launcher.pid" ] || return 0
  mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot shutdown >/dev/null 2>&1 || true
  local pid; pid=$(cat "$dir/mysqld.pid" 2>/dev/null || cat "$dir/launcher.pid" 2>/dev/null)
  for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -9 "$pid" 2>/dev/null || true
}

# Starts a private OpenSSH server for the tunnel tests and exports
# TB_TEST_SSH_*. It listens on two loopback ports: TB_TEST_SSH_PORT takes
# password, keyboard-interactive and key logins, TB_TEST_SSH_KBDINT_PORT
# refuses the password method (clients must fall back to
# keyboard-interactive). The account is the user who runs the tests; its
# test password is checked by a PAM stack of this run only (pam_exec against
# a file in the services folder), bind-mounted over /etc/pam.d/sshd in a
# private mount namespace of the server: no system file or password is
# touched.
tb_start_sshd() {
  tb_services_dir
  local dir="$TB_SERVICES_DIR/sshd"
  mkdir -p "$dir"
  local user; user=$(id -un)
  if ! unshare -m true 2>/dev/null || [ ! -f /etc/pam.d/sshd ]; then
    echo "tb_start_sshd: the SSH test server needs root (a private mount namespace)" \
      "and openssh-server" >&2
    return 1
  fi
  ssh-keygen -q -t ed25519 -N '' -C tillbay-test-host -f "$dir/host_ed25519_key"
  ssh-keygen -q -t ed25519 -N '' -C tillbay-test-client -f "$dir/client_ed25519_key"
  cp "$dir/client_ed25519_key.pub" "$dir/authorized_keys"
  chmod 600 "$dir/authorized_keys"
  local password; password="tb$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  printf '%s' "$password" > "$dir/password"
  chmod 600 "$dir/password"
  {
    echo '#!/bin/sh'
    echo '# pam_exec hands the typed password on stdin, NUL-terminated'
    echo "typed=\$(tr -d '\\000')"
    echo "[ \"\$typed\" = \"\$(cat '$dir/password')\" ]"
  } > "$dir/check-password"
  chmod 700 "$dir/check-password"
  {
    echo "# PAM stack of the Tillbay test SSH server of one run"
    echo "auth required pam_exec.so quiet expose_authtok $dir/check-password"
    echo "# pam_exec sets no credentials; without this sshd drops the session"
    echo "auth optional pam_permit.so"
    echo "account required pam_permit.so"
    echo "session required pam_permit.so"
    echo "password required pam_deny.so"
  } > "$dir/pam-sshd"
  local port kport
  port=$(tb_free_port) || return 1
  kport=$(tb_free_port) || return 1
  while [ "$kport" = "$port" ]; do kport=$(tb_free_port) || return 1; done
  {
    echo "ListenAddress 127.0.0.1"
    echo "Port $port"
    echo "Port $kport"
    echo "HostKey $dir/host_ed25519_key"
    echo "PidFile $dir/sshd.pid"
    echo "AuthorizedKeysFile $dir/authorized_keys"
    echo "StrictModes no"
    echo "UsePAM yes"
    echo "PubkeyAuthentication yes"
    echo "PasswordAuthentication yes"
    echo "KbdInteractiveAuthentication yes"
    echo "PermitRootLogin yes"
    echo "AllowUsers $user"
    echo "AllowTcpForwarding yes"
    echo "X11Forwarding no"
    echo "PrintMotd no"
    echo "MaxStartups 100"
    echo "LogLevel VERBOSE"
    echo "Match LocalPort $kport"
    echo "  PasswordAuthentication no"
  } > "$dir/sshd_config"
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; fi
  local sshd; sshd=$(command -v sshd || echo /usr/sbin/sshd)
  unshare -m sh -c 'mount --bind "$1" /etc/pam.d/sshd && exec "$2" -D -f "$3" -E "$4"' sh \
    "$dir/pam-sshd" "$sshd" "$dir/sshd_config" "$dir/sshd.log" &
  echo $! > "$dir/launcher.pid"
  for _ in $(seq 1 60); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null \
       && (exec 3<>"/dev/tcp/127.0.0.1/$kport") 2>/dev/null; then
      export TB_TEST_SSH_HOST=127.0.0.1
      export TB_TEST_SSH_PORT="$port"
      export TB_TEST_SSH_KBDINT_PORT="$kport"
      export TB_TEST_SSH_USER="$user"
      export TB_TEST_SSH_PASSWORD="$password"
      export TB_TEST_SSH_KEY="$dir/client_ed25519_key"
      export TB_TEST_SSH_HOST_KEY="$dir/host_ed25519_key.pub"
      return 0
    fi
    if ! kill -0 "$(cat "$dir/launcher.pid")" 2>/dev/null; then break; fi
    sleep 0.25
  done
  echo "the test SSH server did not start:" >&2
  tail -n 30 "$dir/sshd.log" >&2 2>/dev/null
  return 1
}

tb_stop_sshd() {
  local dir="$TB_SERVICES_DIR/sshd"
  [ -d "$dir" ] || return 0
  local pid; pid=$(cat "$dir/launcher.pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

tb_services_start() {
  tb_start_mariadb
  tb_start_sshd
}

tb_services_stop() {
  [ -n "${TB_SERVICES_DIR:-}" ] || return 0
  tb_stop_sshd
  tb_stop_mariadb
  rm -rf "$TB_SERVICES_DIR"
}

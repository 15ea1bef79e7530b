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

tb_services_start() {
  tb_start_mariadb
}

tb_services_stop() {
  [ -n "${TB_SERVICES_DIR:-}" ] || return 0
  tb_stop_mariadb
  rm -rf "$TB_SERVICES_DIR"
}

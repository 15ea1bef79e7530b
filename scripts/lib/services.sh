# Test services for one run, sourced by scripts/test and scripts/dev-services.
# Each service lives in one private temporary folder ($TB_SERVICES_DIR) and
# listens on a Unix socket there and/or on a free loopback port.

tb_free_port() {
  # Below the kernel's range of local ports for outgoing connections: a port
  # there may be held by a connection of a test (or by one in TIME_WAIT),
  # which no listener shows, and the server's bind would fail on it.
  local port low=50000
  if [ -r /proc/sys/net/ipv4/ip_local_port_range ]; then
    read -r low _ </proc/sys/net/ipv4/ip_local_port_range || low=50000
  fi
  [ "$low" -gt 21000 ] || low=50000
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % (low - 20000) ))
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

# tb_start_daemon NAME PIDFILE SECONDS OUTPUT LOG READY... -- COMMAND...
# Starts COMMAND in the background with its output in OUTPUT, records its pid
# in PIDFILE and runs the READY command every 0.1 s until it succeeds (0),
# the process ends or SECONDS pass; on failure shows the end of LOG.
tb_start_daemon() {
  local name="$1" pidfile="$2" seconds="$3" output="$4" log="$5"
  shift 5
  local ready=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ready+=("$1"); shift; done
  shift
  "$@" >"$output" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"
  for _ in $(seq 1 $(( seconds * 10 ))); do
    if "${ready[@]}" >/dev/null 2>&1; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name did not start:" >&2
  tail -n 30 "$log" >&2 2>/dev/null
  return 1
}

# tb_stop_daemon PIDFILE SECONDS [group]: asks the process (with "group" its
# whole process group) to end, waits up to SECONDS, then kills it.
tb_stop_daemon() {
  [ -f "$1" ] || return 0
  local pid; pid=$(cat "$1")
  [ -n "$pid" ] || return 0
  if [ "${3:-}" = group ]; then kill -TERM -- "-$pid" 2>/dev/null || true; fi
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 $(( $2 * 10 ))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

tb_ports_open() {  # true when every loopback port given accepts a connection
  local port
  for port in "$@"; do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || return 1
  done
}

# Makes (once per run) a test CA and a server certificate for "localhost"
# only, so that a TLS connection to 127.0.0.1 is a host-name mismatch; prints
# the folder that holds ca.pem, server.pem and server.key.
tb_services_pki() {
  tb_services_dir
  local pki="$TB_SERVICES_DIR/pki"
  if [ ! -f "$pki/server.pem" ]; then
    mkdir -p "$pki"
    {
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 2 -subj "/CN=Tillbay Test CA" &&
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$pki/server.key" -out "$pki/server.csr" -subj "/CN=localhost" &&
      printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$pki/server.ext" &&
      openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
        -CAcreateserial -out "$pki/server.pem" -days 2 -extfile "$pki/server.ext"
    } >"$pki/openssl.log" 2>&1 || { cat "$pki/openssl.log" >&2; return 1; }
  fi
  echo "$pki"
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
  local pki; pki=$(tb_services_pki) || return 1
  local port; port=$(tb_free_port)
  tb_start_daemon "the test MariaDB server" "$dir/launcher.pid" 60 /dev/null "$dir/error.log" \
    mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping -- \
    mariadbd --no-defaults --datadir="$dir/data" "${user_args[@]}" \
    --socket="$dir/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/mysqld.pid" --tmpdir="$dir/tmp" --log-error="$dir/error.log" \
    --skip-name-resolve --skip-log-bin --max-connections=1000 \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
    --innodb-doublewrite=0 --sync-frm=0 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --max-allowed-packet=256M \
    --ssl-ca="$pki/ca.pem" --ssl-cert="$pki/server.pem" --ssl-key="$pki/server.key" || return 1
  export TB_TEST_MYSQL_SOCKET="$dir/mysqld.sock"
  export TB_TEST_MYSQL_HOST=127.0.0.1
  export TB_TEST_MYSQL_PORT="$port"
  export TB_TEST_MYSQL_USER=root
  export TB_TEST_MYSQL_PASSWORD=
  # TLS is offered (never required): the CA that signed its "localhost" certificate.
  export TB_TEST_CA_FILE="$pki/ca.pem"
}

tb_stop_mariadb() {
  local dir="$TB_SERVICES_DIR/mariadb"
  [ -f "$dir/launcher.pid" ] || return 0
  mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot shutdown >/dev/null 2>&1 || true
  tb_stop_daemon "$dir/launcher.pid" 10
}

# Starts a private OpenSSH server for the tunnel and SFTP tests and exports
# TB_TEST_SSH_*. It listens on two loopback ports: TB_TEST_SSH_PORT takes
# password, keyboard-interactive and key logins, TB_TEST_SSH_KBDINT_PORT
# refuses the password method (clients must fall back to
# keyboard-interactive). The account is the user who runs the tests; its
# test password is checked by a PAM stack of this run only (pam_exec against
# a file in the services folder), bind-mounted over /etc/pam.d/sshd in a
# private mount namespace of the server: no system file or password is
# touched.
# Two more accounts of this run (in a private /etc/passwd, bind-mounted
# the same way; same password) are shut into folders of their own, as
# hosting companies shut in their customers, and get SFTP only:
#  - TB_TEST_SFTP_CHROOT_USER (the test user's own user id) into
#    TB_TEST_SFTP_CHROOT_DIR, login folder "/";
#  - TB_TEST_SFTP_DEEP_USER (a user id of its own, so that modes bind it)
#    into TB_TEST_SFTP_DEEP_DIR, login folder /www/shop, whose parents "/"
#    and /www (mode 0711, root's) it may enter but not list.
# ChrootDirectory wants every part of the path owned by root and writable by
# nobody else, which the services folder (often under /dev/shm or /tmp) is
# not: they lie in a folder of this run under /run, removed at the stop.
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
  local jail_user="tbsftpjail" deep_user="tbsftpdeep" deep_uid=64000
  while getent passwd "$deep_uid" >/dev/null || getent group "$deep_uid" >/dev/null; do
    deep_uid=$(( deep_uid + 1 ))
  done
  local jails; jails=$(mktemp -d /run/tillbay-sftp.XXXXXX) || return 1
  echo "$jails" >"$dir/jails"
  mkdir -p "$jails/jail" "$jails/deep/www/shop" || return 1
  chmod 755 "$jails" "$jails/jail"
  chmod 711 "$jails/deep" "$jails/deep/www"
  chown "$deep_uid:$deep_uid" "$jails/deep/www/shop"
  { cat /etc/passwd
    echo "$jail_user:x:$(id -u):$(id -g):Tillbay SFTP test:/:/bin/sh"
    echo "$deep_user:x:$deep_uid:$deep_uid:Tillbay SFTP test:/www/shop:/bin/sh"
  } >"$dir/passwd"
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
    echo "AllowUsers $user $jail_user $deep_user"
    echo "AllowTcpForwarding yes"
    echo "Subsystem sftp internal-sftp"
    echo "X11Forwarding no"
    echo "PrintMotd no"
    echo "MaxStartups 100"
    echo "LogLevel VERBOSE"
    echo "Match LocalPort $kport"
    echo "  PasswordAuthentication no"
    echo "Match User $jail_user"
    echo "  ChrootDirectory $jails/jail"
    echo "  ForceCommand internal-sftp"
    echo "  AllowTcpForwarding no"
    echo "Match User $deep_user"
    echo "  ChrootDirectory $jails/deep"
    echo "  ForceCommand internal-sftp"
    echo "  AllowTcpForwarding no"
  } > "$dir/sshd_config"
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; fi
  local sshd; sshd=$(command -v sshd || echo /usr/sbin/sshd)
  tb_start_daemon "the test SSH server" "$dir/launcher.pid" 15 "$dir/sshd.out" "$dir/sshd.log" \
    tb_ports_open "$port" "$kport" -- \
    unshare -m sh -c 'mount --bind "$1" /etc/pam.d/sshd && mount --bind "$2" /etc/passwd &&
      exec "$3" -D -f "$4" -E "$5"' sh \
    "$dir/pam-sshd" "$dir/passwd" "$sshd" "$dir/sshd_config" "$dir/sshd.log" || return 1
  export TB_TEST_SSH_HOST=127.0.0.1
  export TB_TEST_SSH_PORT="$port"
  export TB_TEST_SSH_KBDINT_PORT="$kport"
  export TB_TEST_SSH_USER="$user"
  export TB_TEST_SSH_PASSWORD="$password"
  export TB_TEST_SSH_KEY="$dir/client_ed25519_key"
  export TB_TEST_SSH_HOST_KEY="$dir/host_ed25519_key.pub"
  export TB_TEST_SFTP_CHROOT_USER="$jail_user"
  export TB_TEST_SFTP_CHROOT_DIR="$jails/jail"
  export TB_TEST_SFTP_DEEP_USER="$deep_user"
  export TB_TEST_SFTP_DEEP_DIR="$jails/deep"
}

tb_stop_sshd() {
  local dir="$TB_SERVICES_DIR/sshd"
  tb_stop_daemon "$dir/launcher.pid" 4
  # Only the folder this run made.
  if [ -f "$dir/jails" ]; then
    local jails; jails=$(cat "$dir/jails")
    case "$jails" in
      /run/tillbay-sftp.??????) rm -rf -- "$jails" ;;
    esac
  fi
}

tb_random_text() {  # $1 characters of [A-Za-z0-9]
  local text=""
  while [ ${#text} -lt "$1" ]; do
    text+=$(head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9')
  done
  echo "${text:0:$1}"
}

# The shop's language files beside the bridge, whose shipping and payment
# titles the task get_var_from_script reads: the newer layout
# (catalog/language/<code>/extension/{payment,shipping}) and the older one
# (catalog/language/<directory>/{payment,shipping}); one title holds an
# escaped quote and an accented letter. A link inside catalog/language/
# leads to a folder outside it, another from a language folder to a file
# outside: the bridge must read neither.
tb_make_shop_language_tree() {
  local www="$1/www" lang="$1/www/catalog/language"
  mkdir -p "$lang/en-gb/extension/payment" "$lang/en-gb/extension/shipping" \
    "$lang/english/payment" "$lang/english/shipping" "$1/outside-language"
  cat >"$lang/en-gb/extension/payment/cod.php" <<'PHP'
<?php
// Text
$_['text_title'] = 'Cash On Delivery';
PHP
  cat >"$lang/en-gb/extension/payment/free_checkout.php" <<'PHP'
<?php
// Text
$_['text_title'] = 'Free Checkout';
PHP
  cat >"$lang/en-gb/extension/shipping/flat.php" <<'PHP'
<?php
// Text
$_['text_title']       = "Flat Rate \"Économique\"";
$_['text_description'] = 'Flat Shipping Rate';
PHP
  # Not installed in either shop.
  cat >"$lang/en-gb/extension/shipping/pickup.php" <<'PHP'
<?php
// Text
$_['text_title']       = 'Pickup From Store';
$_['text_description'] = 'Pickup From Store';
PHP
  cat >"$lang/english/payment/cod.php" <<'PHP'
<?php
// Text
$_['text_title'] = 'Cash On Delivery (older layout)';
PHP
  cat >"$lang/english/shipping/flat.php" <<'PHP'
<?php
// Text
$_['text_title']       = 'Flat Rate (older layout)';
$_['text_description'] = 'flat';
PHP
  cat >"$1/outside-language/secret.php" <<'PHP'
<?php
$_['text_title'] = 'Outside the language folder';
PHP
  ln -sfn "$1/outside-language" "$lang/outside"
  # A file of a language folder that is a link to one outside it.
  ln -sfn "$1/outside-language/secret.php" "$lang/en-gb/extension/shipping/linked.php"
}

# The bridge file on PHP's built-in web server against the test MariaDB
# server: bridge.php (bridge mode) and cloud.php (cloud connector mode), a
# TLS front (stunnel, certificate of a test CA made here) and an HTTP proxy
# with Basic authentication (tinyproxy). Exports TB_TEST_BRIDGE_*,
# TB_TEST_CA_FILE and TB_TEST_PROXY_*.
tb_start_bridge() {
  tb_services_dir
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local dir="$TB_SERVICES_DIR/bridge"
  mkdir -p "$dir/www" "$dir/tmp-bridge" "$dir/tmp-cloud"
  # A password with letters outside ASCII: both hash kinds must agree on them.
  local login="tbtest" password; password="$(tb_random_text 12)äß€"
  local dbuser="tbbridge" dbpass; dbpass=$(tb_random_text 16)
  local db="tb_bridge_shop"
  mariadb --no-defaults --socket="$TB_TEST_MYSQL_SOCKET" -uroot -e "
    CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4;
    CREATE USER IF NOT EXISTS '$dbuser'@'127.0.0.1' IDENTIFIED BY '$dbpass';
    GRANT ALL PRIVILEGES ON *.* TO '$dbuser'@'127.0.0.1';" || {
      echo "cannot prepare the bridge's database user" >&2; return 1; }
  cat >"$dir/www/config.php" <<PHP
<?php
define('HTTP_SERVER', 'http://127.0.0.1/');
define('DB_DRIVER', 'mysqli');
define('DB_HOSTNAME', '127.0.0.1');
define('DB_USERNAME', '$dbuser');
define('DB_PASSWORD', '$dbpass');
define('DB_DATABASE', '$db');
define('DB_PORT', '$TB_TEST_MYSQL_PORT');
define('DB_PREFIX', 'oc_');
PHP
  # The same three lines the connection wizard rewrites, plus the mode; the
  # temporary folders lie outside the served folder.
  local mode
  for mode in bridge cloud; do
    sed -e "0,/\$username/s|^.*\$username.*\$|\$username = '$login';|" \
        -e "0,/\$password/s|^.*\$password.*\$|\$password = '$password';|" \
        -e "0,/\$temporary_dir/s|^.*\$temporary_dir.*\$|\$temporary_dir = \"$dir/tmp-$mode\";|" \
        -e "0,/\$connector_mode/s|^.*\$connector_mode.*\$|\$connector_mode = '$mode';|" \
        "$root/Service/bridge.php" >"$dir/www/$mode.php"
  done

  # For the HTTP client's redirect rules (test server only).
  printf '%s\n' '<?php header("Location: " . $_GET["to"], true, 302);' >"$dir/www/redirect.php"

  # The recording peer of the program's outbound services (usage statistics,
  # update check, error reports): /sink.php/<name>/... appends one JSON line
  # per request to <sink>/<name>.jsonl and answers <name>.reply, else "1",
  # with the HTTP status in <name>.status when that file exists.
  mkdir -p "$dir/sink"
  cat >"$dir/www/sink.php" <<PHP
<?php
\$sink = '$dir/sink';
\$path = isset(\$_SERVER['PATH_INFO']) ? \$_SERVER['PATH_INFO'] : '';
\$parts = explode('/', ltrim(\$path, '/'));
\$name = preg_replace('/[^A-Za-z0-9_-]/', '', \$parts[0]);
if (\$name === '') { \$name = 'default'; }
\$files = array();
foreach (\$_FILES as \$field => \$file) {
  \$files[\$field] = array('name' => \$file['name'], 'type' => \$file['type'],
    'size' => \$file['size'], 'data' => base64_encode((string)@file_get_contents(\$file['tmp_name'])));
}
\$record = array('method' => \$_SERVER['REQUEST_METHOD'], 'path' => \$path,
  'query' => isset(\$_SERVER['QUERY_STRING']) ? \$_SERVER['QUERY_STRING'] : '',
  'get' => \$_GET, 'post' => \$_POST, 'files' => \$files,
  'content_type' => isset(\$_SERVER['CONTENT_TYPE']) ? \$_SERVER['CONTENT_TYPE'] : '');
file_put_contents("\$sink/\$name.jsonl", json_encode(\$record) . "\n", FILE_APPEND | LOCK_EX);
\$status = "\$sink/\$name.status";
if (is_file(\$status)) { http_response_code((int)file_get_contents(\$status)); }
\$reply = "\$sink/\$name.reply";
echo is_file(\$reply) ? file_get_contents(\$reply) : '1';
PHP

  # The scripted bridge of the transfer queue's tests: /peer.php/<name>
  # answers the n-th request with the n-th entry of <peer>/<name>.replies (a
  # JSON array of {"body", "body_b64", "delay_ms"}; the last one repeats),
  # appends one JSON line per request to <name>.jsonl (fields, files with
  # size and SHA-256) and keeps in <name>.max the most requests it served
  # at once.
  mkdir -p "$dir/peer" "$dir/www/image/catalog"
  cat >"$dir/www/peer.php" <<PHP
<?php
\$peer = '$dir/peer';
\$path = isset(\$_SERVER['PATH_INFO']) ? \$_SERVER['PATH_INFO'] : '';
\$name = preg_replace('/[^A-Za-z0-9_-]/', '', explode('/', ltrim(\$path, '/'))[0]);
if (\$name === '') { \$name = 'default'; }
\$lock = fopen("\$peer/\$name.lock", 'c');
\$update = function (\$delta) use (\$lock, \$peer, \$name) {
  flock(\$lock, LOCK_EX);
  \$running = (int)@file_get_contents("\$peer/\$name.running") + \$delta;
  file_put_contents("\$peer/\$name.running", (string)\$running);
  \$n = (int)@file_get_contents("\$peer/\$name.count");
  if (\$delta > 0) {
    file_put_contents("\$peer/\$name.count", (string)(\$n + 1));
    if (\$running > (int)@file_get_contents("\$peer/\$name.max")) {
      file_put_contents("\$peer/\$name.max", (string)\$running);
    }
  }
  flock(\$lock, LOCK_UN);
  return \$n;
};
\$index = \$update(1);
\$files = array();
foreach (\$_FILES as \$field => \$file) {
  \$bytes = (string)@file_get_contents(\$file['tmp_name']);
  \$files[\$field] = array('name' => \$file['name'], 'size' => strlen(\$bytes), 'sha256' => hash('sha256', \$bytes));
}
file_put_contents("\$peer/\$name.jsonl", json_encode(array('method' => \$_SERVER['REQUEST_METHOD'],
  'query' => isset(\$_SERVER['QUERY_STRING']) ? \$_SERVER['QUERY_STRING'] : '', 'get' => \$_GET,
  'post' => \$_POST, 'files' => \$files)) . "\\n", FILE_APPEND | LOCK_EX);
\$replies = json_decode((string)@file_get_contents("\$peer/\$name.replies"), true);
\$reply = is_array(\$replies) && \$replies ? \$replies[min(\$index, count(\$replies) - 1)] : array();
if (!empty(\$reply['delay_ms'])) { usleep((int)\$reply['delay_ms'] * 1000); }
\$update(-1);
echo isset(\$reply['body_b64']) ? base64_decode(\$reply['body_b64'])
  : (isset(\$reply['body']) ? \$reply['body'] : '');
PHP

  tb_make_shop_language_tree "$dir"

  # The server's router: every request is served as it is, except uploads
  # to cloud.php, which run the bridge file and then append one JSON line to
  # uploads.jsonl: the path asked for, the stored file's size and SHA-256
  # and the bridge's reply. The bridge file itself knows nothing of it.
  cat >"$dir/router.php" <<PHP
<?php
\$script = parse_url(\$_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (\$script !== '/cloud.php' || !isset(\$_GET['task']) || \$_GET['task'] !== 'file_upload') {
  return false;
}
register_shutdown_function(function () {
  \$reply = (string)ob_get_contents();
  \$path = isset(\$_GET['path']) && is_string(\$_GET['path']) ? \$_GET['path'] : '';
  \$stored = '$dir/www/image/' . \$path;
  \$bytes = (\$path !== '' && is_file(\$stored)) ? (string)file_get_contents(\$stored) : null;
  file_put_contents('$dir/uploads.jsonl', json_encode(array('path' => \$path, 'reply' => \$reply,
    'size' => \$bytes === null ? -1 : strlen(\$bytes),
    'sha256' => \$bytes === null ? '' : hash('sha256', \$bytes))) . "\\n", FILE_APPEND | LOCK_EX);
});
ob_start();
chdir('$dir/www');
require '$dir/www/cloud.php';
PHP

  local port; port=$(tb_free_port)
  # Its own process group: the server forks workers, which must end with it.
  # A worker serves one request at a time and some tests hold one for seconds
  # (a slow statement, a scripted peer's delay): with a parallel test run the
  # rest must still find a free worker.
  tb_start_daemon "PHP's web server" "$dir/php.pid" 10 "$dir/php.log" "$dir/php.log" \
    tb_ports_open "$port" -- \
    env PHP_CLI_SERVER_WORKERS=16 setsid php -S "127.0.0.1:$port" -t "$dir/www" \
    -d display_errors=0 -d log_errors=1 -d error_log="$dir/php-errors.log" \
    -d post_max_size=256M -d upload_max_filesize=256M -d max_execution_time=0 \
    "$dir/router.php" || return 1

  # The shops of the connection wizard's tests: each test makes a shop folder
  # of its own below shops/ (config.php, system/, image/catalog/), served here
  # and reached by FTP as the tbshop account (tb_start_ftp). This server's
  # output is its access log.
  local shops="$TB_SERVICES_DIR/shops"
  mkdir -m 0755 -p "$shops"
  local shop_port; shop_port=$(tb_free_port)
  while [ "$shop_port" = "$port" ]; do shop_port=$(tb_free_port) || return 1; done
  tb_start_daemon "PHP's web server for the shops" "$dir/shop-php.pid" 10 "$dir/shop-php.log" \
    "$dir/shop-php.log" tb_ports_open "$shop_port" -- \
    env PHP_CLI_SERVER_WORKERS=4 setsid php -S "127.0.0.1:$shop_port" -t "$shops" \
    -d display_errors=0 -d log_errors=1 -d error_log="$dir/shop-php-errors.log" \
    -d max_execution_time=0 || return 1

  local pki; pki=$(tb_services_pki) || return 1
  local tls_port; tls_port=$(tb_free_port)
  local shop_tls_port; shop_tls_port=$(tb_free_port)
  while [ "$shop_tls_port" = "$tls_port" ]; do shop_tls_port=$(tb_free_port) || return 1; done
  cat >"$dir/stunnel.conf" <<CONF
foreground = yes
debug = warning
[bridge]
accept = 127.0.0.1:$tls_port
connect = 127.0.0.1:$port
cert = $pki/server.pem
key = $pki/server.key
[shop]
accept = 127.0.0.1:$shop_tls_port
connect = 127.0.0.1:$shop_port
cert = $pki/server.pem
key = $pki/server.key
CONF
  tb_start_daemon stunnel "$dir/stunnel.pid" 10 "$dir/stunnel.log" "$dir/stunnel.log" \
    tb_ports_open "$tls_port" "$shop_tls_port" -- stunnel "$dir/stunnel.conf" || return 1

  local proxy_port; proxy_port=$(tb_free_port)
  local proxy_user="tbproxy" proxy_password; proxy_password=$(tb_random_text 12)
  local user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="User nobody
Group nogroup"
  cat >"$dir/tinyproxy.conf" <<CONF
$user_line
Port $proxy_port
Listen 127.0.0.1
Timeout 120
MaxClients 64
LogLevel Info
Allow 127.0.0.1
BasicAuth $proxy_user $proxy_password
CONF
  tb_start_daemon tinyproxy "$dir/tinyproxy.pid" 10 "$dir/tinyproxy.log" "$dir/tinyproxy.log" \
    tb_ports_open "$proxy_port" -- tinyproxy -d -c "$dir/tinyproxy.conf" || return 1

  export TB_TEST_BRIDGE_URL="http://127.0.0.1:$port/bridge.php"
  export TB_TEST_BRIDGE_CLOUD_URL="http://127.0.0.1:$port/cloud.php"
  export TB_TEST_BRIDGE_HTTPS_URL="https://localhost:$tls_port/bridge.php"
  export TB_TEST_BRIDGE_HTTPS_PORT="$tls_port"
  export TB_TEST_BRIDGE_LOGIN="$login"
  export TB_TEST_BRIDGE_PASSWORD="$password"
  export TB_TEST_BRIDGE_DATABASE="$db"
  export TB_TEST_BRIDGE_TEMP_DIR="$dir/tmp-bridge"
  export TB_TEST_BRIDGE_CLOUD_TEMP_DIR="$dir/tmp-cloud"
  # PHP's web server writes one line per request (method and URL) here.
  export TB_TEST_BRIDGE_ACCESS_LOG="$dir/php.log"
  export TB_TEST_CA_FILE="$pki/ca.pem"
  # The recording sink (see sink.php above), plain and through the TLS front.
  export TB_TEST_SINK_URL="http://127.0.0.1:$port/sink.php"
  export TB_TEST_SINK_HTTPS_URL="https://localhost:$tls_port/sink.php"
  export TB_TEST_SINK_DIR="$dir/sink"
  export TB_TEST_PEER_URL="http://127.0.0.1:$port/peer.php"
  export TB_TEST_PEER_DIR="$dir/peer"
  # The file tasks' folder of both bridge files (image/ beside config.php).
  export TB_TEST_BRIDGE_IMAGE_DIR="$dir/www/image"
  # One JSON line per upload cloud.php answered (see router.php above).
  export TB_TEST_BRIDGE_UPLOAD_LOG="$dir/uploads.jsonl"
  export TB_TEST_PROXY_HOST=127.0.0.1
  export TB_TEST_PROXY_PORT="$proxy_port"
  export TB_TEST_PROXY_USER="$proxy_user"
  export TB_TEST_PROXY_PASSWORD="$proxy_password"
  # The shops' database login (root has no password, so a wrong one could
  # not be told apart) and their web server, plain and through the TLS front.
  export TB_TEST_SHOP_DB_USER="$dbuser"
  export TB_TEST_SHOP_DB_PASSWORD="$dbpass"
  export TB_TEST_SHOP_URL="http://127.0.0.1:$shop_port/"
  export TB_TEST_SHOP_HTTPS_URL="https://localhost:$shop_tls_port/"
  export TB_TEST_SHOP_ROOT="$shops"
  export TB_TEST_SHOP_ACCESS_LOG="$dir/shop-php.log"
}

# Fails when the PHP web server's access log holds a secret of the test
# bridge: its password, either form of its credentials hash, or a session key
# its cloud connector handed out. Web servers keep query strings in their
# logs, so no secret may travel in a URL.
tb_check_bridge_access_log() {
  local log="${TB_TEST_BRIDGE_ACCESS_LOG:-}"
  [ -n "$log" ] && [ -f "$log" ] || return 0
  local secrets
  secrets=$(php -r '
    $login = getenv("TB_TEST_BRIDGE_LOGIN"); $password = getenv("TB_TEST_BRIDGE_PASSWORD");
    $ascii = preg_replace("/[^\\x00-\\x7F]/u", "?", $login . $password);
    $out = array($password, rawurlencode($password), urlencode($password),
      md5($login . $password), hash("sha256", $ascii));
    $keys = json_decode((string)@file_get_contents(getenv("TB_TEST_BRIDGE_CLOUD_TEMP_DIR")
      . "/tb_session_keys.json"), true);
    foreach (is_array($keys) ? array_keys($keys) : array() as $key) { $out[] = $key; }
    echo implode("\n", $out), "\n";') || return 1
  local found=0 secret
  while IFS= read -r secret; do
    [ -n "$secret" ] || continue
    if grep -qiF -- "$secret" "$log"; then
      found=1
    fi
  done <<<"$secrets"
  if [ "$found" -ne 0 ]; then
    echo "The bridge's access log ($log) holds a password, credentials hash or session key" >&2
    return 1
  fi
}

tb_stop_bridge() {
  local dir="$TB_SERVICES_DIR/bridge"
  tb_stop_daemon "$dir/tinyproxy.pid" 2
  tb_stop_daemon "$dir/stunnel.pid" 2
  # The PHP server forks workers into its own process group.
  tb_stop_daemon "$dir/php.pid" 2 group
  tb_stop_daemon "$dir/shop-php.pid" 2 group
}

# The FTP test servers, exporting TB_TEST_FTP_*:
#  - vsftpd for plain FTP and FTPES (TLS offered, never forced) on
#    TB_TEST_FTP_PORT, and a second vsftpd with implicit TLS on
#    TB_TEST_FTPS_PORT, both with the "localhost" certificate of the run's test
#    CA. Two accounts of this run only: TB_TEST_FTP_USER logs into the folder
#    TB_TEST_FTP_HOME (its full path on disk is also its login folder), and
#    TB_TEST_FTP_CHROOT_USER is shut into TB_TEST_FTP_CHROOT_DIR (login folder
#    "/"). Both take TB_TEST_FTP_PASSWORD. The accounts, their password hash
#    and the servers' PAM stack (of this run) are bind-mounted over
#    /etc/passwd, /etc/shadow and /etc/pam.d/vsftpd in a private mount namespace: no
#    system file or password is touched. Both accounts run with the test
#    user's own user id, so the tests may look at and change what they store.
#  - the scripted fault server (tests/support/ftp_fault_server.py, on Debian's
#    pyftpdlib) on TB_TEST_FTP_FAULT_PORT: its users and faults are described
#    there; its command log is TB_TEST_FTP_FAULT_LOG.
tb_start_ftp() {
  tb_services_dir
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local dir="$TB_SERVICES_DIR/ftp"
  mkdir -p "$dir/empty" "$dir/home" "$dir/chroot" "$dir/users" "$dir/fault"
  chmod 755 "$dir/empty"
  if ! unshare -m true 2>/dev/null || [ ! -f /etc/pam.d/vsftpd ]; then
    echo "tb_start_ftp: the FTP test servers need root (a private mount namespace) and vsftpd" >&2
    return 1
  fi
  local pki; pki=$(tb_services_pki) || return 1
  local user="tbftp" chroot_user="tbftpjail" shop_user="tbshop" password
  password="tb$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  {
    echo "# PAM stack of the Tillbay test FTP servers of one run"
    # nodelay, and delay_failed_login=0 below: a refused login answers at
    # once, not after the seconds a public server waits against guessing.
    echo "auth required pam_unix.so nodelay"
    echo "account required pam_permit.so"
    echo "session required pam_permit.so"
  } >"$dir/pam-vsftpd"
  # pam_unix checks the password against the private shadow file below
  # (pam_exec does not work under vsftpd, which reaps every child itself).
  local hash; hash=$(openssl passwd -6 "$password") || return 1
  local uid gid; uid=$(id -u); gid=$(id -g)
  { cat /etc/passwd
    echo "$user:x:$uid:$gid:Tillbay FTP test:$dir/home:/bin/sh"
    echo "$chroot_user:x:$uid:$gid:Tillbay FTP test:$dir/chroot:/bin/sh"
    echo "$shop_user:x:$uid:$gid:Tillbay FTP test:$TB_SERVICES_DIR/shops:/bin/sh"
  } >"$dir/passwd"
  { cat /etc/shadow
    echo "$user:$hash:19000:0:99999:7:::"
    echo "$chroot_user:$hash:19000:0:99999:7:::"
    echo "$shop_user:$hash:19000:0:99999:7:::"
  } >"$dir/shadow"
  chmod 600 "$dir/shadow"
  printf '%s\n' "$chroot_user" "$shop_user" >"$dir/chroot_list"
  mkdir -m 0755 -p "$TB_SERVICES_DIR/shops"
  echo "local_root=$dir/home" >"$dir/users/$user"
  local port tls_port
  port=$(tb_free_port) || return 1
  tls_port=$(tb_free_port) || return 1
  while [ "$tls_port" = "$port" ]; do tls_port=$(tb_free_port) || return 1; done
  local common="listen=YES
listen_address=127.0.0.1
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
chmod_enable=YES
local_umask=022
file_open_mode=0666
pasv_enable=YES
pasv_address=127.0.0.1
pam_service_name=vsftpd
secure_chroot_dir=$dir/empty
chroot_local_user=NO
chroot_list_enable=YES
chroot_list_file=$dir/chroot_list
allow_writeable_chroot=YES
user_config_dir=$dir/users
userlist_enable=NO
utf8_filesystem=YES
seccomp_sandbox=NO
isolate_network=NO
idle_session_timeout=600
delay_failed_login=0
max_per_ip=0
max_clients=0
log_ftp_protocol=YES
xferlog_enable=YES
ssl_enable=YES
ssl_sslv2=NO
ssl_sslv3=NO
ssl_tlsv1=YES
ssl_ciphers=HIGH
require_ssl_reuse=NO
allow_anon_ssl=NO
force_local_logins_ssl=NO
force_local_data_ssl=NO
rsa_cert_file=$pki/server.pem
rsa_private_key_file=$pki/server.key"
  printf '%s\nlisten_port=%s\nvsftpd_log_file=%s\n' "$common" "$port" "$dir/vsftpd.log" \
    >"$dir/vsftpd.conf"
  printf '%s\nlisten_port=%s\nimplicit_ssl=YES\nvsftpd_log_file=%s\n' "$common" "$tls_port" \
    "$dir/vsftpd-tls.log" >"$dir/vsftpd-tls.conf"
  # One namespace for both servers: one launcher, the two listeners inside.
  tb_start_daemon "the test FTP servers" "$dir/launcher.pid" 15 "$dir/vsftpd.out" "$dir/vsftpd.out" \
    tb_ports_open "$port" "$tls_port" -- \
    setsid unshare -m sh -c 'mount --bind "$1" /etc/pam.d/vsftpd && mount --bind "$2" /etc/passwd &&
      mount --bind "$3" /etc/shadow && { vsftpd "$4" & vsftpd "$5" & wait; }' sh \
    "$dir/pam-vsftpd" "$dir/passwd" "$dir/shadow" "$dir/vsftpd.conf" "$dir/vsftpd-tls.conf" || return 1

  local fault_port; fault_port=$(tb_free_port) || return 1
  # Debian's Python, where python3-pyftpdlib is installed.
  tb_start_daemon "the scripted FTP server" "$dir/fault.pid" 10 "$dir/fault.out" "$dir/fault.out" \
    tb_ports_open "$fault_port" -- \
    /usr/bin/python3 "$root/tests/support/ftp_fault_server.py" --port "$fault_port" \
    --root "$dir/fault" --password "$password" --log "$dir/fault.log" || return 1

  export TB_TEST_FTP_HOST=127.0.0.1
  export TB_TEST_FTP_PORT="$port"
  export TB_TEST_FTPS_PORT="$tls_port"
  export TB_TEST_FTP_USER="$user"
  export TB_TEST_FTP_CHROOT_USER="$chroot_user"
  export TB_TEST_FTP_PASSWORD="$password"
  export TB_TEST_FTP_HOME="$dir/home"
  export TB_TEST_FTP_CHROOT_DIR="$dir/chroot"
  # A hosting account shut into the shops' folder of tb_start_bridge (login
  # folder "/"), with TB_TEST_FTP_PASSWORD.
  export TB_TEST_SHOP_FTP_USER="$shop_user"
  export TB_TEST_FTP_LOG="$dir/vsftpd.log"
  export TB_TEST_FTP_FAULT_PORT="$fault_port"
  export TB_TEST_FTP_FAULT_ROOT="$dir/fault"
  export TB_TEST_FTP_FAULT_LOG="$dir/fault.log"
  export TB_TEST_CA_FILE="$pki/ca.pem"
}

tb_stop_ftp() {
  local dir="$TB_SERVICES_DIR/ftp"
  tb_stop_daemon "$dir/fault.pid" 2
  # The two servers and their session processes share the launcher's group.
  tb_stop_daemon "$dir/launcher.pid" 2 group
}

# Starts a private CUPS scheduler with one PDF printer (printer-driver-cups-pdf)
# for the print-by-name tests and exports TB_TEST_CUPS_SERVER (its socket,
# for CUPS_SERVER), TB_TEST_CUPS_PRINTER (the queue) and TB_TEST_CUPS_OUT
# (where the printed jobs land as PDF files). A test may add queues of its
# own to the scheduler (lpadmin with CUPS_SERVER set). The cups-pdf backend reads its
# queue's settings from /etc/cups only, so the scheduler runs in a private
# mount namespace with a folder of this run bind-mounted over /etc/cups: no
# system file is touched. The filters run as the "lp" user, so the folder
# lies under /run (the services folder is private to root), removed at the
# stop. Where it cannot start (no root, no cupsd or cups-pdf) the tests
# that print are skipped with TB_TEST_CUPS_UNAVAILABLE as the reason; the
# other services start all the same.
tb_start_cups() {
  tb_services_dir
  local dir="$TB_SERVICES_DIR/cups"
  mkdir -p "$dir"
  local cupsd; cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  if [ ! -x "$cupsd" ] || [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
    export TB_TEST_CUPS_UNAVAILABLE="cupsd or printer-driver-cups-pdf is not installed"
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    export TB_TEST_CUPS_UNAVAILABLE="the PDF printer needs root (cups-pdf and a private mount namespace)"
    return 0
  fi
  local run; run=$(mktemp -d /run/tillbay-cups.XXXXXX) || return 1
  echo "$run" >"$dir/run"
  local queue; queue="TbPdf$(tb_random_text 8)"
  mkdir -p "$run/etc/ppd" "$run/spool/tmp" "$run/cache" "$run/state" "$run/log" "$run/out" \
    "$run/pdf-spool" "$run/sock"
  chmod 755 "$run" "$run/etc" "$run/out" "$run/sock"
  chmod 1777 "$run/spool/tmp"
  local f
  for f in raw.types raw.convs; do
    if [ -f "/etc/cups/$f" ]; then cp "/etc/cups/$f" "$run/etc/"; fi
  done
  {
    echo "Listen $run/sock/cups.sock"
    echo "Browsing No"
    echo "WebInterface No"
    echo "DefaultAuthType None"
    echo "LogLevel warn"
    echo "<Location />"
    echo "  Order allow,deny"
    echo "  Allow all"
    echo "</Location>"
    echo "<Policy default>"
    echo "  <Limit All>"
    echo "    Order deny,allow"
    echo "  </Limit>"
    echo "</Policy>"
  } >"$run/etc/cupsd.conf"
  {
    echo "ServerRoot /etc/cups"
    echo "RequestRoot $run/spool"
    echo "TempDir $run/spool/tmp"
    echo "CacheDir $run/cache"
    echo "StateDir $run/state"
    echo "ServerBin /usr/lib/cups"
    echo "DataDir /usr/share/cups"
    echo "AccessLog $run/log/access_log"
    echo "ErrorLog $run/log/error_log"
    echo "PageLog $run/log/page_log"
    echo "SystemGroup root"
    echo "Sandboxing Relaxed"
  } >"$run/etc/cups-files.conf"
  # The queue's own cups-pdf settings (the device URI names them): the
  # files land in one folder of this run, named after the job only.
  {
    echo "Out $run/out"
    echo "AnonDirName $run/out"
    echo "Spool $run/pdf-spool"
    echo "Log $run/log"
    echo "Grp root"
    echo "Label 1"
  } >"$run/etc/cups-pdf-$queue.conf"
  tb_start_daemon "the test CUPS scheduler" "$dir/launcher.pid" 15 "$dir/cupsd.out" \
    "$run/log/error_log" test -S "$run/sock/cups.sock" -- \
    unshare -m sh -c 'mount --bind "$1" /etc/cups && exec "$2" -f -c /etc/cups/cupsd.conf \
      -s /etc/cups/cups-files.conf' sh "$run/etc" "$cupsd" || {
      export TB_TEST_CUPS_UNAVAILABLE="the test CUPS scheduler did not start"
      return 0
    }
  if ! CUPS_SERVER="$run/sock/cups.sock" lpadmin -p "$queue" -E -v "cups-pdf:/$queue" \
    -P "$ppd" >"$dir/lpadmin.out" 2>&1; then
    cat "$dir/lpadmin.out" >&2
    export TB_TEST_CUPS_UNAVAILABLE="the PDF printer could not be added to the test scheduler"
    return 0
  fi
  export TB_TEST_CUPS_SERVER="$run/sock/cups.sock"
  export TB_TEST_CUPS_PRINTER="$queue"
  export TB_TEST_CUPS_OUT="$run/out"
}

tb_stop_cups() {
  local dir="$TB_SERVICES_DIR/cups"
  tb_stop_daemon "$dir/launcher.pid" 4
  # Only the folder this run made.
  if [ -f "$dir/run" ]; then
    local run; run=$(cat "$dir/run")
    case "$run" in
      /run/tillbay-cups.??????) rm -rf -- "$run" ;;
    esac
  fi
}

# The mail server of the tests (tests/support/smtp_peer.py, python3-aiosmtpd):
# plain, STARTTLS and implicit-TLS ports with the run's test certificate, and
# a port that accepts and never answers. Messages land in
# TB_TEST_SMTP_MESSAGES, one .eml file each, every connection and command in
# TB_TEST_SMTP_LOG. It also puts the documents of the mail providers' lookup
# ("/v1.1/<domain>") into the bridge's web server, read through its TLS front
# (TB_TEST_MAIL_AUTOCONFIG_URL): example.test (STARTTLS, the user is the
# address's local part), ipauth.test (no login: the client's address counts)
# and plain.test (no encryption offered, with a login).
tb_start_smtp() {
  tb_services_dir
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local dir="$TB_SERVICES_DIR/smtp"
  mkdir -p "$dir/messages"
  local pki; pki=$(tb_services_pki) || return 1
  local plain_port starttls_port tls_port silent_port
  plain_port=$(tb_free_port) || return 1
  starttls_port=$(tb_free_port) || return 1
  while [ "$starttls_port" = "$plain_port" ]; do starttls_port=$(tb_free_port) || return 1; done
  tls_port=$(tb_free_port) || return 1
  while [ "$tls_port" = "$plain_port" ] || [ "$tls_port" = "$starttls_port" ]; do
    tls_port=$(tb_free_port) || return 1; done
  silent_port=$(tb_free_port) || return 1
  while [ "$silent_port" = "$plain_port" ] || [ "$silent_port" = "$starttls_port" ] ||
        [ "$silent_port" = "$tls_port" ]; do silent_port=$(tb_free_port) || return 1; done
  local user="shop" password; password="tb$(tb_random_text 14)"
  tb_start_daemon "the test mail server" "$dir/smtp.pid" 15 "$dir/smtp.out" "$dir/smtp.out" \
    tb_ports_open "$plain_port" "$starttls_port" "$tls_port" "$silent_port" -- \
    /usr/bin/python3 "$root/tests/support/smtp_peer.py" --plain-port "$plain_port" \
    --starttls-port "$starttls_port" --tls-port "$tls_port" --silent-port "$silent_port" \
    --cert "$pki/server.pem" --key "$pki/server.key" --user "$user" --password "$password" \
    --messages "$dir/messages" --log "$dir/commands.log" || return 1

  local www="$TB_SERVICES_DIR/bridge/www"
  if [ -d "$www" ] && [ -n "${TB_TEST_BRIDGE_HTTPS_PORT:-}" ]; then
    mkdir -p "$www/v1.1"
    local name type port auth username
    for entry in "example.test STARTTLS $starttls_port password-cleartext %EMAILLOCALPART%" \
                 "ipauth.test plain $plain_port client-IP-address %EMAILADDRESS%" \
                 "plain.test plain $starttls_port password-cleartext %EMAILADDRESS%"; do
      read -r name type port auth username <<<"$entry"
      cat >"$www/v1.1/$name" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<clientConfig version="1.1">
  <emailProvider id="$name">
    <domain>$name</domain>
    <displayName>Test provider $name</displayName>
    <incomingServer type="imap">
      <hostname>localhost</hostname>
      <port>993</port>
      <socketType>SSL</socketType>
      <authentication>password-cleartext</authentication>
      <username>$username</username>
    </incomingServer>
    <outgoingServer type="smtp">
      <hostname>localhost</hostname>
      <port>$port</port>
      <socketType>$type</socketType>
      <authentication>$auth</authentication>
      <username>$username</username>
    </outgoingServer>
  </emailProvider>
</clientConfig>
XML
    done
    export TB_TEST_MAIL_AUTOCONFIG_URL="https://localhost:$TB_TEST_BRIDGE_HTTPS_PORT"
  fi

  export TB_TEST_SMTP_HOST=localhost
  export TB_TEST_SMTP_PLAIN_PORT="$plain_port"
  export TB_TEST_SMTP_STARTTLS_PORT="$starttls_port"
  export TB_TEST_SMTP_TLS_PORT="$tls_port"
  export TB_TEST_SMTP_SILENT_PORT="$silent_port"
  export TB_TEST_SMTP_USER="$user"
  export TB_TEST_SMTP_PASSWORD="$password"
  export TB_TEST_SMTP_MESSAGES="$dir/messages"
  export TB_TEST_SMTP_LOG="$dir/commands.log"
  export TB_TEST_CA_FILE="$pki/ca.pem"
}

tb_stop_smtp() {
  tb_stop_daemon "$TB_SERVICES_DIR/smtp/smtp.pid" 3
}

# Starts the scripted HTTPS and HTTP peer of the import sources
# (tests/support/http_source_server.py, the run's test certificate; its
# HTTPS side refuses a handshake that names no server) and exports
# TB_TEST_SOURCES_HTTPS_URL ("https://localhost:<port>/") and
# TB_TEST_SOURCES_HTTP_URL ("http://127.0.0.1:<port>/").
tb_start_sources_http() {
  tb_services_dir
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local dir="$TB_SERVICES_DIR/sources-http"
  mkdir -p "$dir"
  local pki; pki=$(tb_services_pki) || return 1
  local port plain_port
  port=$(tb_free_port) || return 1
  plain_port=$(tb_free_port) || return 1
  while [ "$plain_port" = "$port" ]; do plain_port=$(tb_free_port) || return 1; done
  tb_start_daemon "the scripted HTTP peer" "$dir/peer.pid" 10 "$dir/peer.out" "$dir/peer.out" \
    tb_ports_open "$port" "$plain_port" -- \
    /usr/bin/python3 "$root/tests/support/http_source_server.py" --https-port "$port" \
    --http-port "$plain_port" --cert "$pki/server.pem" --key "$pki/server.key" || return 1
  export TB_TEST_SOURCES_HTTPS_URL="https://localhost:$port/"
  export TB_TEST_SOURCES_HTTP_URL="http://127.0.0.1:$plain_port/"
  export TB_TEST_CA_FILE="$pki/ca.pem"
}

tb_stop_sources_http() {
  tb_stop_daemon "$TB_SERVICES_DIR/sources-http/peer.pid" 2
}

# Starts the stand-in of Google's sign-in and API hosts
# (tests/support/google_peer.py, the run's test certificate) and exports
# TB_TEST_GOOGLE_URL ("https://localhost:<port>", also the issuer of its
# identity tokens), TB_TEST_GOOGLE_HTTP_URL (the same over plain HTTP, for
# the embedded browser, which trusts no test CA) and TB_TEST_GOOGLE_LOG, the
# file of every request it got.
tb_start_google() {
  tb_services_dir
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  local dir="$TB_SERVICES_DIR/google"
  mkdir -p "$dir"
  : >"$dir/requests.log"
  local pki; pki=$(tb_services_pki) || return 1
  local port http_port
  port=$(tb_free_port) || return 1
  http_port=$(tb_free_port) || return 1
  while [ "$http_port" = "$port" ]; do http_port=$(tb_free_port) || return 1; done
  tb_start_daemon "the Google stand-in" "$dir/peer.pid" 10 "$dir/peer.out" "$dir/peer.out" \
    tb_ports_open "$port" "$http_port" -- \
    /usr/bin/python3 "$root/tests/support/google_peer.py" --port "$port" --http-port "$http_port" \
    --cert "$pki/server.pem" --key "$pki/server.key" --log "$dir/requests.log" \
    --issuer "https://localhost:$port" || return 1
  export TB_TEST_GOOGLE_URL="https://localhost:$port"
  export TB_TEST_GOOGLE_HTTP_URL="http://127.0.0.1:$http_port"
  export TB_TEST_GOOGLE_LOG="$dir/requests.log"
  export TB_TEST_CA_FILE="$pki/ca.pem"
}

tb_stop_google() {
  tb_stop_daemon "$TB_SERVICES_DIR/google/peer.pid" 2
}

tb_services_start() {
  tb_start_mariadb
  tb_start_sshd
  tb_start_bridge
  tb_start_smtp
  tb_start_ftp
  tb_start_sources_http
  tb_start_google
  tb_start_cups
}

tb_services_stop() {
  [ -n "${TB_SERVICES_DIR:-}" ] || return 0
  tb_stop_cups
  tb_stop_google
  tb_stop_sources_http
  tb_stop_ftp
  tb_stop_smtp
  tb_stop_bridge
  tb_stop_sshd
  tb_stop_mariadb
  rm -rf "$TB_SERVICES_DIR"
}

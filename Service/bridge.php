<?php
// Tillbay bridge: lets the Tillbay desktop application read and write the
// shop database over HTTP(S). Upload it into the shop's root folder (next to
// OpenCart's config.php); the connection wizard writes the login and the
// password below.
//
// Every request is signed: the fields tb_time (Unix time), tb_nonce (32
// random hex digits) and tb_signature (HMAC-SHA256, lower-case hex) in the
// POST body. The key is HMAC-SHA256 of "tb-bridge-signing-1|" followed by the
// login, keyed by the password; the signed text is, each on a line of its
// own, "TB-SIGN-1", the task, tb_time, tb_nonce, and the digests of the query
// parameters and of the POST fields (all but tb_signature; an uploaded file
// counts as a field of its name holding its bytes). A digest is the
// SHA-256 hex of the lines name=SHA-256 hex of the value, names
// raw-URL-encoded and in byte order, joined by line feeds. A request is
// refused when its signature is wrong, its time more than five minutes off,
// or its nonce was seen before (nonces are kept in the temporary folder).
// Every reply announces this in the header X-Tillbay-Signing.
//
// The older unsigned form, hash = MD5 or SHA-256 (lower-case hex) of login
// followed by password, is taken only when $allow_unsigned is true: anyone
// who sees one such request (a web server log, a proxy) can send it again.
// In cloud mode the file hands out session keys through get_version and
// expects key=<session key> (in the POST body) on every other request; that
// request is signed in the same way, the key among the signed POST fields
// (unsigned only when $allow_unsigned is true).

$username = '';
$password = '';
$temporary_dir = "./tmp"; // on some systems if you get output with 0 size, try to use some local temporary folder
$allow_unsigned = false; // true: also take unsigned requests (hash=) of older Tillbay versions, which can be replayed
$connector_mode = 'bridge'; // 'bridge', or 'cloud' for a cloud connector
$shop_config = __DIR__ . '/config.php'; // OpenCart's database settings
$dump_program = 'auto'; // 'auto': mariadb-dump (or mysqldump) where PHP may run it; '': always the own writer
$compress_dumps = true; // gzip a generated dump when the client asks (compress=1) and zlib is there
$dump_table_pause_ms = 0; // pause after each dumped table (spares a busy shop server)
$part_wait_seconds = 30; // how long one poll for a dump part waits (keep it below the web server's time-out)
$store_root = ''; // the shop's root folder for the store file archive; '': the folder of $shop_config
$image_dir = ''; // the folder the file tasks work in; '': image/ in the folder of $shop_config

define('TB_BRIDGE_REVISION', '$Revision: 7.59 $');
define('TB_MODULE_VERSION', '7.59');
define('TB_CLOUD_REVISION', 759);
define('TB_SESSION_KEY_LIFETIME', 3600);
define('TB_SQL_DELIMITER', '/*DELIMITER*/');
define('TB_FRAME_MARKER', 'YmFzZV82NF9lbmNvZGVkXw,,'); // "base_64_encoded_" in the framed alphabet
define('TB_SIGNING', 'hmac-sha256');
define('TB_SIGNATURE_WINDOW', 300); // seconds a signed request's time may differ from ours
// Refusals of the authentication, with HTTP status 403.
define('TB_REFUSED_UNSIGNED', 30);
define('TB_REFUSED_SIGNATURE', 31);
define('TB_REFUSED_TIME', 32);
define('TB_REFUSED_REPLAY', 33);

error_reporting(E_ALL);
ini_set('display_errors', '0');
mysqli_report(MYSQLI_REPORT_OFF);
header('Content-Type: text/plain; charset=utf-8');
header('X-Content-Type-Options: nosniff');
header('Cache-Control: no-store');
header('X-Tillbay-Signing: ' . TB_SIGNING);

// ---------------------------------------------------------------- helpers

function tb_fail($status, $text)
{
    http_response_code($status);
    echo $text;
    exit;
}

function tb_param($name)
{
    if (isset($_POST[$name]) && is_string($_POST[$name])) {
        return $_POST[$name];
    }
    if (isset($_GET[$name]) && is_string($_GET[$name])) {
        return $_GET[$name];
    }
    return null;
}

// The SHA-256 form hashes the credentials as 7-bit text: every UTF-16 code
// unit above U+007F counts as "?" (a character outside the BMP is two).
function tb_ascii_form($text)
{
    return preg_replace_callback('/[^\x00-\x7F]/u', function ($m) {
        return strlen($m[0]) == 4 ? '??' : '?';
    }, $text);
}

function tb_credentials_valid($value)
{
    global $username, $password;
    if (!is_string($value) || $username === '' || $password === '') {
        return false;
    }
    $value = strtolower($value);
    $md5 = md5($username . $password);
    $sha = hash('sha256', (string)tb_ascii_form($username . $password));
    // Both comparisons always run, so the time taken does not tell which failed.
    $ok_md5 = hash_equals($md5, $value);
    $ok_sha = hash_equals($sha, $value);
    return ($ok_md5 | $ok_sha) === 1;
}

// Digest of a set of request fields: the lines name=SHA-256 of the value, in
// byte order of the names; null when a field is no plain text.
function tb_fields_digest($fields, $skip)
{
    $lines = array();
    foreach ($fields as $name => $value) {
        $name = (string)$name;
        if ($name === $skip) {
            continue;
        }
        if (!is_string($value)) {
            return null;
        }
        $lines[$name] = rawurlencode($name) . '=' . hash('sha256', $value);
    }
    ksort($lines, SORT_STRING);
    return hash('sha256', implode("\n", $lines));
}

function tb_post_field($name)
{
    return isset($_POST[$name]) && is_string($_POST[$name]) ? $_POST[$name] : '';
}

// The refusal of a signed request (code and text), or null when it holds.
function tb_signature_refusal($task)
{
    global $username, $password;
    $time = tb_post_field('tb_time');
    $nonce = tb_post_field('tb_nonce');
    $signature = tb_post_field('tb_signature');
    $bad = array(TB_REFUSED_SIGNATURE, 'The request signature is not valid');
    if ($username === '' || $password === '' || !preg_match('/^[0-9]{1,12}$/', $time)
        || !preg_match('/^[0-9a-f]{32}$/', $nonce) || !preg_match('/^[0-9a-f]{64}$/', $signature)) {
        return $bad;
    }
    // An uploaded file is signed over as a field of its name with its bytes.
    $fields = $_POST;
    foreach ($_FILES as $name => $file) {
        if (!is_array($file) || is_array($file['name']) || $file['error'] !== UPLOAD_ERR_OK
            || isset($fields[$name]) || !is_uploaded_file($file['tmp_name'])) {
            return $bad;
        }
        $fields[$name] = (string)file_get_contents($file['tmp_name']);
    }
    $params = tb_fields_digest($_GET, null);
    $body = tb_fields_digest($fields, 'tb_signature');
    if ($params === null || $body === null) {
        return $bad;
    }
    $key = hash_hmac('sha256', 'tb-bridge-signing-1|' . $username, $password, true);
    $text = "TB-SIGN-1\n" . $task . "\n" . $time . "\n" . $nonce . "\n" . $params . "\n" . $body;
    if (!hash_equals(hash_hmac('sha256', $text, $key), $signature)) {
        return $bad;
    }
    if (abs(time() - (int)$time) > TB_SIGNATURE_WINDOW) {
        return array(TB_REFUSED_TIME, 'The request time differs from the server time by more than '
            . (TB_SIGNATURE_WINDOW / 60) . ' minutes (server time ' . gmdate('Y-m-d H:i:s') . ' UTC)');
    }
    if (!tb_nonce_take($nonce)) {
        return array(TB_REFUSED_REPLAY, 'The request was received before');
    }
    return null;
}

// Records the nonce; false when it was seen (or cannot be recorded: then no
// request can be told from its replay). Nonces stay while a request with
// them could still pass the time check.
function tb_nonce_take($nonce)
{
    $dir = tb_temp_dir();
    if ($dir === null) {
        return false;
    }
    $nonces = $dir . '/tb_nonces';
    if (!is_dir($nonces) && !@mkdir($nonces, 0700) && !is_dir($nonces)) {
        return false;
    }
    $stamp = $nonces . '/.cleaned';
    $now = time();
    if (@filemtime($stamp) < $now - 60) {
        @touch($stamp);
        foreach (glob($nonces . '/n*') ?: array() as $old) {
            if (@filemtime($old) < $now - 2 * TB_SIGNATURE_WINDOW - 60) {
                @unlink($old);
            }
        }
    }
    // Exclusive creation: of two requests with one nonce only one wins.
    $handle = @fopen($nonces . '/n' . $nonce, 'x');
    if ($handle === false) {
        return false;
    }
    fclose($handle);
    return true;
}

// A signed request passes or is refused here; an unsigned one is refused
// unless $allow_unsigned. True when the request was signed.
function tb_require_signature($task, $cloud)
{
    global $allow_unsigned;
    if (isset($_POST['tb_signature'])) {
        $refusal = tb_signature_refusal($task);
        if ($refusal !== null) {
            tb_refuse($cloud, $refusal[0], $refusal[1]);
        }
        return true;
    }
    if (!$allow_unsigned) {
        // Not even the hash or key is looked at: it cannot be guessed through here.
        tb_refuse($cloud, TB_REFUSED_UNSIGNED,
            'This bridge takes only signed requests (unsigned ones are turned off by $allow_unsigned)');
    }
    return false;
}

function tb_refuse($cloud, $code, $text)
{
    http_response_code(403);
    if ($cloud) {
        tb_json($code, $text);
    } else {
        echo $code . '|' . $text;
    }
    exit;
}

function tb_temp_dir()
{
    global $temporary_dir;
    $dir = $temporary_dir;
    if ($dir === '' || ($dir[0] !== '/' && !preg_match('/^[A-Za-z]:[\\\\\/]/', $dir))) {
        $dir = __DIR__ . '/' . $dir;
    }
    if (!is_dir($dir)) {
        @mkdir($dir, 0700, true);
    }
    if (!is_dir($dir) || !is_writable($dir)) {
        return null;
    }
    $deny = $dir . '/.htaccess';
    if (!file_exists($deny)) {
        @file_put_contents($deny, "Require all denied\nDeny from all\n");
    }
    return realpath($dir);
}

// Session keys of the cloud connector: key => expiry time.
function tb_session_file()
{
    $dir = tb_temp_dir();
    return $dir === null ? null : $dir . '/tb_session_keys.json';
}

function tb_session_keys()
{
    $file = tb_session_file();
    if ($file === null || !is_file($file)) {
        return array();
    }
    $keys = json_decode((string)file_get_contents($file), true);
    if (!is_array($keys)) {
        return array();
    }
    $now = time();
    return array_filter($keys, function ($expiry) use ($now) {
        return is_int($expiry) && $expiry > $now;
    });
}

function tb_new_session_key()
{
    $file = tb_session_file();
    if ($file === null) {
        return null;
    }
    // Two sign-ins at once each read the keys, add their own and rename
    // their copy over the file: without the lock the later rename drops the
    // key the other sign-in has just handed out.
    $lock = fopen($file . '.lock', 'c');
    if ($lock === false || !flock($lock, LOCK_EX)) {
        if ($lock !== false) {
            fclose($lock);
        }
        return null;
    }
    $key = bin2hex(random_bytes(16));
    $keys = tb_session_keys();
    $keys[$key] = time() + TB_SESSION_KEY_LIFETIME;
    $tmp = $file . '.' . bin2hex(random_bytes(4));
    // Private before it takes the file's place, never readable in between.
    $written = file_put_contents($tmp, json_encode($keys)) !== false && @chmod($tmp, 0600)
        && rename($tmp, $file);
    if (!$written) {
        @unlink($tmp);
    }
    flock($lock, LOCK_UN);
    fclose($lock);
    return $written ? $key : null;
}

function tb_session_key_valid($value)
{
    if (!is_string($value) || $value === '') {
        return false;
    }
    $found = false;
    foreach (tb_session_keys() as $key => $expiry) {
        $found = hash_equals((string)$key, $value) || $found;
    }
    return $found;
}

function tb_json($code, $message, $extra = array())
{
    $reply = array('response_code' => $code);
    if ($message !== null) {
        $reply['message'] = $message;
    }
    echo json_encode(array_merge($reply, $extra));
}

function tb_shop_config()
{
    global $shop_config;
    static $loaded = false;
    if (!$loaded) {
        if (!is_file($shop_config)) {
            return false;
        }
        require_once $shop_config;
        $loaded = true;
    }
    return defined('DB_HOSTNAME') && defined('DB_USERNAME') && defined('DB_DATABASE');
}

function tb_db()
{
    static $db = null;
    if ($db !== null) {
        return $db;
    }
    if (!tb_shop_config()) {
        return 'The shop configuration (config.php) was not found or is incomplete';
    }
    $port = defined('DB_PORT') ? (int)DB_PORT : 3306;
    $link = mysqli_init();
    if (!@$link->real_connect(DB_HOSTNAME, DB_USERNAME, defined('DB_PASSWORD') ? DB_PASSWORD : '',
        DB_DATABASE, $port)) {
        return 'Cannot connect to the database: ' . mysqli_connect_error();
    }
    $link->set_charset('utf8mb4');
    $link->query("SET SESSION sql_mode = ''");
    $db = $link;
    return $db;
}

// ------------------------------------------------------------------ tasks

function tb_task_get_version($cloud)
{
    if (!$cloud) {
        echo "0\n" . TB_BRIDGE_REVISION;
        return;
    }
    $key = tb_new_session_key();
    if ($key === null) {
        tb_json(1, 'The temporary folder is not writable');
        return;
    }
    tb_json(20, null, array('revision' => TB_CLOUD_REVISION, 'module_version' => TB_MODULE_VERSION,
        'session_key' => $key));
}

function tb_task_self_test()
{
    $lines = array('PHP version: ' . PHP_VERSION);
    $lines[] = 'mysqli: ' . (extension_loaded('mysqli') ? 'available' : 'missing');
    $lines[] = 'zlib: ' . (function_exists('gzencode') ? 'available' : 'missing');
    $lines[] = 'Temporary folder writable: ' . (tb_temp_dir() !== null ? 'yes' : 'no');
    // Unauthenticated: says whether the database answers, not why it does not.
    $lines[] = 'Database: ' . (is_string(tb_db()) ? 'cannot connect' : 'connected');
    echo implode("\n", $lines);
}

function tb_task_get_config()
{
    if (!tb_shop_config()) {
        echo "1\nThe shop configuration (config.php) was not found or is incomplete";
        return;
    }
    $db = tb_db();
    $values = array(
        'database_host' => DB_HOSTNAME,
        'database_name' => DB_DATABASE,
        'database_table_prefix' => defined('DB_PREFIX') ? DB_PREFIX : '',
        'database_username' => DB_USERNAME,
        'database_password' => defined('DB_PASSWORD') ? DB_PASSWORD : '',
        'store_url' => defined('HTTP_SERVER') ? HTTP_SERVER : '',
        'php_version' => PHP_VERSION,
        'mysql_server_version' => is_string($db) ? '' : $db->server_info,
        'gzip' => function_exists('gzencode') ? '1' : '0',
        'temp_dir_writable' => tb_temp_dir() !== null ? '1' : '0',
    );
    $lines = array('0');
    foreach ($values as $name => $value) {
        $lines[] = $name . '=' . str_replace(array("\r", "\n"), '', (string)$value);
    }
    echo implode("\n", $lines);
}

// SQL post: fields hash (or key), checksum, sql. The checksum is PHP's crc32
// of the sql field exactly as it arrived.
function tb_task_put_sql()
{
    $sql = isset($_POST['sql']) && is_string($_POST['sql']) ? $_POST['sql'] : null;
    $checksum = isset($_POST['checksum']) && is_string($_POST['checksum']) ? $_POST['checksum'] : '';
    if ($sql === null) {
        echo '21|No SQL text arrived';
        return;
    }
    if (!hash_equals(sprintf('%08X', crc32($sql)), strtoupper($checksum))) {
        echo '21|Checksum mismatch';
        return;
    }
    if (strncmp($sql, TB_FRAME_MARKER, strlen(TB_FRAME_MARKER)) === 0) {
        $payload = strtr(substr($sql, strlen(TB_FRAME_MARKER)), '-_,', '+/=');
        $sql = base64_decode($payload, true);
        if ($sql === false) {
            echo '21|The SQL text is not valid Base64';
            return;
        }
    }
    $db = tb_db();
    if (is_string($db)) {
        echo '1|' . $db;
        return;
    }
    $statements = explode(TB_SQL_DELIMITER, $sql);
    foreach ($statements as $index => $statement) {
        if (trim($statement) === '') {
            continue;
        }
        $result = $db->query($statement);
        if ($result === false) {
            echo '22|' . ($index + 1) . '|' . $db->errno . ': ' . $db->error;
            return;
        }
        if ($result instanceof mysqli_result) {
            $result->free();
        }
        while ($db->more_results() && $db->next_result()) {
        }
    }
    echo '0';
}

// ------------------------------------------------------------- SQL dumps
// get_sql writes a dump of the shop database into the temporary folder and
// answers with the header of a generated file: the dump inline when it fits
// into one package, else the fragment count and the file name for
// get_sql_file. With get_dump_parts=1 the dump is cut into parts while it is
// written: get_sql_file_part_info waits for a part, and the writer ends the
// part it is writing as soon as a request waits, so each poll gets what was
// written since the one before; the last part is marked with part_last=1.
// A poll that finds no part in time while the dump goes on answers
// "2\ngenerating|<progress>" (the progress count grows while the writer
// works), so that the client can tell a slow dump from a stalled one.
//
// A dump that failed keeps its error: every poll answers it, however often
// and late the client asks (a poll whose reply was lost is asked again),
// until the client acknowledges it with get_sql_cancel or starts a new dump.
//
// One dump runs at a time per temporary folder: a new get_sql supersedes
// the one before, and get_sql_cancel stops the running one. A generated file
// stays until the client has it: it is deleted when the client releases it
// (get_sql_file with release=1), when the client asks for the next part, on
// cancel, and by age.
//
// A client may name its dump: dump_tag (32 hex digits) on get_sql and on
// get_sql_cancel. The dump's files then carry a name made from the tag, so
// that the cancel stops that dump (and no other client's) and removes its
// files even when the bridge keeps no state of it any more (a one-file dump
// whose fragments the client could not fetch), and a cancel that arrives
// before its get_sql keeps that dump from starting. Without the tag the
// cancel stops whatever dump runs, as older clients expect.

define('TB_DUMP_NAME_RE', '/^tb_dump_[0-9a-f]{16}((_p[0-9]{1,6})?\.sql(\.gz)?|\.zip)$/');

// The dump id a client's dump_tag gives; null without a (valid) tag.
function tb_dump_tag_id($tag)
{
    if (!is_string($tag) || !preg_match('/^[0-9a-f]{32}$/', $tag)) {
        return null;
    }
    return substr(hash('sha256', 'tb-dump|' . $tag), 0, 16);
}

// Left by a cancel of a tagged dump; removed by age like the dump files.
function tb_dump_cancel_mark($dir, $id)
{
    return $dir . '/tb_cancelled_' . $id;
}

function tb_dump_remove_files($dir, $id)
{
    foreach (glob($dir . '/tb_dump_' . $id . '*') ?: array() as $f) {
        @unlink($f);
    }
}

function tb_dump_state_file($dir)
{
    return $dir . '/tb_generation.json';
}

// Read-modify-write of the dump state under one lock file.
function tb_dump_state($dir, $change = null)
{
    $lock = fopen($dir . '/tb_generation.lock', 'c');
    if ($lock === false) {
        return null;
    }
    flock($lock, LOCK_EX);
    $file = tb_dump_state_file($dir);
    $state = is_file($file) ? json_decode((string)file_get_contents($file), true) : null;
    if (!is_array($state)) {
        $state = null;
    }
    if ($change !== null) {
        $state = $change($state);
        if ($state === null) {
            @unlink($file);
        } else {
            $tmp = $file . '.' . bin2hex(random_bytes(4));
            file_put_contents($tmp, json_encode($state));
            @chmod($tmp, 0600);
            rename($tmp, $file);
        }
    }
    flock($lock, LOCK_UN);
    fclose($lock);
    return $state;
}

function tb_dump_progress($dir, $table, $percent)
{
    $file = $dir . '/tb_progress.json';
    $tmp = $file . '.' . bin2hex(random_bytes(4));
    // Table first, per cent second: the client reads the members by position.
    file_put_contents($tmp, json_encode(array('table' => $table, 'percent' => (int)$percent)));
    rename($tmp, $file);
}

// The output of one dump: one file, or parts cut at statement ends (when a
// poll waits and the part holds at least $part_min bytes, or at $part_max),
// each gzip-compressed on its own when asked.
class TbDumpOutput
{
    public $dir;
    public $id;
    public $parts;
    public $compress;
    public $part_min;
    public $part_max;
    public $wanted = false;
    public $index = 0;
    public $written = 0;
    public $handle = null;
    public $files = array();
    public $last_check = 0;
    public $keepalive = false;
    public $last_keepalive = 0;
    public $keepalives = 0;
    public $progress = 0;
    public $last_beat = 0;

    function __construct($dir, $id, $parts, $compress, $part_min, $part_max)
    {
        $this->dir = $dir;
        $this->id = $id;
        $this->parts = $parts;
        $this->compress = $compress;
        $this->part_min = $part_min;
        $this->part_max = $part_max;
    }

    function name($index)
    {
        return 'tb_dump_' . $this->id . ($this->parts ? sprintf('_p%d', $index) : '') . '.sql'
            . ($this->compress ? '.gz' : '');
    }

    function open()
    {
        $path = $this->dir . '/' . $this->name($this->index);
        $this->files[] = $path;
        $this->handle = $this->compress ? gzopen($path, 'wb6') : fopen($path, 'wb');
        if ($this->handle === false) {
            $this->handle = null;
            throw new Exception('Cannot create the dump file');
        }
        @chmod($path, 0600);
        $this->written = 0;
    }

    function write_raw($text)
    {
        if ($this->handle === null) {
            $this->open();
        }
        $ok = $this->compress ? gzwrite($this->handle, $text) : fwrite($this->handle, $text);
        if ($ok === false || $ok < strlen($text)) {
            throw new Exception('Cannot write the dump file (disk full?)');
        }
        $this->written += strlen($text);
    }

    // A whole statement (or several): a part ends only between statements.
    function write($text)
    {
        if ($this->parts && $this->handle !== null && ($this->written >= $this->part_max
            || ($this->wanted && $this->written >= $this->part_min))) {
            $this->close_part();
            $this->index++;
        }
        $this->write_raw($text);
        $this->progress++;
    }

    function close_file()
    {
        if ($this->handle !== null) {
            $this->compress ? gzclose($this->handle) : fclose($this->handle);
            $this->handle = null;
        }
    }

    function close_part()
    {
        $this->close_file();
        $id = $this->id;
        $index = $this->index;
        tb_dump_state($this->dir, function ($s) use ($id, $index) {
            if ($s !== null && $s['id'] === $id) {
                $s['closed'] = $index + 1;
                $s['wanted'] = false;
            }
            return $s;
        });
        $this->wanted = false;
    }

    // Stops when the client cancelled or a newer dump took over.
    function check_stop($force = false)
    {
        $now = microtime(true);
        if (!$force && $now - $this->last_check < 0.2) {
            return;
        }
        $this->last_check = $now;
        // A long dump: the marker (which the client drops from the header)
        // keeps the generation request from timing out.
        if ($this->keepalive && $now - $this->last_keepalive > 15 && $this->keepalives < 200) {
            if ($this->last_keepalive > 0) {
                echo '{2C6ADA679885438688E6C9329B347146}';
                flush();
                $this->keepalives++;
            }
            $this->last_keepalive = $now;
        }
        // The progress count goes into the state about once a second, for
        // the polls to report.
        if ($now - $this->last_beat >= 1) {
            $this->last_beat = $now;
            $id = $this->id;
            $progress = $this->progress;
            $state = tb_dump_state($this->dir, function ($s) use ($id, $progress) {
                if ($s !== null && $s['id'] === $id) {
                    $s['progress'] = $progress;
                }
                return $s;
            });
        } else {
            $state = tb_dump_state($this->dir);
        }
        if ($state === null || $state['id'] !== $this->id) {
            throw new Exception('The dump was superseded by a newer one');
        }
        if (!empty($state['cancelled'])) {
            throw new Exception('Operation aborted by the client');
        }
        $this->wanted = !empty($state['wanted']);
    }

    // A deliberate pause is work too: it counts as progress, and a cancel
    // still stops the dump during it.
    function pause($ms)
    {
        $end = microtime(true) + $ms / 1000;
        while (($left = $end - microtime(true)) > 0) {
            usleep((int)(min(0.2, $left) * 1000000));
            $this->progress++;
            $this->check_stop();
        }
    }

    function remove_files()
    {
        $this->close_file();
        foreach ($this->files as $f) {
            @unlink($f);
        }
    }
}

function tb_sql_value($db, $value, $field)
{
    if ($value === null) {
        return 'NULL';
    }
    $numeric = array(MYSQLI_TYPE_TINY, MYSQLI_TYPE_SHORT, MYSQLI_TYPE_LONG, MYSQLI_TYPE_LONGLONG,
        MYSQLI_TYPE_INT24, MYSQLI_TYPE_FLOAT, MYSQLI_TYPE_DOUBLE, MYSQLI_TYPE_DECIMAL,
        MYSQLI_TYPE_NEWDECIMAL, MYSQLI_TYPE_YEAR);
    if (in_array($field->type, $numeric, true) && is_numeric($value)) {
        return $value;
    }
    if ($field->charsetnr == 63 && $value !== '' && !in_array($field->type, $numeric, true)) {
        return '0x' . bin2hex($value); // binary data stays byte for byte
    }
    return "'" . $db->real_escape_string($value) . "'";
}

function tb_quote_name($name)
{
    return '`' . str_replace('`', '``', $name) . '`';
}

// The base tables to dump: the given names (without prefix) that exist with
// the prefix, else every table of the prefix, else all.
function tb_dump_tables($db, $prefix, $include)
{
    $result = $db->query('SHOW FULL TABLES');
    if ($result === false) {
        throw new Exception('Cannot list the tables: ' . $db->error);
    }
    $all = array();
    while ($row = $result->fetch_row()) {
        if ($row[1] === 'BASE TABLE') {
            $all[$row[0]] = true;
        }
    }
    $result->free();
    $tables = array();
    if ($include !== '') {
        foreach (explode(';', $include) as $name) {
            $name = trim($name);
            if ($name !== '' && isset($all[$prefix . $name])) {
                $tables[$prefix . $name] = true;
            }
        }
        $tables = array_keys($tables);
    } else {
        foreach (array_keys($all) as $name) {
            if ($prefix === '' || strncmp($name, $prefix, strlen($prefix)) === 0) {
                $tables[] = (string)$name;
            }
        }
    }
    sort($tables, SORT_STRING);
    return $tables;
}

function tb_write_dump_own($db, $out, $tables)
{
    global $dump_table_pause_ms;
    $out->write("SET NAMES utf8mb4;\nSET FOREIGN_KEY_CHECKS = 0;\nSET SQL_MODE = 'NO_AUTO_VALUE_ON_ZERO';\n");
    foreach ($tables as $index => $table) {
        $out->check_stop(true);
        tb_dump_progress($out->dir, $table, 100 * $index / max(1, count($tables)));
        $quoted = tb_quote_name($table);
        $create = $db->query('SHOW CREATE TABLE ' . $quoted);
        if ($create === false) {
            if ($db->errno == 1146) {
                continue; // dropped since the list was read
            }
            throw new Exception('Cannot read the table ' . $table . ': ' . $db->error);
        }
        $row = $create->fetch_row();
        $create->free();
        $out->write("\nDROP TABLE IF EXISTS " . $quoted . ";\n" . $row[1] . ";\n");
        $rows = $db->query('SELECT * FROM ' . $quoted, MYSQLI_USE_RESULT);
        if ($rows === false) {
            throw new Exception('Cannot read the table ' . $table . ': ' . $db->error);
        }
        $fields = $rows->fetch_fields();
        $batch = array();
        $batch_size = 0;
        while (($values = $rows->fetch_row()) !== null) {
            $items = array();
            foreach ($values as $i => $value) {
                $items[] = tb_sql_value($db, $value, $fields[$i]);
            }
            $line = '(' . implode(',', $items) . ')';
            $batch[] = $line;
            $batch_size += strlen($line);
            if (count($batch) >= 500 || $batch_size > 512 * 1024) {
                $out->write('INSERT INTO ' . $quoted . ' VALUES ' . implode(",\n", $batch) . ";\n");
                $batch = array();
                $batch_size = 0;
                $out->check_stop();
            }
        }
        $rows->free();
        if ($batch) {
            $out->write('INSERT INTO ' . $quoted . ' VALUES ' . implode(",\n", $batch) . ";\n");
        }
        if ($dump_table_pause_ms > 0) {
            $out->pause((int)$dump_table_pause_ms);
        }
    }
    $out->write("SET FOREIGN_KEY_CHECKS = 1;\n");
}

// The dump program when this server lets PHP start programs and has one.
function tb_dump_program()
{
    global $dump_program;
    if ($dump_program !== 'auto' || !function_exists('proc_open')) {
        return null;
    }
    $disabled = array_map('trim', explode(',', (string)ini_get('disable_functions')));
    if (in_array('proc_open', $disabled, true)) {
        return null;
    }
    $dirs = array_merge(explode(PATH_SEPARATOR, (string)getenv('PATH')), array('/usr/bin', '/usr/local/bin'));
    foreach (array('mariadb-dump', 'mysqldump') as $name) {
        foreach ($dirs as $d) {
            if ($d !== '' && @is_executable($d . '/' . $name)) {
                return $d . '/' . $name;
            }
        }
    }
    return null;
}

// mariadb-dump's output goes through the same output as the own writer, so
// parts, compression and cancel work alike. The password travels in a
// private option file, never on the command line.
function tb_write_dump_program($program, $db, $out, $tables)
{
    global $dump_table_pause_ms;
    if (!$tables) {
        $out->write("SET NAMES utf8mb4;\n");
        return;
    }
    $options = $out->dir . '/tb_dump_' . $out->id . '.cnf';
    $port = defined('DB_PORT') ? (int)DB_PORT : 3306;
    $quote = function ($v) {
        return '"' . addcslashes((string)$v, "\"\\") . '"';
    };
    $cnf = "[client]\nuser=" . $quote(DB_USERNAME) . "\npassword="
        . $quote(defined('DB_PASSWORD') ? DB_PASSWORD : '') . "\nhost=" . $quote(DB_HOSTNAME)
        . "\nport=" . $port . "\n";
    $old = umask(077);
    $ok = file_put_contents($options, $cnf);
    umask($old);
    if ($ok === false) {
        throw new Exception('Cannot write the option file of the dump program');
    }
    $args = array($program, '--defaults-extra-file=' . $options, '--single-transaction', '--quick',
        '--skip-lock-tables', '--skip-add-locks', '--hex-blob', '--default-character-set=utf8mb4',
        '--no-tablespaces', '--skip-triggers', '--skip-comments', '--skip-dump-date',
        '--net-buffer-length=524288', '--', DB_DATABASE);
    foreach ($tables as $t) {
        $args[] = $t;
    }
    $pipes = array();
    $proc = proc_open($args, array(1 => array('pipe', 'w'), 2 => array('file', $options . '.err', 'w')), $pipes);
    if (!is_resource($proc)) {
        @unlink($options);
        throw new Exception('Cannot start the dump program');
    }
    $count = count($tables);
    $seen = 0;
    $pending = '';
    try {
        while (($line = fgets($pipes[1])) !== false) {
            if (strncmp($line, 'DROP TABLE IF EXISTS `', 22) === 0) {
                $name = str_replace('``', '`', substr(rtrim($line), 22, -2));
                tb_dump_progress($out->dir, $name, 100 * $seen / max(1, $count));
                $seen++;
                $out->check_stop(true);
                if ($dump_table_pause_ms > 0 && $seen > 1) {
                    $out->pause((int)$dump_table_pause_ms);
                }
            }
            $pending .= $line;
            // Statements end with ";" at a line end; values never hold a raw line break.
            if (substr($line, -2) === ";\n") {
                $out->write($pending);
                $pending = '';
                $out->check_stop();
            }
        }
        if ($pending !== '') {
            $out->write($pending);
        }
    } catch (Exception $e) {
        proc_terminate($proc);
        fclose($pipes[1]);
        proc_close($proc);
        @unlink($options);
        @unlink($options . '.err');
        throw $e;
    }
    fclose($pipes[1]);
    $status = proc_close($proc);
    $errors = trim((string)@file_get_contents($options . '.err'));
    @unlink($options);
    @unlink($options . '.err');
    if ($status !== 0) {
        throw new Exception('The dump program failed: ' . $errors);
    }
}

function tb_database_charset($db)
{
    $charset = 'utf8mb4';
    $result = $db->query('SELECT @@character_set_database');
    if ($result !== false) {
        $charset = strtolower((string)$result->fetch_row()[0]);
        $result->free();
    }
    return $charset;
}

// Dumps of earlier days are of no use any more (a client that never
// released its files, a dump that was given up).
function tb_dump_cleanup($dir)
{
    $files = array_merge(glob($dir . '/tb_dump_*') ?: array(), glob($dir . '/tb_cancelled_*') ?: array());
    foreach ($files as $old) {
        if (@filemtime($old) < time() - 86400) {
            @unlink($old);
        }
    }
}

function tb_package_size()
{
    $package = (int)tb_param('package_size');
    return $package < 1024 ? 1024 * 1024 : $package;
}

// The header of a fragmented file: compressed|count|size|charset, then the name.
function tb_file_header($path, $compressed, $package, $charset)
{
    $size = filesize($path);
    $count = max(1, (int)ceil($size / $package));
    return "0\n" . ($compressed ? '1' : '0') . '|' . $count . '|' . $size . '|' . $charset . "\n"
        . basename($path) . '|' . basename($path) . "\n";
}

function tb_task_get_sql()
{
    global $compress_dumps;
    $dir = tb_temp_dir();
    if ($dir === null) {
        echo "1\nThe temporary folder is not writable";
        return;
    }
    $db = tb_db();
    if (is_string($db)) {
        echo "1\n" . $db;
        return;
    }
    $parts = tb_param('get_dump_parts') === '1';
    $tagged = tb_dump_tag_id(tb_param('dump_tag'));
    if (tb_param('only_continue') === '1') {
        // A restart of the generation request goes on with the running
        // dump; a new dump would hand out parts that do not follow the ones
        // the client already has.
        $state = tb_dump_state($dir);
        if ($state !== null && $tagged !== null && $state['id'] !== $tagged) {
            $state = null; // another client's dump
        }
        if ($state !== null && !empty($state['error'])) {
            echo "1\n" . $state['error'];
        } elseif ($state !== null && empty($state['cancelled'])) {
            echo "0\n";
        } else {
            echo "1\nThere is no dump to continue: it ended or was cancelled";
        }
        return;
    }
    tb_dump_cleanup($dir);
    if ($tagged !== null && is_file(tb_dump_cancel_mark($dir, $tagged))) {
        echo "1\nOperation aborted by the client";
        return;
    }
    @ignore_user_abort(true);
    @set_time_limit(0);
    $package = tb_package_size();
    // Compressed when the client asks for it and zlib is there.
    $compress = $compress_dumps && tb_param('compress') === '1' && function_exists('gzopen');
    $id = $tagged !== null ? $tagged : bin2hex(random_bytes(8));
    tb_dump_state($dir, function ($s) use ($id, $parts, $compress, $package) {
        return array('id' => $id, 'parts' => $parts, 'compress' => $compress, 'package' => $package, 'closed' => 0,
            'given' => 0, 'done' => false, 'error' => '', 'cancelled' => false);
    });
    tb_dump_progress($dir, '', 0);
    // A part ends only when a poll asks for one: a client polling seldom
    // gets few large parts rather than many waiting ones.
    $out = new TbDumpOutput($dir, $id, $parts, $compress, max(8192, $package), PHP_INT_MAX);
    $out->keepalive = true;
    try {
        $tables = tb_dump_tables($db, (string)tb_param('db_prefix'), (string)tb_param('include_tables'));
        $program = tb_dump_program();
        if ($program !== null) {
            tb_write_dump_program($program, $db, $out, $tables);
        } else {
            tb_write_dump_own($db, $out, $tables);
        }
        if ($out->handle === null) {
            $out->open();
        }
        $out->close_file();
        $out->check_stop(true);
    } catch (Exception $e) {
        $out->remove_files();
        $message = $e->getMessage();
        tb_dump_state($dir, function ($s) use ($id, $message) {
            if ($s !== null && $s['id'] === $id) {
                $s['error'] = $message;
                $s['done'] = true;
            }
            return $s;
        });
        echo "1\n" . $message;
        return;
    }
    tb_dump_progress($dir, '', 100);
    $charset = tb_database_charset($db);
    $closed = $out->index + 1;
    tb_dump_state($dir, function ($s) use ($id, $closed, $charset) {
        if ($s !== null && $s['id'] === $id) {
            $s['closed'] = $closed;
            $s['done'] = true;
            $s['charset'] = $charset;
        }
        return $s;
    });
    if ($parts) {
        echo "0\n";
        return;
    }
    tb_dump_state($dir, function ($s) use ($id) {
        return ($s !== null && $s['id'] === $id) ? null : $s;
    });
    $path = $out->files[0];
    if (filesize($path) <= $package) {
        echo "0\n" . ($compress ? '1' : '0') . "\n";
        readfile($path);
        @unlink($path);
        return;
    }
    echo tb_file_header($path, $compress, $package, $charset);
}

// The next finished part of the running dump; waits up to $part_wait_seconds for one.
function tb_task_get_sql_file_part_info()
{
    global $part_wait_seconds;
    $dir = tb_temp_dir();
    if ($dir === null) {
        echo "1\nThe temporary folder is not writable";
        return;
    }
    tb_dump_cleanup($dir);
    // The client asks for the next part only once it has the ones before.
    tb_dump_state($dir, function ($s) use ($dir) {
        if ($s !== null && !empty($s['parts'])) {
            for ($i = 0; $i < $s['given']; $i++) {
                @unlink($dir . '/tb_dump_' . $s['id'] . sprintf('_p%d', $i) . '.sql'
                    . ($s['compress'] ? '.gz' : ''));
            }
        }
        return $s;
    });
    $deadline = microtime(true) + max(1, (int)$part_wait_seconds);
    while (true) {
        $reply = null;
        $state = tb_dump_state($dir, function ($s) use (&$reply, $dir) {
            if ($s === null || empty($s['parts'])) {
                $reply = "1\nNo dump is being generated";
                return $s;
            }
            if ($s['error'] !== '') {
                $reply = "1\n" . $s['error'];
                // Parts not handed out are of no use now.
                foreach (glob($dir . '/tb_dump_' . $s['id'] . '_p*') ?: array() as $f) {
                    @unlink($f);
                }
                return $s; // kept for the next poll, until cancel or a new dump
            }
            if ($s['given'] >= $s['closed'] && !$s['done']) {
                $s['wanted'] = true; // the writer ends its part for us
            }
            if ($s['given'] < $s['closed']) {
                $index = $s['given'];
                $s['given']++;
                $last = $s['done'] && $s['given'] >= $s['closed'];
                $reply = array($index, $last, $s['compress'], isset($s['charset']) ? $s['charset'] : '',
                    $s['id'], $s['package']);
                return $last ? null : $s;
            }
            return $s;
        });
        if (is_string($reply)) {
            echo $reply;
            return;
        }
        if (is_array($reply)) {
            // Fragments of the package size the dump was asked with.
            list($index, $last, $compress, $charset, $id, $package) = $reply;
            $path = $dir . '/tb_dump_' . $id . sprintf('_p%d', $index) . '.sql' . ($compress ? '.gz' : '');
            if (!is_file($path)) {
                echo "1\nThe dump part is missing";
                return;
            }
            echo tb_file_header($path, $compress, $package, $charset)
                . ($last ? "part_last=1\n" : '');
            return;
        }
        if (microtime(true) > $deadline) {
            // Still being written: the progress count tells the client
            // whether the dump moves on.
            echo "2\ngenerating|" . (isset($state['progress']) ? (int)$state['progress'] : 0) . "\n";
            return;
        }
        usleep(100000);
    }
}

// Names come only from get_sql: anything else is refused.
function tb_task_get_sql_file()
{
    $name = (string)tb_param('filename');
    $dir = tb_temp_dir();
    if ($dir === null || !preg_match(TB_DUMP_NAME_RE, $name) || !is_file($dir . '/' . $name)) {
        tb_fail(404, 'No such generated file');
    }
    $position = (int)tb_param('position');
    $package = tb_package_size();
    if ($position < 0) {
        tb_fail(400, 'Bad position');
    }
    $path = $dir . '/' . $name;
    if (tb_param('release') === '1') {
        // The client has the whole file.
        @unlink($path);
        tb_dump_cleanup($dir);
        echo '0';
        return;
    }
    $data = file_get_contents($path, false, null, $position * $package, $package);
    if ($data === false) {
        $data = '';
    }
    header('Content-Type: application/octet-stream');
    header('Content-Length-Alternative: ' . strlen($data));
    echo $data;
}

function tb_task_get_sql_progress()
{
    $dir = tb_temp_dir();
    $progress = $dir === null ? false : @file_get_contents($dir . '/tb_progress.json');
    echo '1|' . ($progress === false ? json_encode(array('table' => '', 'percent' => 0)) : $progress);
}

function tb_task_get_sql_cancel()
{
    $dir = tb_temp_dir();
    if ($dir !== null) {
        $tagged = tb_dump_tag_id(tb_param('dump_tag'));
        // The running dump stops (it finds no state of its own any more),
        // and what it generated is not served any more. A tagged cancel
        // leaves another client's dump alone.
        tb_dump_state($dir, function ($s) use ($dir, $tagged) {
            if ($s === null || ($tagged !== null && $s['id'] !== $tagged)) {
                return $s;
            }
            tb_dump_remove_files($dir, $s['id']);
            return null;
        });
        if ($tagged !== null) {
            tb_dump_remove_files($dir, $tagged);
            @touch(tb_dump_cancel_mark($dir, $tagged));
        }
    }
    echo '1|';
}

// ------------------------------------------------------ store file archive

// The folders of ignore_dir ("," or ";" between them) as paths relative to
// the shop's root: "/tmp", "tmp/" and "tmp" all name <root>/tmp. A path
// with a ".." step names nothing inside the root and is passed over.
function tb_archive_ignored($text)
{
    $ignored = array();
    foreach (preg_split('/[,;]/', str_replace('\\', '/', (string)$text)) as $path) {
        $steps = array();
        foreach (explode('/', $path) as $step) {
            $step = trim($step);
            if ($step !== '' && $step !== '.') {
                $steps[] = $step;
            }
        }
        if ($steps !== array() && !in_array('..', $steps, true) && strpos($path, "\0") === false) {
            $ignored[implode('/', $steps)] = true;
        }
    }
    return $ignored;
}

// A zip archive written entry by entry: each entry's data streamed
// (deflated when zlib can) and its local header completed afterwards, so
// no file is ever read whole. Without zip64: an archive that would pass
// 4 GiB is refused.
class TbZipWriter
{
    public $handle;
    public $central = '';
    public $count = 0;

    function __construct($path)
    {
        $this->handle = fopen($path, 'w+b');
        if ($this->handle === false) {
            $this->handle = null;
            throw new Exception('Cannot create the archive file');
        }
        @chmod($path, 0600);
    }

    function put($bytes)
    {
        if (fwrite($this->handle, $bytes) !== strlen($bytes)) {
            throw new Exception('Cannot write the archive file (disk full?)');
        }
    }

    function check_offset($offset)
    {
        if ($offset >= 0xFFFFFFFF) {
            throw new Exception('The shop\'s files do not fit into an archive of 4 GiB');
        }
    }

    function local_header($head, $name)
    {
        $this->put(pack('V', 0x04034b50) . $head . pack('VVVvv', 0, 0, 0, strlen($name), 0) . $name);
    }

    function add_file($name, $path, $mtime)
    {
        $in = @fopen($path, 'rb');
        if ($in === false) {
            return; // unreadable for the web server: not the shop's to hand out
        }
        $offset = ftell($this->handle);
        $this->check_offset($offset);
        $deflate = function_exists('deflate_init') ? deflate_init(ZLIB_ENCODING_RAW, array('level' => 6)) : false;
        $time = getdate($mtime);
        $dos_time = ($time['hours'] << 11) | ($time['minutes'] << 5) | ($time['seconds'] >> 1);
        $dos_date = (max(0, $time['year'] - 1980) << 9) | ($time['mon'] << 5) | $time['mday'];
        $head = pack('vvvvv', 20, 0x0800, $deflate === false ? 0 : 8, $dos_time, $dos_date);
        $this->local_header($head, $name);
        $crc = hash_init('crc32b');
        $packed = 0;
        $size = 0;
        while (!feof($in)) {
            $chunk = fread($in, 1048576);
            if ($chunk === false || $chunk === '') {
                break;
            }
            hash_update($crc, $chunk);
            $size += strlen($chunk);
            $out = $deflate === false ? $chunk : deflate_add($deflate, $chunk, ZLIB_NO_FLUSH);
            $this->put($out);
            $packed += strlen($out);
            $this->check_offset($offset + $packed);
        }
        fclose($in);
        if ($deflate !== false) {
            $out = deflate_add($deflate, '', ZLIB_FINISH);
            $this->put($out);
            $packed += strlen($out);
        }
        $this->check_offset($offset + $packed);
        $crc = unpack('N', hash_final($crc, true));
        $sizes = pack('VVV', $crc[1], $packed, $size);
        $end = ftell($this->handle);
        fseek($this->handle, $offset + 14);
        $this->put($sizes);
        fseek($this->handle, $end);
        $this->central .= pack('Vv', 0x02014b50, 0x0314) . $head . $sizes
            . pack('vvvvvVV', strlen($name), 0, 0, 0, 0, 0100644 << 16, $offset) . $name;
        $this->count++;
    }

    function add_dir($name)
    {
        $offset = ftell($this->handle);
        $this->check_offset($offset);
        $head = pack('vvvvv', 20, 0x0800, 0, 0, 0x21);
        $this->local_header($head, $name);
        $this->central .= pack('Vv', 0x02014b50, 0x0314) . $head . pack('VVV', 0, 0, 0)
            . pack('vvvvvVV', strlen($name), 0, 0, 0, 0, (040755 << 16) | 0x10, $offset) . $name;
        $this->count++;
    }

    function close()
    {
        $offset = ftell($this->handle);
        $this->check_offset($offset + strlen($this->central));
        if ($this->count > 0xFFFF) {
            throw new Exception('The shop has too many files for one archive');
        }
        $this->put($this->central . pack('VvvvvVVv', 0x06054b50, 0, 0, $this->count, $this->count,
            strlen($this->central), $offset, 0));
        fclose($this->handle);
        $this->handle = null;
    }
}

// Walks the shop's root (a real path): links are never followed (neither to
// files nor to folders), so every path met is a real path; the files and
// folders of $skip (real paths) are left out.
function tb_archive_walk($zip, $root, $relative, $ignored, $skip)
{
    $entries = @scandir($relative === '' ? $root : $root . '/' . $relative);
    if ($entries === false) {
        return;
    }
    foreach ($entries as $entry) {
        if ($entry === '.' || $entry === '..') {
            continue;
        }
        $name = $relative === '' ? $entry : $relative . '/' . $entry;
        $path = rtrim($root, '/') . '/' . $name;
        if (is_link($path) || isset($ignored[$name]) || isset($skip[$path])) {
            continue;
        }
        if (is_dir($path)) {
            $zip->add_dir($name . '/');
            tb_archive_walk($zip, $root, $name, $ignored, $skip);
        } elseif (is_file($path)) {
            $zip->add_file($name, $path, (int)@filemtime($path));
        }
    }
}

// An archive of the shop's files, handed over as a generated file. Never
// in it: the bridge's own file (its password) and temporary folder; the
// shop's config.php (its database password) only with include_config=1.
function tb_task_get_store_file_archive()
{
    global $store_root, $shop_config;
    $dir = tb_temp_dir();
    if ($dir === null) {
        echo "1\nThe temporary folder is not writable";
        return;
    }
    $root = realpath($store_root !== '' ? $store_root : dirname($shop_config));
    if ($root === false || !is_dir($root)) {
        echo "1\nThe shop's root folder was not found";
        return;
    }
    tb_dump_cleanup($dir);
    @ignore_user_abort(true);
    @set_time_limit(0);
    // The temporary folder as a real path: by default it is named through
    // "./" beside this file.
    $skip = array((string)realpath(__FILE__) => true, (string)realpath($dir) => true);
    if (tb_param('include_config') !== '1') {
        foreach (array($root . '/config.php', $shop_config) as $config) {
            if (realpath($config) !== false) {
                $skip[realpath($config)] = true;
            }
        }
    }
    $path = $dir . '/tb_dump_' . bin2hex(random_bytes(8)) . '.zip';
    $zip = null;
    try {
        $zip = new TbZipWriter($path);
        tb_archive_walk($zip, $root, '', tb_archive_ignored(tb_param('ignore_dir')), $skip);
        $zip->close();
    } catch (Exception $e) {
        if ($zip !== null && $zip->handle !== null) {
            fclose($zip->handle);
        }
        @unlink($path);
        echo "1\n" . $e->getMessage();
        return;
    }
    echo tb_file_header($path, true, tb_package_size(), '');
}

// The shop's language texts of one folder (shipping and payment titles):
// vars_main_dir is a folder below the shop's catalog/language/, relative to
// the shop's root; vars_names the comma-separated names of the $_ entries
// wanted. Each *.php file directly in that folder is read in a scope of its
// own and answered as "1|" and a JSON object: the file's path (as asked,
// not the server's) -> name -> text, only the names asked for. A folder
// that leaves catalog/language/ (by "..", an absolute path or a link) is
// refused, as is a name that is no plain identifier.
function tb_language_values($file)
{
    // No variable of the bridge is in reach of the shop's file here.
    $read = static function () {
        $_ = array();
        include func_get_arg(0);
        return $_;
    };
    ob_start();
    try {
        $values = $read($file);
    } catch (Throwable $e) {
        $values = array();
    }
    ob_end_clean();
    return is_array($values) ? $values : array();
}

function tb_task_get_var_from_script()
{
    global $shop_config;
    $names = explode(',', (string)tb_param('vars_names'));
    foreach ($names as $name) {
        if (!preg_match('/^[A-Za-z0-9_]+$/', $name)) {
            tb_fail(400, '0|vars_names must be plain identifiers');
        }
    }
    $folder = rtrim(str_replace('\\', '/', (string)tb_param('vars_main_dir')), '/');
    if ($folder === '' || strpos($folder, "\0") !== false || strpos($folder, '..') !== false
        || $folder[0] === '/' || preg_match('/^[A-Za-z]:/', $folder)) {
        tb_fail(403, '0|The folder must lie inside catalog/language/');
    }
    $root = realpath(dirname($shop_config) . '/catalog/language');
    if ($root === false) {
        echo '0|The shop has no catalog/language folder';
        return;
    }
    $dir = realpath(dirname($shop_config) . '/' . $folder);
    if ($dir !== false && strpos($dir, $root . DIRECTORY_SEPARATOR) !== 0) {
        tb_fail(403, '0|The folder must lie inside catalog/language/');
    }
    if ($dir === false || !is_dir($dir)) {
        echo '0|No such folder';
        return;
    }
    $files = scandir($dir);
    $reply = array();
    foreach ($files === false ? array() : $files as $entry) {
        $file = $dir . DIRECTORY_SEPARATOR . $entry;
        // Only the folder's own files: a link to a file elsewhere is passed over.
        if (substr($entry, -4) !== '.php' || !is_file($file)
            || dirname((string)realpath($file)) !== $dir) {
            continue;
        }
        $values = tb_language_values($file);
        $texts = array();
        foreach ($names as $name) {
            if (isset($values[$name]) && is_scalar($values[$name])) {
                $texts[$name] = $values[$name];
            }
        }
        $reply[$folder . '/' . $entry] = $texts;
    }
    $flags = JSON_FORCE_OBJECT | (defined('JSON_INVALID_UTF8_SUBSTITUTE') ? JSON_INVALID_UTF8_SUBSTITUTE : 0);
    echo '1|' . json_encode($reply, $flags);
}

// ------------------------------------------------------------- file tasks
//
// The transfer queue's file tasks work on the shop's image folder only
// ($image_dir, by default image/ beside config.php). The query's "path" is
// relative to it: empty paths, NUL, backslashes, absolute paths and ".."
// segments are refused, and the resolved path (links followed) must lie
// inside the folder. Replies are "20" (done), "19|text" (refused for good:
// trying again gives the same), "22|text" (failed this time), or JSON with
// "response_code" and "message" for listings and file information.

// The image folder as a real path, or null.
function tb_image_root()
{
    global $image_dir, $shop_config;
    $dir = $image_dir !== '' ? $image_dir : dirname($shop_config) . '/image';
    $root = realpath($dir);
    return ($root === false || !is_dir($root)) ? null : $root;
}

function tb_file_reply($code, $text = '')
{
    echo $text === '' ? (string)$code : $code . '|' . str_replace(array("\r", "\n"), ' ', $text);
    exit;
}

// The checked relative path of the query's "path" (a folder when $folder),
// refused with code 19 when it does not lie inside the image folder.
function tb_image_relative($folder)
{
    $path = tb_param('path');
    if (!is_string($path)) {
        tb_file_reply(19, 'No path given');
    }
    if ($folder) {
        $path = trim($path, '/');
    }
    if (strpos($path, "\0") !== false || strpos($path, '\\') !== false
        || ($path !== '' && $path[0] === '/') || preg_match('/^[A-Za-z]:/', $path)
        || ($path === '' && !$folder)) {
        tb_file_reply(19, 'The path must lie inside the image folder');
    }
    foreach ($path === '' ? array() : explode('/', $path) as $segment) {
        if ($segment === '' || $segment === '.' || $segment === '..') {
            tb_file_reply(19, 'The path must lie inside the image folder');
        }
    }
    return $path;
}

function tb_inside($root, $real)
{
    return $real === $root || strpos($real, $root . DIRECTORY_SEPARATOR) === 0;
}

// The real path of an existing entry below the image folder.
function tb_image_existing($root, $relative)
{
    $real = realpath($relative === '' ? $root : $root . '/' . $relative);
    if ($real === false) {
        return null;
    }
    if (!tb_inside($root, $real)) {
        tb_file_reply(19, 'The path must lie inside the image folder');
    }
    return $real;
}

// Names the web server might run or obey are never written.
function tb_storable_name($name)
{
    return $name !== '' && $name[0] !== '.'
        && !preg_match('/\.(php[0-9]?|phtml|phar|pht|phps|cgi|pl|py|sh|asp|aspx|jsp|shtml|htaccess|htpasswd|ini)$/i', $name)
        && !preg_match('/\.(php[0-9]?|phtml|phar)\./i', $name);
}

// Picture content of the kinds a shop shows.
function tb_is_picture($bytes)
{
    if (!is_string($bytes) || $bytes === '') {
        return false;
    }
    $info = @getimagesizefromstring($bytes);
    if ($info === false) {
        return false;
    }
    $types = array(IMAGETYPE_GIF, IMAGETYPE_JPEG, IMAGETYPE_PNG, IMAGETYPE_BMP);
    if (defined('IMAGETYPE_WEBP')) {
        $types[] = IMAGETYPE_WEBP;
    }
    return in_array($info[2], $types, true);
}

// Fetches a picture from an http(s) address (redirects only to http(s)).
function tb_fetch_picture($url)
{
    $scheme = strtolower((string)parse_url($url, PHP_URL_SCHEME));
    if (($scheme !== 'http' && $scheme !== 'https') || filter_var($url, FILTER_VALIDATE_URL) === false) {
        tb_file_reply(19, 'Only http:// and https:// addresses are fetched');
    }
    $limit = 64 * 1024 * 1024;
    if (function_exists('curl_init')) {
        $c = curl_init($url);
        $protocols = CURLPROTO_HTTP | CURLPROTO_HTTPS;
        curl_setopt_array($c, array(CURLOPT_RETURNTRANSFER => true, CURLOPT_FOLLOWLOCATION => true,
            CURLOPT_MAXREDIRS => 5, CURLOPT_PROTOCOLS => $protocols, CURLOPT_REDIR_PROTOCOLS => $protocols,
            CURLOPT_SSL_VERIFYPEER => true, CURLOPT_SSL_VERIFYHOST => 2, CURLOPT_CONNECTTIMEOUT => 30,
            CURLOPT_TIMEOUT => 600));
        $bytes = curl_exec($c);
        $status = (int)curl_getinfo($c, CURLINFO_RESPONSE_CODE);
        $error = curl_error($c);
        curl_close($c);
        if ($bytes === false || $status >= 400) {
            tb_file_reply(22, 'Cannot fetch the picture: ' . ($error !== '' ? $error : 'HTTP ' . $status));
        }
    } else {
        // The http wrapper follows redirects only to http and https.
        $context = stream_context_create(array(
            'http' => array('follow_location' => 1, 'max_redirects' => 5, 'timeout' => 600,
                'ignore_errors' => false),
            'ssl' => array('verify_peer' => true, 'verify_peer_name' => true)));
        $bytes = @file_get_contents($url, false, $context, 0, $limit + 1);
        if ($bytes === false) {
            tb_file_reply(22, 'Cannot fetch the picture');
        }
    }
    if (strlen($bytes) > $limit) {
        tb_file_reply(19, 'The picture is too large');
    }
    if (!tb_is_picture($bytes)) {
        tb_file_reply(19, 'The address gives no picture');
    }
    return $bytes;
}

function tb_task_file_upload()
{
    $root = tb_image_root();
    if ($root === null) {
        tb_file_reply(19, 'The shop has no image folder');
    }
    $relative = tb_image_relative(false);
    if (!tb_storable_name(basename($relative))) {
        tb_file_reply(19, 'Files of this name are not stored');
    }
    $url = tb_post_field('image_url');
    if ($url !== '') {
        $bytes = tb_fetch_picture($url);
    } elseif (isset($_FILES['file']) && is_array($_FILES['file']) && !is_array($_FILES['file']['name'])
        && $_FILES['file']['error'] === UPLOAD_ERR_OK && is_uploaded_file($_FILES['file']['tmp_name'])) {
        $bytes = file_get_contents($_FILES['file']['tmp_name']);
        if ($bytes === false) {
            tb_file_reply(22, 'The uploaded file cannot be read');
        }
    } else {
        tb_file_reply(19, 'Neither a file nor an image_url was sent');
    }
    // The folders below the image folder, each checked after it exists.
    $dir = $root;
    $segments = explode('/', $relative);
    array_pop($segments);
    foreach ($segments as $segment) {
        $next = $dir . '/' . $segment;
        // Another upload may make the same folder at the same moment.
        if (!is_dir($next) && !@mkdir($next, 0755) && !is_dir($next)) {
            tb_file_reply(22, 'Cannot create the folder ' . $segment);
        }
        $dir = realpath($next);
        if ($dir === false || !tb_inside($root, $dir)) {
            tb_file_reply(19, 'The path must lie inside the image folder');
        }
    }
    $target = $dir . '/' . basename($relative);
    if (is_link($target) || is_dir($target)) {
        tb_file_reply(19, 'The path names no file');
    }
    $tmp = $dir . '/.tb_upload_' . bin2hex(random_bytes(8));
    if (@file_put_contents($tmp, $bytes) !== strlen($bytes) || !@rename($tmp, $target)) {
        @unlink($tmp);
        tb_file_reply(22, 'Cannot write ' . $relative);
    }
    @chmod($target, 0644);
    tb_file_reply(20);
}

function tb_task_file_download()
{
    $root = tb_image_root();
    if ($root === null) {
        tb_file_reply(19, 'The shop has no image folder');
    }
    $relative = tb_image_relative(false);
    $real = tb_image_existing($root, $relative);
    if ($real === null || !is_file($real)) {
        tb_file_reply(19, 'No such file: ' . $relative);
    }
    header('Content-Type: application/octet-stream');
    readfile($real);
}

function tb_task_file_delete()
{
    $root = tb_image_root();
    if ($root === null) {
        tb_file_reply(19, 'The shop has no image folder');
    }
    $relative = tb_image_relative(false);
    $full = $root . '/' . $relative;
    // A link is removed itself; what it points to stays.
    if (is_link($full)) {
        $parent = realpath(dirname($full));
        if ($parent === false || !tb_inside($root, $parent)) {
            tb_file_reply(19, 'The path must lie inside the image folder');
        }
        $real = $parent . '/' . basename($full);
    } else {
        $real = tb_image_existing($root, $relative);
    }
    if ($real === null || (!is_file($real) && !is_link($real))) {
        tb_file_reply(19, 'No such file: ' . $relative);
    }
    if (!@unlink($real)) {
        tb_file_reply(22, 'Cannot delete ' . $relative);
    }
    tb_file_reply(20);
}

function tb_task_file_list()
{
    $root = tb_image_root();
    if ($root === null) {
        tb_json(19, 'The shop has no image folder');
        return;
    }
    $relative = tb_image_relative(true);
    $real = tb_image_existing($root, $relative);
    if ($real === null || !is_dir($real)) {
        tb_json(19, 'No such folder: ' . $relative);
        return;
    }
    $names = array();
    foreach (scandir($real) ?: array() as $entry) {
        if ($entry !== '.' && $entry !== '..' && $entry[0] !== '.' && is_file($real . '/' . $entry)) {
            $names[] = $entry;
        }
    }
    tb_json(20, $names);
}

function tb_task_file_info()
{
    $root = tb_image_root();
    if ($root === null) {
        tb_json(19, 'The shop has no image folder');
        return;
    }
    $request = json_decode(tb_post_field('request'), true);
    if (!is_array($request) || !isset($request['files']) || !is_array($request['files'])) {
        tb_json(19, 'The request names no files');
        return;
    }
    $details = isset($request['details']) && is_array($request['details']) ? $request['details'] : array();
    $answer = array();
    foreach ($request['files'] as $file) {
        $path = is_array($file) && isset($file['path']) && is_string($file['path']) ? $file['path'] : '';
        $item = array('path' => $path, 'exists' => false);
        $ok = $path !== '' && strpos($path, "\0") === false && strpos($path, '\\') === false
            && $path[0] !== '/' && !preg_match('/^[A-Za-z]:/', $path);
        foreach ($ok ? explode('/', $path) : array() as $segment) {
            $ok = $ok && $segment !== '' && $segment !== '.' && $segment !== '..';
        }
        $real = $ok ? realpath($root . '/' . $path) : false;
        if ($real !== false && tb_inside($root, $real) && is_file($real)) {
            $item['exists'] = true;
            if (!empty($details['size'])) {
                $item['size'] = filesize($real);
            }
            if (!empty($details['permissions'])) {
                $item['permissions'] = substr(sprintf('%o', fileperms($real)), -4);
            }
            // Lets the client tell whether the file holds the bytes it sent
            // (a restart after a lost reply need not send them again).
            if (!empty($details['sha256'])) {
                $digest = @hash_file('sha256', $real);
                if (is_string($digest)) {
                    $item['sha256'] = $digest;
                }
            }
        }
        $answer[] = $item;
    }
    tb_json(20, $answer);
}

// ------------------------------------------------------------------ entry

$task = isset($_GET['task']) && is_string($_GET['task']) ? $_GET['task'] : '';
$cloud = $connector_mode === 'cloud';

if ($task === 'self_test') {
    // Diagnostics only: no data and no secrets.
    tb_task_self_test();
    exit;
}

if ($task === 'get_version' || !$cloud) {
    if (!tb_require_signature($task, $cloud) && !tb_credentials_valid(tb_param('hash'))) {
        if ($cloud) {
            http_response_code(403);
            tb_json(25, 'Authentication failed');
            exit;
        }
        tb_fail(403, 'Authentication failed');
    }
} else {
    // A session key, signed over by the client like every other request:
    // a request seen on the way cannot be sent again with the key it holds.
    tb_require_signature($task, $cloud);
    if (!tb_session_key_valid(tb_param('key'))) {
        if ($task === 'put_sql') {
            echo '26|The session key is not accepted';
        } else {
            tb_json(26, 'The session key is not accepted');
        }
        exit;
    }
}

switch ($task) {
    case 'get_version':
        tb_task_get_version($cloud);
        break;
    case 'get_config':
        tb_task_get_config();
        break;
    case 'get_sql':
        tb_task_get_sql();
        break;
    case 'get_sql_file':
        tb_task_get_sql_file();
        break;
    case 'get_sql_file_part_info':
        tb_task_get_sql_file_part_info();
        break;
    case 'get_sql_progress':
        tb_task_get_sql_progress();
        break;
    case 'get_sql_cancel':
        tb_task_get_sql_cancel();
        break;
    case 'get_var_from_script':
        tb_task_get_var_from_script();
        break;
    case 'get_store_file_archive':
        tb_task_get_store_file_archive();
        break;
    case 'file_upload':
        tb_task_file_upload();
        break;
    case 'file_download':
        tb_task_file_download();
        break;
    case 'file_delete':
        tb_task_file_delete();
        break;
    case 'file_list':
        tb_task_file_list();
        break;
    case 'file_info':
        tb_task_file_info();
        break;
    case 'put_sql':
        if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
            tb_fail(405, 'put_sql needs a POST');
        }
        tb_task_put_sql();
        break;
    default:
        tb_fail(400, 'Unknown task');
}

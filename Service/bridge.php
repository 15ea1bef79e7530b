<?php
// Tillbay bridge: lets the Tillbay desktop application read and write the
// shop database over HTTP(S). Upload it into the shop's root folder (next to
// OpenCart's config.php); the connection wizard writes the login and the
// password below.
//
// Every request must carry the authentication value: hash = MD5 or SHA-256
// (lower-case hex) of login followed by password. In cloud mode the file
// hands out session keys through get_version and expects key=<session key>
// on every other request.

$username = '';
$password = '';
$temporary_dir = "./tmp"; // on some systems if you get output with 0 size, try to use some local temporary folder
$connector_mode = 'bridge'; // 'bridge', or 'cloud' for a cloud connector
$shop_config = __DIR__ . '/config.php'; // OpenCart's database settings

define('TB_BRIDGE_REVISION', '$Revision: 7.59 $');
define('TB_MODULE_VERSION', '7.59');
define('TB_CLOUD_REVISION', 759);
define('TB_SESSION_KEY_LIFETIME', 3600);
define('TB_SQL_DELIMITER', '/*DELIMITER*/');
define('TB_FRAME_MARKER', 'YmFzZV82NF9lbmNvZGVkXw,,'); // "base_64_encoded_" in the framed alphabet

error_reporting(E_ALL);
ini_set('display_errors', '0');
mysqli_report(MYSQLI_REPORT_OFF);
header('Content-Type: text/plain; charset=utf-8');
header('X-Content-Type-Options: nosniff');
header('Cache-Control: no-store');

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
    $key = bin2hex(random_bytes(16));
    $keys = tb_session_keys();
    $keys[$key] = time() + TB_SESSION_KEY_LIFETIME;
    $tmp = $file . '.' . bin2hex(random_bytes(4));
    if (file_put_contents($tmp, json_encode($keys), LOCK_EX) === false || !rename($tmp, $file)) {
        @unlink($tmp);
        return null;
    }
    @chmod($file, 0600);
    return $key;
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
// get_sql writes a dump of the shop database into the temporary folder under
// a name made here, and answers with the header of a generated file: the
// dump inline when it fits into one package, else the fragment count and the
// file name for get_sql_file.

function tb_dump_progress($dir, $table, $percent)
{
    @file_put_contents($dir . '/tb_progress.json', json_encode(array('table' => $table,
        'percent' => (int)$percent)), LOCK_EX);
}

function tb_dump_cancelled($dir)
{
    return file_exists($dir . '/tb_cancel.flag');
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

function tb_write_dump($db, $dir, $file, $prefix)
{
    $tables = array();
    $result = $db->query('SHOW FULL TABLES');
    if ($result === false) {
        return 'Cannot list the tables: ' . $db->error;
    }
    while ($row = $result->fetch_row()) {
        if ($row[1] === 'BASE TABLE' && ($prefix === '' || strncmp($row[0], $prefix, strlen($prefix)) === 0)) {
            $tables[] = $row[0];
        }
    }
    $result->free();
    $out = fopen($file, 'wb');
    if ($out === false) {
        return 'Cannot create the dump file';
    }
    fwrite($out, "SET NAMES utf8mb4;\nSET FOREIGN_KEY_CHECKS = 0;\nSET SQL_MODE = 'NO_AUTO_VALUE_ON_ZERO';\n");
    foreach ($tables as $index => $table) {
        if (tb_dump_cancelled($dir)) {
            fclose($out);
            return 'The dump was cancelled';
        }
        tb_dump_progress($dir, $table, 100 * $index / max(1, count($tables)));
        $quoted = '`' . str_replace('`', '``', $table) . '`';
        $create = $db->query('SHOW CREATE TABLE ' . $quoted);
        if ($create === false) {
            fclose($out);
            return 'Cannot read the table ' . $table . ': ' . $db->error;
        }
        $row = $create->fetch_row();
        $create->free();
        fwrite($out, "\nDROP TABLE IF EXISTS " . $quoted . ";\n" . $row[1] . ";\n");
        $rows = $db->query('SELECT * FROM ' . $quoted, MYSQLI_USE_RESULT);
        if ($rows === false) {
            fclose($out);
            return 'Cannot read the table ' . $table . ': ' . $db->error;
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
                fwrite($out, 'INSERT INTO ' . $quoted . ' VALUES ' . implode(",\n", $batch) . ";\n");
                $batch = array();
                $batch_size = 0;
            }
        }
        $rows->free();
        if ($batch) {
            fwrite($out, 'INSERT INTO ' . $quoted . ' VALUES ' . implode(",\n", $batch) . ";\n");
        }
    }
    fwrite($out, "SET FOREIGN_KEY_CHECKS = 1;\n");
    fclose($out);
    tb_dump_progress($dir, '', 100);
    return null;
}

function tb_task_get_sql()
{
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
    // Dumps of earlier days are of no use any more.
    foreach (glob($dir . '/tb_dump_*.sql') ?: array() as $old) {
        if (filemtime($old) < time() - 86400) {
            @unlink($old);
        }
    }
    @unlink($dir . '/tb_cancel.flag');
    $package = (int)tb_param('package_size');
    if ($package < 1024) {
        $package = 1024 * 1024;
    }
    $prefix = (string)tb_param('db_prefix');
    $name = 'tb_dump_' . bin2hex(random_bytes(8)) . '.sql';
    $file = $dir . '/' . $name;
    $error = tb_write_dump($db, $dir, $file, $prefix);
    if ($error !== null) {
        @unlink($file);
        echo "1\n" . $error;
        return;
    }
    @chmod($file, 0600);
    $size = filesize($file);
    $charset = 'utf8mb4';
    $result = $db->query('SELECT @@character_set_database');
    if ($result !== false) {
        $charset = strtolower((string)$result->fetch_row()[0]);
        $result->free();
    }
    if ($size <= $package) {
        echo "0\n0\n";
        readfile($file);
        @unlink($file);
        return;
    }
    $count = (int)ceil($size / $package);
    echo "0\n0|" . $count . '|' . $size . '|' . $charset . "\n" . $name . '|' . $name . "\n";
}

// Names come only from get_sql: anything else is refused.
function tb_task_get_sql_file()
{
    $name = (string)tb_param('filename');
    $dir = tb_temp_dir();
    if ($dir === null || !preg_match('/^tb_dump_[0-9a-f]{16}\.sql$/', $name) || !is_file($dir . '/' . $name)) {
        tb_fail(404, 'No such generated file');
    }
    $position = (int)tb_param('position');
    $package = (int)tb_param('package_size');
    if ($package < 1024) {
        $package = 1024 * 1024;
    }
    if ($position < 0) {
        tb_fail(400, 'Bad position');
    }
    $data = file_get_contents($dir . '/' . $name, false, null, $position * $package, $package);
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
        @touch($dir . '/tb_cancel.flag');
    }
    echo '1|';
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
    if (!tb_credentials_valid(tb_param('hash'))) {
        if ($cloud) {
            http_response_code(403);
            tb_json(25, 'Authentication failed');
            exit;
        }
        tb_fail(403, 'Authentication failed');
    }
} elseif (!tb_session_key_valid(tb_param('key'))) {
    if ($task === 'put_sql') {
        echo '26|The session key is not accepted';
    } else {
        tb_json(26, 'The session key is not accepted');
    }
    exit;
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
    case 'get_sql_progress':
        tb_task_get_sql_progress();
        break;
    case 'get_sql_cancel':
        tb_task_get_sql_cancel();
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

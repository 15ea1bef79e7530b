/*
 * Runs SQL over a MariaDB Connector/C handle and turns its return codes into typed results or
 * thrown errors. The statement methods share one path: requireOpen waits for a script worker and
 * clears a streamed result out of the way, the codec encodes the text, a report accompanies it,
 * send passes it on, and the replies are read to the end unless a stream takes them over. mysql_,
 * stream_ and async_ hold the state: an open stream or a running worker owns the session, so other
 * calls must go through requireOpen or waitScript before touching the handle. Scripts use the same
 * machinery in multi-statement mode, on the caller's thread or on a worker that finishScript
 * joins.
 */
#include "platform/mysql/MySqlConnection.h"

#include "platform/sql/SqlScriptSplitter.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <mysql.h>
#include <thread>

namespace tb {

namespace {

// mysql_library_init is not thread-safe, so call_once makes connections constructed on several
// threads at once wait for a single initialisation.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Host names, user names, paths and options go to the library as UTF-8.
QByteArray local8(const QString& s)
{
    return s.toUtf8();
}

// Raises calls made in the wrong order as the same error type that server failures use, so callers
// need only one catch.
[[noreturn]] void throwUsage(const QString& message)
{
    throw TMySqlError(2014, QStringLiteral("HY000"), message);  // CR_COMMANDS_OUT_OF_SYNC
}

// The text must begin at the keyword, as leading blanks are not skipped. The fifth character
// decides whether the word ends there: "CALL p()" and a bare "call" match, while "CALLER" and
// "CALL_x" do not.
bool isCall(QStringView statement)
{
    if (statement.size() < 4 || statement.left(4).compare(u"CALL", Qt::CaseInsensitive) != 0)
        return false;
    return statement.size() == 4
        || !(statement.at(4).isLetterOrNumber() || statement.at(4) == QLatin1Char('_'));
}

// How many statements of a script ran completely, given the kinds of the
// results the server returned before it reported an error: every statement
// gives one result, except a CALL, which gives the result sets of its
// procedure and then one status.
int completedStatements(const QString& script, const QList<bool>& resultSets)
{
    QList<QString> statements;
    try {
        statements = TSqlScriptSplitter::split(script);
    } catch (const TSqlScriptError&) {
        return static_cast<int>(resultSets.size());  // one result each, as most give
    }
    // r walks the results and done counts statements. For "INSERT…; CALL p(); UPDATE…" with
    // results status, set, set, status before the error, INSERT takes the first (r = 1), CALL
    // skips two sets and takes its status (r = 4), and UPDATE finds none left. The return value 2
    // is thus also the zero-based index of the statement that failed.
    int done = 0;
    qsizetype r = 0;
    for (const QString& s : std::as_const(statements)) {
        if (isCall(s)) {
            while (r < resultSets.size() && resultSets[r])
                ++r;
        }
        // Running out here also covers a CALL that failed after sending some result sets: without
        // its closing status it is not counted as complete.
        if (r >= resultSets.size())
            break;
        ++r;
        ++done;
    }
    return done;
}

// Whether the statement at index of the text is a CALL: its procedure runs
// statement by statement, so an error it ends with may follow changes made.
bool statementIsCall(const QString& script, int index)
{
    QList<QString> statements;
    try {
        statements = TSqlScriptSplitter::split(script);
    } catch (const TSqlScriptError&) {
        // A text that cannot be split is treated as one statement, so only index 0 can match it.
        statements = {script};
    }
    // The bounds check matters because the index comes from counting server results, which need
    // not agree with how the text was split.
    return index >= 0 && index < statements.size()
        && isCall(QStringView(statements.at(index)).trimmed());
}

// Character sets in which a byte of a quote or a backslash is always that
// character: escaping byte by byte is exact without asking the session.
bool escapesByteWise(const QString& charset)
{
    // In the listed sets the second byte of a two-byte character can be 0x5C, the code of a
    // backslash. Escaping such text byte by byte would insert a backslash inside a character and
    // corrupt it.
    const QString c = charset.trimmed().toLower();
    return !(c == QLatin1String("big5") || c == QLatin1String("cp932") || c == QLatin1String("gbk")
        || c == QLatin1String("sjis") || c == QLatin1String("gb18030"));
}

}  // namespace

// The connection whose startScript worker this thread is.
thread_local const TMySqlConnection* scriptWorkerOf = nullptr;

// State shared between the owner and the worker of startScript. The worker writes result and
// error, and the owner reads them only after joining, which makes them visible without a lock. The
// two escape flags are set before the thread starts and do not change afterwards, so the owner may
// read them while the script runs.
struct TMySqlConnection::TAsyncScript {
    std::thread worker;
    bool joined = false;
    bool backslashEscapes = true;  // the session's when the script began
    bool byteWise = true;
    TMySqlScriptResult result;
    std::exception_ptr error;
    std::atomic<bool> ended{false};  // set by the worker as its last step
};

TMySqlConnection::TMySqlConnection()
{
    initLibrary();
}

TMySqlConnection::~TMySqlConnection()
{
    close();
}

// Closes the present session first, so a failed attempt leaves the object disconnected rather than
// on its old session. mysql_ is set only at the very end, once the login and the TLS check have
// passed; until then the local handle must be closed on each failure path.
void TMySqlConnection::connect(const TMySqlConnectOptions& options)
{
    close();
    const auto codec = TMySqlTextCodec::forCharset(options.charset);
    if (!codec)
        throw TMySqlError(2019, QStringLiteral("HY000"),  // CR_CANT_READ_CHARSET
            QStringLiteral("Unsupported character set for the connection: ") + options.charset);
    // Stored before the attempt, so reconnect can retry the same settings after a failed login. An
    // unsupported character set has already thrown by now and leaves the previous options in
    // place.
    options_ = options;
    codec_ = *codec;

    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw TMySqlError(
            2008, QStringLiteral("HY000"), QStringLiteral("MySQL client ran out of memory"));
    const QByteArray charset =
        local8(options.charset.trimmed().isEmpty() ? QStringLiteral("utf8mb4")
                                                   : options.charset.trimmed());
    mysql_options(m, MYSQL_SET_CHARSET_NAME, charset.constData());
    unsigned localInfile = 0;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    my_bool noReconnect = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &noReconnect);
    // A timeout of 0 is not passed on, which leaves the library's own default in force.
    if (options.connectTimeout)
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &options.connectTimeout);
    if (options.readTimeout)
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &options.readTimeout);
    if (options.writeTimeout)
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &options.writeTimeout);
    if (options.compress)
        mysql_options(m, MYSQL_OPT_COMPRESS, nullptr);

    const TMySqlTlsOptions& tls = options.tls;
    QByteArray key, cert, ca, caPath, cipher, versions;
    if (tls.enabled) {
        key = local8(tls.key);
        cert = local8(tls.cert);
        ca = local8(tls.ca);
        caPath = local8(tls.caPath);
        cipher = local8(tls.cipher);
        versions = local8(tls.versions);
        mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);  // TLS on
        my_bool enforce = 1;
        mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &enforce);
        my_bool verify = tls.verifyServerCert ? 1 : 0;
        mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
        // Empty settings are skipped so that the library keeps its default instead of receiving an
        // empty path or list.
        auto set = [m](mysql_option option, const QByteArray& value) {
            if (!value.isEmpty())
                mysql_options(m, option, value.constData());
        };
        set(MYSQL_OPT_SSL_KEY, key);
        set(MYSQL_OPT_SSL_CERT, cert);
        set(MYSQL_OPT_SSL_CA, ca);
        set(MYSQL_OPT_SSL_CAPATH, caPath);
        set(MYSQL_OPT_SSL_CIPHER, cipher);
        set(MARIADB_OPT_TLS_VERSION, versions);
    }

    const QByteArray host = local8(options.host);
    const QByteArray user = local8(options.user);
    const QByteArray password = local8(options.password);
    const QByteArray database = local8(options.database);
    const QByteArray socket = local8(options.unixSocket);
    if (!options.unixSocket.isEmpty()) {
        unsigned protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
    } else {
        // TCP is requested explicitly because on Unix the library would otherwise take the host
        // name "localhost" to mean the default socket file and ignore the port.
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
    }
    // Multiple results are needed for a CALL whose procedure returns result sets. This flag does
    // not let one text hold several statements; runScript switches that on separately.
    const unsigned long flags = CLIENT_MULTI_RESULTS;
    if (!mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(), user.constData(),
            password.constData(), database.isEmpty() ? nullptr : database.constData(), options.port,
            socket.isEmpty() ? nullptr : socket.constData(), flags)) {
        // The error number, state and message live in the handle, so they must be copied before
        // mysql_close frees it.
        const TMySqlError error(mysql_errno(m), QString::fromUtf8(mysql_sqlstate(m)),
            QString::fromUtf8(mysql_error(m)));
        mysql_close(m);
        throw error;
    }
    if (tls.enabled && !mysql_get_ssl_cipher(m)) {
        // never carry on in plain text when the profile asked for TLS
        mysql_close(m);
        throw TMySqlError(2026, QStringLiteral("HY000"),  // CR_SSL_CONNECTION_ERROR
            QStringLiteral("TLS is required but the server did not start an encrypted session"));
    }
    mysql_ = m;
}

void TMySqlConnection::reconnect()
{
    // connect takes its argument by reference and assigns to options_, so a copy keeps the source
    // separate from the member being overwritten.
    const TMySqlConnectOptions options = options_;
    connect(options);
}

// Gives a stream that has a handler the chance to release the connection. Without a handler
// nothing happens and stream_ stays set, which the callers then report as a usage error.
void TMySqlConnection::preemptStream() const
{
    if (stream_ && stream_->onPreempt_) {
        // The stream's owner reads the rest aside and lets the connection go.
        const std::function<void()> preempt = std::move(stream_->onPreempt_);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly. Doing
        // this before the call means that a handler which leads back here is not run a second
        // time.
        stream_->onPreempt_ = nullptr;
        preempt();
    }
}

// The order matters: the worker is joined before its state is destroyed, since destroying a
// joinable std::thread ends the program, and the stream is released before the handle it reads
// from. The outcome of a script that was not finished is dropped here without being reported.
void TMySqlConnection::close()
{
    waitScript();
    async_.reset();
    preemptStream();
    if (stream_)
        throwUsage(QStringLiteral("The connection is closed while a streamed result is open"));
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
}

// The option changes only after the server has accepted the switch, so a failure leaves options_
// matching the session. An empty name on an open connection changes the option alone: the session
// keeps its current database until the next connect.
void TMySqlConnection::setDatabase(const QString& database)
{
    if (mysql_ && !database.isEmpty()) {
        if (mysql_select_db(requireOpen(), local8(database).constData()) != 0)
            throwError();
    }
    options_.database = database;
}

void TMySqlConnection::setCharset(const QString& charset)
{
    waitScript();
    const auto codec = TMySqlTextCodec::forCharset(charset);
    if (!codec)
        throw TMySqlError(2019, QStringLiteral("HY000"),  // CR_CANT_READ_CHARSET
            QStringLiteral("Unsupported character set for the connection: ") + charset);
    if (mysql_) {
        if (mysql_set_character_set(requireOpen(), local8(charset.trimmed()).constData()) != 0)
            throwError();
        // The codec follows only once the session has switched; changing it earlier would encode
        // text in one character set while the server still expected another. On a closed
        // connection, connect picks the codec from the stored option.
        codec_ = *codec;
    }
    options_.charset = charset;
}

// The gate for calls that send something to the server. It waits for the worker before looking at
// mysql_ and stream_, and checks stream_ again after preempting, because the handler may or may
// not have let the connection go.
MYSQL* TMySqlConnection::requireOpen() const
{
    waitScript();
    if (!mysql_)
        throw TMySqlError(
            2006, QStringLiteral("HY000"), QStringLiteral("Not connected to the MySQL server"));
    preemptStream();
    if (stream_)
        throwUsage(QStringLiteral("A streamed result is still being read on this connection"));
    return mysql_;
}

void TMySqlConnection::throwError() const
{
    throw lastError();
}

// Reads the latest error from the handle, so it must be called before another library call
// replaces it; mysql_ must not be null.
TMySqlError TMySqlConnection::lastError() const
{
    return TMySqlError(mysql_errno(mysql_), QString::fromUtf8(mysql_sqlstate(mysql_)),
        QString::fromUtf8(mysql_error(mysql_)));
}

// completedStatements doubles as the index of the failing statement. If two statements completed
// and the third is a CALL, index 2 matches and the count becomes 3; for another kind of statement
// it stays 2. The report and the thrown error carry the same count.
void TMySqlConnection::failStatement(TMySqlStatementReport& report, int completedStatements) const
{
    TMySqlError error = lastError();
    // A failing CALL counts as run: what its procedure changed stays.
    if (statementIsCall(report.statement().sql(), completedStatements))
        ++completedStatements;
    report.failed(error, completedStatements);
    error.setCompletedStatements(completedStatements);
    throw error;
}

// Success here means that the first reply has arrived without an error. Its result must still be
// stored or used, or the library refuses the next command. The length is passed explicitly, so the
// text may hold NUL bytes.
void TMySqlConnection::send(TMySqlStatementReport& report, QByteArrayView bytes)
{
    if (mysql_real_query(mysql_, bytes.data(), static_cast<unsigned long>(bytes.size())) != 0)
        failStatement(report);
}

void TMySqlConnection::drainResults(TMySqlStatementReport* report)
{
    // Results of a CALL or of a script that the caller does not want
    while (mysql_more_results(mysql_)) {
        // 0 means another result is ready, -1 that there are none left, and a positive value that
        // a later statement failed. That error goes through the report if there is one, and
        // otherwise is only thrown.
        const int status = mysql_next_result(mysql_);
        if (status > 0 && report)
            failStatement(*report);
        if (status > 0)
            throwError();
        if (status < 0)
            break;
        mysql_free_result(mysql_store_result(mysql_));
    }
}

qint64 TMySqlConnection::execute(const QString& sql, const TMySqlStatementSender* sender)
{
    requireOpen();
    const QByteArray bytes = codec_.encode(sql);
    TMySqlStatementReport report(*this, sender, &sql, bytes);
    send(report, bytes);
    qint64 affected = -1;
    if (MYSQL_RES* res = mysql_store_result(mysql_)) {
        mysql_free_result(res);
    } else if (mysql_field_count(mysql_) != 0) {
        // A null result with a non-zero field count means that the statement did produce a result
        // set but reading it failed. A zero field count is the normal answer of a statement
        // without rows, such as an UPDATE.
        failStatement(report);
    } else {
        affected = static_cast<qint64>(mysql_affected_rows(mysql_));
        lastInsertId_ = mysql_insert_id(mysql_);
    }
    // The counts are taken before draining, because each further result overwrites them in the
    // handle. For a CALL whose first result is a result set the value therefore stays -1, although
    // a status follows.
    affectedRows_ = affected;
    drainResults(&report);
    // Reported only after draining, since a CALL can return a good first result and still end with
    // an error.
    report.succeeded();
    return affected;
}

// Differs from execute in keeping the first result: rows are copied into client memory, so the
// connection is free again on return. A statement without rows gives a result that carries only
// its affected rows and insert id. Further results are read and dropped.
std::unique_ptr<TMySqlResult> TMySqlConnection::query(
    const QString& sql, const TMySqlStatementSender* sender)
{
    requireOpen();
    const QByteArray bytes = codec_.encode(sql);
    TMySqlStatementReport report(*this, sender, &sql, bytes);
    send(report, bytes);
    std::unique_ptr<TMySqlResult> result;
    if (MYSQL_RES* res = mysql_store_result(mysql_)) {
        result = std::make_unique<TMySqlResult>(TMySqlNativeResult(res), codec_);
        affectedRows_ = -1;
    } else if (mysql_field_count(mysql_) != 0) {
        failStatement(report);
    } else {
        affectedRows_ = static_cast<qint64>(mysql_affected_rows(mysql_));
        lastInsertId_ = mysql_insert_id(mysql_);
        result = std::make_unique<TMySqlResult>(affectedRows_, lastInsertId_);
    }
    drainResults(&report);
    report.succeeded();
    return result;
}

std::unique_ptr<TMySqlStream> TMySqlConnection::stream(
    const QString& sql, const TMySqlStatementSender* sender)
{
    requireOpen();
    const QByteArray bytes = codec_.encode(sql);
    TMySqlStatementReport report(*this, sender, &sql, bytes);
    send(report, bytes);
    MYSQL_RES* res = mysql_use_result(mysql_);
    if (!res) {
        if (mysql_field_count(mysql_) != 0)
            failStatement(report);
        report.succeeded();  // it ran; only there is nothing to stream
        throwUsage(
            QStringLiteral("The statement returned no result set to stream: ") + sql.left(200));
    }
    // Success is reported once the result set opens, before its rows are read. A failure while
    // fetching comes later, through checkStreamEnd, and no longer reaches this report.
    report.succeeded();
    return std::make_unique<TMySqlStream>(*this, TMySqlNativeResult(res));
}

// The kind of the first result decides the path. A result set leaves the connection occupied by
// the returned stream, and any further results wait for endStream; without one, the remaining
// results are drained here and the connection is free on return.
std::unique_ptr<TMySqlStream> TMySqlConnection::executeOrStream(
    const QString& sql, qint64& affected, const TMySqlStatementSender* sender)
{
    requireOpen();
    const QByteArray bytes = codec_.encode(sql);
    TMySqlStatementReport report(*this, sender, &sql, bytes);
    send(report, bytes);
    affected = -1;
    if (MYSQL_RES* res = mysql_use_result(mysql_)) {
        report.succeeded();
        affectedRows_ = -1;
        return std::make_unique<TMySqlStream>(*this, TMySqlNativeResult(res));
    }
    if (mysql_field_count(mysql_) != 0)
        failStatement(report);
    affected = static_cast<qint64>(mysql_affected_rows(mysql_));
    lastInsertId_ = mysql_insert_id(mysql_);
    affectedRows_ = affected;
    drainResults(&report);
    report.succeeded();
    return nullptr;
}

// From here until endStream, requireOpen refuses other statements unless the stream's handler
// releases the connection.
void TMySqlConnection::beginStream(TMySqlStream* stream)
{
    stream_ = stream;
}

void TMySqlConnection::endStream(TMySqlStream* stream)
{
    // A stream that is no longer the registered one must not drain results belonging to its
    // successor, and ending the same stream twice has no effect.
    if (stream_ != stream)
        return;
    stream_ = nullptr;
    if (mysql_ && mysql_more_results(mysql_)) {
        try {
            drainResults(nullptr);
        } catch (const TMySqlError&) {
            // a destructor must not throw; the next statement reports the state
        }
    }
}

void TMySqlConnection::checkStreamEnd()
{
    // mysql_fetch_row returns null both at the end and on a read error
    if (mysql_errno(mysql_) != 0)
        throwError();
}

TMySqlScriptResult TMySqlConnection::executeScript(
    const QString& script, const TMySqlStatementSender* sender, const TResultHandler& onResult)
{
    const QByteArray bytes = codec_.encode(script);
    return runScript(&script, bytes, sender, onResult);
}

TMySqlScriptResult TMySqlConnection::executeScriptBytes(
    QByteArrayView script, const TMySqlStatementSender* sender, const TResultHandler& onResult)
{
    return runScript(nullptr, script, sender, onResult);
}

// Sends the whole text at once and then reads the results in order until the server has no more.
// The server stops at the first statement that fails, so the results collected up to then tell how
// many completed. text is null when the caller supplied raw bytes.
TMySqlScriptResult TMySqlConnection::runScript(const QString* text, QByteArrayView bytes,
    const TMySqlStatementSender* sender, const TResultHandler& onResult)
{
    MYSQL* m = requireOpen();
    if (mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0)
        throwError();
    // The destructor turns the mode off on return and on a throw alike. It talks to the server,
    // which can replace the handle's error; failStatement has by then copied the error into the
    // exception.
    struct MultiOff {
        MYSQL* m;
        ~MultiOff() { mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_OFF); }
    } multiOff{m};

    TMySqlScriptResult total;
    TMySqlStatementReport report(*this, sender, text, bytes);
    QList<bool> results;  // per result so far: a result set (true) or a status
    const auto fail = [&] {
        failStatement(report, completedStatements(report.statement().sql(), results));
    };
    send(report, bytes);
    for (;;) {
        // Counts results rather than statements of the text: a CALL that returns one result set
        // adds 2, the set and its closing status.
        ++total.statements;
        if (MYSQL_RES* res = mysql_store_result(m)) {
            results.append(true);
            const TMySqlResult result(TMySqlNativeResult(res), codec_);
            if (onResult)
                onResult(result);
        } else if (mysql_field_count(m) != 0) {
            fail();
        } else {
            results.append(false);
            affectedRows_ = static_cast<qint64>(mysql_affected_rows(m));
            lastInsertId_ = mysql_insert_id(m);
            total.affectedRows += affectedRows_;
        }
        const int status = mysql_next_result(m);
        if (status > 0)
            fail();
        if (status < 0)
            break;
    }
    report.succeeded();
    return total;
}

void TMySqlConnection::startScript(
    const QString& script, const QString& afterFailure, const TMySqlStatementSender* sender)
{
    if (async_)
        throwUsage(QStringLiteral("A script started on this connection has not been finished"));
    requireOpen();
    auto async = std::make_unique<TAsyncScript>();
    // Read while async_ is still null, so both flags come from the live session and not from a
    // script's snapshot.
    async->backslashEscapes = backslashEscapes();
    async->byteWise = escapesByteWise(options_.charset);
    TAsyncScript* a = async.get();
    // async_ must be in place before the thread starts, because the worker itself reads it through
    // requireOpen and waitScript.
    async_ = std::move(async);
    // The script texts are copied into the thread, but sender is captured as a bare pointer, so
    // its object must stay alive until the worker has been joined.
    a->worker = std::thread([this, a, script, afterFailure, sender] {
        // Must come first: without this mark, the worker's own call to requireOpen would reach
        // waitScript and try to join itself.
        scriptWorkerOf = this;
        try {
            const QByteArray bytes = codec_.encode(script);
            a->result = runScript(&script, bytes, sender, {});
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is kept here and
            // rethrown by finishScript on the owner's thread.
            a->error = std::current_exception();
            if (!afterFailure.isEmpty() && mysql_) {
                try {
                    const QByteArray bytes = codec_.encode(afterFailure);
                    runScript(&afterFailure, bytes, sender, {});
                } catch (...) {
                    // the script's own error is the one to report
                }
            }
        }
        // Comes after the afterFailure statements, so startedScriptEnded turns true only when the
        // worker has finished with the session. The thread still has to be joined.
        a->ended.store(true, std::memory_order_release);
    });
}

bool TMySqlConnection::startedScriptEnded() const
{
    return async_ != nullptr && async_->ended.load(std::memory_order_acquire);
}

// Joins at most once, as joining the same thread again would throw; joined also tells the escaping
// methods that the live session may be read again. async_ itself stays, so hasStartedScript
// remains true until finishScript or close.
void TMySqlConnection::waitScript() const
{
    if (!async_ || async_->joined || scriptWorkerOf == this)
        return;
    async_->worker.join();
    async_->joined = true;
}

TMySqlScriptResult TMySqlConnection::finishScript()
{
    if (!async_)
        throwUsage(QStringLiteral("No script was started on this connection"));
    waitScript();
    // Taken out of the member before a possible rethrow, so a failed script also frees the
    // connection for the next startScript.
    const std::unique_ptr<TAsyncScript> done = std::move(async_);
    if (done->error)
        std::rethrow_exception(done->error);
    return done->result;
}

qint64 TMySqlConnection::affectedRows() const
{
    // The worker writes these members while its script runs, so reading them without waiting would
    // be a data race.
    waitScript();
    return affectedRows_;
}

quint64 TMySqlConnection::lastInsertId() const
{
    waitScript();
    return lastInsertId_;
}

st_mysql* TMySqlConnection::handle() const
{
    waitScript();
    return mysql_;
}

bool TMySqlConnection::backslashEscapes() const
{
    // Answers from the snapshot instead of waiting, which lets the owner build further statements
    // while the script is still running.
    if (async_ && !async_->joined)
        return async_->backslashEscapes;
    // The server reports the mode with every reply, so this follows a
    // "SET sql_mode" of the session at once.
    return mysql_ == nullptr || (mysql_->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

QString TMySqlConnection::escapeString(QStringView text) const
{
    // Most texts hold nothing to escape: in UTF-8 they stay as they are.
    if (codec_.isUtf8()) {
        // With backslash escapes on, these are the characters the library would change; with them
        // off, only the single quote needs doubling. The shortcut returns the text without
        // encoding it and decoding it back.
        const bool backslashes = backslashEscapes();
        const bool plain = std::none_of(text.begin(), text.end(), [backslashes](QChar c) {
            const char16_t u = c.unicode();
            return u == u'\''
                || (backslashes
                    && (u == u'\\' || u == u'"' || u == 0 || u == u'\n' || u == u'\r'
                        || u == 0x1a));
        });
        if (plain)
            return text.toString();
    }
    const QByteArray in = codec_.encode(text);
    // In the worst case each byte becomes two, and the library adds a terminating NUL: the 4 bytes
    // of "it's" get 9 and use 5, whichever way the quote is escaped.
    QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
    const auto size = static_cast<unsigned long>(in.size());
    if (async_ && !async_->joined && async_->byteWise) {
        // The worker has the session: escape as it would, from its rules
        // read when the script began.
        unsigned long n = 0;
        if (async_->backslashEscapes) {
            n = mysql_escape_string(out.data(), in.constData(), size);
        } else {
            // Without backslash escapes a quote is doubled and the other bytes are copied as they
            // are, so "it's" becomes "it''s".
            for (const char c : in) {
                if (c == '\'')
                    out[qsizetype(n++)] = c;
                out[qsizetype(n++)] = c;
            }
        }
        out.truncate(static_cast<qsizetype>(n));
        return codec_.decode(out);
    }
    // Reached with a script still running only if its character set cannot be escaped byte by
    // byte; the call then blocks until the worker ends.
    waitScript();
    // Without a session the bytes are UTF-8, whose multi-byte sequences
    // never hold a quote or backslash byte, so the plain escape is exact.
    const unsigned long n = mysql_
        ? mysql_real_escape_string(mysql_, out.data(), in.constData(), size)
        : mysql_escape_string(out.data(), in.constData(), size);
    out.truncate(static_cast<qsizetype>(n));
    return codec_.decode(out);
}

QString TMySqlConnection::quoteString(QStringView text) const
{
    return QLatin1Char('\'') + escapeString(text) + QLatin1Char('\'');
}

QString TMySqlConnection::quoteIdentifier(QStringView name)
{
    if (name.contains(QChar(0)))
        throw TMySqlError(1166, QStringLiteral("42000"),  // ER_WRONG_COLUMN_NAME
            QStringLiteral("An identifier cannot contain a NUL character"));
    QString r;
    r.reserve(name.size() + 2);
    r += QLatin1Char('`');
    // The name a`b becomes `a``b`. Backslashes are left alone, as they have no special meaning
    // inside back-quotes.
    for (QChar c : name) {
        if (c == QLatin1Char('`'))
            r += QLatin1Char('`');
        r += c;
    }
    r += QLatin1Char('`');
    return r;
}

void TMySqlConnection::ping()
{
    // Automatic reconnecting is off, so a lost connection shows up as an error here and is not
    // silently replaced by a new session.
    if (mysql_ping(requireOpen()) != 0)
        throwError();
}

unsigned long TMySqlConnection::threadId() const
{
    waitScript();
    return mysql_ ? mysql_thread_id(mysql_) : 0;
}

QString TMySqlConnection::serverVersion() const
{
    waitScript();
    return mysql_ ? QString::fromUtf8(mysql_get_server_info(mysql_)) : QString();
}

unsigned long TMySqlConnection::serverVersionNumber() const
{
    waitScript();
    return mysql_ ? mysql_get_server_version(mysql_) : 0;
}

QString TMySqlConnection::clientVersion()
{
    return QString::fromUtf8(mysql_get_client_info());
}

QString TMySqlConnection::sslCipher() const
{
    waitScript();
    if (!mysql_)
        return {};
    // The library returns null for an unencrypted session, which becomes an empty string; connect
    // relies on the same null to reject a session without TLS.
    const char* cipher = mysql_get_ssl_cipher(mysql_);
    return cipher ? QString::fromUtf8(cipher) : QString();
}

}  // namespace tb

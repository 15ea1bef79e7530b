/*
 * Downloads a shop's database dump through the bridge or the cloud connector and leaves it as a
 * file or hands it to a consumer. One thread asks for the dump while the calling thread keeps the
 * event loop running, shows progress and watches for a cancel. Newer bridges deliver the dump in
 * parts: a polling thread fetches them into a locked queue, and the calling thread passes them on
 * one at a time. Otherwise the reply itself, or the fragments it names, becomes one file. Threads
 * must be stopped before their results are read or queued files are dropped; an unsuccessful
 * download asks the bridge to cancel.
 */
#include "db/BridgeDownload.h"

#include "db/BridgeLog.h"
#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "db/RequestsManager.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextHelpers.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <zlib.h>

#include <vector>

namespace tb {

namespace {

const QString kDownloadContext = QStringLiteral("TGetPostPHP.GetDataFromBridgeToFile");
// Counts the first fetch as well: a fragment is requested at most four times, with three pauses
// between.
const int kFragmentTries = 4;
// Failures in a row, without a part or a sign of progress between them. The first two restart the
// generation, the third ends the polling.
const int kPartFailures = 3;

// 32 random hex digits: the name of one dump.
QString newDumpTag()
{
    return SecureRandomHex(16);
}

QString operationAborted()
{
    return SharedCV(QStringLiteral("cvOperationAborted"), QStringLiteral("Operation aborted"));
}

// Keeps a reply of several lines on one line of the log. The backslash is escaped too, so that a
// real line end and the two characters "\n" in a reply can be told apart.
QString escapedC(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

// A new file of the temporary folder, readable by the user only.
QString newTempFile(const QString& dir, const QString& prefix, const QString& extension)
{
    for (;;) {
        const QString path =
            QDir(dir).filePath(prefix + TBridgeUrlBase::RandomLetters(10).toLower() + extension);
        QFile f(path);
        // NewOnly refuses a file that exists, so the name is tested and taken in one step and no
        // other file is overwritten. The new file stays empty; callers open it again by its path
        // to fill it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return path;
        }
        if (!QFileInfo(dir).isDir())
            throw ETbBridgeError(
                0, QStringLiteral("The temporary folder %1 does not exist").arg(dir));
        // Only a name already taken is worth another try; a folder that
        // takes no file (rights, a full disk) would be tried for ever.
        if (!QFileInfo::exists(path))
            throw ETbBridgeError(
                0, QStringLiteral("Cannot create %1: %2").arg(path, f.errorString()));
    }
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile f(path);
    // A short write, as on a full disk, counts as a failure. The incomplete file stays where it
    // is, and the caller removes it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Sleeps in short steps; false when cancelled meanwhile.
bool pause(int ms, const std::function<bool()>& cancelled)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cancelled && cancelled())
            return false;
        // Steps of about 50 ms bound how long a cancel goes unnoticed. The extra millisecond
        // avoids sleeps of zero near the end: 120 ms become steps of 51, 51 and 19.
        QThread::msleep(quint32(qMin<qint64>(50, ms - t.elapsed()) + 1));
    }
    return true;
}

// Fetches every fragment of the file into out. The length of each fragment
// is checked against what the reply says it should be; one that differs is
// fetched again, never kept. Byte-order marks in front are dropped only from
// text (never from compressed bytes), and only as many as make the length
// right when it is known.
bool fetchFragments(TKqHTTP& http, const TRetFileInfoRec& header, const QString& linkTemplate,
    QFile& out, const TBridgeHttpOptions& options, int pauseMs,
    const std::function<bool()>& cancelled, std::atomic<qint64>* processed,
    std::atomic<int>* retries, QString& error)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    // An option that was not set counts as "ignore". Content-Length is compared only when the
    // option is explicitly false.
    const bool ignoreLength =
        !options.IgnoreHTTPContentLength.has_value() || *options.IgnoreHTTPContentLength;
    // Fragments are appended in order, and one is written only after its length was accepted. A
    // repeat therefore never follows half a fragment, and the file needs no rewinding.
    for (int position = 0; position < header.CountFragments; ++position) {
        const QString url = FormatFragmentLink(linkTemplate, header.FragmentedArhiveName, position);
        for (int attempt = 1;; ++attempt) {
            if (cancelled && cancelled()) {
                error = operationAborted();
                return false;
            }
            QString problem;
            try {
                const QByteArray fragment = BridgeSend(http, url);
                // -1 stands for "length unknown"; any size is then accepted.
                qint64 expected = -1;
                bool ok = false;
                if (!ignoreLength) {
                    const qint64 length =
                        http.ResponseHeader(QStringLiteral("Content-Length")).toLongLong(&ok);
                    if (ok)
                        expected = length;
                }
                // The substitute header is asked only when Content-Length gave nothing. A value of
                // 0 in it is taken as unknown, whereas a Content-Length of 0 is taken at its word.
                if (expected < 0) {
                    const qint64 alternative =
                        http.ResponseHeader(QStringLiteral("Content-Length-Alternative"))
                            .toLongLong(&ok);
                    if (ok && alternative > 0)
                        expected = alternative;
                }
                qsizetype offset = 0;
                if (!header.CompressedAttr) {
                    // With 1000 bytes expected and 1006 received that start with two marks, the
                    // offset goes to 3 and then 6, where the size fits and the loop stops. With
                    // the length unknown, marks are dropped as long as they follow each other.
                    while (fragment.size() - offset >= 3 && fragment.mid(offset, 3) == bom
                        && (expected < 0 || fragment.size() - offset > expected))
                        offset += 3;
                }
                const qint64 size = fragment.size() - offset;
                if (expected >= 0 && size != expected) {
                    problem = QStringLiteral(
                        "CurrHTTP.Response.ContentLength = %1, FGetFragmentStream.Position = %2")
                                  .arg(expected)
                                  .arg(size);
                    BridgeLog(QStringLiteral("TGetPostPHP.HTTP_PWorkEnd_F : Fragment and in "
                                             "header size are different."),
                        problem);
                } else {
                    // A failed write ends the download without another try: fetching the fragment
                    // again would not help a disk that takes no more data, and part of it may
                    // already be in the file.
                    if (out.write(fragment.constData() + offset, size) != size) {
                        error = QStringLiteral("Cannot write %1: %2")
                                    .arg(out.fileName(), out.errorString());
                        return false;
                    }
                    if (processed)
                        processed->fetch_add(size);
                    BridgeLog(QStringLiteral("TGetHttpThread_F.Execute"),
                        QStringLiteral("Retrieve Block  %1 size: %2")
                            .arg(position)
                            .arg(out.size()));
                    break;
                }
            } catch (const EKqHttpAborted&) {
                // An aborted request is a cancel, not a failed attempt, so it returns at once and
                // does not use up the tries.
                error = operationAborted();
                return false;
            } catch (const std::exception& e) {
                // The request's address can stand in the exception text and carries the
                // authentication value, so it is masked before the text reaches the log or the
                // user.
                problem = MaskUrlSecrets(QString::fromUtf8(e.what()));
                BridgeLogException(QStringLiteral("TGetHttpThread_F.Execute_Exception"), problem);
            }
            if (attempt >= kFragmentTries) {
                BridgeLogException(
                    QStringLiteral("TGetHttpThread_F.Execute_CriticalException"), problem);
                error = problem;
                return false;
            }
            if (retries)
                retries->fetch_add(1);
            if (!pause(pauseMs, cancelled)) {
                error = operationAborted();
                return false;
            }
        }
    }
    return true;
}

// The length option is read by the same rule as in fetchFragments. The two must stay alike, or the
// HTTP layer and the check there would disagree on whether the length counts.
void setUpFragmentHttp(TKqHTTP& http, const TKqHttpSetup& setup, const TBridgeHttpOptions& options)
{
    http.SetUserAgent(ProgramUserAgent());
    http.Setup(&setup);
    http.SetReadTimeout(options.TimeoutSeconds * 1000);
    http.SetIgnoreContentLength(
        !options.IgnoreHTTPContentLength.has_value() || *options.IgnoreHTTPContentLength);
}

// The bridge keeps a generated file until the client has it all, so that a
// fragment whose reply broke can be fetched again; this tells it the file
// may go. A release that fails leaves the file to the bridge's age clean-up.
void releaseFile(const QString& linkTemplate, const QString& name, const TKqHttpSetup& setup,
    const TBridgeHttpOptions& options)
{
    try {
        TKqHTTP http;
        setUpFragmentHttp(http, setup, options);
        // The name decides what is released; position 0 merely fills the template. The caller must
        // have checked the complete file first, since its fragments cannot be relied on
        // afterwards.
        BridgeSend(http, FormatFragmentLink(linkTemplate, name, 0) + QStringLiteral("&release=1"));
    } catch (const std::exception& e) {
        BridgeLog(
            QStringLiteral("TGetPostPHP.ReleaseFile"), MaskUrlSecrets(QString::fromUtf8(e.what())));
    }
}

// --------------------------------------------------------------- workers

// The generation request: GET, or a POST when a table list goes along.
class TGetSQLThread : public TKqHttpThread {
public:
    TGetSQLThread(const TKqHttpSetup& setup, const TBridgeHttpOptions& options, QString url,
        QString includeTables)
        : TKqHttpThread(setup, options), FUrl(std::move(url)),
          FIncludeTables(std::move(includeTables))
    {
    }
    // Waits here and not just in the base class: run() uses the members of this class, which are
    // gone by the time a base destructor runs.
    ~TGetSQLThread() override { TerminateAndWait(); }
    // Written by the worker without a lock, so it may be read only after the thread has ended.
    QByteArray RetScript;
    const QString& Url() const { return FUrl; }
    const QString& IncludeTables() const { return FIncludeTables; }

protected:
    void run() override
    {
        try {
            ApplyBridgeHttpOptions();
            // A blank table list sends a plain GET; otherwise the list travels as a form field,
            // which keeps a long one out of the address.
            if (!FIncludeTables.trimmed().isEmpty()) {
                TKqMultipartForm form;
                form.AddFormField(QStringLiteral("include_tables"), FIncludeTables.toUtf8(),
                    QStringLiteral("text/xml"), QStringLiteral("utf-8"), QStringLiteral("Binary"));
                RetScript = BridgeSend(*FHTTP, FUrl, &form);
            } else {
                RetScript = BridgeSend(*FHTTP, FUrl);
            }
        } catch (...) {
            // An exception must not leave a thread's run(). It is recorded in the thread's error
            // fields, which generationRefusal and GetDataFromBridge read once the thread has
            // ended.
            RecordError(QStringLiteral("TGetSQLThread.Execute"));
        }
    }

private:
    QString FUrl;
    QString FIncludeTables;
};

class TGetHttpThread_F : public TKqHttpThread {
public:
    // The file and the retry counter belong to the caller and must outlive the worker. While it
    // runs, the file is the worker's alone; the caller follows the progress through
    // ProcessedBytes.
    TGetHttpThread_F(const TKqHttpSetup& setup, const TBridgeHttpOptions& options,
        const TRetFileInfoRec& header, QString linkTemplate, QFile& result, int pauseMs,
        std::atomic<int>* retries)
        : TKqHttpThread(setup, options), FHeader(header), FGetLinkTemplate(std::move(linkTemplate)),
          ResultFileStream(result), FPauseMs(pauseMs), FRetries(retries)
    {
    }
    ~TGetHttpThread_F() override { TerminateAndWait(); }
    // Set by the owner on a cancel. The worker stops on it, and the owner later uses it to report
    // "aborted" instead of whatever error the broken connection gave.
    std::atomic<bool> SocketForceClosed{false};
    std::atomic<qint64> ProcessedBytes{0};
    // A plain bool is enough because the owner reads it after wait() has returned.
    bool Ok = false;

protected:
    void run() override
    {
        ApplyBridgeHttpOptions();
        QString error;
        Ok = fetchFragments(
            *FHTTP, FHeader, FGetLinkTemplate, ResultFileStream, FOptions, FPauseMs,
            [this] { return SocketForceClosed.load() || Terminated(); }, &ProcessedBytes, FRetries,
            error);
        if (!Ok)
            ExceptionStr = error;
    }

private:
    TRetFileInfoRec FHeader;
    QString FGetLinkTemplate;
    QFile& ResultFileStream;
    int FPauseMs;
    std::atomic<int>* FRetries;
};

// Polls get_sql_file_part_info and fetches each part the bridge has ready.
class TSQLPartInfoThread : public TAdvThread {
public:
    TSQLPartInfoThread(const TBridgeDownloadRequest& request, const TBridgeHttpOptions& options,
        const TKqHttpSetup& setup, const TGetPostPhp& client, TGetSQLThread& generation,
        std::atomic<int>* retries)
        : FRequest(request), FOptions(options), FSetup(setup), FHTTP(std::make_unique<TKqHTTP>()),
          FGetSQLThread(generation), FRetries(retries)
    {
        FHTTP->SetUserAgent(ProgramUserAgent());
        FHTTP->Setup(&FSetup);
        client.ApplyProxy(*FHTTP);
        FHTTP->SetReadTimeout(options.TimeoutSeconds * 1000);
        FHTTP->SetIgnoreContentLength(
            !options.IgnoreHTTPContentLength.has_value() || *options.IgnoreHTTPContentLength);
        FClient = &client;
    }
    ~TSQLPartInfoThread() override
    {
        // The polling thread adds to FRestarts, so it has to end before the list is walked. The
        // restarted requests are then ended one by one.
        Stop();
        for (auto& t : FRestarts)
            t->TerminateAndWait();
    }
    // Cuts the wait before the next poll short; the polling loop notices it within about 100 ms.
    void CallNow() { FCallNow.store(true); }
    void Stop()
    {
        // The order matters: with the flag set first, the request that Abort() breaks off is seen
        // as an end. Aborting first could let the loop take it for a failure and start the
        // generation again. Calling this repeatedly is expected, as cancel, clean-up and
        // destructor all do.
        Terminate();
        FHTTP->Abort();
        TerminateAndWait();
    }
    // Takes the oldest part off the queue. From then on the caller owns the file and has to delete
    // it or pass it on; DropQueued no longer knows of it.
    bool NextFile(QString& fileName)
    {
        QMutexLocker lock(&FCS);
        if (FQueue.isEmpty())
            return false;
        fileName = FQueue.dequeue();
        return true;
    }
    bool HasFiles()
    {
        QMutexLocker lock(&FCS);
        return !FQueue.isEmpty();
    }
    QString LastError()
    {
        QMutexLocker lock(&FCS);
        return FLastError;
    }
    // Parts still queued when the download ends are deleted.
    void DropQueued()
    {
        // To be called after Stop(), as a running thread could still queue a part behind the last
        // one removed.
        QString f;
        while (NextFile(f))
            QFile::remove(f);
    }

protected:
    void run() override
    {
        QElapsedTimer since;
        since.start();
        int failures = 0;
        // Since when the bridge's progress count has stood still.
        QElapsedTimer stalled;
        // No real count is -1, so the first count that arrives differs from it and starts the
        // stall clock.
        qint64 progress = -1;
        bool anyPart = false;
        while (!Terminated()) {
            // A full interval passes before the first poll too, unless CallNow() ends it. The wait
            // goes in steps of 100 ms so that a stop is noticed quickly.
            while (!FCallNow.load()
                && since.elapsed() < qint64(FRequest.PartPollIntervalSeconds) * 1000) {
                if (!HSleep(100))
                    return;
            }
            FCallNow.store(false);
            since.restart();
            BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"),
                QStringLiteral("get_sql_file_part_info call"));
            QByteArray bytes;
            TBridgeFullResponse response;
            // The kinds of failure are brought into one response object, so that the code below
            // judges a single value. The two specific handlers come first because they still have
            // a code to pass on.
            try {
                bytes = BridgeSend(*FHTTP, FRequest.PartInfoLink);
                response = TBridgeFullResponse::Create(0, {}, {}, QString::fromUtf8(bytes));
            } catch (const EKqHttpProtocolError& e) {
                response = TBridgeFullResponse::Create(e.ErrorCode(),
                    QString::fromUtf8(e.ErrorBody()), MaskUrlSecrets(e.Message()), {});
            } catch (const EKqSocketError& e) {
                response =
                    TBridgeFullResponse::Create(e.ErrorCode(), {}, MaskUrlSecrets(e.Message()), {});
            } catch (const std::exception& e) {
                response = TBridgeFullResponse::Create(
                    0, {}, MaskUrlSecrets(QString::fromUtf8(e.what())), {});
            }
            // Stop() aborts the request, which arrives here looking like an error. Leaving now
            // keeps it from being reported or answered with a restart.
            if (Terminated())
                return;
            QString left = response.FResponseStr;
            while (!left.isEmpty() && left.at(0).isSpace())
                left.remove(0, 1);
            qint64 count = 0;
            if (response.IsSuccessfulResponse() && generatingProgress(left, count)) {
                // No part yet, but the dump goes on: a slow shop is waited
                // for as long as its count moves.
                failures = 0;
                // The clock measures the time since the count last changed: 5000 followed by 5200
                // restarts it, 5000 followed by 5000 lets it run on. The limit is tested when a
                // reply comes, so the error can be up to one poll late.
                if (count != progress || !stalled.isValid()) {
                    progress = count;
                    stalled.start();
                } else if (stalled.elapsed() >= qint64(FRequest.PartStallSeconds) * 1000) {
                    const QString text =
                        QStringLiteral("The bridge has made no progress with the dump for %1 "
                                       "seconds")
                            .arg(stalled.elapsed() / 1000);
                    setError(text);
                    BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"), text);
                    return;
                }
                BridgeLog(QStringLiteral("get_sql_file_part_info"), escapedC(response.ToString()));
                continue;
            }
            if (response.IsSuccessfulResponse() && !anyPart && FGetSQLThread.isRunning()
                && noDumpYet(left)) {
                // Our generation request has not reached the bridge yet (a
                // busy web server, a slow start): its own answer will tell
                // how the dump went. A dump that never begins (its first
                // table locked, a shop that hangs at the start) counts as
                // stalled, and says so rather than the bridge's "no dump".
                failures = 0;
                // Forgets the count, so that the first one of a dump that does begin differs from
                // it and restarts the stall clock.
                progress = -1;
                if (!stalled.isValid()) {
                    stalled.start();
                } else if (stalled.elapsed() >= qint64(FRequest.PartStallSeconds) * 1000) {
                    const QString text =
                        QStringLiteral("The bridge has made no progress with the dump for %1 "
                                       "seconds: it has not begun it (%2)")
                            .arg(stalled.elapsed() / 1000)
                            .arg(response.ToString().simplified());
                    setError(text);
                    BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"), text);
                    return;
                }
                BridgeLog(QStringLiteral("get_sql_file_part_info"), escapedC(response.ToString()));
                continue;
            }
            if (response.IsSuccessfulResponse() && left.startsWith(QLatin1Char('0'))) {
                failures = 0;
                // From here on a "no dump" reply is no longer read as a dump that has yet to
                // begin; it goes to the failure branch below.
                anyPart = true;
                // Each part that arrives ends the stall period; the next progress reply starts a
                // new one.
                stalled.invalidate();
                BridgeLog(QStringLiteral("get_sql_file_part_info"), escapedC(response.ToString()));
                // The bridge hands each part out once: a reply that never
                // arrived leaves a gap that must not pass as a whole dump.
                QString gap;
                if (!acceptPart(bytes, gap)) {
                    setError(gap);
                    BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"), gap);
                    return;
                }
                QString error, file;
                // Already on a worker thread, so the fragments are fetched right here (inThread is
                // true) and the event loop is left alone. The stop flag of this thread serves as
                // the cancel.
                const bool ok = RetrieveScriptFromResponse(
                    bytes, FRequest, FOptions, FSetup, true, [this] { return Terminated(); }, error,
                    file, FRetries);
                if (!ok) {
                    setError(
                        QStringLiteral("Error process responce ") + escapedC(response.ToString()));
                    BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"),
                        QStringLiteral("ERROR get_sql_file_part_info - cannot retrive file: ")
                            + error);
                    return;
                }
                BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"),
                    QStringLiteral("Retrieved: ") + file);
                {
                    QMutexLocker lock(&FCS);
                    FQueue.enqueue(file);
                }
                // The only regular end of the polling. Other ways out set an error first or follow
                // a stop.
                if (response.FResponseStr.contains(QLatin1String("part_last=1"))) {
                    BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"),
                        QStringLiteral("get_sql_file_part_info - LAST PART"));
                    return;
                }
                // Once the bridge has finished generating, the parts it
                // still holds are ready: no reason to wait between them.
                if (!FGetSQLThread.isRunning())
                    FCallNow.store(true);
                continue;
            }
            BridgeLog(QStringLiteral("TSQLPartInfoThread.Execute"), response.ToString());
            // While the first request still runs, an unexpected answer ends the polling at once: a
            // restart would set a second generation beside it. GetDataFromBridge sees the error
            // and aborts the request.
            if (FGetSQLThread.isRunning()) {
                setError(response.ToString());
                return;
            }
            if (++failures >= kPartFailures) {
                setError(response.ToString());
                return;
            }
            // Repeats the whole generation address, including its dump tag, with a request to
            // continue. Its own reply is not read; the next polls show whether it helped. The
            // object is kept in the list because destroying it here would wait for the request to
            // end.
            auto restart = std::make_unique<TGetSQLThread>(FSetup, FOptions,
                FGetSQLThread.Url() + QStringLiteral("&only_continue=1"),
                FGetSQLThread.IncludeTables());
            FClient->ApplyProxy(restart->Http());
            restart->start();
            FRestarts.push_back(std::move(restart));
            if (!HSleep(FRequest.RestartPauseMs))
                return;
        }
    }

private:
    void setError(const QString& text)
    {
        QMutexLocker lock(&FCS);
        FLastError = text;
    }
    // "2" and "generating|<count>": the bridge found no part in time and
    // still writes the dump.
    static bool generatingProgress(const QString& reply, qint64& count)
    {
        // "2\ngenerating|15000" gives 15000. At most 18 digits are accepted, so the number fits a
        // qint64 without overflow.
        static const QRegularExpression form(
            QStringLiteral("^2\\r?\\ngenerating\\|([0-9]{1,18})\\s*$"));
        const QRegularExpressionMatch m = form.match(reply);
        if (!m.hasMatch())
            return false;
        count = m.captured(1).toLongLong();
        return true;
    }
    // The bridge's answer when it has no dump at all (none begun yet, or
    // the last one was fetched or cancelled).
    static bool noDumpYet(const QString& reply)
    {
        static const QRegularExpression form(
            QStringLiteral("^1\\r?\\nNo dump is being generated\\s*$"));
        return form.match(reply).hasMatch();
    }
    // Parts of one dump come in their order; a new dump (after a restart
    // found none running) may begin again with its first part. Names of
    // another form are not checked.
    bool acceptPart(const QByteArray& reply, QString& error)
    {
        static const QRegularExpression partName(
            QStringLiteral("^tb_dump_([0-9a-f]{16})_p([0-9]{1,6})\\.sql(\\.gz)?$"));
        TRetFileInfoRec header;
        QString headerError;
        if (!header.Parse(reply, headerError))
            return true;  // the retrieval reports it
        const QRegularExpressionMatch m = partName.match(header.FragmentedArhiveName);
        if (!m.hasMatch())
            return true;
        const QString dump = m.captured(1);
        const int index = m.captured(2).toInt();
        // Parts 0 and 1 of one dump move FNextPart to 1 and then 2. If part 3 follows, the error
        // names part 3 where part 2 was due; a part sent twice is refused the same way. Part 0 of
        // another dump starts the count anew.
        if (index == 0 && dump != FPartDump) {
            FPartDump = dump;
            FNextPart = 1;
            return true;
        }
        if (dump == FPartDump && index == FNextPart) {
            ++FNextPart;
            return true;
        }
        error = QStringLiteral("The bridge sent the dump part %1 where part %2 was due: a part "
                               "was lost on the way")
                    .arg(index)
                    .arg(dump == FPartDump ? FNextPart : 0);
        return false;
    }

    TBridgeDownloadRequest FRequest;
    TBridgeHttpOptions FOptions;
    TKqHttpSetup FSetup;
    std::unique_ptr<TKqHTTP> FHTTP;
    const TGetPostPhp* FClient = nullptr;
    TGetSQLThread& FGetSQLThread;
    std::atomic<int>* FRetries;
    std::atomic<bool> FCallNow{false};
    QMutex FCS;
    QQueue<QString> FQueue;
    QString FLastError;
    std::vector<std::unique_ptr<TGetSQLThread>> FRestarts;
    QString FPartDump;  // the id of the dump whose parts arrive
    int FNextPart = 0;
};

// The bridge's own "no" to a generation request; empty when the request
// merely broke off (the bridge may still be generating then).
QString generationRefusal(const TGetSQLThread& generation)
{
    // An HTTP error status is an answer from the server, so it counts as a refusal. An exception
    // without such a status is a broken connection: the result stays empty and the parts are still
    // polled.
    if (generation.FErrorCode >= 400)
        return generation.ExceptionStr
            + (generation.FErrorMessage.trimmed().isEmpty()
                    ? QString()
                    : QStringLiteral("\r\n") + generation.FErrorMessage.trimmed());
    if (!generation.ExceptionStr.isEmpty())
        return {};
    // The beginning is enough to tell a message from a header, and a reply that holds a dump is
    // not converted as a whole.
    QString text = QString::fromUtf8(generation.RetScript.left(8192));
    text.remove(QStringLiteral("{2C6ADA679885438688E6C9329B347146}"));
    text = text.trimmed();
    // An empty reply or one starting with "0" is no refusal. Any other text is taken as the
    // bridge's own explanation and shown to the user.
    return text.isEmpty() || text.startsWith(QLatin1Char('0')) ? QString() : text;
}

// Shows which table the bridge is dumping and how far it has got.
class TBridgeProgressThread : public TAdvThread {
public:
    TBridgeProgressThread(const QString& link, int delayMs, const TKqHttpSetup& setup,
        IBridgeDownloadProgress* progress)
        : FRetriever(std::make_unique<TBridgeGetProgressRetriever>(link, delayMs, setup)),
          FProgressForm(progress)
    {
    }
    ~TBridgeProgressThread() override
    {
        // The thread uses the retriever, so it has to end before the retriever is freed.
        TerminateAndWait();
        FRetriever.reset();
    }
    // On the calling thread: the display belongs to it.
    void ShowGenerationProgress()
    {
        // Taking the flag and clearing it is one atomic step, so an answer that arrives meanwhile
        // sets it again for the next round instead of getting lost.
        if (!FPending.exchange(false) || FProgressForm == nullptr)
            return;
        // The lock covers both the percentage and the table name, so the text and the bar come
        // from the same answer of the polling thread.
        FRetriever->Lock();
        // The bar only moves forward; an answer with a percentage not above the current position
        // changes neither bar nor text.
        if (FProgressForm->Position() < FRetriever->CurrentProgress())
            FProgressForm->SetBar(
                SharedCV(QStringLiteral("cvBridgeGeneratingDataFromTable"),
                    QStringLiteral("Bridge is generating data from table \"%s\"."))
                    .replace(QStringLiteral("%s"), FRetriever->CurrentTable()),
                FRetriever->CurrentProgress(), 100);
        FRetriever->UnLock();
    }

protected:
    void run() override
    {
        // Without a display nobody would see the result, so the bridge is not asked at all.
        if (FProgressForm == nullptr)
            return;
        while (!Terminated()) {
            FRetriever->CallRequest();
            if (FRetriever->IsAccesible())
                FPending.store(true);
            if (!HSleep(100))
                return;
        }
    }

private:
    std::unique_ptr<TBridgeGetProgressRetriever> FRetriever;
    IBridgeDownloadProgress* FProgressForm;
    std::atomic<bool> FPending{false};
};

}  // namespace

// ------------------------------------------------------------- consumers

void TPhpFileRetrive::Process(const QString& fileName)
{
    // After an error further parts are ignored. Deleting them is up to the caller, as
    // GetDataFromBridge does.
    if (FWasError)
        return;
    // Init() waits for the first file, so a download that brings none opens nothing, and Finish()
    // then has nothing to close.
    if (!FInitialized) {
        FInitialized = true;
        Init();
    }
    if (!FWasError)
        FileProcess(fileName);
}

void TPhpFileRetrive::Finish()
{
    // The flag is cleared before Finalize() is called, so Finish() can be repeated without harm:
    // the download, its caller and the destructor may each call it.
    if (FInitialized) {
        FInitialized = false;
        Finalize();
    }
}

TBridgeOneFileRetrive::~TBridgeOneFileRetrive()
{
    // Has to happen in this class: when the base destructor runs, a virtual call no longer reaches
    // this Finalize().
    Finish();
}

void TBridgeOneFileRetrive::Init()
{
    FFileName.clear();
    FileStream.reset();
}

void TBridgeOneFileRetrive::FileProcess(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        BridgeLog(QStringLiteral("TBridgeOneFileRetrive.FileProcess"),
            QStringLiteral("File with bridge data not found (") + fileName + QLatin1Char(')'));
        StopError();
        return;
    }
    // The first part becomes the result file itself, so a dump of one part is not copied. With
    // three parts, the second and third are appended to the first and then deleted.
    if (!FileStream) {
        FileStream = std::make_unique<QFile>(fileName);
        if (!FileStream->open(QIODevice::ReadWrite | QIODevice::Append)) {
            StopError();
            return;
        }
        FFileName = fileName;
        return;
    }
    QFile part(fileName);
    if (!part.open(QIODevice::ReadOnly)) {
        StopError();
        return;
    }
    while (!part.atEnd()) {
        // Copied in pieces of 1 MiB, so that the size of a part does not decide how much memory is
        // needed.
        const QByteArray chunk = part.read(1 << 20);
        if (FileStream->write(chunk) != chunk.size()) {
            StopError();
            break;
        }
    }
    part.close();
    QFile::remove(fileName);
}

void TBridgeOneFileRetrive::Finalize()
{
    if (FileStream) {
        // The name is kept after the stream is gone; the caller asks for it once the download has
        // finished.
        FFileName = FileStream->fileName();
        FileStream->close();
        FileStream.reset();
    }
}

// ------------------------------------------------------------ file helpers

QString FormatFragmentLink(const QString& linkTemplate, const QString& fileName, int position)
{
    // Fills the marks by position instead of formatting the string, because a link may hold other
    // percent signs.
    QString out = linkTemplate;
    const qsizetype s = out.indexOf(QLatin1String("%s"));
    if (s >= 0)
        out.replace(s, 2, QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
    // The name already inserted cannot be mistaken for this mark: percent-encoding writes its hex
    // digits as capitals, so it can hold "%D0" but not "%d".
    const qsizetype d = out.indexOf(QLatin1String("%d"));
    if (d >= 0)
        out.replace(d, 2, QString::number(position));
    return out;
}

bool UnZipFile(const QString& archive, const QString& target)
{
    BridgeLog(
        QStringLiteral("TKqUnZipper.UnZipFile"), QStringLiteral("Decompress file: ") + archive);
    // zlib reads a file without the gzip signature as it stands: a reply
    // marked compressed whose content is something else (an error page, a
    // cut or plain script) must fail here, never pass for the dump.
    {
        QFile probe(archive);
        if (!probe.open(QIODevice::ReadOnly) || !probe.read(2).startsWith("\x1f\x8b")) {
            BridgeLog(QStringLiteral("TKqUnZipper.UnZipFile"),
                QStringLiteral("Decompress failed: the file is not a gzip archive"));
            return false;
        }
    }
    gzFile in = gzopen(QFile::encodeName(archive).constData(), "rb");
    if (in == nullptr) {
        BridgeLog(QStringLiteral("TKqUnZipper.UnZipFile"), QStringLiteral("Decompress failed"));
        return false;
    }
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    while (ok) {
        const int n = gzread(in, buffer.data(), unsigned(buffer.size()));
        // gzread gives a negative number on damaged data and 0 at the end of the data. The end
        // alone does not prove a whole archive; that is checked after the loop.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = out.write(buffer.constData(), n) == n;
    }
    // Non-zero means that zlib copied the bytes without decompressing them. This and gzerror need
    // the open handle, so both stand before gzclose.
    if (gzdirect(in) != 0)
        ok = false;
    // A truncated archive ends its reads quietly; zlib notes it as a buffer
    // error ("unexpected end of file").
    int code = Z_OK;
    gzerror(in, &code);
    if (code != Z_OK)
        ok = false;
    gzclose(in);
    out.close();
    if (!ok) {
        BridgeLog(QStringLiteral("TKqUnZipper.UnZipFile"), QStringLiteral("Decompress failed"));
        // A partly written target must not be taken for the dump. The archive stays; the caller
        // decides about it.
        QFile::remove(target);
    }
    return ok;
}

bool RetrieveScriptFromResponse(const QByteArray& reply, const TBridgeDownloadRequest& request,
    const TBridgeHttpOptions& options, const TKqHttpSetup& setup, bool inThread,
    const std::function<bool()>& cancelled, QString& error, QString& fileName,
    std::atomic<int>* retries)
{
    // A text already in error means that the request before this call failed. It is kept as the
    // reason, and the reply is not parsed.
    if (!error.isEmpty())
        return false;
    fileName.clear();
    TRetFileInfoRec header;
    if (!header.Parse(reply, error))
        return false;
    if (header.FragmentedScriptArchive)
        BridgeLog(kDownloadContext,
            QStringLiteral("Script generated: Filename = \"%1\"; CountFragments = %2")
                .arg(header.FragmentedArhiveName)
                .arg(header.CountFragments));
    BridgeLog(kDownloadContext,
        QStringLiteral("CompressedAttr: %1 FullArchiveSize: %2")
            .arg(header.CompressedAttr ? -1 : 0)
            .arg(header.FullArchiveSize));
    const bool compressed = header.CompressedAttr;
    // Each file is noted before it is filled, so that a failure at any later step finds it.
    QStringList made;  // removed again when the retrieval fails
    // Sets the error, deletes the noted files and returns false, so that a caller can leave with
    // "return fail(...)" and no file name of a deleted file gets out.
    const auto fail = [&](const QString& text) {
        error = text;
        for (const QString& f : made)
            QFile::remove(f);
        fileName.clear();
        return false;
    };
    const auto unpack = [&](const QString& archive) {
        const QString target = archive.left(archive.size() - 3);  // ".txt.gz" -> ".txt"
        // Noted before unpacking starts, so a failure removes both the archive and the target. On
        // success the archive is deleted and only the unpacked file remains.
        made << target;
        bool ok = false;
        try {
            ok = UnZipFile(archive, target);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
        if (!ok)
            return fail(QStringLiteral("Could not unzip the file: %1 ").arg(archive));
        QFile::remove(archive);
        fileName = target;
        return true;
    };
    try {
        // The header decides between two forms: either the dump waits on the server and is fetched
        // in fragments, or it follows the header in this same reply.
        if (header.FragmentedScriptArchive) {
            BridgeLog(kDownloadContext, QStringLiteral("File fragmented...."));
            const QString path = newTempFile(request.TempDir,
                compressed ? QStringLiteral("gz") : QStringLiteral("sql"),
                compressed ? QStringLiteral(".txt.gz") : QStringLiteral(".sql"));
            made << path;
            BridgeLog(kDownloadContext, QStringLiteral("Temp Filename = \"%1\"").arg(path));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
            bool ok = false;
            QString fetchError;
            // A caller on a worker thread fetches directly. The calling thread of the download
            // starts a worker instead and processes events meanwhile, so that the window stays
            // alive.
            if (inThread) {
                TKqHTTP http;
                setUpFragmentHttp(http, setup, options);
                ok = fetchFragments(http, header, request.FragmentLinkTemplate, file, options,
                    request.FragmentRetryPauseMs, cancelled, nullptr, retries, fetchError);
            } else {
                IBridgeDownloadProgress* progress = request.Progress;
                const QString label = SharedCV(
                    QStringLiteral("RetrievingScript"), QStringLiteral("Retrieving script..."));
                if (progress) {
                    progress->SetCancelEnabled(false);
                    progress->SetBar(label, 0, header.FullArchiveSize);
                }
                TGetHttpThread_F worker(setup, options, header, request.FragmentLinkTemplate, file,
                    request.FragmentRetryPauseMs, retries);
                BridgeLog(kDownloadContext,
                    QStringLiteral("Start retrieve file.... ") + header.FragmentedArhiveName);
                worker.start();
                // wait() returns after 50 ms at the latest, which sets the pace for redrawing the
                // bar and looking for a cancel.
                while (!worker.wait(QDeadlineTimer(50))) {
                    QCoreApplication::processEvents();
                    if (progress)
                        progress->SetBar(QStringLiteral("%1 %2 of %3 KB")
                                             .arg(label)
                                             .arg(worker.ProcessedBytes.load() / 1024)
                                             .arg(header.FullArchiveSize / 1024),
                            worker.ProcessedBytes.load(), header.FullArchiveSize);
                    if (cancelled && cancelled() && !worker.SocketForceClosed.load()) {
                        // The flag is set before the connection is cut, so that the worker finds a
                        // cancel and does not try the fragment again. The condition above keeps
                        // this to a single time.
                        worker.SocketForceClosed.store(true);
                        worker.Http().Abort();
                    }
                }
                BridgeLog(kDownloadContext, QStringLiteral("Finish retrieve file.... "));
                ok = worker.Ok;
                fetchError =
                    worker.SocketForceClosed.load() ? operationAborted() : worker.ExceptionStr;
            }
            // Read once the fetching is over and compared below. An announced size of zero or less
            // switches the comparison off.
            const qint64 received = file.size();
            file.close();
            if (!ok)
                return fail(fetchError);
            // Every fragment came with its full length, yet the file may
            // still be short of what the header announced.
            if (header.FullArchiveSize > 0 && received != header.FullArchiveSize)
                return fail(QStringLiteral("The file %1 arrived with %2 bytes instead of %3")
                                .arg(header.FragmentedArhiveName)
                                .arg(received)
                                .arg(header.FullArchiveSize));
            // Has to follow the size check: until then the server's copy is still needed. Its
            // failure does not affect the result.
            releaseFile(request.FragmentLinkTemplate, header.FragmentedArhiveName, setup, options);
            if (compressed && request.NeedUnzip)
                return unpack(path);
            fileName = path;
            return true;
        }
        BridgeLog(kDownloadContext, QStringLiteral("File not fragmented...."));
        // The content begins where Parse() found the header to end. It is cut from the raw bytes,
        // since a conversion to text would damage compressed data.
        const QByteArray content = reply.mid(header.InlineContentOffset);
        if (compressed) {
            const QString archive =
                newTempFile(request.TempDir, QStringLiteral("gz"), QStringLiteral(".txt.gz"));
            made << archive;
            QString writeError;
            if (!writeWhole(archive, content, writeError))
                return fail(writeError);
            // A caller that did not ask for unpacking gets the compressed file as it came.
            if (!request.NeedUnzip) {
                fileName = archive;
                return true;
            }
            // The lambda has already set the error and deleted both files.
            if (!unpack(archive))
                return false;
            BridgeLog(kDownloadContext,
                QStringLiteral("Save file  %1 after decompress...").arg(fileName));
            return true;
        }
        const QString path =
            newTempFile(request.TempDir, QStringLiteral("sql"), QStringLiteral(".sql"));
        made << path;
        BridgeLog(kDownloadContext, QStringLiteral("Save not compress file  ") + path);
        QString writeError;
        if (!writeWhole(path, content, writeError))
            return fail(writeError);
        fileName = path;
        return true;
    } catch (const std::exception& e) {
        // newTempFile reports a missing or unwritable folder by an exception; it ends here, so the
        // caller gets a plain false and files made so far are removed.
        const QString text = QString::fromUtf8(e.what());
        BridgeLogException(
            QStringLiteral("TGetPostPHP.GetDataFromBridgeToFile_GetFragmentedScriptArchive"), text);
        return fail(text);
    }
}

// -------------------------------------------------------------- download

TBridgeDownload::TBridgeDownload(TGetPostPhp& client) : client_(client) { }

TBridgeDownload::~TBridgeDownload() = default;

// Runs one download from request to clean-up. With a consumer in parts mode the files go to the
// consumer and fileName stays empty; otherwise fileName names the one file. It processes events
// while waiting, so other code of the calling thread can run before it returns.
bool TBridgeDownload::GetDataFromBridge(
    const TBridgeDownloadRequest& request, QString& fileName, QString& error)
{
    error.clear();
    fileName.clear();
    stats_ = {};
    cancelled_ = false;
    // A cancel left over from an earlier download would otherwise stop this one in its first
    // round.
    client_.ClearCancel();
    const TVersion version = client_.BridgeVersion();
    // Parts need a consumer to take them, a bridge from 7.59 on and a link to poll. A bridge 7.58,
    // or a request without a consumer, gets the dump as one file.
    const bool partsMode = request.Consumer != nullptr && !client_.IsCloud()
        && version >= TVersion(7, 59, 0, 0) && !request.PartInfoLink.isEmpty();
    const bool newer = client_.IsCloud() || version >= TVersion(7, 49, 0, 0);
    IBridgeDownloadProgress* progress = request.Progress;
    TPhpFileRetrive* consumer = request.Consumer;
    if (consumer)
        consumer->ProgressForm = progress;
    if (progress) {
        progress->SetCancelEnabled(true);
        progress->SetBar(SharedCV(QStringLiteral("cvBridgeGenerating"),
                             QStringLiteral("Waiting while bridge is generating data...")),
            0, newer ? 100 : 0);
    }
    const TKqHttpSetup setup = client_.HttpSetup();
    const TBridgeHttpOptions options = client_.HttpOptions();
    // The worker threads count into this by pointer. Declared before them, it is destroyed after
    // them, so a thread that is still ending does not write into a dead variable.
    std::atomic<int> retries{0};

    QString url = request.GetLink;
    if (partsMode)
        url += QStringLiteral("&get_dump_parts=1");
    // Compression is asked for only when the file will be unpacked here as well.
    if (request.AskCompressed && request.NeedUnzip)
        url += QStringLiteral("&compress=1");
    // The dump gets a name of ours, so that the cancel stops this dump and
    // removes its files, whatever the bridge still keeps of it (bridges
    // before the tag take the cancel for whatever dump runs).
    QString cancelLink = request.CancelLink;
    if (!cancelLink.isEmpty()) {
        const QString tag = QStringLiteral("&dump_tag=") + newDumpTag();
        url += tag;
        cancelLink += tag;
    }
    // Declared before the part thread, which holds a reference to it and is therefore destroyed
    // first.
    TGetSQLThread generation(setup, options, url, request.IncludeTables);
    client_.ApplyProxy(generation.Http());
    BridgeLog(kDownloadContext, QStringLiteral("Start generate script..."));
    generation.start();

    std::unique_ptr<TSQLPartInfoThread> parts;
    if (partsMode) {
        parts = std::make_unique<TSQLPartInfoThread>(
            request, options, setup, client_, generation, &retries);
        parts->start();
    }
    std::unique_ptr<TBridgeProgressThread> progressThread;
    if (newer && !request.ProgressLink.isEmpty() && progress) {
        progressThread = std::make_unique<TBridgeProgressThread>(
            request.ProgressLink, request.ProgressDelayMs, setup, progress);
        progressThread->start();
    }

    const auto cancelPressed = [&] {
        return (progress && progress->CancelPressed()) || client_.CancelRequested();
    };
    bool rejected = false;
    // One round: the part thread's error, then one queued part to the consumer.
    const auto handOver = [&]() {
        // True means "go on", also when there was nothing to do. It takes one part per call, so
        // that events and a cancel get their turn between parts, and the consumer is called on
        // this thread only.
        if (!parts)
            return true;
        const QString partError = parts->LastError();
        if (!partError.isEmpty())
            error = partError;
        QString file;
        if (!parts->NextFile(file))
            return true;
        ++stats_.PartsReceived;
        if (generation.isRunning())
            ++stats_.PartsProcessedDuringGeneration;
        consumer->Process(file);
        if (consumer->WasError()) {
            // The refused part has left the queue, so it is deleted here; the clean-up at the end
            // would not find it.
            QFile::remove(file);
            if (!rejected)
                error += QStringLiteral(" Error ReturnScriptFileName: ") + file;
            rejected = true;
            // The rest of the dump is of no use: the bridge need not go on.
            parts->Stop();
            generation.Http().Abort();
            return false;
        }
        return true;
    };
    const auto noteCancel = [&] {
        // Set before anything is stopped, so that errors caused by the stopping are replaced by
        // "Operation aborted" at the end.
        cancelled_ = true;
        if (progressThread)
            progressThread->Terminate();
        if (parts)
            parts->Stop();
    };

    // Parts are handed over while the bridge still generates, so a long dump can be processed
    // before its generation is finished.
    while (!generation.wait(QDeadlineTimer(50))) {
        handOver();
        if (progressThread)
            progressThread->ShowGenerationProgress();
        QCoreApplication::processEvents();
        // The first test keeps a second press, or a cancel state that stays set, from stopping
        // everything again in each round.
        if (!cancelled_ && cancelPressed()) {
            noteCancel();
            generation.Http().Abort();
        }
        // The part thread gave up while the bridge still generates: the
        // download is over, there is nothing to wait for.
        if (parts && !parts->isRunning() && !parts->LastError().isEmpty())
            generation.Http().Abort();
    }
    // A generation the bridge refused outright (an error status, or a reply
    // that is no header) is not restarted: its answer is the error.
    const QString refused = partsMode && !cancelled_ ? generationRefusal(generation) : QString();
    if (!refused.isEmpty()) {
        // A refusal is collected in parts mode only, so the part thread exists here. Its own error
        // is replaced by the bridge's answer, which tells the cause.
        parts->Stop();
        error = refused;
    }
    if (parts && !cancelled_ && refused.isEmpty()) {
        // The generation request is over, so waiting out the poll interval would be idle time. The
        // thread now fetches what is left, or restarts a generation that broke off.
        parts->CallNow();
        while (!parts->wait(QDeadlineTimer(50))) {
            handOver();
            QCoreApplication::processEvents();
            if (!cancelled_ && cancelPressed())
                noteCancel();
        }
    }
    progressThread.reset();
    if (progress && !cancelled_)
        progress->SetBar(QStringLiteral("Generating bridge data: \u0421ompleted"), 100, 100);
    if (parts && !cancelled_) {
        // The thread may have queued several parts since the last round. They are handed over in
        // order until the queue is empty or the consumer reports an error.
        while (parts->HasFiles() && handOver()) { }
    }

    bool result = false;
    const auto sendCancel = [&] {
        if (cancelLink.isEmpty())
            return;
        try {
            // Uses a connection of its own, because those of the download may have been aborted.
            TKqHTTP http;
            http.SetUserAgent(ProgramUserAgent());
            http.Setup(&setup);
            client_.ApplyProxy(http);
            // An empty form: the cancel link's authentication value goes in it.
            const TKqMultipartForm none;
            BridgeSend(http, cancelLink, &none);
            // Records that the request went through, not that the bridge really stopped. A failure
            // is logged and leaves the error of the download as it is.
            stats_.CancelSent = true;
        } catch (const std::exception& e) {
            BridgeLogException(kDownloadContext, QString::fromUtf8(e.what()));
        }
    };
    if (cancelled_) {
        // Replaces whatever the broken connections reported, so the user sees the cancel and not
        // its side effects.
        error = operationAborted();
    } else if (partsMode) {
        const QString partError = parts->LastError();
        // handOver() may have copied this error already; the test keeps it from being shown twice.
        if (!partError.isEmpty() && !error.contains(partError))
            error += partError;
        result = error.isEmpty();
    } else {
        // Filled in before the retrieval on purpose: a text in error makes
        // RetrieveScriptFromResponse return false at once, so a failed request ends with its own
        // message.
        error += generation.ExceptionStr;
        if (!generation.ExceptionStr.isEmpty() && !generation.FErrorMessage.trimmed().isEmpty())
            error += QStringLiteral("\r\n") + generation.FErrorMessage.trimmed();
        if (RetrieveScriptFromResponse(generation.RetScript, request, options, setup, false,
                cancelPressed, error, fileName, &retries)) {
            BridgeLog(kDownloadContext, QStringLiteral("Retrieved: ") + fileName);
            result = true;
            if (consumer) {
                // A consumer also gets the dump when it comes as one file, so it need not know
                // which way the download went.
                consumer->Process(fileName);
                result = !consumer->WasError();
                if (!result)
                    QFile::remove(fileName);
            }
        } else if (cancelPressed()) {
            // A cancel during the fetching of the file is noticed only here, as the generation
            // loop was already over.
            cancelled_ = true;
        }
    }
    if (consumer) {
        // Comes before WasError() is asked, because closing can fail too and must count against
        // the result.
        consumer->Finish();
        if (consumer->WasError())
            result = false;
    }
    if (parts) {
        // The thread has to end first; otherwise it could queue another part after the queue was
        // emptied, and that file would stay in the temporary folder.
        parts->Stop();
        parts->DropQueued();
    }
    // Cancelled, failed or timed out: the bridge stops the dump (it goes on
    // after the client is gone) and removes what it generated, parts it
    // still holds and a file whose fragments did not all arrive.
    if (!result)
        sendCancel();
    stats_.FragmentRetries = retries.load();
    if (!result && !error.isEmpty())
        BridgeLog(kDownloadContext, error);
    return result;
}

QString TBridgeDownload::GetFileFragmentLinkTemplate()
{
    // Letters only: the builder encodes values, the placeholders must stay as they are.
    return GetBridgeUrlBase()
        .AddHashParam({})
        .AddTaskParam(QStringLiteral("get_sql_file"))
        .AddParam(QStringLiteral("filename"), QStringLiteral("TBFILENAMEMARK"))
        .AddParam(QStringLiteral("position"), QStringLiteral("TBPOSITIONMARK"))
        .AddRandomParam()
        .GetUrl()
        .replace(QStringLiteral("TBFILENAMEMARK"), QStringLiteral("%s"))
        .replace(QStringLiteral("TBPOSITIONMARK"), QStringLiteral("%d"));
}

// Downloads into one file and, for the cloud, repeats once with a new session key if the old one
// was refused. The links are taken by value because the key inside them is exchanged for the
// repeat.
TBridgeFileResult TBridgeDownload::GetDataFromBridgeToFile(TGetPostPhp& client, QString link,
    QString fragmentLinkTemplate, const QString& tempDir, IBridgeDownloadProgress* progress,
    bool needUnzip)
{
    TBridgeFileResult result;
    const auto attempt = [&](QString& fileName, QString& error) {
        std::unique_ptr<TBridgeOneFileRetrive> consumer;
        // A consumer is made only for a dump from a bridge. Cloud replies and other tasks use the
        // file name that GetDataFromBridge returns.
        if (!client.IsCloud() && link.contains(QLatin1String("task=get_sql_file")))
            consumer = std::make_unique<TBridgeOneFileRetrive>();
        TBridgeDownloadRequest request;
        request.GetLink = link;
        request.FragmentLinkTemplate = fragmentLinkTemplate;
        request.NeedUnzip = needUnzip;
        request.Progress = progress;
        request.Consumer = consumer.get();
        request.TempDir = tempDir;
        TBridgeDownload download(client);
        bool ok = download.GetDataFromBridge(request, fileName, error);
        if (consumer) {
            consumer->Finish();
            // On success the consumer's file is the result. On failure it may hold the beginning
            // of a dump and is deleted, so that it cannot be taken for a whole one.
            if (ok)
                fileName = consumer->FileName();
            else if (!consumer->FileName().isEmpty())
                QFile::remove(consumer->FileName());
        }
        return ok;
    };
    QString fileName, error;
    bool ok = attempt(fileName, error);
    // The refusal is recognised from the error text, which holds the connector's answer. Other
    // failures are not repeated, since a new key would not cure them.
    if (!ok && client.IsCloud()
        && TGetPostPhp::ParseBridgeVersion(error).FResponseCode == BridgeCode::SessionKeyRejected) {
        const QString oldKey = BridgeProfiles()->Current().CloudSessionKey;
        if (client.RenewBridgeConnectorSessionKey()) {
            // The links carry the refused key: the repeat goes with the new one.
            const QString newKey = BridgeProfiles()->Current().CloudSessionKey;
            // With an empty old key the search text would be just "key=", and the new key would be
            // put in front of whatever value stands there.
            if (!oldKey.isEmpty() && !newKey.isEmpty()) {
                // The parameter name is part of the search, so the same characters elsewhere in
                // the link stay: "key=abc&task=x" becomes "key=def&task=x".
                const QString from = QStringLiteral("key=") + oldKey;
                const QString to = QStringLiteral("key=") + newKey;
                link = QString(link).replace(from, to);
                fragmentLinkTemplate = QString(fragmentLinkTemplate).replace(from, to);
            }
            ok = attempt(fileName, error);
        }
    }
    if (ok) {
        result.Success = true;
        result.Path = fileName;
        return result;
    }
    // If the error text is an answer with a code and a message, only the message is passed on;
    // other texts stay as they are.
    const TBridgeVersionResponse v = TGetPostPhp::ParseBridgeVersion(error);
    if (!v.IsEmpty() && !v.FErrorMessage.isEmpty())
        error = v.FErrorMessage;
    result.Error = error;
    return result;
}

}  // namespace tb

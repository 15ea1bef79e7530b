// The bridge task manager against real peers: the scripted bridge of the
// test services (replies on demand, slow replies, a count of requests served
// at once) and the real bridge file in cloud mode on PHP's web server, whose
// file tasks work on its shop's image/ folder, plain and through the TLS
// front.

#include "TestPictures.h"

#include "transfer/FTPTaskManager.h"
#include "transfer/HttpTaskManager.h"
#include "transfer/ImageCache.h"
#include "transfer/TransferJournal.h"

#include "db/BridgeRequest.h"
#include "db/BridgeSessionKey.h"
#include "db/BridgeUrlBase.h"

#include "support/BridgeTestEnv.h"
#include "support/CurrentBridgeProfile.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

// Queues bridge tasks in a TBaseHttpTaskManager and checks both what the caller gets back and what
// the peer received. The fixture starts a manager on a queue file in a temporary folder; Peer
// scripts the replies of the test bridge and reads its records, while RealBridgeFileTasks fetches
// a session key from the real bridge and checks its image folder on disk. A ttpImmediate call
// returns the outcome of the task, but a ttpNormal call reports only that it was queued, so those
// tests wait before checking. The session key store is shared by the whole process and is cleared
// around each test.
QByteArray readAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes missing parent folders and replaces old content. The ASSERT leaves just this function, so
// after a failed open the test is marked failed but its body goes on.
void writeAll(const QString& APath, const QByteArray& AData)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << APath.toStdString();
    f.write(AData);
}

// Twelve hex digits, fit for file names and URLs without escaping. They keep the records and
// pictures of one test apart from those of others on the same running services.
QString uniqueName()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The same colour gives the same bytes on each call, which lets tests call it again for the
// expected size or hash instead of keeping a copy.
QByteArray pngBytes(QRgb AColour = 0xff3366cc)
{
    return EncodePicture(PictureOf(QSize(24, 16), AColour), "PNG");
}

class HttpTaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(dir_.isValid());
        // Key, renewal handler and known login forms outlive a fixture, so what an earlier test
        // left would otherwise decide how this one's requests are sent.
        GetBridgeSessionKey().Clear();
        GetBridgeSessionKey().SetRenewal({});
        ForgetBridgeAuthForms();
        StartManager();
    }
    void TearDown() override
    {
        // The manager goes first, as its tasks may still use the key. The renewal handler is
        // dropped because a test's handler refers to local variables that are gone by now.
        Manager.reset();
        GetBridgeSessionKey().SetRenewal({});
        GetBridgeSessionKey().Clear();
    }
    // Also plays a program restart, since the new manager opens the same queue file. Reset Manager
    // before calling it again: the assignment builds the new object before it destroys the old
    // one, and both would then work on one file.
    void StartManager()
    {
        Manager = std::make_unique<TBaseHttpTaskManager>(QueueFile());
        // The session keys in these tests are stored under this same profile name, which is how a
        // task finds its key.
        Manager->SetCurrentConfigNameSource([] { return u"Shop"_s; });
        Manager->SetCaFile(Env.caFile);
    }
    QString QueueFile() const { return dir_.filePath(u"http_tasks.dat"_s); }
    QString LocalFile(const QString& AName) const { return dir_.filePath(AName); }
    // Idle doesn't mean successful: a task parked with an error no longer counts as one to
    // execute. Check TasksWithErrorCount or the snapshot as well.
    bool WaitIdle()
    {
        return test::SpinUntil([&] { return Manager->TasksToExecuteCount() == 0; });
    }
    // The first task of the first configuration. With an empty queue value(0) yields a default
    // snapshot instead of failing, so the checks on its fields have to catch that.
    THttpTaskSnapshot OnlyTask() const
    {
        const auto snapshot = Manager->Snapshot();
        return snapshot.value(0).Tasks.value(0);
    }

    test::PrivateSettingsHome home_;
    QTemporaryDir dir_;
    // Must stay above Profile, which is built from it.
    test::BridgeEnv Env = test::bridgeEnv();
    test::CurrentBridgeProfile Profile{Env, Env.cloudUrl};
    std::unique_ptr<TBaseHttpTaskManager> Manager;
};

// One script of the scripted bridge.
class Peer {
public:
    // The script has to be on disk before the first request, so it is written here. The tests
    // count on replies being used in order and on a single reply serving every request, as with
    // the five requests of the first test.
    explicit Peer(const QJsonArray& AReplies) : name_(uniqueName())
    {
        writeAll(file(u"replies"_s), QJsonDocument(AReplies).toJson());
    }
    static QJsonObject Reply(const QString& ABody, int ADelayMs = 0)
    {
        return {{u"body"_s, ABody}, {u"delay_ms"_s, ADelayMs}};
    }
    // Picture bytes can't be put into a JSON string as they are, so they travel as base64.
    static QJsonObject Reply(const QByteArray& ABytes)
    {
        return {{u"body_b64"_s, QString::fromLatin1(ABytes.toBase64())}};
    }
    // The path goes in unescaped, so pass plain names only. The real bridge's Url() further down
    // does escape it.
    QString Url(const QString& ATask, const QString& APath = u"catalog/a.png"_s) const
    {
        return qEnvironmentVariable("TB_TEST_PEER_URL") + u"/"_s + name_ + u"?task="_s + ATask
            + u"&path="_s + APath;
    }
    // One JSON object per line, in the order logged. The split leaves an empty piece after the
    // last line break, which would otherwise count as a request.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : readAll(file(u"jsonl"_s)).split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // Both counters read as 0 while their file doesn't exist, since empty text converts to 0. That
    // makes them usable in a wait before the first request.
    int MaxAtOnce() const { return readAll(file(u"max"_s)).toInt(); }
    int Count() const { return readAll(file(u"count"_s)).toInt(); }

private:
    QString file(const QString& AExt) const
    {
        return qEnvironmentVariable("TB_TEST_PEER_DIR") + u"/"_s + name_ + u"."_s + AExt;
    }
    QString name_;
};

TEST_F(HttpTaskManagerTest, AtMostThreeRequestsRunAtOnceWithTheKeyInTheirBody)
{
    // The 600 ms delay makes requests overlap; with instant replies the highest number served at
    // once could stay at one.
    Peer peer({Peer::Reply(u"20"_s, 600)});
    GetBridgeSessionKey().UpdateCachedSessionKey(u"Shop"_s, u"peer-session-key"_s);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            Manager->AddCustomTask(peer.Url(u"custom"_s), TTaskPriority::ttpNormal, {}).Successful);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(peer.Count(), 5);
    EXPECT_LE(peer.MaxAtOnce(), 3);
    // The peak depends on timing, so two at once is enough to show parallel work, while three is
    // the firm upper limit.
    EXPECT_GE(peer.MaxAtOnce(), 2);
    for (const QJsonObject& request : peer.Requests()) {
        EXPECT_EQ(request[u"method"_s].toString(), u"POST"_s);
        EXPECT_EQ(request[u"post"_s][u"key"_s].toString(), u"peer-session-key"_s);
        // Request lines end up in server logs, so the key must travel in the body and not in the
        // query.
        EXPECT_FALSE(request[u"query"_s].toString().contains(u"key"_s));
    }
    EXPECT_EQ(Manager->TasksWithErrorCount(), 0);
}

TEST_F(HttpTaskManagerTest, BridgeRepliesDecideSuccessFailureAndRetries)
{
    const QByteArray png = pngBytes();
    const QString json2 = u"{\"response_code\":20,\"message\":[\"chair.png\",\"table.jpg\"]}"_s;
    // One reply and the call that receives it. The list is filled by the listing case alone, and
    // an empty check is skipped.
    struct Case {
        const char* what;
        QJsonObject reply;
        std::function<TFTPTaskResultRec(TBaseHttpTaskManager&, const Peer&, QStringList&)> run;
        bool successful;
        QString error;  // contained in the error text
        std::function<void(const QStringList&)> check;
    };
    // The folder "saved" doesn't exist yet, so saving the picture has to create it.
    const QString saved = LocalFile(u"saved/picture.png"_s);
    // All of these calls are immediate, so the result already reflects the reply. In a plain reply
    // the code stands before the bar and the error text after it: "22|Try later" must fail with
    // "Try later".
    const Case cases[] = {
        {"the code 20 alone", Peer::Reply(u"20"_s),
            [](auto& m, const Peer& p, QStringList&) {
                return m.AddCustomTask(p.Url(u"custom"_s), TTaskPriority::ttpImmediate, {});
            },
            true, {}, {}},
        {"an empty body", Peer::Reply(QString()),
            [](auto& m, const Peer& p, QStringList&) {
                // For a delete an empty body counts as success, although it carries no code.
                return m.CommonDeleteFile(p.Url(u"file_delete"_s), 3, TTaskPriority::ttpImmediate);
            },
            true, {}, {}},
        {"a listing's two names", Peer::Reply(json2),
            [](auto& m, const Peer& p, QStringList& list) {
                return m.GetFileList(p.Url(u"file_list"_s, u"catalog"_s), &list);
            },
            true, {},
            [](const QStringList& list) {
                EXPECT_EQ(list, QStringList({u"chair.png"_s, u"table.jpg"_s}));
            }},
        {"a picture body of an image task", Peer::Reply(png),
            [saved](auto& m, const Peer& p, QStringList&) {
                return m.CommonSavePicture(
                    p.Url(u"file_download"_s), saved, TTaskPriority::ttpImmediate);
            },
            true, {}, [saved, png](const QStringList&) { EXPECT_EQ(readAll(saved), png); }},
        {"a text body of an image task", Peer::Reply(u"19|Not on this shop"_s),
            [](auto& m, const Peer& p, QStringList&) {
                // An image task expects picture bytes, so a text reply is a failure and its
                // message reaches the caller instead of being saved as a picture.
                return m.CommonSavePicture(
                    p.Url(u"file_download"_s), u"/tmp/never.png"_s, TTaskPriority::ttpImmediate);
            },
            false, u"Not on this shop"_s, {}},
        {"a delete the bridge refuses", Peer::Reply(u"19|No such file: catalog/a.png"_s),
            [](auto& m, const Peer& p, QStringList&) {
                return m.CommonDeleteFile(p.Url(u"file_delete"_s), 3, TTaskPriority::ttpImmediate);
            },
            false, u"No such file: catalog/a.png"_s, {}},
        {"a custom call's other code", Peer::Reply(u"22|Try later"_s),
            [](auto& m, const Peer& p, QStringList&) {
                return m.AddCustomTask(p.Url(u"custom"_s), TTaskPriority::ttpImmediate, {});
            },
            false, u"Try later"_s, {}},
        {"an upload of a missing file", Peer::Reply(u"20"_s),
            [this](auto& m, const Peer& p, QStringList&) {
                // The file is never created. The peer would answer 20, so the failure can come
                // only from the missing source, and the error has to name its path.
                return m.AddFileToUploadList(LocalFile(u"gone.png"_s), p.Url(u"file_upload"_s),
                    false, TTaskPriority::ttpImmediate, nullptr);
            },
            false, LocalFile(u"gone.png"_s), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer for each case, so no reply or count carries over from the one before.
        Peer peer({c.reply});
        QStringList list;
        const TFTPTaskResultRec result = c.run(*Manager, peer, list);
        EXPECT_EQ(result.Successful, c.successful) << result.ErrorMessage.toStdString();
        if (!c.error.isEmpty())
            EXPECT_TRUE(result.ErrorMessage.contains(c.error)) << result.ErrorMessage.toStdString();
        if (c.check)
            c.check(list);
        // A failed task must not linger as work to do, or it could run on into the next case.
        EXPECT_TRUE(WaitIdle());
    }
}

TEST_F(HttpTaskManagerTest, CodeNineteenParksAfterOneTryAndUploadsSendTheFile)
{
    QStringList confirmed;
    Manager->SetOnUploadConfirmed(
        [&](const THttpTaskItem& ATask) { confirmed << ATask.LocalFileName(); });
    Peer refusing({Peer::Reply(u"19|The path must lie inside the image folder"_s)});
    const QString local = LocalFile(u"chair.png"_s);
    writeAll(local, pngBytes());
    ASSERT_TRUE(Manager
                    ->AddFileToUploadList(local, refusing.Url(u"file_upload"_s), false,
                        TTaskPriority::ttpNormal, nullptr)
                    .Successful);
    ASSERT_TRUE(WaitIdle());
    const THttpTaskSnapshot parked = OnlyTask();
    // The refusal is final for now: the task stays in the queue as stopped, with the text after
    // the bar as its error, and isn't tried again by itself.
    EXPECT_EQ(parked.TaskState, TTaskState::tsStopped);
    EXPECT_EQ(parked.LastError, u"The path must lie inside the image folder"_s);
    EXPECT_EQ(refusing.Count(), 1);
    // The peer records size and hash of the file it received, which shows that the content arrived
    // whole and not just that a request was made.
    const QJsonObject sent = refusing.Requests().value(0)[u"files"_s][u"file"_s].toObject();
    EXPECT_EQ(sent[u"size"_s].toInt(), pngBytes().size());
    EXPECT_EQ(sent[u"sha256"_s].toString(),
        QString::fromLatin1(
            QCryptographicHash::hash(pngBytes(), QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(QFile::exists(local)) << "not a temporary copy: the file stays";

    // Restarted, it runs once more and is parked again.
    Manager->RestartUncompletedTasks({parked.TaskID});
    // Waits for the error to be back, which means the second try has been made and refused.
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->TasksWithErrorCount() == 1; }));
    EXPECT_EQ(refusing.Count(), 2);

    // A temporary copy goes once the bridge took it.
    Peer taking({Peer::Reply(u"20"_s)});
    const QString copy = LocalFile(u"copy.png"_s);
    writeAll(copy, pngBytes());
    // The third argument marks the file as a temporary copy. It was false for chair.png, which
    // therefore stayed.
    ASSERT_TRUE(Manager
                    ->AddFileToUploadList(copy, taking.Url(u"file_upload"_s), true,
                        TTaskPriority::ttpImmediate, nullptr)
                    .Successful);
    // No wait is needed: an immediate upload has finished, deletion included, when the call
    // returns.
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(confirmed, QStringList({copy})) << "only the upload the bridge took";
}

TEST_F(HttpTaskManagerTest, ARefusedSessionKeyIsRenewedOnceAndTheRetryCarriesTheNewOne)
{
    // The first request gets code 26, a refused key, and the second gets 20. The task should
    // therefore end well after exactly two requests.
    Peer peer(
        {Peer::Reply(u"{\"response_code\":26,\"message\":\"The session key is not accepted\"}"_s),
            Peer::Reply(u"20"_s)});
    GetBridgeSessionKey().UpdateCachedSessionKey(u"Shop"_s, u"old-session-key"_s);
    int renewals = 0;
    // Stands in for a new login. It is asked by profile name, and the key it returns has to be
    // used for the retry.
    GetBridgeSessionKey().SetRenewal([&](const QString& AProfile) {
        EXPECT_EQ(AProfile, u"Shop"_s);
        ++renewals;
        return u"new-session-key"_s;
    });
    ASSERT_TRUE(
        Manager->AddCustomTask(peer.Url(u"custom"_s), TTaskPriority::ttpNormal, {}).Successful);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(renewals, 1);
    const auto requests = peer.Requests();
    // An ASSERT, because the next lines index both requests.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][u"post"_s][u"key"_s].toString(), u"old-session-key"_s);
    EXPECT_EQ(requests[1][u"post"_s][u"key"_s].toString(), u"new-session-key"_s);
    // The refused first try must not remain as an error once the retry has succeeded.
    EXPECT_EQ(Manager->TasksWithErrorCount(), 0);
}

TEST_F(HttpTaskManagerTest, ShutDownWithTwoUploadsRunningKeepsBothInTheFile)
{
    // Four seconds keep both uploads unanswered while the manager is destroyed.
    Peer slow({Peer::Reply(u"20"_s, 4000)});
    for (const QString& name : {u"one.png"_s, u"two.png"_s}) {
        writeAll(LocalFile(name), pngBytes());
        ASSERT_TRUE(Manager
                        ->AddFileToUploadList(LocalFile(name), slow.Url(u"file_upload"_s, name),
                            false, TTaskPriority::ttpNormal, nullptr)
                        .Successful);
    }
    // The peer counts a request when it arrives, before the delayed reply, so a count of two means
    // both are under way.
    ASSERT_TRUE(test::SpinUntil([&] { return slow.Count() == 2; }));
    EXPECT_EQ(Manager->TasksExecutingCount(), 2);
    Manager.reset();

    // The least an owner must offer for a THttpConfigList to load the file without a manager, so
    // nothing is sent while its content is checked. The name "Other" differs from "Shop", so the
    // name found below must have come from the file.
    struct Owner : IHttpTaskManager {
        qint32 GetNextConfigID() override { return 1; }
        qint32 GetNextTaskID() override { return ++id; }
        QString GetCurrentConfigName() override { return u"Other"_s; }
        qint32 id = 0;
    } owner;
    THttpConfigList reloaded(&owner);
    // The return value is the number of tasks loaded, here both interrupted uploads.
    EXPECT_EQ(reloaded.LoadFromBytes(readAll(QueueFile())), 2);
    const auto snapshot = reloaded.Snapshot();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot[0].ConfigName, u"Shop"_s);
    ASSERT_EQ(snapshot[0].Tasks.size(), 2);
    EXPECT_EQ(snapshot[0].Tasks[0].LocalFileName, LocalFile(u"one.png"_s));
    EXPECT_EQ(snapshot[0].Tasks[1].LocalFileName, LocalFile(u"two.png"_s));

    // The next start takes them up again; the file stays meanwhile.
    StartManager();
    EXPECT_EQ(Manager->TasksToExecuteCount(), 2);
    EXPECT_TRUE(QFile::exists(QueueFile()));
}

// A program that ended before it wrote the queue file again after the
// bridge confirmed uploads: the older file still holds them. The journal
// keeps them from being sent a second time, while the upload that was still
// running is sent again, and once the file no longer holds them the same
// uploads can be queued and sent anew.
TEST_F(HttpTaskManagerTest, UploadsConfirmedBeforeAnOlderQueueFileAreNotSentAgain)
{
    Peer taking({Peer::Reply(u"20"_s)});
    // The first reply outlasts the simulated kill, while the second is instant so that the repeat
    // after the restart ends quickly.
    Peer slow({Peer::Reply(u"20"_s, 4000), Peer::Reply(u"20"_s)});
    const auto queue = [&](const Peer& APeer, const QString& AName) {
        writeAll(LocalFile(AName), pngBytes());
        return Manager
            ->AddFileToUploadList(LocalFile(AName), APeer.Url(u"file_upload"_s, AName), false,
                TTaskPriority::ttpNormal, nullptr)
            .Successful;
    };
    ASSERT_TRUE(queue(slow, u"slow.png"_s));
    // The slow upload must have reached the peer before the others are queued, as its count is
    // compared again after the restart: 1 now, 2 then.
    ASSERT_TRUE(test::SpinUntil([&] { return slow.Count() == 1; }));
    ASSERT_TRUE(queue(taking, u"one.png"_s));
    ASSERT_TRUE(queue(taking, u"two.png"_s));
    // This copy plays the outdated file, so it is taken before the wait for the two quick
    // confirmations.
    Manager->SaveQueueFile();
    const QByteArray older = readAll(QueueFile());
    // One task left means both quick uploads are confirmed and the slow one is still open.
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->TasksToExecuteCount() == 1; }));
    ASSERT_EQ(taking.Count(), 2);
    // The files as a kill at this moment leaves them: the journal with both
    // confirmations, the queue file as it was before.
    const QString journal = dir_.filePath(THttpTaskManagerThread::JournalFileName);
    // Readable and writable by the owner alone. Qt reports the owner's rights a second time as
    // those of the current user, hence four flags for mode 600.
    EXPECT_EQ(QFileInfo(journal).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
    // Read before the reset, because an orderly shutdown may rewrite both files. They are put back
    // afterwards to give the state a kill would leave.
    const QByteArray notes = readAll(journal);
    Manager.reset();
    writeAll(QueueFile(), older);
    writeAll(journal, notes);

    StartManager();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(taking.Count(), 2) << "confirmed uploads sent again";
    EXPECT_EQ(slow.Count(), 2) << "the unconfirmed upload is sent again";
    // What the file no longer holds, the journal forgets.
    Manager->SaveQueueFile();
    // Saving must clear the finished IDs once the queue file lists none of those tasks, or the
    // journal would keep growing.
    EXPECT_TRUE(Manager->Dispatcher().Journal().FinishedIDs().isEmpty());

    // Same file and same address as before, but a new task. The journal goes by task ID, so this
    // one must be sent and raises the count from 2 to 3.
    ASSERT_TRUE(queue(taking, u"one.png"_s));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(taking.Count(), 3);
}

TEST_F(HttpTaskManagerTest, AWatermarkedUploadFromTheWebTakesTheNextAddressWhenOneFails)
{
    Peer taking({Peer::Reply(u"20"_s)});
    // Used in both picture names, so the search of the shared access log at the end finds this
    // test's requests only.
    const QString id = uniqueName();
    const QByteArray picture = EncodePicture(PictureOf(QSize(80, 60), 0xff00aa00), "PNG");
    // Placed in the image folder of the PHP server, from which the manager can fetch it by URL.
    writeAll(qEnvironmentVariable("TB_TEST_BRIDGE_IMAGE_DIR") + u"/catalog/src-"_s + id + u".png"_s,
        picture);
    const QString mark = LocalFile(u"mark.png"_s);
    writeAll(mark, pngBytes(0xffffffff));
    // The rule is handed over with std::move below, so it must be set up completely before the
    // call.
    auto rule = std::make_unique<TResizeRule>();
    rule->WatermarkSettings.AddWatermark = true;
    rule->WatermarkSettings.WatermarkFile = mark;
    rule->WatermarkSettings.WatermarkOpacity = 50;
    const QString missing = Env.serverRoot() + u"image/catalog/missing-"_s + id + u".png"_s;
    const QString present = Env.serverRoot() + u"image/catalog/src-"_s + id + u".png"_s;
    // Several source addresses are joined with a bar and tried from left to right; the first has
    // no picture behind it.
    const TFTPTaskResultRec r = Manager->AddFileToUploadList(missing + u"|"_s + present,
        taking.Url(u"file_upload"_s), false, TTaskPriority::ttpImmediate, std::move(rule));
    ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
    const QJsonObject sent = taking.Requests().value(0)[u"files"_s][u"file"_s].toObject();
    EXPECT_GT(sent[u"size"_s].toInt(), 0);
    EXPECT_NE(sent[u"sha256"_s].toString(),
        QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex()))
        << "the watermark was drawn";
    // Without an image_url field the bridge wasn't asked to fetch the picture itself: the manager
    // downloaded it, drew the mark and sent the result as a file.
    EXPECT_TRUE(taking.Requests().value(0)[u"post"_s][u"image_url"_s].isUndefined());
    const QByteArray log = readAll(qEnvironmentVariable("TB_TEST_BRIDGE_ACCESS_LOG"));
    EXPECT_EQ(log.count((u"missing-"_s + id + u".png"_s).toLatin1()), 2);
}

// Cancels every wait once it has been asked a few times.
struct CancelAfterAskedUi : IFTPManagerUi {
    void BeginWait(const QString&, bool) override { ++begun; }
    // The first eight questions are answered with false and the ninth with true, so the wait is
    // really going on before it is cancelled.
    bool WaitCancelled() override { return ++asked > 8; }
    void EndWait() override { ++ended; }
    void ShowWarning(const QString&) override { }
    bool ConfirmWithRemember(int, const QString&, const QString&) override { return true; }
    // Compared after the wait: each BeginWait needs its EndWait, also when the user cancels.
    int begun = 0, asked = 0, ended = 0;
};

TEST_F(HttpTaskManagerTest, AnImmediateWaitEndsWithTheUsersCancelOrTheManagersEnd)
{
    Peer slow({Peer::Reply(u"20"_s, 4000)});
    auto ui = std::make_shared<CancelAfterAskedUi>();
    // This setting is global, so it is taken back right after the call. Left in place, it would
    // cancel the second wait below too, as asked is already past eight.
    SetFTPManagerUi(ui);
    const TFTPTaskResultRec cancelled =
        Manager->AddCustomTask(slow.Url(u"custom"_s), TTaskPriority::ttpImmediate, {});
    SetFTPManagerUi(nullptr);
    EXPECT_FALSE(cancelled.Successful);
    EXPECT_EQ(cancelled.ErrorMessage, u"Cancelled"_s);
    EXPECT_EQ(ui->begun, 1);
    EXPECT_EQ(ui->ended, 1);

    // The manager goes while a caller waits: the caller gets a failure.
    TBaseHttpTaskManager* manager = Manager.get();
    // The call below has to run events on this thread while it waits, or the timer could not fire.
    // After 200 ms, long before the reply is due, it destroys the manager in the middle of its own
    // call.
    QTimer::singleShot(200, [&] { Manager.reset(); });
    // Goes through the raw pointer, since Manager becomes null during the call. The pointer is
    // dangling afterwards and must not be used again, and the waiting code may not touch the
    // manager's members once it wakes.
    const TFTPTaskResultRec closed =
        manager->AddCustomTask(slow.Url(u"custom"_s), TTaskPriority::ttpImmediate, {});
    EXPECT_EQ(Manager, nullptr);
    EXPECT_FALSE(closed.Successful);
    EXPECT_FALSE(closed.ErrorMessage.isEmpty());
}

TEST_F(HttpTaskManagerTest, AWindowsHandlersAreClearedAndOthersStillRun)
{
    // The delay leaves time to clear the first handler before either reply arrives.
    Peer peer({Peer::Reply(u"20"_s, 300)});
    int first = 0, second = 0;
    // Only the addresses matter: they are the owners by which the handlers are told apart.
    const int windowA = 0, windowB = 0;
    Manager->AddCustomTask(peer.Url(u"custom"_s), TTaskPriority::ttpNormal,
        {[&](THttpTaskExecuteThread*) { ++first; }, &windowA});
    Manager->AddCustomTask(peer.Url(u"custom"_s), TTaskPriority::ttpNormal,
        {[&](THttpTaskExecuteThread*) { ++second; }, &windowB});
    // Clearing removes the handler and not the task, so both requests still reach the peer.
    Manager->ClearEventsProc(&windowA);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(peer.Count(), 2);
}

TEST_F(HttpTaskManagerTest, PicturesAreShownFromTheCacheOrDownloadedIntoItOnce)
{
    TCacheImageList cache(dir_.filePath(u"cache/"_s));
    Manager->SetImageCache(&cache);
    const QImage fallback = PictureOf(QSize(4, 4), 0xff808080);
    QImage target;
    // A path that ends in a slash names no picture. The call is refused at once, and the target
    // gets the fallback so that something can be shown.
    TFTPTaskResultRec r = Manager->CommonLoadPicture(u"http://unused"_s, u"catalog/folder/"_s,
        &fallback, &target, TTaskPriority::ttpNormal, {}, {});
    EXPECT_FALSE(r.Successful);
    EXPECT_EQ(r.ErrorMessage, u"Incorrect file path"_s);
    EXPECT_EQ(target, fallback);

    Peer peer({Peer::Reply(pngBytes())});
    const QString name = u"catalog/lamp-"_s + uniqueName() + u".png"_s;
    QString shown;
    int finished = 0;
    const THttpTaskEvent onFinish{[&](THttpTaskExecuteThread*) { ++finished; }, this};
    // Asks twice for one picture before the first download has ended. The second call has to join
    // the first: both succeed, but there is one request and one run of the handler.
    for (int i = 0; i < 2; ++i) {
        r = Manager->CommonLoadPicture(shown, peer.Url(u"file_download"_s, name), &fallback,
            &target, TTaskPriority::ttpNormal, onFinish, {}, true, name);
        EXPECT_TRUE(r.Successful);
    }
    // The call stores in shown which picture the target now stands for.
    EXPECT_EQ(shown, name);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(peer.Count(), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(cache.IsCachedImageExistsAndUpToDate(name));

    // Cached: the handler runs at once without a sender, nothing is asked.
    THttpTaskExecuteThread* sender = reinterpret_cast<THttpTaskExecuteThread*>(1);
    r = Manager->CommonLoadPicture(peer.Url(u"file_download"_s, name), name, &fallback, &target,
        TTaskPriority::ttpNormal,
        {[&](THttpTaskExecuteThread* ASender) { sender = ASender; }, this}, {});
    EXPECT_TRUE(r.Successful);
    // Checked without waiting, since with a cached picture the handler runs inside the call.
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(peer.Count(), 1);
}

// The real bridge file in cloud mode: a session key from get_version, and
// the image folder of its shop.
class RealBridgeFileTasks : public HttpTaskManagerTest {
protected:
    void SetUp() override
    {
        // Comes first because the base SetUp clears the stored session key, and the key fetched
        // below has to survive.
        HttpTaskManagerTest::SetUp();
        ImageDir = qEnvironmentVariable("TB_TEST_BRIDGE_IMAGE_DIR");
        // With an empty value the paths built from it would start at the root of the disk.
        ASSERT_FALSE(ImageDir.isEmpty());
        Folder = u"catalog/queue-"_s + uniqueName();
        TKqHTTP http;
        const QJsonObject version =
            QJsonDocument::fromJson(BridgeSend(http,
                                        TBridgeUrlBase::GetVersionURL(Env.cloudUrl, Env.login,
                                            Env.password, true, TTbAuthHash::SHA256)))
                .object();
        SessionKey = version.value(u"session_key"_s).toString();
        // Without a proper key the file tasks would be refused for the wrong reason, so the test
        // stops here.
        ASSERT_EQ(SessionKey.size(), 32);
        GetBridgeSessionKey().UpdateCachedSessionKey(u"Shop"_s, SessionKey);
    }
    // Escapes the path but keeps its slashes. Dots aren't escaped either, so the ".." in the
    // refused paths reaches the bridge as written.
    QString Url(const QString& ABase, const QString& ATask, const QString& APath) const
    {
        return ABase + u"?task="_s + ATask + u"&path="_s
            + QString::fromLatin1(QUrl::toPercentEncoding(APath, "/"));
    }

    QString ImageDir;
    // Relative to the image folder, as the bridge expects its paths; put ImageDir in front for the
    // place on disk.
    QString Folder;
    // Kept so that the server's log can be searched for it.
    QString SessionKey;
};

TEST_F(RealBridgeFileTasks, FilesGoUpComeBackAreListedMeasuredAndDeleted)
{
    // The same bridge through the TLS front. Its certificate is checked against the CA file given
    // in StartManager.
    const QString tlsCloud = u"https://localhost:%1/cloud.php"_s.arg(Env.httpsPort);
    for (const QString& base : {Env.cloudUrl, tlsCloud}) {
        SCOPED_TRACE(base.toStdString());
        // A subfolder for each pass, because the listing below must hold exactly the two files of
        // that pass.
        const QString sub = Folder + (base == tlsCloud ? u"-tls"_s : u"-plain"_s);
        const QByteArray png = pngBytes(0xff112233);
        const QString local = LocalFile(u"upload.png"_s);
        writeAll(local, png);
        TFTPTaskResultRec r =
            Manager->AddFileToUploadList(local, Url(base, u"file_upload"_s, sub + u"/chair.png"_s),
                false, TTaskPriority::ttpImmediate, nullptr);
        ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
        // No resize rule was given, so the stored bytes must equal the source.
        EXPECT_EQ(readAll(ImageDir + u"/"_s + sub + u"/chair.png"_s), png);

        // The bridge fetches a picture the PHP server serves.
        r = Manager->AddFileToUploadList(Env.serverRoot() + u"image/"_s + sub + u"/chair.png"_s,
            Url(base, u"file_upload"_s, sub + u"/fetched.png"_s), false,
            TTaskPriority::ttpImmediate, nullptr);
        ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
        EXPECT_EQ(readAll(ImageDir + u"/"_s + sub + u"/fetched.png"_s), png);

        const QString back = LocalFile(u"back/chair.png"_s);
        r = Manager->CommonSaveFile(Url(base, u"file_download"_s, sub + u"/chair.png"_s), back,
            TTaskPriority::ttpImmediate);
        ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
        EXPECT_EQ(readAll(back), png);

        QStringList names;
        r = Manager->GetFileList(Url(base, u"file_list"_s, sub), &names);
        ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
        names.sort();
        EXPECT_EQ(names, QStringList({u"chair.png"_s, u"fetched.png"_s}));

        QString sizes;
        // Returns a task ID above 0 and not the answer. The sizes arrive later through the
        // handler, hence the wait for a non-empty text.
        const qint32 id = Manager->GetFileListInfo(Url(base, u"file_info"_s, QString()),
            {sub + u"/chair.png"_s, sub + u"/none.png"_s},
            {[&](THttpTaskExecuteThread* AWorker) { sizes = AWorker->JsonResponse(); }, this},
            TTaskPriority::ttpNormal);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(test::SpinUntil([&] { return !sizes.isEmpty(); }));
        const QJsonArray info = QJsonDocument::fromJson(sizes.toUtf8()).array();
        ASSERT_EQ(info.size(), 2) << sizes.toStdString();
        // The answers follow the order of the paths asked for: chair.png first, then the name that
        // doesn't exist.
        EXPECT_EQ(info[0][u"size"_s].toInt(), png.size());
        EXPECT_TRUE(info[0][u"exists"_s].toBool());
        EXPECT_FALSE(info[1][u"exists"_s].toBool());

        r = Manager->CommonDeleteFile(
            Url(base, u"file_delete"_s, sub + u"/fetched.png"_s), 1, TTaskPriority::ttpImmediate);
        ASSERT_TRUE(r.Successful) << r.ErrorMessage.toStdString();
        EXPECT_FALSE(QFile::exists(ImageDir + u"/"_s + sub + u"/fetched.png"_s));
    }
    // No session key in any request line the server logged.
    const QByteArray log = readAll(qEnvironmentVariable("TB_TEST_BRIDGE_ACCESS_LOG"));
    // Checked first, as readAll gives empty bytes for a log it can't open, and the search for the
    // key would then pass without having looked at anything.
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.contains(SessionKey.toLatin1()));
}

TEST_F(RealBridgeFileTasks, PathsOutsideTheImageFolderAndBadSourcesAreRefused)
{
    // The bridge script beside the image folder is what the climbing paths aim at: from
    // "catalog/queue-x", three steps up lead out of the image folder to it.
    const QString outside = QFileInfo(ImageDir).absolutePath() + u"/cloud.php"_s;
    const QByteArray before = readAll(outside);
    // An unreadable file would be empty both now and at the end, and the comparison would prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    const QString local = LocalFile(u"evil.png"_s);
    writeAll(local, pngBytes());
    // The folder exists beforehand, so the uploads into it can't fail merely because it is
    // missing.
    QDir().mkpath(ImageDir + u"/"_s + Folder);
    writeAll(LocalFile(u"script.txt"_s), "<?php echo 'ran';");
    // The last two cases have a path inside the image folder, so there the refusal must come from
    // the kind of file and not from its location.
    struct Case {
        const char* what;
        QString task;
        QString path;
        QString source;  // for uploads
    } cases[] = {
        {"a download up and out", u"file_download"_s, u"../cloud.php"_s, {}},
        {"a download by an absolute path", u"file_download"_s, outside, {}},
        {"an upload through ..", u"file_upload"_s, Folder + u"/../../../cloud.php"_s, local},
        {"a delete out of the folder", u"file_delete"_s, u"catalog/../../cloud.php"_s, {}},
        {"a listing above the folder", u"file_list"_s, u".."_s, {}},
        {"a script into the folder", u"file_upload"_s, Folder + u"/run.php"_s,
            LocalFile(u"script.txt"_s)},
        {"a fetch of no picture", u"file_upload"_s, Folder + u"/page.png"_s,
            Env.serverRoot() + u"sink.php/not-a-picture"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString url = Url(Env.cloudUrl, c.task, c.path);
        TFTPTaskResultRec r;
        if (c.task == u"file_upload"_s) {
            r = Manager->AddFileToUploadList(
                c.source, url, false, TTaskPriority::ttpImmediate, nullptr);
        } else if (c.task == u"file_list"_s) {
            QStringList names;
            r = Manager->GetFileList(url, &names);
            // A refused listing must not hand over any names, not even partly.
            EXPECT_TRUE(names.isEmpty());
        } else if (c.task == u"file_delete"_s) {
            r = Manager->CommonDeleteFile(url, 1, TTaskPriority::ttpImmediate);
        } else {
            // The remaining tasks are downloads. They share one target, and its absence after the
            // loop shows that no refused reply was saved as a picture.
            r = Manager->CommonSavePicture(
                url, LocalFile(u"out.png"_s), TTaskPriority::ttpImmediate);
        }
        EXPECT_FALSE(r.Successful);
        EXPECT_FALSE(r.ErrorMessage.isEmpty());
    }
    EXPECT_EQ(readAll(outside), before);
    EXPECT_FALSE(QFile::exists(ImageDir + u"/"_s + Folder + u"/run.php"_s));
    EXPECT_FALSE(QFile::exists(LocalFile(u"out.png"_s)));

    // Without a valid session key nothing is done.
    GetBridgeSessionKey().UpdateCachedSessionKey(u"Shop"_s, u"0123456789abcdef0123456789abcdef"_s);
    // An empty answer means that no new key can be had, so the refused one can't be replaced and
    // the task has to fail.
    GetBridgeSessionKey().SetRenewal([](const QString&) { return QString(); });
    // The file and the path would both be accepted with a good key, so the key is the one reason
    // left for the refusal.
    const TFTPTaskResultRec r = Manager->AddFileToUploadList(local,
        Url(Env.cloudUrl, u"file_upload"_s, Folder + u"/nokey.png"_s), false,
        TTaskPriority::ttpImmediate, nullptr);
    EXPECT_FALSE(r.Successful);
    EXPECT_FALSE(QFile::exists(ImageDir + u"/"_s + Folder + u"/nokey.png"_s));
}

}  // namespace

}  // namespace tb::transfertest

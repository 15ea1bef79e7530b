// The FTP task queue against the test servers: uploads run by up to the
// configured number of workers (counted in vsftpd's session log), the order
// in which tasks are taken, the failures that stop a task or count a try,
// web sources, the overwrite question and its remembered answer, results
// for waiting callers, and stopping every worker while transfers run.

#include "FtpTestEnv.h"

#include "platform/curl/KqHTTP.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "transfer/FTPTaskList.h"
#include "transfer/FTPTaskQueue.h"
#include "transfer/ImageCache.h"
#include "transfer/TransferJournal.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tb::transfertest {

namespace {

// The manager side of a queue, recording what the queue asks and tells.
class TTestOwner : public IFTPQueueOwner {
public:
    bool IsDestroying() const override { return destroying.load(); }
    bool BulkMode() const override { return bulk.load(); }
    bool ForceStopFTPManager() const override { return held.load(); }
    bool WaitingResult() const override { return waiting.load(); }
    QString CurrentHostName() const override { return QStringLiteral("test"); }
    TFTPTaskList* FtpTaskList() override { return list != nullptr ? list : &db; }
    bool AddToFTPLog(const QString& AString, const QString& AMethodName) override
    {
        std::lock_guard lock(mutex);
        log << AMethodName + QStringLiteral(": ") + AString;
        return true;
    }
    void SetHTTPDefaultParams(TKqHTTP& AHTTP) override
    {
        TKqHTTP::SetDefaultParams(AHTTP);
        TKqHttpSetup setup;
        setup.CaFile = Env("TB_TEST_CA_FILE");
        AHTTP.Setup(&setup);
    }
    QString GetTempFileName1(const QString& AFilePrefix) override
    {
        return temp.filePath(AFilePrefix + QUuid::createUuid().toString(QUuid::Id128));
    }
    QString NormalizeHTTPLink(const QString& ASourceLink) override { return ASourceLink.trimmed(); }
    bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile) override
    {
        if (storedAnswer < 0)
            return IFTPQueueOwner::TryRetriveOverwriteStored(ANeedOverwriteFile);
        ANeedOverwriteFile = storedAnswer == 1;
        return true;
    }
    bool NeedOverwriteConfirmation(const QString& AFileName) override
    {
        if (onQuestion)
            onQuestion();
        questions << AFileName;
        questionOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return answer;
    }
    void NotifyUploadsFinished(TFTPConfig*) override { ++uploadsFinished; }
    void ConfigIdle(TFTPConfig*) override { ++idle; }
    qint32 AllocateTaskID(qint32 ARequested) override
    {
        if (ARequested > 0) {
            maxId = std::max(maxId, ARequested);
            return ARequested;
        }
        return ++maxId;
    }

    QStringList Log() const
    {
        std::lock_guard lock(mutex);
        return log;
    }
    bool LogContains(const QString& AText) const
    {
        for (const QString& line : Log())
            if (line.contains(AText))
                return true;
        return false;
    }

    std::atomic<bool> destroying{false};
    // The dispatchers start nothing while it is set.
    std::atomic<bool> held{false};
    std::atomic<bool> bulk{false};
    std::atomic<bool> waiting{false};
    TMemoryFTPTaskList db;
    TFTPTaskList* list = nullptr;  // in place of db when set
    mutable std::mutex mutex;
    QStringList log;
    QTemporaryDir temp;
    int storedAnswer = -1;  // -1: none remembered, 0: keep, 1: overwrite
    bool answer = false;
    QStringList questions;
    std::function<void()> onQuestion;  // as a question is asked
    bool questionOnMainThread = false;
    int uploadsFinished = 0;
    int idle = 0;
    qint32 maxId = 0;
};

// An in-memory task list with the journal of a folder.
class TJournalledTaskList : public TMemoryFTPTaskList {
public:
    explicit TJournalledTaskList(const QString& AFolder) : journal(AFolder) { }
    TTransferJournal* Journal() override { return &journal; }
    TTransferJournal journal;
};

bool WaitFor(const std::function<bool()>& APredicate, int AMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!APredicate()) {
        if (timer.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QByteArray RandomBytes(int ASize)
{
    QByteArray data(ASize, Qt::Uninitialized);
    for (auto& c : data)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return data;
}

// vsftpd's sessions (by process id) that named AMarker, each as the first
// and last line it wrote; the largest number of them open at one line.
int MaxConcurrentSessions(const QString& ALog, const QString& AMarker)
{
    static const QRegularExpression pidRe(QStringLiteral("\\[pid (\\d+)\\]"));
    std::map<QString, std::pair<int, int>> spans;
    std::set<QString> marked;
    const QStringList lines = ALog.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = pidRe.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QString pid = m.captured(1);
        auto it = spans.find(pid);
        if (it == spans.end())
            spans[pid] = {i, i};
        else
            it->second.second = i;
        if (lines[i].contains(AMarker))
            marked.insert(pid);
    }
    int best = 0;
    for (int i = 0; i < lines.size(); ++i) {
        int open = 0;
        for (const QString& pid : marked)
            if (spans[pid].first <= i && i <= spans[pid].second)
                ++open;
        best = std::max(best, open);
    }
    return best;
}

class FTPTaskQueue : public ::testing::Test {
protected:
    // The SFTP workers keep the servers' host keys in the data folder: one
    // of the test's own, never the user's (a key another run's server left
    // for the same port would refuse every connect).
    test::PrivateSettingsHome home_;

    void SetUp() override
    {
        RegisterSftpSessionFactory();
        folder_ = QStringLiteral("queue-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        jail_ = Env("TB_TEST_FTP_CHROOT_DIR");
    }

    // What a test uploaded or served goes with it.
    void TearDown() override { RemoveRemoteFolder(); }

    void RemoveRemoteFolder() const
    {
        QDir(jail_ + QLatin1Char('/') + folder_).removeRecursively();
        QDir(Env("TB_SERVICES_DIR") + QStringLiteral("/shops/") + folder_).removeRecursively();
    }

    TFTPSettings VsftpdSettings(int AThreads = 3) const
    {
        TFTPSettings s;
        s.ClientSettings = FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_CHROOT_USER"));
        s.MaxFTPThreads = AThreads;
        return s;
    }

    TFTPSettings FaultServerSettings() const
    {
        TFTPSettings s;
        s.ClientSettings = FaultSettings(QStringLiteral("tbuser"));
        s.MaxFTPThreads = 1;
        return s;
    }

    std::unique_ptr<TFTPConfig> MakeConfig(const TFTPSettings& ASettings, bool AStart = true)
    {
        auto config = std::make_unique<TFTPConfig>(&owner_, 1, QStringLiteral("test"), ASettings);
        if (AStart)
            config->Start();
        return config;
    }

    QString Local(const QString& AName, const QByteArray& AData)
    {
        const QString path = local_.filePath(AName);
        WriteAll(path, AData);
        return path;
    }

    QString Remote(const QString& AName) const { return folder_ + QLatin1Char('/') + AName; }
    QString OnDisk(const QString& AName) const { return jail_ + QLatin1Char('/') + Remote(AName); }

    // Waits until the queue holds no task that is not stopped.
    static bool Drained(TFTPConfig& AConfig, int AMs = 60000)
    {
        return WaitFor([&] { return AConfig.CountNotStopped() == 0; }, AMs);
    }

    TTestOwner owner_;
    QTemporaryDir local_;
    QString folder_;
    QString jail_;
};

TEST(TransferTaskTypes, IdsAndNamesOfKindsPrioritiesStatesAndQueues)
{
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeID(TTaskType::ttDirFTPListItems), 7);
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeID(TTaskType::ttSize), -1);
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeName(7), QStringLiteral("File list"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeName(5), QStringLiteral("File list"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeName(-1), QStringLiteral("Unknown"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskTypeName(1), QStringLiteral("Upload"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskPriorityName(5), QStringLiteral("Immediate"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskPriorityName(6), QStringLiteral("Unknown"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskStateID(TTaskState::tsExecuted), -1);
    EXPECT_EQ(TFtpHttpUnit::GetTaskStateName(2), QStringLiteral("Stopped"));
    EXPECT_EQ(TFtpHttpUnit::GetTaskStateName(3), QStringLiteral("Unknown"));
    EXPECT_EQ(TFtpHttpUnit::TaskQueueTypeToType(1), TTaskQueueTypeEnum::tqtHttp);
    EXPECT_EQ(TFtpHttpUnit::TaskQueueTypeToType(2), TTaskQueueTypeEnum::tqtFtp);
    EXPECT_EQ(TFtpHttpUnit::TaskQueueTypeToType(-1), TTaskQueueTypeEnum::tqtFtp);

    // Each result kind owns only its own container.
    TFtpTaskResultClass list(TFtpTaskResultEnum::ftrStringList);
    list.SetValue(QStringList{QStringLiteral("a")}).SetValue(true, QStringLiteral("ignored"));
    ASSERT_NE(list.GetStringListValue(), nullptr);
    EXPECT_EQ(*list.GetStringListValue(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(list.GetFtpTaskResultObj(), nullptr);
    TFtpTaskResultClass obj(TFtpTaskResultEnum::ftrTaskResultObj);
    ASSERT_NE(obj.GetFtpTaskResultObj(), nullptr);
    EXPECT_FALSE(obj.GetFtpTaskResultObj()->Successful());
    obj.SetValue(true, QString());
    EXPECT_TRUE(obj.GetFtpTaskResultObj()->Successful());
}

TEST(TransferTaskTypes, AFinishedPictureIsShownOnlyForTheNameWaitedForAndCorruptOnesNotCached)
{
    struct TOutcome : ITransferTaskOutcome {
        bool ok = true;
        QByteArray data;
        QString source;
        bool IsSuccessComplete() const override { return ok; }
        const QByteArray* ReceivedData() const override { return &data; }
        QString OutcomeSourceFilename() const override { return source; }
    };
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
    }
    QTemporaryDir cacheDir;
    TCacheImageList cache(cacheDir.path() + QLatin1Char('/'));

    struct TCase {
        const char* what;
        QByteArray data;
        const char* source;
        const char* waitedFor;
        bool shown;
        bool errorPicture;
        bool cached;
    };
    const QByteArray corruptJpeg = QByteArray("\xFF\xD8\xFF\xE0garbage", 11);
    const std::vector<TCase> cases = {
        {"same name, other case and blank", png, "/image/a.png", "image/A.PNG ", true, false, true},
        {"user moved on", png, "image/b.png", "image/other.png", false, false, true},
        {"no picture signature", QByteArray("plain text"), "image/c.png", "image/c.png", false,
            false, false},
        {"corrupt JPEG", corruptJpeg, "image/d.jpg", "image/d.jpg", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOutcome outcome;
        outcome.data = c.data;
        outcome.source = QString::fromLatin1(c.source);
        QImage target;
        TFtpHttpUnit::CommonOnTaskFinish(
            &target, QString::fromLatin1(c.waitedFor), &outcome, false, &cache);
        EXPECT_EQ(!target.isNull(), c.shown);
        if (c.shown)
            EXPECT_EQ(TFtpHttpUnit::IsErrorImage(target), c.errorPicture);
        QString name = outcome.source;
        if (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        EXPECT_EQ(cache.IsCachedImageExists(name), c.cached);
    }
}

TEST_F(FTPTaskQueue, FiftyUploadsLandWithAtMostThreeSessionsAndOneInBulkMode)
{
    struct TCase {
        bool bulk;
        int files;
        int maxSessions;
    };
    for (const TCase c : {TCase{false, 50, 3}, TCase{true, 12, 1}}) {
        SCOPED_TRACE(c.bulk ? "bulk" : "normal");
        owner_.bulk = c.bulk;
        owner_.uploadsFinished = 0;
        folder_ = QStringLiteral("queue-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const qsizetype logBefore = ReadAll(Env("TB_TEST_FTP_LOG")).size();
        auto config = MakeConfig(VsftpdSettings(3));
        std::map<QString, QByteArray> sent;
        // Queued while the dispatcher is held: the queue drains once, not
        // each time the workers catch up with the queueing.
        owner_.held = true;
        for (int i = 0; i < c.files; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            sent[name] = RandomBytes(20000 + i * 997);
            EXPECT_GT(config->AddUploadTask(Local(name, sent[name]), Remote(name),
                          TTaskPriority::ttpNormal, {}, {}, nullptr, false),
                0);
        }
        owner_.held = false;  // the dispatcher looks again within a second
        ASSERT_TRUE(Drained(*config));
        ASSERT_TRUE(WaitFor([&] { return owner_.uploadsFinished > 0; }));
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(owner_.uploadsFinished, 1);
        EXPECT_EQ(config->TaskCount(), 0);
        EXPECT_EQ(owner_.db.TaskCount(), 0);
        for (const auto& [name, data] : sent)
            EXPECT_EQ(ReadAll(OnDisk(name)), data) << name.toStdString();
        config.reset();
        const QString log = QString::fromUtf8(ReadAll(Env("TB_TEST_FTP_LOG")).mid(logBefore));
        const int sessions = MaxConcurrentSessions(log, folder_);
        EXPECT_LE(sessions, c.maxSessions);
        EXPECT_GE(sessions, c.bulk ? 1 : 2) << "the workers ran one after the other";
    }
}

// An upload an earlier try (or a killed run) noted as sent is compared with
// the remote file first: the same bytes there finish it without sending them
// again; a cut file, other bytes of the same size or no file at all are sent.
// One noted finished already (confirmed, then parked by a stop) is not sent
// at all. Every upload ends noted as finished.
TEST_F(FTPTaskQueue, AnUploadNotedAsSentIsSentAgainOnlyWhenTheServerLacksItsBytes)
{
    QTemporaryDir data;
    TJournalledTaskList list(data.path());
    owner_.list = &list;
    owner_.storedAnswer = 1;
    struct TCase {
        const char* what;
        int remote;  // 0 none, 1 the same bytes, 2 cut, 3 one byte changed
        int uploads;
        bool finished = false;  // noted finished as well
    };
    const TCase cases[] = {{"the same bytes are there", 1, 0}, {"a cut file is there", 2, 1},
        {"other bytes of the same size", 3, 1}, {"no file is there", 0, 1},
        {"noted finished before", 0, 0, true}};
    const qsizetype logBefore = ReadAll(Env("TB_TEST_FTP_LOG")).size();
    auto config = MakeConfig(VsftpdSettings(2));
    owner_.held = true;
    std::vector<std::pair<qint32, QByteArray>> sent;
    QDir().mkpath(OnDisk(QString()));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = QStringLiteral("n%1.bin").arg(i);
        const QByteArray bytes = RandomBytes(70000 + i);
        QByteArray remote = bytes;
        if (cases[i].remote == 2)
            remote.truncate(30000);
        if (cases[i].remote == 3)
            remote[500] = char(remote[500] ^ 0x5A);
        if (cases[i].remote != 0)
            WriteAll(OnDisk(name), remote);
        const QString local = Local(name, bytes);
        const qint32 id = config->AddUploadTask(
            local, Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
        ASSERT_GT(id, 0);
        list.journal.NoteSending(id, *TTransferJournal::DescribeFile(local));
        if (cases[i].finished)
            list.journal.NoteFinished(id);
        sent.emplace_back(id, bytes);
    }
    owner_.held = false;
    ASSERT_TRUE(Drained(*config));
    config.reset();
    const QString log = QString::fromUtf8(ReadAll(Env("TB_TEST_FTP_LOG")).mid(logBefore));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString name = QStringLiteral("n%1.bin").arg(i);
        if (cases[i].finished)
            EXPECT_FALSE(QFileInfo::exists(OnDisk(name)));
        else
            EXPECT_EQ(ReadAll(OnDisk(name)), sent[size_t(i)].second);
        EXPECT_EQ(log.count(QStringLiteral("OK UPLOAD: Client \"127.0.0.1\", \"/%1\", %2 bytes")
                                .arg(Remote(name))
                                .arg(sent[size_t(i)].second.size())),
            cases[i].uploads);
        EXPECT_TRUE(list.journal.IsFinished(sent[size_t(i)].first));
        EXPECT_FALSE(list.journal.SentFile(sent[size_t(i)].first).has_value());
    }
    EXPECT_EQ(list.TaskCount(), 0);
}

// A worker sends its next small upload while the finished note of the one
// before is synced, and finishes that one (out of the list and the
// database, reported) only once the note is on the disk; before a large
// file it finishes the one before first. The last upload finishes with no
// task after it.
TEST_F(FTPTaskQueue, AnUploadLeavesTheListOnlyOnceItsFinishedNoteIsOnTheDisk)
{
    // What the journal and the server hold when a task leaves the list.
    class TWatchedList : public TJournalledTaskList {
    public:
        using TJournalledTaskList::TJournalledTaskList;
        void DeleteTask(qint32 ATaskID) override
        {
            {
                std::lock_guard lock(mutex);
                onDisk[ATaskID] = journal.FinishedOnDisk(ATaskID);
                largeLanded[ATaskID] = QFileInfo(largeOnServer).size() == largeSize;
            }
            TJournalledTaskList::DeleteTask(ATaskID);
        }
        std::mutex mutex;
        std::map<qint32, bool> onDisk;
        std::map<qint32, bool> largeLanded;
        QString largeOnServer;
        qint64 largeSize = 0;
    };
    QTemporaryDir data;
    TWatchedList list(data.path());
    owner_.list = &list;
    owner_.storedAnswer = 1;
    auto config = MakeConfig(VsftpdSettings(1));
    owner_.held = true;
    const std::vector<int> sizes = {30000, 40000, 3 * 1024 * 1024, 50000, 60000};
    const int large = 2;
    std::vector<std::pair<qint32, QByteArray>> sent;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QString name = QStringLiteral("o%1.bin").arg(i);
        const QByteArray bytes = RandomBytes(sizes[size_t(i)]);
        if (i == large) {
            list.largeOnServer = OnDisk(name);
            list.largeSize = bytes.size();
        }
        const qint32 id = config->AddUploadTask(
            Local(name, bytes), Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
        ASSERT_GT(id, 0);
        sent.emplace_back(id, bytes);
    }
    owner_.held = false;
    ASSERT_TRUE(WaitFor([&] { return config->TaskCount() == 0 && owner_.uploadsFinished > 0; }))
        << config->TaskCount() << " tasks left\n"
        << owner_.Log().join(QLatin1Char('\n')).toStdString();
    config.reset();
    EXPECT_EQ(owner_.uploadsFinished, 1);
    std::lock_guard lock(list.mutex);
    for (int i = 0; i < int(sizes.size()); ++i) {
        SCOPED_TRACE(i);
        const qint32 id = sent[size_t(i)].first;
        EXPECT_EQ(ReadAll(OnDisk(QStringLiteral("o%1.bin").arg(i))), sent[size_t(i)].second);
        ASSERT_EQ(list.onDisk.count(id), 1u);
        EXPECT_TRUE(list.onDisk[id]) << "left the list before its note was on the disk";
        EXPECT_FALSE(list.largeLanded[id] && i < large) << "kept until the large file landed";
    }
    EXPECT_EQ(list.TaskCount(), 0);
}

// A small upload is read beside its commands and sent from memory: its
// sent-file note names exactly the bytes that land, and is written while the
// server still holds less than the whole file (a crash before the note
// leaves a cut file, which is sent again; after it, the same bytes finish
// the task). Files shorter than the bytes held back for the note, just
// longer, a picture's size and the largest small upload.
TEST_F(FTPTaskQueue, ASmallUploadIsNotedBeforeTheServerHoldsAllOfIt)
{
#ifndef TB_TEST_HOOKS
    GTEST_SKIP() << "the journal calls its write hook only in a build with -DTB_TEST_HOOKS=ON";
#else
    QTemporaryDir data;
    TJournalledTaskList list(data.path());
    owner_.list = &list;
    owner_.storedAnswer = 1;
    auto config = MakeConfig(VsftpdSettings(2));
    owner_.held = true;
    const std::vector<int> sizes = {1, 9000, 16 * 1024 + 1, 200 * 1024, 1024 * 1024};
    std::map<qint32, QString> names;
    std::map<qint32, QByteArray> bytesOf;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QString name = QStringLiteral("h%1.bin").arg(i);
        const QByteArray bytes = RandomBytes(sizes[size_t(i)]);
        const qint32 id = config->AddUploadTask(
            Local(name, bytes), Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
        ASSERT_GT(id, 0);
        names[id] = OnDisk(name);
        bytesOf[id] = bytes;
    }
    // The remote file's size on the disk as each sent-file note is written.
    std::mutex mutex;
    std::map<qint32, qint64> remoteAtNote;
    TTransferJournal::SetWriteHook([&](char AKind, qint32 ATaskID, bool ABefore) {
        if (AKind != 'S' || !ABefore)
            return;
        std::lock_guard lock(mutex);
        const auto name = names.find(ATaskID);
        remoteAtNote[ATaskID] = name == names.end() ? -2 : QFileInfo(name->second).size();
    });
    owner_.held = false;
    const bool drained = Drained(*config);
    TTransferJournal::SetWriteHook({});
    ASSERT_TRUE(drained);
    config.reset();
    std::lock_guard lock(mutex);
    for (const auto& [id, bytes] : bytesOf) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(ReadAll(names[id]), bytes);
        ASSERT_EQ(remoteAtNote.count(id), 1u) << "no sent-file note";
        EXPECT_LT(remoteAtNote[id], bytes.size()) << "the server had the whole file first";
        EXPECT_TRUE(list.journal.IsFinished(id));
    }
#endif
}

// The upload before one whose target exists is finished before the user is
// asked whether to overwrite: it does not wait for their answer.
TEST_F(FTPTaskQueue, TheUploadBeforeAnOverwriteQuestionIsFinishedFirst)
{
    QTemporaryDir data;
    TJournalledTaskList list(data.path());
    owner_.list = &list;
    owner_.answer = true;
    auto config = MakeConfig(VsftpdSettings(1));
    owner_.held = true;
    const QString firstName = QStringLiteral("q0.bin");
    const QString secondName = QStringLiteral("q1.bin");
    const QByteArray first = RandomBytes(20000);
    const QByteArray second = RandomBytes(30000);
    const qint32 firstID = config->AddUploadTask(Local(firstName, first), Remote(firstName),
        TTaskPriority::ttpNormal, {}, {}, nullptr, false);
    ASSERT_GT(firstID, 0);
    QDir().mkpath(OnDisk(QString()));
    WriteAll(OnDisk(secondName), "the earlier file");
    ASSERT_GT(config->AddUploadTask(Local(secondName, second), Remote(secondName),
                  TTaskPriority::ttpNormal, {}, {}, nullptr, false),
        0);
    bool firstListedAtTheQuestion = true;
    owner_.onQuestion = [&] { firstListedAtTheQuestion = list.Contains(firstID); };
    owner_.held = false;
    ASSERT_TRUE(WaitFor([&] { return config->TaskCount() == 0; }))
        << owner_.Log().join(QLatin1Char('\n')).toStdString();
    config.reset();
    EXPECT_EQ(owner_.questions.size(), 1);
    EXPECT_FALSE(firstListedAtTheQuestion);
    EXPECT_EQ(ReadAll(OnDisk(firstName)), first);
    EXPECT_EQ(ReadAll(OnDisk(secondName)), second);
}

TEST_F(FTPTaskQueue, UploadsOverSftpLandToo)
{
    jail_ = Env("TB_TEST_SFTP_CHROOT_DIR");
    TFTPSettings settings;
    settings.ClientSettings = SftpJailedSettings("TB_TEST_SFTP_CHROOT_USER");
    settings.MaxFTPThreads = 2;
    auto config = MakeConfig(settings);
    std::map<QString, QByteArray> sent;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("s%1.png").arg(i);
        sent[name] = RandomBytes(50000 + i);
        config->AddUploadTask(Local(name, sent[name]), Remote(name), TTaskPriority::ttpNormal, {},
            {}, nullptr, false);
    }
    ASSERT_TRUE(Drained(*config));
    EXPECT_EQ(config->TaskCount(), 0) << owner_.Log().join(QLatin1Char('\n')).toStdString();
    for (const auto& [name, data] : sent)
        EXPECT_EQ(ReadAll(OnDisk(name)), data) << name.toStdString();
}

TEST_F(FTPTaskQueue, TheNextTaskIsChosenByPriorityTriesAndIdAndAnUploadGoesBeforeItsDownload)
{
    struct TTask {
        TTaskType type;
        TTaskPriority priority;
        int tries;
        TTaskState state;
        const char* path;  // upload target, download source
    };
    struct TCase {
        const char* what;
        std::vector<TTask> tasks;
        int expected;  // index of the task taken; -1 none
    };
    const auto up = TTaskType::ttUpLoad;
    const auto down = TTaskType::ttDownLoad;
    const auto normal = TTaskPriority::ttpNormal;
    const auto waitingState = TTaskState::tsWaiting;
    const std::vector<TCase> cases = {
        {"higher before normal",
            {{up, normal, 0, waitingState, "a"},
                {up, TTaskPriority::ttpHigher, 0, waitingState, "b"}},
            1},
        {"fewer tries first",
            {{up, normal, 2, waitingState, "a"}, {up, normal, 1, waitingState, "b"}}, 1},
        {"then the lower id",
            {{up, normal, 1, waitingState, "a"}, {up, normal, 1, waitingState, "b"}}, 0},
        {"stopped and executing tasks are passed over",
            {{up, TTaskPriority::ttpHighest, 0, TTaskState::tsStopped, "a"},
                {up, TTaskPriority::ttpHighest, 0, TTaskState::tsExecuting, "b"},
                {up, TTaskPriority::ttpLowest, 5, waitingState, "c"}},
            2},
        {"a download's waiting upload runs first",
            {{up, TTaskPriority::ttpLowest, 0, waitingState, "image/X.jpg"},
                {down, TTaskPriority::ttpHigher, 0, waitingState, " image/x.JPG "}},
            0},
        {"nothing while that upload runs",
            {{up, normal, 0, TTaskState::tsExecuting, "image/x.jpg"},
                {down, TTaskPriority::ttpHigher, 0, waitingState, "image/x.jpg"}},
            -1},
        {"the download when that upload is stopped",
            {{up, normal, 0, TTaskState::tsStopped, "image/x.jpg"},
                {down, TTaskPriority::ttpHigher, 0, waitingState, "image/x.jpg"}},
            1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = MakeConfig(VsftpdSettings(), false);
        std::vector<TFTPTaskItemPtr> items;
        for (const auto& t : c.tasks) {
            auto item = std::make_shared<TFTPTaskItem>(config.get());
            item->fTaskType = t.type;
            item->fPriority = t.priority;
            item->fCountTry = t.tries;
            (t.type == up ? item->fTarget : item->fSource) = QString::fromLatin1(t.path);
            config->AddTask(item, false);
            item->SetTaskState(t.state);
            items.push_back(item);
        }
        const TFTPTaskItemPtr taken = config->TakeNextTask(true);
        if (c.expected < 0) {
            EXPECT_EQ(taken, nullptr);
        } else {
            EXPECT_EQ(taken, items[static_cast<size_t>(c.expected)]);
            EXPECT_EQ(taken->TaskState(), TTaskState::tsExecuting);
        }
    }
}

TEST_F(FTPTaskQueue, AddingADownloadRaisesItsWaitingUploadToHighestAndSaysSo)
{
    auto config = MakeConfig(VsftpdSettings(), false);
    config->AddUploadTask(QStringLiteral("/tmp/local/Shoe.jpg"),
        QStringLiteral("image/catalog/shoe.jpg"), TTaskPriority::ttpLower, {}, {}, nullptr, false);
    config->AddLoadPictureTask(
        QStringLiteral("image/catalog/shoe.jpg"), TTaskPriority::ttpHigher, false, {}, {}, {});
    EXPECT_EQ(config->FindTask(1)->fPriority, TTaskPriority::ttpHighest);
    EXPECT_TRUE(owner_.LogContains(
        QStringLiteral("Priority for uploading file \"/tmp/local/Shoe.jpg\" set to \"Highest\"")));
    // A web source's login never reaches the log.
    config->AddUploadTask(QStringLiteral("https://shopuser:SeCrEt99@example.test/boot.jpg"),
        QStringLiteral("image/catalog/boot.jpg"), TTaskPriority::ttpLower, {}, {}, nullptr, false);
    config->AddLoadPictureTask(
        QStringLiteral("image/catalog/boot.jpg"), TTaskPriority::ttpHigher, false, {}, {}, {});
    EXPECT_TRUE(owner_.LogContains(QStringLiteral("\"https://example.test/boot.jpg\"")));
    EXPECT_FALSE(owner_.Log().join(QLatin1Char('\n')).contains(QStringLiteral("SeCrEt99")));
    // A test task is never taken as the next task of a running worker.
    auto test = std::make_shared<TFTPTaskItem>(config.get());
    test->fTaskType = TTaskType::ttTestConnect;
    test->fPriority = TTaskPriority::ttpImmediate;
    config->AddTask(test, false);
    EXPECT_EQ(config->TakeNextTask(false), nullptr);
}

TEST_F(FTPTaskQueue, FailuresStopATaskAtOnceAfterItsOwnLimitOrAfterTenTries)
{
    const QString missingLocal = local_.filePath(QStringLiteral("vanished.jpg"));
    struct TCase {
        const char* what;
        bool faultServer;
        std::function<qint32(TFTPConfig&)> add;
        int tries;
        const char* logPart;
    };
    const std::vector<TCase> cases = {
        {"550 on a download", false,
            [&](TFTPConfig& c) {
                return c.AddLoadPictureTask(Remote(QStringLiteral("none.jpg")),
                    TTaskPriority::ttpNormal, false, {}, {}, {});
            },
            1, "Execute()_EIdReplyRFCError"},
        {"a missing local source", false,
            [&](TFTPConfig& c) {
                return c.AddUploadTask(missingLocal, Remote(QStringLiteral("v.jpg")),
                    TTaskPriority::ttpNormal, {}, {}, nullptr, false);
            },
            1, "File not exists \""},
        {"an unknown extension without a match", false,
            [&](TFTPConfig& c) {
                return c.AddLoadPictureTask(
                    Remote(QStringLiteral("nomatch")), TTaskPriority::ttpNormal, true, {}, {}, {});
            },
            1, "File not exists \""},
        {"a file list of a folder that cannot be listed", false,
            [&](TFTPConfig& c) {
                return c.AddFileListTask(Remote(QStringLiteral("no-folder")), QString(), {}, {},
                    TTaskPriority::ttpNormal);
            },
            1, "TFTPThread.Execute_ttFileList"},
        {"its own limit of 1", true,
            [&](TFTPConfig& c) {
                return c.AddDeleteTask(
                    QStringLiteral("no-such-file.jpg"), 1, TTaskPriority::ttpNormal, {}, false);
            },
            1, "no-such-file.jpg"},
        {"a refusal every time", true,
            [&](TFTPConfig& c) {
                return c.AddUploadTask(Local(QStringLiteral("r.jpg"), "abc"),
                    QStringLiteral("refuse-always-") + folder_ + QStringLiteral(".jpg"),
                    TTaskPriority::ttpNormal, {}, {}, nullptr, false);
            },
            10, "refuse-always-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Outlives the queue: the restarted task may fail once more before
        // the queue's workers are gone.
        std::atomic<int> errors{0};
        auto config = MakeConfig(c.faultServer ? FaultServerSettings() : VsftpdSettings(1), false);
        const qint32 id = c.add(*config);
        ASSERT_GT(id, 0);
        config->FindTask(id)->OnTaskError = [&errors](TFTPTaskItem*) { ++errors; };
        config->Start();
        ASSERT_TRUE(Drained(*config));
        const TFTPTaskItemPtr task = config->FindTask(id);
        ASSERT_NE(task, nullptr) << "a failed task stays in the queue";
        EXPECT_EQ(task->TaskState(), TTaskState::tsStopped);
        EXPECT_EQ(task->fCountTry, c.tries);
        EXPECT_EQ(errors.load(), c.tries);
        EXPECT_FALSE(task->fSuccessTransferFile);
        EXPECT_FALSE(owner_.db.Contains(id));
        EXPECT_TRUE(owner_.LogContains(QString::fromLatin1(c.logPart)))
            << owner_.Log().join(QLatin1Char('\n')).toStdString();
        // A restart gives it its tries again.
        task->Restart();
        EXPECT_EQ(task->TaskState(), TTaskState::tsWaiting);
        EXPECT_EQ(task->fCountTry, 0);
        config->DeleteTask(id, true);
    }
    EXPECT_TRUE(owner_.LogContains(QStringLiteral("File not exists \"") + missingLocal));
}

TEST_F(FTPTaskQueue, ARefusedLoginCountsATryAndTheTaskWaitsForTheNextOne)
{
    TFTPSettings settings = VsftpdSettings(1);
    settings.ClientSettings.Password = QStringLiteral("Wrong-Pass-77");
    auto config = MakeConfig(settings);
    const qint32 id = config->AddUploadTask(Local(QStringLiteral("l.jpg"), "x"),
        Remote(QStringLiteral("l.jpg")), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
    const TFTPTaskItemPtr task = config->FindTask(id);
    ASSERT_TRUE(WaitFor([&] { return config->ThreadCount() == 0 && task->fCountTry >= 1; }));
    EXPECT_LT(task->fCountTry, FTPTaskMaxTries) << "the tries went at once";
    EXPECT_FALSE(task->IsStopped());
    EXPECT_FALSE(QFileInfo::exists(OnDisk(QStringLiteral("l.jpg"))));
    config->DeleteTask(id, true);
    EXPECT_EQ(config->TaskCount(), 0);
    EXPECT_FALSE(owner_.db.Contains(id));
    EXPECT_FALSE(owner_.Log().join(QLatin1Char('\n')).contains(QStringLiteral("Wrong-Pass-77")));
}

TEST_F(FTPTaskQueue, WebSourcesUploadTheFirstAddressThatAnswersAndNothingButWebAddresses)
{
    const QString shops = Env("TB_SERVICES_DIR") + QStringLiteral("/shops/") + folder_;
    ASSERT_TRUE(QDir().mkpath(shops));
    const QByteArray b = RandomBytes(30000);
    WriteAll(shops + QStringLiteral("/b.jpg"), b);
    const QString base = Env("TB_TEST_SHOP_URL") + folder_;
    const QString good = base + QStringLiteral("/b.jpg");
    QUrl withLogin(base + QStringLiteral("/missing.jpg"));
    withLogin.setUserName(QStringLiteral("shopuser"));
    withLogin.setPassword(QStringLiteral("SeCrEt99"));
    struct TCase {
        const char* what;
        QString source;
    };
    const std::vector<TCase> cases = {
        {"a fails twice", base + QStringLiteral("/missing.jpg|") + good},
        {"a local file is never read", QStringLiteral("file:///etc/passwd|") + good},
        {"a login in the address", withLogin.toString() + QLatin1Char('|') + good},
        {"a redirect to a local file is not followed",
            QString(Env("TB_TEST_BRIDGE_URL"))
                    .replace(QStringLiteral("bridge.php"),
                        QStringLiteral("redirect.php?to=file:///etc/passwd|"))
                + good},
    };
    auto config = MakeConfig(VsftpdSettings(1));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("web%1.jpg").arg(++n);
        config->AddUploadTask(
            c.source, Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
        ASSERT_TRUE(Drained(*config));
        EXPECT_EQ(ReadAll(OnDisk(name)), b);
        EXPECT_EQ(config->TaskCount(), 0);
    }
    // Every source failing: the task fails, and the login never reaches the log.
    const qint32 id = config->AddUploadTask(withLogin.toString(),
        Remote(QStringLiteral("none.jpg")), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
    config->FindTask(id)->fCountTryBeforeDelete = 1;
    ASSERT_TRUE(Drained(*config));
    EXPECT_TRUE(config->FindTask(id)->IsStopped());
    EXPECT_FALSE(QFileInfo::exists(OnDisk(QStringLiteral("none.jpg"))));
    const QString log = owner_.Log().join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("SeCrEt99"))) << log.toStdString();
    // No temporary file of the fetches is left behind.
    EXPECT_TRUE(QDir(owner_.temp.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(FTPTaskQueue, TheOverwriteQuestionAndItsRememberedAnswerDecideOverAnExistingFile)
{
    struct TCase {
        const char* what;
        int stored;
        bool answer;
        bool existing;
        bool asked;
        bool overwritten;
    };
    const std::vector<TCase> cases = {
        {"remembered yes", 1, false, true, false, true},
        {"remembered no, file exists", 0, true, true, false, false},
        {"remembered no, no file", 0, true, false, false, true},
        {"asked, no", -1, false, true, true, false},
        {"asked, yes", -1, true, true, true, true},
        {"no file, nothing asked", -1, false, false, false, true},
    };
    auto config = MakeConfig(VsftpdSettings(1));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("ow%1.jpg").arg(++n);
        if (c.existing) {
            QDir().mkpath(QFileInfo(OnDisk(name)).path());
            WriteAll(OnDisk(name), "old");
        }
        owner_.storedAnswer = c.stored;
        owner_.answer = c.answer;
        owner_.questions.clear();
        config->AddUploadTask(
            Local(name, "new"), Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
        ASSERT_TRUE(Drained(*config));
        EXPECT_EQ(!owner_.questions.isEmpty(), c.asked);
        if (c.asked)
            EXPECT_TRUE(owner_.questionOnMainThread);
        EXPECT_EQ(ReadAll(OnDisk(name)), QByteArray(c.overwritten ? "new" : "old"));
    }
}

TEST_F(FTPTaskQueue, WaitingCallersGetTheResultsOfImmediateAndExistenceTasks)
{
    owner_.waiting = true;
    auto config = MakeConfig(VsftpdSettings());
    // A test task: the handler works with the worker's own client.
    bool connected = false;
    auto test = std::make_shared<TFTPTaskItem>(config.get());
    test->fTaskType = TTaskType::ttTestConnect;
    test->fPriority = TTaskPriority::ttpImmediate;
    test->fSynchronizeEvents = {TSynchronizeEvent::seOnTaskWorkCustom};
    test->OnTaskWorkCustom = [&connected](TFTPThread* AWorker) {
        AWorker->FTP().Connect();
        connected = AWorker->FTP().Connected();
    };
    const qint32 testId = config->AddTask(test, true);
    ASSERT_TRUE(WaitFor([&] { return config->HasResult(testId); }));
    auto result = config->TakeResult(testId);
    EXPECT_TRUE(result->GetBooleanValue());
    EXPECT_TRUE(connected);
    EXPECT_FALSE(config->HasResult(testId));

    // An immediate download that fails: the caller gets the failure.
    const qint32 downId = config->AddLoadPictureTask(
        Remote(QStringLiteral("absent.jpg")), TTaskPriority::ttpImmediate, false, {}, {}, {});
    ASSERT_TRUE(WaitFor([&] { return config->HasResult(downId); }));
    result = config->TakeResult(downId);
    ASSERT_NE(result->GetFtpTaskResultObj(), nullptr);
    EXPECT_FALSE(result->GetFtpTaskResultObj()->Successful());
    EXPECT_FALSE(result->GetFtpTaskResultObj()->ErrorMessage().isEmpty());

    // Existence of a file that is there and of one that is not.
    QDir().mkpath(QFileInfo(OnDisk(QStringLiteral("here.txt"))).path());
    WriteAll(OnDisk(QStringLiteral("here.txt")), "x");
    for (const auto& [name, exists] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("here.txt"), true}, {QStringLiteral("gone.txt"), false}}) {
        const qint32 id =
            config->AddFileExistsTask(folder_, name, TTaskPriority::ttpImmediate, {}, {});
        ASSERT_TRUE(WaitFor([&] { return config->HasResult(id); }));
        EXPECT_EQ(config->TakeResult(id)->GetBooleanValue(), exists) << name.toStdString();
    }
}

TEST_F(FTPTaskQueue, EventsRunOnTheMainThreadWhenAskedAndQueuedOnesReachTheirTask)
{
    const QThread* main = QCoreApplication::instance()->thread();
    struct TSeen {
        std::atomic<int> started{0}, finished{0};
        std::atomic<bool> startMain{false}, finishMain{false};
        QString finishedSource;
    };
    const std::vector<std::pair<TSynchronizeEvents, bool>> cases = {
        {{TSynchronizeEvent::seAll}, true},
        {{TSynchronizeEvent::seAllQueued}, true},
        {{}, false},
    };
    int n = 0;
    for (const auto& [events, onMain] : cases) {
        SCOPED_TRACE(n);
        auto config = MakeConfig(VsftpdSettings(1), false);
        auto seen = std::make_shared<TSeen>();
        const QString name = QStringLiteral("ev%1.jpg").arg(++n);
        const qint32 id = config->AddUploadTask(
            Local(name, "data"), Remote(name), TTaskPriority::ttpNormal, events,
            [seen, main](TFTPTaskItem*) {
                seen->startMain = QThread::currentThread() == main;
                ++seen->started;
            },
            nullptr, false);
        config->FindTask(id)->OnTaskFinish = [seen, main](TFTPTaskItem* ASender) {
            seen->finishMain = QThread::currentThread() == main;
            seen->finishedSource = ASender->fSource;
            ++seen->finished;
        };
        config->Start();
        ASSERT_TRUE(WaitFor([&] { return seen->finished.load() == 1; }));
        EXPECT_EQ(seen->started.load(), 1);
        EXPECT_EQ(seen->startMain.load(), onMain);
        EXPECT_EQ(seen->finishMain.load(), onMain);
        EXPECT_EQ(seen->finishedSource, local_.filePath(name));
    }
}

TEST_F(FTPTaskQueue, DownloadsGoToTheirFileAndFindANameWithoutItsExtension)
{
    const QByteArray data = RandomBytes(40000);
    QDir().mkpath(QFileInfo(OnDisk(QStringLiteral("pic.jpeg"))).path());
    WriteAll(OnDisk(QStringLiteral("pic.jpeg")), data);
    auto config = MakeConfig(VsftpdSettings(1));
    struct TCase {
        const char* what;
        QString source;
        bool unknownExtension;
    };
    const std::vector<TCase> cases = {
        {"the full name", Remote(QStringLiteral("pic.jpeg")), false},
        {"the name without its extension", Remote(QStringLiteral("pic")), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = local_.filePath(QStringLiteral("down%1/sub/p.jpeg").arg(++n));
        std::atomic<int> saved{0};
        config->AddSaveFileTask(c.source, target, TTaskPriority::ttpNormal, {}, c.unknownExtension,
            [&saved](TFTPTaskItem*) { ++saved; });
        ASSERT_TRUE(Drained(*config));
        EXPECT_EQ(config->TaskCount(), 0);
        EXPECT_EQ(saved.load(), 1);
        EXPECT_EQ(ReadAll(target), data);
        EXPECT_TRUE(owner_.LogContains(QStringLiteral("Save stream to file \"%1\"").arg(target)));
    }

    // A download the server cuts off the first time: the part is never
    // saved, the second try brings the whole file.
    const QString cutName = QStringLiteral("cut-once-") + folder_ + QStringLiteral(".bin");
    const QByteArray whole = RandomBytes(300000);
    WriteAll(Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbuser/") + cutName, whole);
    auto fault = MakeConfig(FaultServerSettings());
    const QString target = local_.filePath(QStringLiteral("cut/whole.bin"));
    std::atomic<int> saved{0};
    fault->AddSaveFileTask(
        cutName, target, TTaskPriority::ttpNormal, {}, false, [&saved, &target](TFTPTaskItem*) {
            EXPECT_GT(ReadAll(target).size(), 0);
            ++saved;
        });
    ASSERT_TRUE(Drained(*fault));
    EXPECT_EQ(fault->TaskCount(), 0);
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(ReadAll(target), whole);
    EXPECT_EQ(FaultLog().count(QStringLiteral("RETR /") + cutName), 2) << "cut once, then whole";
}

TEST_F(FTPTaskQueue, CountsOfWaitingTasksStopAboveTheLimit)
{
    auto config = MakeConfig(VsftpdSettings(), false);
    for (int i = 0; i < 5000; ++i)
        config->AddDeleteTask(QStringLiteral("x%1").arg(i), 0, TTaskPriority::ttpNormal, {}, false);
    config->FindTask(1)->SetTaskState(TTaskState::tsStopped);
    EXPECT_EQ(config->CountNotStopped(1000), 1001);
    EXPECT_EQ(config->CountNotStopped(), 4999);
    EXPECT_EQ(config->TaskCount(), 5000);
}

TEST_F(FTPTaskQueue, StoppingEveryWorkerDuringRunningUploadsNeverReportsAHalfFileAsDone)
{
    const QByteArray big = RandomBytes(2 << 20);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        RemoveRemoteFolder();
        folder_ = QStringLiteral("stop-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        auto config = MakeConfig(VsftpdSettings(3), false);
        auto done = std::make_shared<std::pair<std::mutex, std::set<QString>>>();
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("s%1.bin").arg(i);
            // Odd rounds wait for the main thread at each start and finish,
            // while it is busy stopping them.
            const TSynchronizeEvents events = round % 2 == 1
                ? TSynchronizeEvents{TSynchronizeEvent::seAll}
                : TSynchronizeEvents{};
            const qint32 id = config->AddUploadTask(Local(name, big), Remote(name),
                TTaskPriority::ttpNormal, events, {}, nullptr, false);
            config->FindTask(id)->OnTaskFinish = [done, name](TFTPTaskItem*) {
                std::lock_guard lock(done->first);
                done->second.insert(name);
            };
        }
        config->Start();
        // Stop once the first uploads are done and the others run.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(done->first);
            return done->second.size() > static_cast<size_t>(round);
        }));
        // As the configuration's end does: no dispatcher starts workers again.
        config->Terminate();
        config->StopAllThreads();
        EXPECT_EQ(config->ThreadCount(), 0);
        std::lock_guard lock(done->first);
        // What was not reported done is still queued, none of it running.
        EXPECT_EQ(config->TaskCount(), 20 - static_cast<int>(done->second.size()));
        config->ForEachTask([](TFTPTaskItem& AItem) {
            EXPECT_NE(AItem.TaskState(), TTaskState::tsExecuting);
            EXPECT_NE(AItem.TaskState(), TTaskState::tsExecuted);
            return true;
        });
        config.reset();
        for (const QString& name : done->second)
            EXPECT_EQ(ReadAll(OnDisk(name)), big) << name.toStdString();
    }
}

TEST_F(FTPTaskQueue, AMainThreadHandlerThatStopsItsWorkerStillUsesItsClientSafely)
{
    auto config = MakeConfig(VsftpdSettings(1), false);
    auto custom = std::make_shared<TFTPTaskItem>(config.get());
    custom->fTaskType = TTaskType::ttCustom;
    custom->fSynchronizeEvents = {TSynchronizeEvent::seOnTaskWorkCustom};
    bool connectedAfterStop = false;
    bool ran = false;
    TFTPConfig* c = config.get();
    custom->OnTaskWorkCustom = [&, c](TFTPThread* AWorker) {
        ran = true;
        // The worker gives the call up and ends while this still runs.
        c->StopAllThreads();
        EXPECT_EQ(c->ThreadCount(), 0);
        connectedAfterStop = AWorker->FTP().Connected();
        AWorker->FTP().Disconnect();
    };
    const qint32 id = config->AddTask(custom, false);
    config->Start();
    ASSERT_TRUE(WaitFor([&] { return ran && config->ThreadCount() == 0; }));
    EXPECT_TRUE(connectedAfterStop);
    // A task whose handler a stop cut short stays queued.
    ASSERT_NE(config->FindTask(id), nullptr);
    EXPECT_EQ(config->FindTask(id)->TaskState(), TTaskState::tsStopped);
}

TEST_F(FTPTaskQueue, FreeingAConfigurationNeverWaitsForTheOverwriteQuestionOfAnother)
{
    std::vector<std::unique_ptr<TFTPConfig>> configs;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("q%1.jpg").arg(i);
        QDir().mkpath(QFileInfo(OnDisk(name)).path());
        WriteAll(OnDisk(name), "old");
        configs.push_back(MakeConfig(VsftpdSettings(1)));
        configs.back()->AddUploadTask(
            Local(name, "new"), Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
    }
    // No events: the first question waits for the main thread, the second
    // worker for its turn to ask.
    QThread::sleep(3);
    std::mutex m;
    std::condition_variable cv;
    bool freed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return freed; })) {
            std::fprintf(stderr, "freeing a configuration hangs at the overwrite question\n");
            std::abort();
        }
    });
    configs.pop_back();
    configs.pop_back();
    {
        std::lock_guard lock(m);
        freed = true;
    }
    cv.notify_all();
    watchdog.join();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadAll(OnDisk(QStringLiteral("q%1.jpg").arg(i))), QByteArray("old"));
    // The questions posted meanwhile were given up.
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner_.questions.isEmpty());
}

TEST_F(FTPTaskQueue, AFailureWhileTheOwnerIsDestroyedParksTheTaskAndDeletingItReturns)
{
    auto config = MakeConfig(FaultServerSettings(), false);
    const qint32 id = config->AddUploadTask(
        Local(QStringLiteral("d.jpg"), "abc"),
        QStringLiteral("refuse-always-") + folder_ + QStringLiteral(".jpg"),
        TTaskPriority::ttpNormal, {}, [this](TFTPTaskItem*) { owner_.destroying = true; }, nullptr,
        false);
    config->Start();
    const TFTPTaskItemPtr task = config->FindTask(id);
    ASSERT_TRUE(WaitFor([&] { return owner_.destroying.load() && config->ThreadCount() == 0; }));
    EXPECT_EQ(task->TaskState(), TTaskState::tsStopped);
    EXPECT_TRUE(config->DeleteTask(id, true));
    EXPECT_EQ(config->TaskCount(), 0);
}

TEST_F(FTPTaskQueue, AFinishHandlerThatStopsItsOwnWorkerStillEndsTheTask)
{
    auto config = MakeConfig(VsftpdSettings(1), false);
    const QString name = QStringLiteral("fin.jpg");
    const qint32 id = config->AddUploadTask(
        Local(name, "data"), Remote(name), TTaskPriority::ttpNormal, {}, {}, nullptr, true);
    std::atomic<int> finished{0};
    config->FindTask(id)->OnTaskFinish = [&finished](TFTPTaskItem* ASender) {
        ASender->OnOnTaskFinishUpload(ASender);
        ++finished;
        ASender->TaskConfig()->StopAllThreads();
    };
    ASSERT_TRUE(owner_.db.Contains(id));
    config->Start();
    ASSERT_TRUE(WaitFor([&] { return finished.load() == 1 && config->ThreadCount() == 0; }));
    // Done once: gone from the queue and the database, not run again.
    EXPECT_EQ(config->TaskCount(), 0);
    EXPECT_FALSE(owner_.db.Contains(id));
    EXPECT_EQ(ReadAll(OnDisk(name)), QByteArray("data"));
    EXPECT_FALSE(QFileInfo::exists(local_.filePath(name)));
    EXPECT_FALSE(owner_.LogContains(QStringLiteral("File not exists")));
}

TEST_F(FTPTaskQueue, AnImmediateTaskOfAConfigurationThatStoppedGetsItsFailureAtOnce)
{
    owner_.waiting = true;
    auto config = MakeConfig(VsftpdSettings(), false);
    auto test = std::make_shared<TFTPTaskItem>(config.get());
    test->fTaskType = TTaskType::ttTestConnect;
    test->fPriority = TTaskPriority::ttpImmediate;
    const qint32 testId = config->AddTask(test, false);
    const qint32 downId = config->AddLoadPictureTask(
        Remote(QStringLiteral("a.jpg")), TTaskPriority::ttpImmediate, false, {}, {}, {});
    config->Terminate();
    for (int i = 0; i < 2; ++i)
        config->StartThread(config->TakeNextTask(true));
    ASSERT_TRUE(config->HasResult(testId));
    EXPECT_FALSE(config->TakeResult(testId)->GetBooleanValue());
    ASSERT_TRUE(config->HasResult(downId));
    const auto down = config->TakeResult(downId);
    ASSERT_NE(down->GetFtpTaskResultObj(), nullptr);
    EXPECT_FALSE(down->GetFtpTaskResultObj()->Successful());
    EXPECT_EQ(down->GetFtpTaskResultObj()->ErrorMessage(), QStringLiteral("Stopped"));
    EXPECT_TRUE(config->FindTask(downId)->IsStopped());
}

TEST_F(FTPTaskQueue, ATaskReadFromTheTaskFileRaisesTheLastIdAndAnIdOfZeroIsRefused)
{
    owner_.maxId = 4;
    auto config = MakeConfig(VsftpdSettings(), false);
    auto stored = std::make_shared<TFTPTaskItem>(config.get());
    stored->fTaskType = TTaskType::ttDelete;
    stored->fSource = QStringLiteral("old.jpg");
    stored->fItemID = 5;
    EXPECT_EQ(config->AddIniTask(stored), 5);
    auto noId = std::make_shared<TFTPTaskItem>(config.get());
    noId->fTaskType = TTaskType::ttDelete;
    EXPECT_EQ(config->AddIniTask(noId), 0);
    const qint32 next = config->AddUploadTask(Local(QStringLiteral("n.jpg"), "x"),
        Remote(QStringLiteral("n.jpg")), TTaskPriority::ttpNormal, {}, {}, nullptr, false);
    EXPECT_EQ(next, 6);
    EXPECT_EQ(config->TaskCount(), 2);
    EXPECT_EQ(config->FindTask(5), stored);
}

TEST_F(FTPTaskQueue, AFileListOfAFolderNamedFromTheRootWalksItsSubfolders)
{
    owner_.waiting = true;
    for (const char* file : {"a.txt", "sub/b.txt", "sub/deep/c.txt", "my pics/d e.jpg"}) {
        const QString path =
            jail_ + QLatin1Char('/') + folder_ + QLatin1Char('/') + QString::fromLatin1(file);
        QDir().mkpath(QFileInfo(path).path());
        WriteAll(path, "x");
    }
    // Links: to a folder (walked), to a file, outside the account and to
    // nowhere (files of the list), and back up (ends at the depth limit).
    const QString root = jail_ + QLatin1Char('/') + folder_;
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/deep"), root + QStringLiteral("/to-deep")));
    ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), root + QStringLiteral("/to-a")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr"), root + QStringLiteral("/to-usr")));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone"), root + QStringLiteral("/to-gone")));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), root + QStringLiteral("/sub/deep/up")));
    auto config = MakeConfig(VsftpdSettings());
    for (const QString& start : {QLatin1Char('/') + folder_ + QLatin1Char('/'), folder_}) {
        SCOPED_TRACE(start.toStdString());
        const qint32 id =
            config->AddFileListTask(start, QString(), {}, {}, TTaskPriority::ttpImmediate);
        ASSERT_TRUE(WaitFor([&] { return config->HasResult(id); }));
        const auto result = config->TakeResult(id);
        ASSERT_NE(result->GetStringListValue(), nullptr)
            << owner_.Log().join(QLatin1Char('\n')).toStdString();
        QStringList files = *result->GetStringListValue();
        files.sort();
        QStringList expected;
        for (const char* file : {"a.txt", "sub/b.txt", "sub/deep/c.txt", "my pics/d e.jpg",
                 "to-deep/c.txt", "to-a", "to-usr", "to-gone"})
            expected << folder_ + QLatin1Char('/') + QString::fromLatin1(file);
        expected.sort();
        // What the link back up adds, level by level, is left out here.
        files.removeIf([](const QString& AFile) { return AFile.contains(QLatin1String("/up/")); });
        EXPECT_EQ(files, expected);
    }
}

}  // namespace

}  // namespace tb::transfertest

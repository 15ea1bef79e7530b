#pragma once
// What the per-entity import job's tests share: the run's peers
// (scripts/lib/services.sh), a private settings home and data folder, a
// main log that keeps every line written to it, a progress window that
// records what it was shown, and the request counts of the scripted HTTP
// peer. Main thread.

#include "importexport/ImportSourceDownload.h"

#include "foundation/FakeServices.h"
#include "platform/curl/KqHTTP.h"
#include "support/PrivateSettingsHome.h"
#include "support/SourcePeers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb::sharedimporttest {

using test::Env;
using test::PeerCount;
using test::ReadAll;
using test::SetModifiedTime;
using test::UniqueTag;
using test::WriteAll;

// The main log's entries as they were written.
class TKeptLog : public FakeCommonUtils {
public:
    using FakeCommonUtils::FakeCommonUtils;
    bool AddLogStr(const QString& ALogString, const QString& AMethodName, const QString& AExt,
        int ALevel) override
    {
        {
            const QMutexLocker locker(&Lock);
            Lines.append(AMethodName + QStringLiteral(": ") + ALogString);
        }
        return FakeCommonUtils::AddLogStr(ALogString, AMethodName, AExt, ALevel);
    }
    QString Text()
    {
        const QMutexLocker locker(&Lock);
        return Lines.join(u'\n');
    }
    QMutex Lock;
    QStringList Lines;
};

// Records every state the download shows; Cancel is pressed when CancelWhen says so.
class TRecordingProgress : public IImportDownloadProgress {
public:
    struct TShared {
        QList<TImportDownloadProgressState> states;
        std::function<bool(const TImportDownloadProgressState&)> cancelWhen;
        int closed = 0;
        QStringList Texts() const
        {
            QStringList texts;
            for (const TImportDownloadProgressState& s : states)
                texts << s.Hint << s.Text << s.Attempt << s.Countdown;
            texts.removeAll(QString());
            return texts;
        }
    };
    explicit TRecordingProgress(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) { }
    void Show(const TImportDownloadProgressState& AState) override
    {
        shared_->states.append(AState);
    }
    bool CancelRequested() override
    {
        return shared_->cancelWhen && !shared_->states.isEmpty()
            && shared_->cancelWhen(shared_->states.last());
    }
    void Close() override { ++shared_->closed; }

private:
    std::shared_ptr<TShared> shared_;
};

// A private home, a data folder, a kept log and a recording progress window;
// the retry waits shortened.
struct TImportFixture {
    test::PrivateSettingsHome home;
    QTemporaryDir dir;
    std::shared_ptr<TKeptLog> log =
        std::make_shared<TKeptLog>(dir.path() + QStringLiteral("/data/"));
    std::shared_ptr<TRecordingProgress::TShared> progress =
        std::make_shared<TRecordingProgress::TShared>();
    TImportDownloadTimings savedTimings = TImportDownloadTimings::Defaults();

    TImportFixture()
    {
        QDir().mkpath(DataDir());
        SetCommonUtilsMethods(log);
        TImportDownloadTimings::Defaults().RetryWaitSec = 0;
        TImportDownloadTimings::Defaults().DeleteRetryWaitMs = 0;
        ManagerSettings().SetSettings(
            QStringLiteral("ServiceCaFile"), qEnvironmentVariable("TB_TEST_CA_FILE"));
        SetImportDownloadProgressFactory(
            [this] { return std::make_unique<TRecordingProgress>(progress); });
    }
    ~TImportFixture()
    {
        SetImportDownloadProgressFactory({});
        TImportDownloadTimings::Defaults() = savedTimings;
        SetCommonUtilsMethods(nullptr);
    }
    QString DataDir() const { return dir.path() + QStringLiteral("/data/"); }
};

}  // namespace tb::sharedimporttest

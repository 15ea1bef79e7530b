#pragma once
// What the import sources' tests share: the run's peers (scripts/lib/
// services.sh), a source logic over a private data folder with the delays
// shortened, a progress window that records what it was shown, and the
// request counts of the scripted HTTP peer. Main thread.

#include "foundation/FakeServices.h"
#include "platform/curl/KqHTTP.h"
#include "settings/SecretStore.h"
#include "sources/FileSourceLogic.h"
#include "support/PrivateSettingsHome.h"
#include "support/SourcePeers.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb::sourcestest {

using test::Env;
using test::PeerCount;
using test::ReadAll;
using test::SetModifiedTime;
using test::UniqueTag;
using test::WriteAll;

// Records every state the logic shows; Cancel is pressed when CancelWhen
// says so.
class TRecordingProgress : public IFileSourceProgress {
public:
    struct TShared {
        QList<TFileSourceProgressState> states;
        std::function<bool(const TFileSourceProgressState&)> cancelWhen;
        int closed = 0;
    };
    explicit TRecordingProgress(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) { }
    void Show(const TFileSourceProgressState& AState) override { shared_->states.append(AState); }
    bool CancelRequested() override
    {
        return shared_->cancelWhen && !shared_->states.isEmpty()
            && shared_->cancelWhen(shared_->states.last());
    }
    void Close() override { ++shared_->closed; }

private:
    std::shared_ptr<TShared> shared_;
};

// A source logic over a data folder of its own, logs in that folder, the
// secret store in it too, the countdown skipped and no hint lost.
struct TSourceFixture {
    test::PrivateSettingsHome home;  // known hosts, settings: never the user's
    QTemporaryDir dir;
    ScopedFakeServices services{dir.path() + QStringLiteral("/data/")};
    TSecretStore secrets{
        {dir.path() + QStringLiteral("/secrets"), QStringLiteral("tillbay-sources-test"), 200}};
    TFileSourceSettings settings{QStringLiteral("FrameSelectFileSource"), &secrets};
    TFileSourceLogic logic{&settings, dir.path() + QStringLiteral("/data/")};
    std::shared_ptr<TRecordingProgress::TShared> progress =
        std::make_shared<TRecordingProgress::TShared>();
    QStringList hints;

    TSourceFixture()
    {
        QDir().mkpath(DataDir());
        logic.Timings().RetryWaitSec = 0;
        logic.Timings().DeleteRetryWaitMs = 0;
        logic.SetCaFile(qEnvironmentVariable("TB_TEST_CA_FILE"));
        logic.SetHttpSettings({});
        logic.Hooks().ShowHint = [this](TFileSourceControl, TFileSourceHintKind,
                                     const QString& text) { hints.append(text); };
        logic.Hooks().CreateProgress = [this] {
            return std::make_unique<TRecordingProgress>(progress);
        };
    }
    QString DataDir() const { return dir.path() + QStringLiteral("/data/"); }
    QStringList ShownTexts() const
    {
        QStringList texts;
        for (const TFileSourceProgressState& s : std::as_const(progress->states))
            texts << s.Text << s.Attempt << s.Countdown << s.Error;
        texts.removeAll(QString());
        return texts;
    }
};

}  // namespace tb::sourcestest

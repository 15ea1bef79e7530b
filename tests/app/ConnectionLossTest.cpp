// Losing the main connection: five silent retries with counted captions,
// then the question; reads are repeated after the reconnect, writes are not.
#include "app/ConnectionLoss.h"

#include "platform/mysql/MySqlError.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Drives TConnectionLossHandler and RunWithReconnect without a server or a window: Recorder
// supplies the UI callbacks and counts their calls, and the operations are lambdas that throw a
// lost-connection error on chosen runs. The handler counts each loss, stays silent for five and
// asks the user on the sixth. RunWithReconnect then reconnects and either repeats the operation,
// if it is a read, or reports the loss, if it is a write.
struct Recorder {
    QStringList captions;
    int hidden = 0;
    int asked = 0;
    int scheduled = 0;
    TLostConnectionAnswer answer = TLostConnectionAnswer::TryReconnect;
    bool preferencesChanged = false;

    // The callbacks hold this, so the recorder must stay in place and outlive the handler; the
    // tests declare it first for that reason to hold. They read answer and preferencesChanged only
    // when called.
    TConnectionLossUi ui()
    {
        TConnectionLossUi u;
        u.ShowCaption = [this](const QString& c) { captions << QStringLiteral("show:") + c; };
        u.UpdateCaption = [this](const QString& c) { captions << QStringLiteral("update:") + c; };
        u.HideCaption = [this] { ++hidden; };
        u.AskLostConnection = [this] {
            ++asked;
            return answer;
        };
        u.PreferencesChangedDatabase = [this] { return preferencesChanged; };
        u.ScheduleReconnect = [this] { ++scheduled; };
        return u;
    }
};

// 2013 is MySQL's client error for a connection lost during a query, which sets it apart from the
// ordinary SQL error used at the end.
tb::TMySqlError lost()
{
    return tb::TMySqlError(2013, QStringLiteral("HY000"), QStringLiteral("Lost connection"));
}

}  // namespace

TEST(ConnectionLoss, FiveSilentTriesThenTheQuestionAndTheCountStartsAgain)
{
    Recorder r;
    TConnectionLossHandler handler(r.ui());
    for (int i = 0; i < 5; ++i)
        handler.OnMainConnectionLost(QStringLiteral("Core.MainConnection"));
    // The first loss shows the caption and the next four update it, so five losses give five
    // entries.
    ASSERT_EQ(r.captions.size(), 5);
    EXPECT_EQ(r.captions.first(),
        QStringLiteral("show:Lost connection to MySQL server. Trying to reconnect  (1)"));
    EXPECT_EQ(r.captions.last(),
        QStringLiteral("update:Lost connection to MySQL server. Trying to reconnect  (5)"));
    EXPECT_EQ(r.asked, 0);
    // The sixth loss in a row: the caption is hidden, the question is asked once and the count
    // returns to 0.
    handler.OnMainConnectionLost({});
    EXPECT_EQ(r.asked, 1);
    EXPECT_EQ(r.hidden, 1);
    EXPECT_EQ(handler.SilentReconnectTry(), 0);
    // Counting starts over, so this loss is number 1 and is silent again.
    handler.OnMainConnectionLost({});
    EXPECT_EQ(handler.SilentReconnectTry(), 1);
    EXPECT_EQ(r.asked, 1);
}

TEST(ConnectionLoss, TheCaptionGoesOnceTheLinkIsBackAndTheCountCarriesOn)
{
    Recorder r;
    TConnectionLossHandler handler(r.ui());
    int reads = 0;
    // Odd runs fail and even runs succeed: the first RunWithReconnect makes runs 1 and 2, the
    // second makes runs 3 and 4.
    auto readLosingOnce = [&reads] {
        if (++reads % 2 == 1)
            throw lost();
    };
    RunWithReconnect(
        handler, {}, true, [] {}, readLosingOnce);
    RunWithReconnect(
        handler, {}, true, [] {}, readLosingOnce);
    // Both entries are show, not update, because the first success hid the caption. The number
    // still goes from 1 to 2, as a success does not reset the count.
    EXPECT_EQ(r.captions,
        (QStringList{
            QStringLiteral("show:Lost connection to MySQL server. Trying to reconnect  (1)"),
            QStringLiteral("show:Lost connection to MySQL server. Trying to reconnect  (2)")}));
    EXPECT_EQ(r.hidden, 2);
    EXPECT_EQ(handler.SilentReconnectTry(), 2);
    // A success hides nothing that is not shown.
    handler.ReconnectSucceeded();
    EXPECT_EQ(r.hidden, 2);
}

TEST(ConnectionLoss, PreferencesWithChangedDatabaseDropTheOperation)
{
    struct Case {
        TLostConnectionAnswer answer;
        bool changed;
        bool aborts;
    };
    // Only opening the preferences and changing the database there aborts the operation and
    // schedules a reconnect; either condition alone lets it go on.
    for (const Case& c : {Case{TLostConnectionAnswer::OpenPreferences, true, true},
             Case{TLostConnectionAnswer::OpenPreferences, false, false},
             Case{TLostConnectionAnswer::TryReconnect, true, false}}) {
        Recorder r;
        r.answer = c.answer;
        r.preferencesChanged = c.changed;
        TConnectionLossHandler handler(r.ui());
        // Uses up the five silent tries, so that the next loss brings the question.
        for (int i = 0; i < 5; ++i)
            handler.OnMainConnectionLost({});
        if (c.aborts)
            EXPECT_THROW(handler.OnMainConnectionLost({}), ESilentAbort);
        else
            EXPECT_NO_THROW(handler.OnMainConnectionLost({}));
        EXPECT_EQ(r.scheduled, c.aborts ? 1 : 0);
    }
}

TEST(ConnectionLoss, ReadsAreRepeatedWritesAreReported)
{
    Recorder r;
    TConnectionLossHandler handler(r.ui());
    int reconnects = 0;
    auto reconnect = [&reconnects] { ++reconnects; };

    int reads = 0;
    // Runs 1 and 2 lose the connection and run 3 succeeds, so there is one reconnect for each of
    // the two losses.
    RunWithReconnect(handler, {}, true, reconnect, [&reads] {
        if (++reads < 3)
            throw lost();
    });
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(reconnects, 2);

    int writes = 0;
    // With false the operation is not repeated, since the server may already have carried out the
    // write before the link broke. The reconnect still happens before the exception reaches the
    // caller.
    EXPECT_THROW(RunWithReconnect(handler, {}, false, reconnect,
                     [&writes] {
                         ++writes;
                         throw lost();
                     }),
        EConnectionLostDuringWrite);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reconnects, 3);  // the connection is back for what follows

    // A reconnect that fails first is tried again; the write that was lost
    // is still not run a second time.
    int tries = 0;
    writes = 0;
    // The first two reconnects fail with the same error and the third works; only then is the lost
    // write reported.
    EXPECT_THROW(RunWithReconnect(
                     handler, {}, false,
                     [&tries] {
                         if (++tries < 3)
                             throw lost();
                     },
                     [&writes] {
                         ++writes;
                         throw lost();
                     }),
        EConnectionLostDuringWrite);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(tries, 3);

    // Other errors are the caller's.
    EXPECT_THROW(
        RunWithReconnect(handler, {}, true, reconnect,
            [] { throw tb::TMySqlError(1064, QStringLiteral("42000"), QStringLiteral("syntax")); }),
        tb::TMySqlError);
    // Still 3: the failing reconnects above were counted in tries, and a syntax error passes
    // through without a reconnect.
    EXPECT_EQ(reconnects, 3);
}

}  // namespace tb

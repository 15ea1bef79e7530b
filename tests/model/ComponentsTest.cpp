// Components bound to a connection information, per-connection singletons
// and the refresh bookkeeping of dependent data operators.

#include "support/ModelTestSupport.h"

#include "model/ConnectionInfoComponent.h"
#include "model/DORefreshInfoOperator.h"

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

class Exporter : public TOCComponent {
public:
    using TOCComponent::TOCComponent;
};

struct Inspector : IChangeMonitoring {
    void PauseMonitoring() override { ++paused; }
    void ResumeMonitoring() override { ++resumed; }
    int paused = 0;
    int resumed = 0;
};

}  // namespace

TEST(ConnectionInfoComponent, OwnersHandTheirConnectionInformationOnOnlyDirectly)
{
    TOCConnectionInfo global;
    TOCConnectionInfo own;
    SetGlobalConnectionInfo(&global);
    {
        Exporter direct(&own);
        EXPECT_EQ(&direct.ci(), &own);
        // An owner that is no holder gives the global one, even with a
        // holder further up; only the singleton lookup walks the chain.
        QObject plain(&own);
        Exporter indirect(&plain);
        EXPECT_EQ(&indirect.ci(), &global);
        EXPECT_EQ(FindConnectionInfo(&plain), &own);
        Exporter child(&direct);
        EXPECT_EQ(&child.ci(), &own);
    }
    SetGlobalConnectionInfo(nullptr);
    EXPECT_THROW(Exporter orphan(nullptr), EProgrammingError);
}

TEST(ConnectionInfoComponent, SingletonsLiveForOneConnection)
{
    Shop shop(OpenCart::V2302);
    QObject window(&shop.ci);
    Exporter& first = GetFromCi<Exporter>(&window);
    EXPECT_EQ(&GetFromCi<Exporter>(&shop.ci), &first);
    EXPECT_EQ(&first.ci(), &shop.ci);
    shop.Reinitialize();
    EXPECT_EQ(shop.ci.ComponentCount(), 0);
    Exporter& second = GetFromCi<Exporter>(&window);
    EXPECT_EQ(shop.ci.ComponentCount(), 1);
    EXPECT_EQ(&second.ci(), &shop.ci);
}

TEST(DORefreshInfoOperator, EachOperatorLoadsOnceUntilReset)
{
    QObject a, b, unknown;
    QList<QObject*> calls;
    Inspector inspector;
    TDORefreshInfoOperator op;
    op.SetChangesInspector(&inspector);
    const auto record = [&calls](QObject* o) { calls.append(o); };
    op.Add(&a, record);
    op.Add(&b, record);
    op.Add(&unknown, {});  // no event: never runs

    op.RefreshIfNeeded(&a);
    op.RefreshIfNeeded(&a);
    EXPECT_EQ(calls, (QList<QObject*>{&a}));
    op.ForceRefresh(&a);
    EXPECT_EQ(calls.size(), 2);
    op.RefreshAll();  // only b is left
    EXPECT_EQ(calls, (QList<QObject*>{&a, &a, &b}));
    op.ResetAll();
    op.RefreshIfNeeded(&a);
    EXPECT_EQ(calls.size(), 4);
    op.RefreshIfNeeded(&unknown);
    EXPECT_EQ(inspector.paused, 4);
    EXPECT_EQ(inspector.resumed, 4);

    // A throwing event leaves the monitoring resumed and the mark unset.
    TDORefreshInfoOperator failing;
    failing.SetChangesInspector(&inspector);
    failing.Add(&a, [](QObject*) { throw std::runtime_error("lost connection"); });
    EXPECT_THROW(failing.RefreshIfNeeded(&a), std::runtime_error);
    EXPECT_EQ(inspector.paused, inspector.resumed);
    EXPECT_FALSE(failing.Items().front().IsRefreshed);
}

}  // namespace tb

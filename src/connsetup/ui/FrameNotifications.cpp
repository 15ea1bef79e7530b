/*
 * Builds a page with a switch for new-order notices and the interval between checks, and hands
 * both controls to the settings manager. The page runs no timer and looks for no orders itself; it
 * just holds the two values. Until settings are loaded, the controls show the values set in the
 * constructor.
 */
#include "connsetup/ui/FrameNotifications.h"

#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFrameNotifications::TFrameNotifications(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameNotifications"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* group = new QGroupBox(QStringLiteral("Orders Notification"), this);
    group->setObjectName(QStringLiteral("lcgOrdersNotification"));
    auto* column = new QVBoxLayout(group);
    FcbOrdersNotify = new QCheckBox(QStringLiteral("New orders notification"), group);
    FcbOrdersNotify->setObjectName(QStringLiteral("cbOrdersNotify"));
    FcbOrdersNotify->setChecked(true);
    column->addWidget(FcbOrdersNotify);
    FseOrdersNotifyInterval = new QSpinBox(group);
    FseOrdersNotifyInterval->setObjectName(QStringLiteral("seOrdersNotifyInterval"));
    // One minute up to a full day (24 * 60 = 1440). The spin box pulls a value set outside these
    // limits to the nearest one, so 0 becomes 1.
    FseOrdersNotifyInterval->setRange(1, 1440);
    FseOrdersNotifyInterval->setValue(5);
    FseOrdersNotifyInterval->setMaximumWidth(90);
    AddFrameRow(column, QStringLiteral("liOrdersNotifyInterval"),
        QStringLiteral("Check for new orders every (min.)"), FseOrdersNotifyInterval, 220);
    layout->addWidget(group);
    layout->addStretch(1);
}

TFrameNotifications* TFrameNotifications::CreateFrame(QWidget* AParent)
{
    TFrameNotifications* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameNotifications>(AParent);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameNotifications.CreateFrame"));
    }
    // Still null if the creation threw.
    return frame;
}

void TFrameNotifications::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    // The controls themselves are registered, without callbacks of this page, so they have to
    // exist as long as the manager uses them.
    AManagerSettings.AddControlsPair(FcbOrdersNotify, QStringLiteral("NewOrderNotification"));
    AManagerSettings.AddControlsPair(
        FseOrdersNotifyInterval, QStringLiteral("NewOrderCheckInterval"));
}

}  // namespace tb

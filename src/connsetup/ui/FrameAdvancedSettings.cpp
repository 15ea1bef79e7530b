/*
 * Builds the page of general preferences and binds its controls to named settings keys, leaving
 * the loading and saving of values to the settings object. The constructor sets starting values,
 * and AddControlsToConfigList then ties each control to its key. The one rule between controls is
 * that the store address can be edited only while the box above it is unticked; it is applied once
 * at construction and again on each toggle.
 */
#include "connsetup/ui/FrameAdvancedSettings.h"

#include "foundation/ServiceInterfaces.h"
#include "platform/widgets/LayoutControl.h"
#include "settings/CustomManagerSettings.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

namespace tb {

namespace {

// Prices and amounts are stored with four decimals.
constexpr int kAdvancedMaxDecimalPlaces = 4;

// Wraps a control with its caption in one item, so that enabling or disabling the item acts on
// both. The buddy link lets a mnemonic in the caption move the focus to the control.
TdxLayoutItem* advancedCaptionedItem(
    QWidget* AParent, const QString& AName, const QString& ACaption, QWidget* AControl)
{
    auto* item = new TdxLayoutItem(AParent);
    item->setObjectName(AName);
    item->SetCaption(ACaption);
    item->CaptionLabel()->setBuddy(AControl);
    item->SetControl(AControl);
    return item;
}

}  // namespace

TFrameAdvancedSettings::TFrameAdvancedSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameAdvancedSettings"));
    resize(520, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* store = new QGroupBox(QStringLiteral("Store"), this);
    store->setObjectName(QStringLiteral("lcgStoreUrl"));
    auto* storeRows = new QVBoxLayout(store);
    FcbStoreUrlSameAsDatabaseUrl = new QCheckBox(QStringLiteral("Same as database host"), store);
    FcbStoreUrlSameAsDatabaseUrl->setObjectName(QStringLiteral("cbStoreUrlSameAsDatabaseUrl"));
    // Ticked before the signal is connected, so this change is not seen by the handler; the call
    // at the end of the constructor makes up for it.
    FcbStoreUrlSameAsDatabaseUrl->setChecked(true);
    FcbStoreUrl = new QComboBox(store);
    FcbStoreUrl->setObjectName(QStringLiteral("cbStoreUrl"));
    FcbStoreUrl->setEditable(true);
    // Pressing Enter in the box does not add the typed text to the list.
    FcbStoreUrl->setInsertPolicy(QComboBox::NoInsert);
    FcbStoreUrl->setToolTip(QStringLiteral(
        "This URL used to generate links to product and category pages. It can affect \"View "
        "Product Page\" feature and product import (product link)"));
    FliStoreUrl = advancedCaptionedItem(
        store, QStringLiteral("liStoreUrl"), QStringLiteral("Store URL"), FcbStoreUrl);
    storeRows->addWidget(FcbStoreUrlSameAsDatabaseUrl);
    storeRows->addWidget(FliStoreUrl);

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    general->setObjectName(QStringLiteral("lcgGeneral"));
    auto* generalRows = new QVBoxLayout(general);
    FcbShowTipsAndTricks = new QCheckBox(QStringLiteral("Show tips and tricks"), general);
    FcbShowTipsAndTricks->setObjectName(QStringLiteral("cbShowTipsAndTricks"));
    FseDecimalPlaces = new QSpinBox(general);
    FseDecimalPlaces->setObjectName(QStringLiteral("seDecimalPlaces"));
    // The spin box clamps what it is given: a stored 6 would show as 4, the number of decimals
    // kept in storage.
    FseDecimalPlaces->setRange(0, kAdvancedMaxDecimalPlaces);
    FseDecimalPlaces->setValue(2);
    FseDecimalPlaces->setToolTip(QStringLiteral("Number of digits shown after decimal separator"));
    FseDecimalPlaces->setMinimumWidth(70);
    auto* decimals = advancedCaptionedItem(general, QStringLiteral("liDecimalPlaces"),
        QStringLiteral("Decimal places"), FseDecimalPlaces);
    // The Maximum policy and the stretch after the item keep the small spin box from being drawn
    // out over the whole row.
    decimals->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    FcbMinimizeToTray = new QCheckBox(QStringLiteral("Minimize application to tray"), general);
    FcbMinimizeToTray->setObjectName(QStringLiteral("cbMinimizeToTray"));
    generalRows->addWidget(FcbShowTipsAndTricks);
    auto* decimalsRow = new QHBoxLayout();
    decimalsRow->addWidget(decimals);
    decimalsRow->addStretch(1);
    generalRows->addLayout(decimalsRow);
    generalRows->addWidget(FcbMinimizeToTray);

    layout->addWidget(store);
    layout->addWidget(general);
    layout->addStretch(1);

    // The sweeps send the box's change even when its state stays, so the
    // address follows every fill.
    connect(FcbStoreUrlSameAsDatabaseUrl, &QCheckBox::toggled, this,
        [this] { StoreUrlSameAsDatabaseUrlChanged(); });
    StoreUrlSameAsDatabaseUrlChanged();
}

// The pointer is set before the size is calculated, so if only the sizing throws, the error is
// logged and the finished frame is still returned.
TFrameAdvancedSettings* TFrameAdvancedSettings::CreateFrame(QWidget* AParent)
{
    TFrameAdvancedSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameAdvancedSettings>(AParent);
        frame->CalculateParentSize();
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameAdvancedSettings.CreateFrame"));
    }
    return frame;
}

void TFrameAdvancedSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    AManagerSettings.AddControlsPair(
        FcbStoreUrlSameAsDatabaseUrl, QStringLiteral("StoreUrlSameAsDBHost"));
    // A combo box takes two keys, one for the current address and one for the list of earlier
    // ones.
    AManagerSettings.AddControlsComboBox(
        FcbStoreUrl, QStringLiteral("StoreURL"), QStringLiteral("StoreURLList"));
    AManagerSettings.AddControlsPair(FcbShowTipsAndTricks, QStringLiteral("ShowTrickTips"));
    AManagerSettings.AddControlsPair(
        FseDecimalPlaces, QStringLiteral("Count_Digits_After_Decimal_Separator"));
    AManagerSettings.AddControlsPair(FcbMinimizeToTray, QStringLiteral("MinimizeToTray"));
}

void TFrameAdvancedSettings::StoreUrlSameAsDatabaseUrlChanged()
{
    // Only the enabled state changes. The address typed earlier stays in the box and is there
    // again when the tick is removed.
    FliStoreUrl->setEnabled(!FcbStoreUrlSameAsDatabaseUrl->isChecked());
}

}  // namespace tb

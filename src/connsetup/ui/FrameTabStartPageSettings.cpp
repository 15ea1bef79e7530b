/*
 * Builds a preferences page that picks what opens at startup and exchanges two string-keyed values
 * with the settings. The constructor creates the controls and binds their keys, but the list stays
 * empty until CreateFrame supplies a manager and fills it. Each row shows a command's caption and
 * carries the page's class name, which is the value read and written. Values arriving from the
 * settings pass through SetItems, which falls back to the manager's default page when the name
 * matches no row.
 */
#include "connsetup/ui/FrameTabStartPageSettings.h"

#include "app/StartPageManager.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kStartPageNameKey = QStringLiteral("StartPageStartPageName");

// A command's caption as a list shows it: the accelerator marks gone, a
// doubled one kept as one "&".
QString startPageCaption(const QString& ACaption)
{
    // For example, "Save && &Exit" becomes "Save & Exit": the pair yields one "&" and the extra
    // ++i steps over its second half, while the single mark before "E" is dropped. A lone "&" at
    // the very end is dropped too, as the bounds check fails before the next character is read.
    QString result;
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        if (ACaption.at(i) == QLatin1Char('&')) {
            if (i + 1 < ACaption.size() && ACaption.at(i + 1) == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += ACaption.at(i);
    }
    return result;
}

}  // namespace

TFrameTabStartPageSettings::TFrameTabStartPageSettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameTabStartPageSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* group = new QGroupBox(QStringLiteral("Startup Page"), this);
    group->setObjectName(QStringLiteral("lcgStartupPage"));
    auto* column = new QVBoxLayout(group);
    FcbShowLastOpenedPage =
        new QCheckBox(QStringLiteral("On startup show last opened page"), group);
    FcbShowLastOpenedPage->setObjectName(QStringLiteral("cbShowLastOpenedPage"));
    column->addWidget(FcbShowLastOpenedPage);
    FicbStarupPage = new QComboBox(group);
    FicbStarupPage->setObjectName(QStringLiteral("icbStarupPage"));
    AddFrameRow(column, QStringLiteral("liStarupPage"), QStringLiteral("Startup page"),
        FicbStarupPage, 110);
    layout->addWidget(group);
    layout->addStretch(1);

    FItems.AddCheckBox(QStringLiteral("StartPageShowLastPage"), FcbShowLastOpenedPage);
    FItems.AddText(
        kStartPageNameKey, [this] { return FicbStarupPage->currentData().toString(); },
        [this](const QString& AValue) {
            // Stays -1 when no row matches, which clears the selection; ChooseDefaultWhenNone
            // relies on that to see that the name was not found.
            int index = -1;
            for (int i = 0; i < FicbStarupPage->count(); ++i) {
                if (FicbStarupPage->itemData(i).toString().compare(AValue, Qt::CaseInsensitive)
                    == 0) {
                    index = i;
                    break;
                }
            }
            FicbStarupPage->setCurrentIndex(index);
        });
    connect(FcbShowLastOpenedPage, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // toggled fires only on a change, so the initial state has to be applied by hand.
    UpdateEnabled();
}

TFrameTabStartPageSettings* TFrameTabStartPageSettings::CreateFrame(
    QObject* AOwner, QWidget* AParent, TTbStartPageManager* AManager)
{
    TFrameTabStartPageSettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameTabStartPageSettings>(AOwner, AParent);
        frame->FManager = AManager ? AManager : &StartPageManager();
        frame->FillPages();
        frame->ChooseDefaultWhenNone();
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameTabStartPageSettings.CreateFrame"));
    }
    return frame;
}

// The callbacks capture this frame, so they must not be called once it is destroyed.
void TFrameTabStartPageSettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    // Through this page's own setter, which picks the default page.
    AManagerSettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString& AKey) { return GetItems(AKey); }),
        TSetStringItemProperties(
            [this](const QString& AKey, const QString& AValue) { SetItems(AKey, AValue); }),
        GetConstArray());
}

void TFrameTabStartPageSettings::SetItems(const QString& index, const QString& Value)
{
    // The value goes in first, because the fallback below looks at the selection it leaves behind.
    FItems.SetItems(index, Value);
    if (index.trimmed().compare(kStartPageNameKey, Qt::CaseInsensitive) == 0)
        ChooseDefaultWhenNone();
}

void TFrameTabStartPageSettings::FillPages()
{
    FicbStarupPage->clear();
    for (const TRegisteredPage& page : FManager->RegisteredPages()) {
        QAction* action = page.ExecuteAction;
        // A page without a command, or with a hidden one, gets no row, so a stored name for it
        // counts as not found.
        if (!action || !action->isVisible())
            continue;
        FicbStarupPage->addItem(
            action->icon(), startPageCaption(action->text()), page.InstanceClass);
    }
}

void TFrameTabStartPageSettings::ChooseDefaultWhenNone()
{
    // FManager is null until CreateFrame sets it, and an existing selection is never replaced.
    if (!FManager || FicbStarupPage->currentIndex() >= 0 || FManager->DefaultPage().IsNull())
        return;
    const int index = FicbStarupPage->findData(FManager->DefaultPage().InstanceClass);
    // The default page may itself have no row; the selection then stays empty.
    if (index >= 0)
        FicbStarupPage->setCurrentIndex(index);
}

void TFrameTabStartPageSettings::UpdateEnabled()
{
    FicbStarupPage->setEnabled(!FcbShowLastOpenedPage->isChecked());
}

}  // namespace tb

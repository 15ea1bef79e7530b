/*
 * Places a frame in its parent widget, names it uniquely within its owner and fits the parent to
 * the frame's layout. CreateBaseFrame constructs the frame and then calls SetUpBaseFrame, which
 * passes on size limits, aligns, names and finally adjusts the price edit masks. Sizing comes
 * later: the first paint posts a private event, and handling that event runs CalculateParentSize
 * once. Show and hide events from within the program are passed to the virtual hooks. Errors in
 * set-up and sizing are logged, so a frame that fails partway still exists.
 */
#include "app/CustomBaseFrame.h"

#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QShowEvent>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {
const QEvent::Type kCalculateEvent = QEvent::Type(QEvent::User + 25);
}

TCustomBaseFrame::TCustomBaseFrame(QWidget* AOwner) : QFrame(AOwner)
{
    FOwner = AOwner;
}

QObject* TCustomBaseFrame::DefaultOwner(QWidget* AParent)
{
    if (!AParent)
        return nullptr;
    // window() returns the widget itself when it is a window, and such a parent becomes the owner.
    QWidget* window = AParent->window();
    return window && window != AParent ? window : AParent;
}

QString TCustomBaseFrame::UniqueComponentName(QObject* AOwner, const QString& ABase)
{
    if (!AOwner)
        return ABase + QLatin1Char('1');
    // findChild searches the whole tree below the owner, not just direct children. With Grid1 and
    // Grid3 present, the base Grid gives Grid2.
    for (int n = 1;; ++n) {
        const QString name = ABase + QString::number(n);
        if (!AOwner->findChild<QObject*>(name))
            return name;
    }
}

// Runs after the constructor because it calls the virtual AlignFrame and DoFrameCreated, which
// reach the derived class only once the object is complete.
void TCustomBaseFrame::SetUpBaseFrame(QObject* AOwner, QWidget* AParent)
{
    FApplyLookAndFeel = true;
    FOwner = AOwner;
    try {
        if (AParent) {
            try {
                // A limit of 0 or QWIDGETSIZE_MAX means the frame sets none, and the parent then
                // keeps its own. The inner try lets alignment and naming go on if this step fails.
                const QSize max = maximumSize();
                const QSize min = minimumSize();
                if (max.height() != QWIDGETSIZE_MAX && max.height() != 0)
                    AParent->setMaximumHeight(max.height());
                if (max.width() != QWIDGETSIZE_MAX && max.width() != 0)
                    AParent->setMaximumWidth(max.width());
                if (min.height() != 0)
                    AParent->setMinimumHeight(min.height());
                if (min.width() != 0)
                    AParent->setMinimumWidth(min.width());
            } catch (...) {
                LogException(std::current_exception(),
                    QStringLiteral(
                        "TCustomBaseFrame.CreateBaseFrame() Assign constraints to parent"));
            }
        }
        if (AParent && parentWidget() != AParent)
            setParent(AParent);
        AlignFrame();
        QString base = objectName();
        // Without a preset name the class name serves, less its leading T: TSalesFrame gives
        // SalesFrame1 for the first one in an owner. A preset name gets a number too.
        if (base.isEmpty()) {
            base = MetaClassName(this);
            if (base.startsWith(QLatin1Char('T')))
                base.remove(0, 1);
        }
        setObjectName(QString());  // not to find itself
        setObjectName(UniqueComponentName(FOwner, base));
        // Called once the frame is placed and named, so an override can rely on both.
        DoFrameCreated();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TCustomBaseFrame.CreateBaseFrame"));
    }
    // A separate try, so the masks are applied even when the steps above failed. Coming after
    // DoFrameCreated, it also covers controls made there.
    try {
        if (const auto services = CommonUtilsMethods())
            services->ChangePriceEditMasks(this, {});
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TCustomBaseFrame.AfterConstruction"));
    }
}

void TCustomBaseFrame::AlignFrame()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    QLayout* layout = parent->layout();
    // A parent without a layout gets one without margins, so the frame fills it. An existing
    // layout is kept, and the indexOf check stops the frame from being added twice.
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (layout->indexOf(this) < 0)
        layout->addWidget(this);
}

void TCustomBaseFrame::SetParentCaption(const QString& ANewCaption, const QString& AEntityName)
{
    // A handler replaces the default completely; the parent's title is then left to it.
    if (OnSetParentCaption) {
        OnSetParentCaption(ANewCaption, AEntityName);
        return;
    }
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Caption Edit with entity Tea gives Edit - "Tea"; an entity name of blanks counts as none.
    if (!AEntityName.trimmed().isEmpty())
        parent->setWindowTitle(
            ANewCaption + QStringLiteral(" - \"") + AEntityName + QLatin1Char('"'));
    else
        parent->setWindowTitle(ANewCaption);
}

QLayout* TCustomBaseFrame::RootFrameLayout() const
{
    return layout();
}

void TCustomBaseFrame::CalculateParentSize()
{
    try {
        QLayout* root = RootFrameLayout();
        QWidget* parent = parentWidget();
        if (!root || !parent || !parent->parent())
            return;
        // A parent that fills its own parent (through a layout) is sized
        // by that, not by us.
        if (QWidget* grand = parent->parentWidget();
            grand && grand->layout() && grand->layout()->indexOf(parent) >= 0)
            return;
        // Brings the layout up to date before its size hint is read.
        root->activate();
        const QSize usual = root->sizeHint();
        // A hint below 7 px leaves that dimension of the parent alone. Each direction is decided
        // separately, and the second resize keeps the height set by the first.
        if (AutoSizeParentHeight() && usual.height() >= 7)
            parent->resize(parent->width(), usual.height());
        if (AutoSizeParentWidth() && usual.width() >= 7)
            parent->resize(usual.width(), parent->height());
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TCustomBaseFrame.CalculateParentSize()"));
    }
}

// Afterwards no parent deletes the frame, so freeing it is up to the caller.
void TCustomBaseFrame::ReleaseFromOwners()
{
    if (QWidget* parent = parentWidget()) {
        if (parent->layout())
            parent->layout()->removeWidget(this);
    }
    setParent(nullptr);
    FOwner = nullptr;
}

bool TCustomBaseFrame::event(QEvent* AEvent)
{
    const bool result = QFrame::event(AEvent);
    // The flag is set before posting, so later paints post nothing. The resize is posted rather
    // than done here, so the parent does not change size in the middle of a paint.
    if (AEvent->type() == QEvent::Paint && !FWasCalculate) {
        FWasCalculate = true;
        QCoreApplication::postEvent(this, new QEvent(kCalculateEvent));
    } else if (AEvent->type() == kCalculateEvent) {
        CalculateParentSize();
        return true;
    }
    return result;
}

void TCustomBaseFrame::showEvent(QShowEvent* AEvent)
{
    QFrame::showEvent(AEvent);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and do not count as the frame being shown.
    if (AEvent->spontaneous())
        return;
    DoFrameShow();
    if (OnAfterShow)
        OnAfterShow(this);
}

void TCustomBaseFrame::hideEvent(QHideEvent* AEvent)
{
    QFrame::hideEvent(AEvent);
    if (!AEvent->spontaneous())
        DoFrameHide();
}

}  // namespace tb

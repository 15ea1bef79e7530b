#include "catalog/CatalogEditorParts.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "ui/FrameEditorEntityLayout.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tb {

namespace {

// The least width of a grid with an HTML editor beside it.
constexpr int kGridBesideHtmlWidth = 300;

}  // namespace

// --- Lazily made HTML editors ------------------------------------------------------------------

TLazyHtmlFrames::~TLazyHtmlFrames()
{
    for (const QPointer<TFrameHtmlEditorSimple>& frame : std::as_const(FMade))
        if (frame)
            frame->UnbindDataSource();
}

void TLazyHtmlFrames::Add(
    QWidget* ATab, QWidget* AHost, TSharedModelEditDataBase& AModel, const QString& AFieldName)
{
    FPending.insert(ATab, {AHost, &AModel, AFieldName});
    ATab->installEventFilter(this);
    connect(ATab, &QObject::destroyed, this, [this, ATab] {
        FPending.remove(ATab);
        FMade.remove(ATab);
    });
}

TFrameHtmlEditorSimple* TLazyHtmlFrames::FrameOf(QWidget* ATab) const
{
    return FMade.value(ATab);
}

bool TLazyHtmlFrames::ShownEditorsReady() const
{
    for (auto it = FPending.cbegin(); it != FPending.cend(); ++it)
        if (it.key()->isVisible())
            return false;
    for (const QPointer<TFrameHtmlEditorSimple>& frame : FMade) {
        if (!frame || frame->RawHtmlMode())
            continue;
        if (!frame->TinyMceHtmlEditor() || !frame->TinyMceHtmlEditor()->IsTinyMceLoaded())
            return false;
    }
    return true;
}

bool TLazyHtmlFrames::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Show) {
        auto* tab = static_cast<QWidget*>(AWatched);
        if (FPending.contains(tab)) {
            // Made once, just after the tab appears (the show itself stays quick).
            QTimer::singleShot(0, this, [this, tab] { Create(tab); });
        }
    }
    return false;
}

void TLazyHtmlFrames::Create(QWidget* ATab)
{
    const auto found = FPending.constFind(ATab);
    if (found == FPending.constEnd())
        return;
    const TPending pending = *found;
    FPending.erase(found);
    ATab->removeEventFilter(this);
    try {
        TDataSet* rows = &pending.Model->DataSet().Data();
        // The rows hold the HTML source as typed: the frame passes it on as it is.
        auto* frame = TFrameHtmlEditorSimple::CreateFrameDB(pending.Host, pending.Field, rows);
        if (pending.Host->layout())
            pending.Host->layout()->addWidget(frame);
        pending.Host->show();
        frame->show();
        // The grid and the editor share the tab's width half and half.
        if (auto* splitter = qobject_cast<QSplitter*>(pending.Host->parentWidget())) {
            splitter->setStretchFactor(0, 1);
            splitter->setStretchFactor(1, 1);
            const int half = std::max(kGridBesideHtmlWidth, splitter->width() / 2);
            splitter->setSizes({half, half});
        }
        FMade.insert(ATab, frame);
        const QPointer<TFrameHtmlEditorSimple> guarded(frame);
        frame->OnDataChangedByUser = [this, frame, guarded] {
            if (!guarded)
                return;
            guarded->SetFocusToEditor();
            // Posted once the burst of changes is over; the post itself
            // fetches the latest text from the frame.
            if (!FPostPending.contains(frame)) {
                FPostPending.insert(frame);
                QTimer::singleShot(0, this, [this, frame, guarded] {
                    FPostPending.remove(frame);
                    if (guarded)
                        PostRows(*guarded);
                });
            }
        };
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TLazyHtmlFrames.Create"));
    }
}

void TLazyHtmlFrames::PostRows(TFrameHtmlEditorSimple& AFrame)
{
    TDataSet* rows = AFrame.FrameDataSource();
    if (!rows || rows->isEmpty())
        return;
    try {
        if (!rows->isEditing())
            rows->edit();
        rows->post();
    } catch (const std::exception& e) {
        // The rows stay in edit with the text: the next change or the
        // editor's Save tries again.
        ShowMessageError(QString::fromUtf8(e.what()));
    }
}

void AddDesignAndStoresTabs(
    TSharedEditorBase& AEditor, TSharedModelEditDataBase& ALayout, TSharedModelEditDataBase& AStore)
{
    TEditorTabSheet* design =
        AEditor.AddTab(QStringLiteral("Design"), QStringLiteral("si_layout_16_png"));
    design->setObjectName(QStringLiteral("tsDesign"));
    design->AddFrame(new TFrameEditorEntityLayout(ALayout, design));
    TEditorTabSheet* stores =
        AEditor.AddTab(QStringLiteral("Stores"), QStringLiteral("si_shop_network_16_png"));
    stores->setObjectName(QStringLiteral("tsStores"));
    stores->AddFrame(new TFrameEditorEntityStore(AStore, stores));
}

}  // namespace tb

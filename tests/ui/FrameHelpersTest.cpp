// Freeing frames held in variables (the variable is cleared, the parent
// control goes too only when asked) and the image panel's default picture,
// the program's logo, for a record without a picture of its own.
#include "app/CustomBaseFrame.h"
#include "app/ReBrandingForm.h"
#include "ui/ImageViewer.h"
#include "ui/SafeDestroyFrame.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

class TTestFrame : public TCustomBaseFrame {
public:
    using TCustomBaseFrame::TCustomBaseFrame;
};

TEST(SafeDestroyFrameTest, TheFrameGoesTheVariableIsClearedAndTheParentOnlyWhenAsked)
{
    struct Case {
        const char* name;
        bool inParent;
        bool freeParent;
    };
    for (const Case& c : {Case{"parent kept", true, false}, Case{"parent freed", true, true},
             Case{"no parent", false, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QPointer<QWidget> panel = new QWidget(&window);
        auto* layout = new QVBoxLayout(panel);
        auto* sibling = new QLabel(panel);
        layout->addWidget(sibling);
        TTestFrame* frame = c.inParent
            ? TCustomBaseFrame::CreateBaseFrame<TTestFrame>(&window, panel)
            : new TTestFrame(nullptr);
        if (c.inParent)
            layout->addWidget(frame);
        const QPointer<TTestFrame> watch = frame;

        SafeDestroyFrameAndParent(frame, c.freeParent);
        EXPECT_EQ(frame, nullptr);
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(panel.isNull(), c.inParent && c.freeParent);
        if (panel) {
            EXPECT_EQ(layout->count(), 1) << "only the frame left the panel";
            EXPECT_EQ(layout->itemAt(0)->widget(), sibling);
        }
    }
    TTestFrame* none = nullptr;
    SafeDestroyFrameAndParent(none, true);
    EXPECT_EQ(none, nullptr);
}

TEST(ImageViewerTest, ARecordWithoutAPictureShowsTheProgramsLogo)
{
    const QImage logo = ReBrandingForm()->GetDefaultImage()->pixmap().toImage();
    ASSERT_EQ(logo.size(), QSize(128, 128));
    TOcImageViewer viewer(nullptr);
    viewer.resize(400, 400);
    viewer.show();
    // A blank name, and a shop picture with no image service to fetch it.
    for (const QString& name :
        {QString(), QStringLiteral("  "), QStringLiteral("catalog/demo/canon_logo.jpg")}) {
        viewer.LoadImage(name, QStringLiteral("Logo"), false, 0);
        EXPECT_TRUE(viewer.ShowsDefaultImage()) << name.toStdString();
        EXPECT_TRUE(viewer.PreviewImage()->text().isEmpty());
        // Shown at its own size in a panel larger than it, not stretched.
        EXPECT_EQ(viewer.PreviewImage()->pixmap().toImage().convertToFormat(logo.format()), logo);
    }
    // In a panel too small for it, the logo shrinks to fit.
    viewer.resize(140, 140);
    QApplication::processEvents();
    const QSize shown = viewer.PreviewImage()->pixmap().size();
    EXPECT_LT(shown.width(), 128);
    EXPECT_EQ(shown.width(), shown.height());
}

}  // namespace
}  // namespace tb::test

#pragma once
// What the tests of the catalogue windows share: the fixture that opens a
// window on the test shop (with the shop's image folder in a folder of the
// test, for the windows that upload pictures) and reads the shop's tables,
// and what the tests do as the user does: read which ids a list shows,
// select rows by their ids as clicks do, type a value into an editor's
// vertical-grid row, and check that a new record is chosen once saved.
// Thread: main thread.

#include "platform/grid/GridView.h"
#include "shopmodel/ImageTransfer.h"
#include "support/WaitUntil.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/SharedChild.h"
#include "ui/UiTestSupport.h"
#include "ui/VerticalGridFrames.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace tb::uitest {

// A catalogue window of type TWindow on the test shop of each schema; the
// window goes before the shop.
template <class TWindow> class CatalogWindowTest : public ShopTest {
protected:
    void TearDown() override
    {
        delete Window.data();
        ShopTest::TearDown();
    }
    bool V3() const { return GetParam() == OpenCart::V3038; }
    // Opens the window at that size, shown, and waits until AReady (the
    // window's controllers are made).
    TWindow* OpenWindow(const std::function<bool(TWindow&)>& AReady, QSize ASize = {1100, 700})
    {
        Window = TfmChildBase::Create<TWindow>(Ui);
        Window->resize(ASize);
        Window->show();
        EXPECT_TRUE(test::SpinUntil([&] { return AReady(*Window); }));
        return Window;
    }
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    int Count(const QString& ASql) { return Shop.connection().scalar(ASql).toInt(); }

    QPointer<TWindow> Window;
};

// A catalogue window whose pictures are uploaded into the shop's image
// folder: a folder of the test (Images), copied there by the local image
// transfer; the pictures to upload are made in another folder (Pictures).
template <class TWindow> class CatalogImageWindowTest : public CatalogWindowTest<TWindow> {
protected:
    void SetUp() override
    {
        CatalogWindowTest<TWindow>::SetUp();
        ASSERT_TRUE(Images.isValid());
        this->Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), Images.path());
        SetImageTransferService(std::make_shared<TLocalImageTransfer>());
    }
    void TearDown() override
    {
        // The window lets go of the transfer before it is taken away.
        delete this->Window.data();
        SetImageTransferService(nullptr);
        CatalogWindowTest<TWindow>::TearDown();
    }
    // A small picture at APath inside Pictures (its folders made); its full path.
    QString MakePicture(const QString& APath)
    {
        const QString path = Pictures.filePath(APath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir Images;
    QTemporaryDir Pictures;
};

// The ids of the list's rows, ascending.
inline QList<int> ListedIds(TTbGridDBTableView& AView, const QString& AIdField)
{
    QList<int> ids;
    for (int row = 0; row < AView.gridModel().rowCount(); ++row)
        ids.append(AView.gridModel().value(row, AIdField).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Selects the rows of these ids as clicks do (a click focuses the first row
// and selects it alone, Ctrl+clicks add the others), then waits until the
// editor's ids (AEditorIds) are those ids.
inline void SelectIds(TTbGridDBTableView& AView, const QString& AIdField, const QList<int>& AIds,
    const std::function<QList<int>()>& AEditorIds)
{
    ASSERT_TRUE(test::SpinUntil([&] { return AView.gridModel().rowCount() > 0; }));
    QList<int> rows;
    for (int row = 0; row < AView.gridModel().rowCount(); ++row)
        if (AIds.contains(AView.gridModel().value(row, AIdField).toInt()))
            rows.append(row);
    ASSERT_EQ(rows.size(), AIds.size());
    AView.SetFocusedRow(rows.first());
    AView.selectionModel()->clearSelection();
    for (int row : rows)
        AView.SelectRow(row, true);
    QList<int> sorted = AIds;
    std::sort(sorted.begin(), sorted.end());
    QList<int> ids;
    ASSERT_TRUE(test::SpinUntil(
        [&] {
            ids = AEditorIds();
            std::sort(ids.begin(), ids.end());
            return ids == sorted;
        },
        5000))
        << "the editor has " << ids.size() << " of " << sorted.size() << " records";
}

// Types AValue into the frame's row of AField, as the user does.
inline void TypeInto(
    TFrameSharedEditorVerticalGridBrantle* AFrame, const QString& AField, const QVariant& AValue)
{
    TVGRow* row = AFrame->GetRowByFieldName(AField);
    ASSERT_NE(row, nullptr) << AField.toStdString();
    ASSERT_TRUE(AFrame->VerticalGrid()->SetValue(*row, AValue)) << AField.toStdString();
}

// After a new record was saved: the list shows it selected, alone, and the
// editor holds it, with Edit and Delete enabled (not "<No data to display>").
inline void ExpectNewRecordChosen(TTbGridDBTableView& AView, const QString& AIdField, int AId,
    const std::function<QList<int>()>& AEditorIds, TControllerBaseEntity& AController,
    TSharedEditorBase& AEditor)
{
    auto selected = [&] {
        QList<int> ids;
        for (int row : AView.SelectedRows())
            ids.append(AView.gridModel().value(row, AIdField).toInt());
        return ids;
    };
    EXPECT_TRUE(test::SpinUntil([&] { return selected() == QList<int>{AId}; }))
        << selected().size() << " rows selected";
    EXPECT_EQ(AView.gridModel().value(AView.FocusedRow(), AIdField).toInt(), AId);
    EXPECT_EQ(AEditorIds(), QList<int>{AId});
    EXPECT_EQ(AEditor.DisablePanel(), nullptr);
    EXPECT_TRUE(AController.BarButtonEdit()->isEnabled());
    EXPECT_TRUE(AController.BarButtonDelete()->isEnabled());
}

}  // namespace tb::uitest

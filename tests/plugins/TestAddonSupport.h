#pragma once
// The test add-on loaded into this process: copied into a private plugins
// folder below AFolder (mode 0700, as the host requires), described by the
// real program's probe, with the add-on windows' registration of AUi; the
// lines of a script run through its command; the products window with some
// of its products selected, as an add-on finds it.

#include "app/UiServices.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "products/Products.h"
#include "support/ListSelection.h"
#include "support/TestAddonFolder.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>

#include <gtest/gtest.h>

namespace tb::uitest {

inline void LoadTestAddon(TUiServices& AUi, const QString& AFolder, const QString& ACacheFolder)
{
    const QString folder = AFolder + QStringLiteral("/Plugins");
    ASSERT_TRUE(
        test::CopyTestAddonInto(QStringLiteral(TB_TESTADDON_DIR "/libtestaddon.so"), folder));
    PluginManager().SetCacheFolder(ACacheFolder);
    PluginManager().SetProbeOptions({QStringLiteral(TB_APP_PATH), {}, 60000});
    RegisterPluginWindows(AUi);
    PluginManager().LoadPlugins(folder);
    ASSERT_EQ(PluginManager().Plugins().size(), 1u);
}

// Writes ALines to the add-on's script file AScript, runs its command and
// gives every line it wrote to AOut ("command" first); {"no script"} when
// the script cannot be written.
inline QStringList RunTestAddonCommand(
    const QString& AScript, const QString& AOut, const QStringList& ALines)
{
    QFile file(AScript);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {QStringLiteral("no script")};
    file.write((ALines.join(u'\n') + u'\n').toUtf8());
    file.close();
    QFile::remove(AOut);
    PluginManager().PluginCommandExecute(QStringLiteral("testaddon.command"));
    QFile out(AOut);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Opens the products window (AWindow) on the category ACategory and selects
// the products AIds in its list; with AIds empty its first two rows, whose
// ids AIds then holds.
inline void SelectInProductsWindow(
    TUiServices& AUi, int ACategory, QList<qint32>& AIds, QPointer<TfmProducts>& AWindow)
{
    AWindow = TfmChildBase::Create<TfmProducts>(AUi);
    AWindow->resize(1400, 900);
    AWindow->show();
    ASSERT_TRUE(test::SpinUntil([&] { return AWindow->Products() && AWindow->Categories(); }));
    auto* tree = dynamic_cast<TSharedDisplayerBaseTreeList*>(AWindow->Categories()->Displayer());
    ASSERT_NE(tree, nullptr);
    TTbTreeList& categories = *tree->TbTreeList();
    ASSERT_TRUE(
        test::SpinUntil([&] { return categories.TreeModel().findKey(ACategory).isValid(); }));
    test::SelectTreeNodes(categories, {ACategory});
    TControllerProduct& controller = *AWindow->Products();
    TTbGridDBTableView& list = *controller.GridDisplayer()->TbGrid()->GridView();
    const auto listed = [&] {
        if (AIds.isEmpty())
            return list.gridModel().rowCount() > 2;
        int found = 0;
        for (int row = 0; row < list.gridModel().rowCount(); ++row)
            found +=
                AIds.contains(list.gridModel().value(row, QStringLiteral("product_id")).toInt())
                ? 1
                : 0;
        return found == AIds.size();
    };
    ASSERT_TRUE(test::SpinUntil(listed));
    if (AIds.isEmpty())
        for (int row = 0; row < 2; ++row)
            AIds << list.gridModel().value(row, QStringLiteral("product_id")).toInt();
    test::SelectGridRows(list, QStringLiteral("product_id"), AIds);
    ASSERT_TRUE(test::WaitForIds([&] { return controller.Editor()->IdList().Ids(); }, AIds));
}

}  // namespace tb::uitest

/*
 * Registers the steps that bring up a dialog, an SQL editor or a reskinned main window for the
 * screenshot tour. Registration only stores functions; the windows are built when a step is called
 * with the main window. The steps share the applied skin and the open child windows, so their
 * order matters: an editor step shows whatever skin the step before it left behind.
 */
#include "app/LookAndFeelTour.h"

#include "app/ControlsData.h"
#include "app/FrameLocalization.h"
#include "app/LangSelection.h"
#include "app/MainConnection.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/TbCore.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "settings/ManagerSettings.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const char* const kSampleQuery =
    "select p.product_id, pd.name, p.model, p.price, p.quantity from /*PREFIX*/product p "
    "inner join /*PREFIX*/product_description pd on pd.product_id=p.product_id and "
    "pd.language_id=1 where p.status=1 and p.quantity<5 and pd.name not like '%gift card%' "
    "order by p.quantity, pd.name limit 50; # low stock, reorder first\n"
    "update /*PREFIX*/product set status=0, date_modified=now() where quantity<=0";

// Returns null because the editor is a child inside the main window, whereas the dialog steps
// return the dialog they opened.
QWidget* ShowSqlEditor(TfmMain& AMain)
{
    ShowSqlEditorTourWindow(AMain);
    return nullptr;
}

// The main window alone, under another skin, on one of its tabs.
TScreenshotStep MainUnderSkin(const QString& ASkin, const QString& ATab)
{
    // Skin and tab are captured by value, since the step runs long after MainUnderSkin has
    // returned and its arguments are gone.
    return [ASkin, ATab](TfmMain& AMain) -> QWidget* {
        for (QMdiSubWindow* child : AMain.MdiArea()->subWindowList())
            child->close();
        if (TdmControlsData* controls = TdmControlsData::Instance())
            controls->ApplySkin(ASkin);
        AMain.Ribbon()->SetCurrentTab(AMain.Ribbon()->TabByName(ATab));
        return nullptr;
    };
}

}  // namespace

TTbSqlEdit* ShowSqlEditorTourWindow(TfmMain& AMain)
{
    // A window left by an earlier editor step is closed first, found by the object name set
    // further down; other child windows stay open.
    for (QMdiSubWindow* child : AMain.MdiArea()->subWindowList()) {
        if (child->objectName() == QLatin1String("fmSqlEditorTour"))
            child->close();
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new TTbSqlEdit(page);
    editor->setObjectName(QStringLiteral("SynEditSQL"));
    layout->addWidget(editor);
    editor->setText(QString::fromUtf8(kSampleQuery));
    if (TdmControlsData* controls = TdmControlsData::Instance()) {
        // SetupSynEdits is given the page and not the editor, so the editor must already be a
        // child of it. The text is set before FormatSQL, which works on what the editor holds.
        controls->SetupSynEdits(page);
        TdmControlsData::FormatSQL(editor);
    }
    QMdiSubWindow* child = AMain.MdiArea()->addSubWindow(page);
    child->setObjectName(QStringLiteral("fmSqlEditorTour"));
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(QStringLiteral("SQL Editor"));
    child->resize(760, 430);
    child->show();
    // The caret after "(" of the first bracket pair shows the matched pair.
    editor->setFocus();
    return editor;
}

void RegisterLookAndFeelScreenshotSteps()
{
    // The store-language dialog, shown without its modal wait so that the
    // tour goes on.
    AddScreenshotStep(QStringLiteral("store-language"), [](TfmMain& AMain) -> QWidget* {
        IMainConnection* connection = TbCore() ? TbCore()->GetMainConnection() : nullptr;
        // Without an open connection there are no store languages to read, so the step opens
        // nothing and returns null.
        if (!connection || !connection->Connected())
            return nullptr;
        auto* dialog = new TfmLangSelection(&AMain,
            LoadStoreLanguages(
                [connection](const QString& ASql) { return connection->Query(ASql); },
                ManagerSettings().IntegerSettingsDef(QStringLiteral("CurrentLanguage"), 1)));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("localization"), [](TfmMain& AMain) -> QWidget* {
        auto* dialog = new TfmLocalization(&AMain);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("sql-editor"), ShowSqlEditor);
    AddScreenshotStep(QStringLiteral("main-window-dark-skin"),
        MainUnderSkin(QStringLiteral("Office2010Black"), QStringLiteral("tabStore")));
    // Sets no skin itself: it shows the editor in the black skin applied by the step registered
    // just before it.
    AddScreenshotStep(QStringLiteral("sql-editor-dark-skin"), ShowSqlEditor);
    AddScreenshotStep(QStringLiteral("main-window-blue-skin"),
        MainUnderSkin(QStringLiteral("Office2010Blue"), QStringLiteral("tabTools")));
}

}  // namespace tb

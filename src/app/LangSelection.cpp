/*
 * Lets the user pick one of the shop's languages and moves the program over to it. The command
 * loads the languages through the main connection and runs the dialog, whose done method copies
 * the selected row into fLangID and fLangName for the command to read afterwards. The
 * "CurrentLanguage" setting is the shared state: it decides which row is marked and is what a new
 * choice overwrites before the main connection is restarted.
 */
#include "app/LangSelection.h"

#include "app/MainCommands.h"
#include "app/MainConnection.h"
#include "app/SharedIcons.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kCurrentLanguage = QStringLiteral("CurrentLanguage");

// Language 1 stands in when the setting is absent.
int CurrentLanguageId()
{
    return ManagerSettings().IntegerSettingsDef(kCurrentLanguage, 1);
}

}  // namespace

TfmLangSelection::TfmLangSelection(QWidget* AOwner, const QList<TStoreLanguage>& ALanguages)
    : TfmDialogBase(AOwner, QStringLiteral("Store Language"))
{
    setObjectName(QStringLiteral("fmLangSelection"));
    SetFormDescription(QStringLiteral("Languages"));
    auto* layout = new QVBoxLayout(ContentPanel());
    FList = new QTreeWidget(ContentPanel());
    FList->setObjectName(QStringLiteral("cxDBTreeList1"));
    FList->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Flag")});
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setToolTip(
        QStringLiteral("   Choose language from the list\n (double-click to confirm selection)"));
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QIcon check = SharedIcon(QStringLiteral("si_ok_green"));
    for (const TStoreLanguage& language : ALanguages) {
        auto* item = new QTreeWidgetItem(FList);
        item->setText(0, language.Name);
        item->setText(1, language.Code);
        // The id travels with the row in column 0, and done reads it back from the same column and
        // role.
        item->setData(0, Qt::UserRole, language.LanguageId);
        if (language.IsCurrent) {
            item->setIcon(0, check);
            // Preselecting the active language means that a plain OK returns the current id, which
            // the command treats as no change.
            FList->setCurrentItem(item);
        }
        // The flag is the shared 16-pixel picture named after the image file.
        const QString flag = QStringLiteral("si_country_flag_")
            + QFileInfo(language.Image).completeBaseName() + QStringLiteral("_16_png");
        // An image "de.png" asks for "si_country_flag_de_16_png"; a folder in front of the file
        // name is ignored.
        item->setIcon(2, SharedIcon(flag));
        item->setText(2, language.Image);
    }
    // When no language is marked as current the first row is selected. An empty list leaves no
    // selection, and fLangID keeps its -1.
    if (!FList->currentItem() && FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
    layout->addWidget(FList);
    auto* legend =
        new QLabel(QStringLiteral(" - Language that is active at the moment."), ContentPanel());
    legend->setObjectName(QStringLiteral("lbLegend"));
    auto* legendRow = new QHBoxLayout;
    auto* legendIcon = new QLabel(ContentPanel());
    legendIcon->setPixmap(check.pixmap(16, 16));
    legendRow->addWidget(legendIcon);
    legendRow->addWidget(legend, 1);
    layout->addLayout(legendRow);
    // A double click takes the same way out as an accepted dialog, so the selection is copied
    // there too.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });
    resize(420, 360);
}

// Runs for a cancelled dialog as well, so the fields may be filled without the user's consent and
// a caller has to check the result first. An exception while copying is logged, and the dialog
// still closes.
void TfmLangSelection::done(int AResult)
{
    try {
        if (QTreeWidgetItem* item = FList->currentItem()) {
            fLangID = item->data(0, Qt::UserRole).toInt();
            fLangName = item->text(0);
        }
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TfmLangSelection.FormCloseQuery"));
    }
    TfmDialogBase::done(AResult);
}

void RegisterStoreLanguageCommand(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(QStringLiteral("acLanguage"), [] {
        try {
            TTbCore* core = TbCore();
            IMainConnection* connection = core ? core->GetMainConnection() : nullptr;
            if (!connection || !connection->Connected())
                return;
            // The list is read completely before the dialog opens, so the dialog itself needs no
            // connection.
            const QList<TStoreLanguage> languages = LoadStoreLanguages(
                [connection](const QString& ASql) { return connection->Query(ASql); },
                CurrentLanguageId());
            TfmLangSelection dialog(nullptr, languages);
            if (!dialog.ExecuteMod())
                return;
            // The switch needs the setting to exist already, a real id (the -1 of an empty list
            // fails) and a language other than the present one, which spares a pointless
            // reconnect.
            if (ManagerSettings().ValuePresent(kCurrentLanguage) && dialog.fLangID > 0
                && dialog.fLangID != CurrentLanguageId()) {
                // Edits not posted yet go (or stay) in the language they were made in.
                if (!core->ResolveUnpostedEdits())
                    return;
                // Stored after the edits are settled and before the reconnect, so that what is
                // loaded next is read under the new id.
                ManagerSettings().SetIntegerSettings(kCurrentLanguage, dialog.fLangID);
                core->ReconnectMainConnection({});
            }
        } catch (const std::exception& E) {
            LogStr(ExceptionText(E), QStringLiteral("TdmManagerActions.acLanguageExecute"));
        }
    });
}

}  // namespace tb

/*
 * Shows a modal one-column list of database names and hands back the row the user confirmed.
 * ShowDatabaseList drives it: it makes the dialog, fills the list, runs it and reads the current
 * row before the dialog is destroyed. The tree widget holds the only copy of the names, so
 * Databases and FocusedDatabase read them back from its rows.
 */
#include "ui/SelectDatabase.h"

#include "app/FormPlacement.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb {

TfmSelectDatabase::TfmSelectDatabase(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Select Database"))
{
    setObjectName(QStringLiteral("SelectDBForm"));
    setSizeGripEnabled(true);
    ShowBottomHint = false;
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    FList = new QTreeWidget(ContentPanel());
    FList->setObjectName(QStringLiteral("gtvDatabaseList"));
    FList->setColumnCount(1);
    FList->setHeaderLabels({QStringLiteral("Database Name")});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->header()->setStretchLastSection(true);
    layout->addWidget(FList);
    // Where the platform activates a row on a double click, one gesture raises both signals; each
    // sets the same result.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    connect(FList, &QTreeWidget::itemActivated, this, [this] { SetModalResult(mrOk); });
}

void TfmSelectDatabase::SetDatabases(const QStringList& ADatabaseList)
{
    FList->clear();
    for (const QString& name : ADatabaseList)
        FList->addTopLevelItem(new QTreeWidgetItem(FList, {name}));
}

QStringList TfmSelectDatabase::Databases() const
{
    QStringList names;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        names << FList->topLevelItem(i)->text(0);
    return names;
}

QString TfmSelectDatabase::FocusedDatabase() const
{
    const QTreeWidgetItem* item = FList->currentItem();
    // With no current row the index is -1, which the range check below turns into an empty name.
    const int index = item ? FList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
    if (index < 0 || index >= FList->topLevelItemCount())
        return {};
    return item->text(0);
}

void TfmSelectDatabase::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // The list takes the focus on each showing, so that arrows and typed letters reach it at once.
    FList->setFocus();
}

QString TfmSelectDatabase::ShowDatabaseList(const QStringList& ADatabaseList)
{
    if (ADatabaseList.isEmpty())
        return {};
    const std::unique_ptr<TfmSelectDatabase> dialog(new TfmSelectDatabase());
    dialog->SetDatabases(ADatabaseList);
    if (!dialog->ExecuteMod())
        return {};
    return dialog->FocusedDatabase();
}

}  // namespace tb

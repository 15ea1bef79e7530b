#include "ui/ColumnList.h"

#include "foundation/Base64.h"
#include "ui/DisplayerControlBase.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidgetAction>

#include <exception>

namespace tb {

namespace {
const QString kNoneSkipped = QStringLiteral(":ThereAreNoSkippedColumnsForThisDisplayer");
}

TColumnList* TColumnList::CreateColumnList(QObject* AOwner, QToolBar* ABar, TTbBarManager*)
{
    return new TColumnList(AOwner, ABar);
}

TColumnList::TColumnList(QObject* AOwner, QToolBar* ABar) : QObject(AOwner)
{
    FMenu = new QMenu();
    FList = new QListWidget(FMenu);
    FList->setDragDropMode(QAbstractItemView::InternalMove);
    FList->setMinimumSize(220, 260);
    auto* holder = new QWidgetAction(FMenu);
    holder->setDefaultWidget(FList);
    FMenu->addAction(holder);
    connect(FMenu, &QMenu::aboutToHide, this, [this] { Hide(); });
    connect(FList->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
            if (!FFilling && FOnSort)
                FOnSort(from, to > from ? to - 1 : to);
        });
    if (ABar) {
        FButton = new QToolButton(ABar);
        FButton->setObjectName(QStringLiteral("ColumnListButton"));
        FButton->setText(QStringLiteral("Columns"));
        FButton->setToolTip(QStringLiteral("Columns for preview"));
        ABar->addWidget(FButton);
        connect(FButton, &QToolButton::clicked, this, [this] {
            Popup();
            FMenu->exec(FButton->mapToGlobal(QPoint(0, FButton->height())));
        });
    }
    connect(this, &QObject::destroyed, FMenu, [menu = FMenu] { menu->deleteLater(); });
}

void TColumnList::AddColumn(const QString& AFieldName, const QString& ACaption)
{
    FFilling = true;
    auto* item = new QListWidgetItem(ACaption, FList);
    item->setData(Qt::UserRole, AFieldName);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setCheckState(IsSkipped(AFieldName) ? Qt::Unchecked : Qt::Checked);
    FFilling = false;
}

QStringList TColumnList::ListedFields() const
{
    QStringList fields;
    for (int i = 0; i < FList->count(); ++i)
        fields.append(FList->item(i)->data(Qt::UserRole).toString());
    return fields;
}

void TColumnList::SetChecked(const QString& AFieldName, bool AChecked)
{
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->data(Qt::UserRole).toString() == AFieldName)
            FList->item(i)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    }
}

void TColumnList::Popup()
{
    FFilling = true;
    FList->clear();
    FFilling = false;
    if (FOnBeforePopup)
        FOnBeforePopup(this);
}

void TColumnList::Hide()
{
    FSkippedColumns.clear();
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->checkState() != Qt::Checked)
            FSkippedColumns.append(FList->item(i)->data(Qt::UserRole).toString());
    }
    if (FOnAfterHide)
        FOnAfterHide(this);
}

void TColumnList::LoadSettingsFromString(const QString& AText)
{
    const QStringList lines = DecodeSettingsLines(AText);
    const QString value = SettingsLineValue(lines, QStringLiteral("SkippedColumns"));
    if (value.isEmpty())
        return;
    FIsFirstRun = false;
    FSkippedColumns.clear();
    if (value == kNoneSkipped)
        return;
    try {
        const QString list = DecodeBase64(value);
        if (!list.isEmpty())
            FSkippedColumns = list.split(QLatin1Char(','));
    } catch (const std::exception&) {
        FSkippedColumns.clear();
    }
}

QString TColumnList::SaveSettingsToString() const
{
    const QString value = FSkippedColumns.isEmpty()
        ? kNoneSkipped
        : EncodeBase64(FSkippedColumns.join(QLatin1Char(',')));
    return EncodeSettingsLines({QStringLiteral("SkippedColumns=") + value});
}

}  // namespace tb

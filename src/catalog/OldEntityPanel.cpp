#include "catalog/OldEntityPanel.h"

#include "app/StringConstants.h"
#include "db/SqlText.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/OCConnectionInfo.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "ui/FrameBaseModelEditor.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

QString OldActionText(const QString& AName, const QString& ADefault)
{
    QString text = GetDynamicCaption(AName, ADefault);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    return lines.value(0) + QStringLiteral("\r\n") + lines.value(1) + QStringLiteral("\r\n");
}

int OldCurrentLanguage(const TOCConnectionInfo& ACi)
{
    return ACi.sl() ? ACi.sl()->GetCurrentLanguage().toInt() : 1;
}

QString OldShopTable(const TOCConnectionInfo& ACi, const QString& ATable)
{
    return QuoteMySQLIdentifier(ACi.Prefix().trimmed() + ATable);
}

void OldPublishNow(TChangesInspector* AInspector, const TEntityChanges& AKinds)
{
    if (AInspector)
        AInspector->StopMonitoring();
    const TScopeExit resume([AInspector] {
        if (AInspector)
            AInspector->ResumeMonitoring();
    });
    PubSubEntityChange()->PublishNow(AKinds);
}

QString OldIdList(const QList<int>& AIds)
{
    QStringList texts;
    for (int id : AIds)
        texts.append(QString::number(id));
    return texts.join(u',');
}

bool OldShopTableExists(
    TSimpleSQLProcessor& AProcessor, const QString& APrefix, const QString& ATable)
{
    QString name = APrefix.trimmed() + ATable;
    name.replace(u'\'', QStringLiteral("''"));
    name.replace(u'\\', QStringLiteral("\\\\"));
    return AProcessor.GetSQLResultAsInteger(
               QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = '%1'")
                   .arg(name),
               0)
        > 0;
}

TOldEntityPanel::TOldEntityPanel(QWidget* AParent, const QString& AName, const QString& AAddCaption,
    const QList<TOldGridColumn>& AColumns)
{
    auto* box = new QWidget(AParent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Bar = new QToolBar(box);
    Bar->setObjectName(QStringLiteral("bar") + AName);
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RefreshAction = Bar->addAction(QStringLiteral("Refresh"));
    RefreshAction->setObjectName(QStringLiteral("acRefresh") + AName);
    AddAction = Bar->addAction(AAddCaption);
    AddAction->setObjectName(QStringLiteral("acAdd") + AName);
    EditAction = Bar->addAction(QStringLiteral("Edit"));
    EditAction->setObjectName(QStringLiteral("acEdit") + AName);
    DeleteAction = Bar->addAction(QStringLiteral("Delete"));
    DeleteAction->setObjectName(QStringLiteral("acDelete") + AName);
    layout->addWidget(Bar);
    View = new TTbGridDBTableView(box);
    View->setObjectName(QStringLiteral("gtv") + AName);
    for (const TOldGridColumn& column : AColumns) {
        TTbGridColumn* added = View->AddColumn(column.Field);
        added->setCaption(column.Caption);
        // Ids and numbers narrow, names and texts wide.
        const bool narrow = column.Caption == QStringLiteral("ID")
            || column.Field.endsWith(QStringLiteral("sort_order"))
            || column.Field == QStringLiteral("status")
            || column.Field == QStringLiteral("newsletter");
        View->SetColumnWidth(added, column.Width > 0 ? column.Width : (narrow ? 70 : 160));
    }
    layout->addWidget(View, 1);
    Limit = new QWidget(box);
    Limit->setObjectName(QStringLiteral("pnlLimit") + AName);
    new QVBoxLayout(Limit);
    Limit->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Limit);
    if (AParent->layout())
        AParent->layout()->addWidget(box);
}

TControllerInfo TOldEntityPanel::Info(QObject* AOwner, QWidget* AEditorParent) const
{
    return {AOwner, AEditorParent, View, Limit, Bar, EditAction, DeleteAction};
}

void TOldEntityPanel::Wire(TControllerBaseEntityOld* AController, const QString& AAddHint)
{
    FController = AController;
    QObject::connect(RefreshAction, &QAction::triggered, AController, [this] {
        // Shift held: back to page 1, read afresh from the database.
        const bool hard = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        if (FController)
            FController->Refresh(hard, hard);
    });
    QObject::connect(AddAction, &QAction::triggered, AController, [this, AAddHint] {
        if (FController)
            FController->AddNew(AAddHint);
    });
    const auto key = [this](QAction* AAction, const QKeySequence& AKeys) {
        AAction->setShortcut(AKeys);
        AAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        View->addAction(AAction);
    };
    key(AddAction, QKeySequence(Qt::CTRL | Qt::Key_N));
    key(EditAction, QKeySequence(Qt::CTRL | Qt::Key_E));
    key(RefreshAction, QKeySequence(Qt::CTRL | Qt::Key_R));
    key(DeleteAction, QKeySequence(Qt::Key_Delete));
    auto* hard = new QAction(View);
    hard->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    hard->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    View->addAction(hard);
    QObject::connect(hard, &QAction::triggered, AController, [this] {
        if (FController)
            FController->Refresh(true, true);
    });
    QObject::connect(View, &QAbstractItemView::doubleClicked, AController, [this] {
        if (FController)
            FController->Edit();
    });
}

}  // namespace tb

#include "catalog/OldEntityPanel.h"

#include "app/StringConstants.h"
#include "db/DataOperator.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/OCConnectionInfo.h"
#include "model/OCStoreLanguages.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "ui/EditorFieldsFrame.h"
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

void OldLoadLanguageRow(TDataOperator& AOperator, const QString& ASelect, int AId)
{
    int language = -1;
    for (const QString& line : AOperator.DataInfo())
        if (line.section(u'=', 0, 0) == QStringLiteral("language_id"))
            language = line.section(u'=', 1).toInt();
    AOperator.Activate(ASelect.arg(AId).arg(language));
    TTbQuery& ds = AOperator.DataSet();
    if (ds.isOpen() && ds.isEmpty()) {
        ds.append();
        ds.post();
    }
}

void OldRefreshLanguageRows(TBaseModel& AModel)
{
    for (const auto& [language, op] : AModel.AdditionalLanguagesData())
        AModel.RefreshDO(op.get(), false);
}

void OldSetLanguageRows(TBaseModel& AModel, const QString& AField, const QVariant& AValue)
{
    for (const auto& [language, op] : AModel.AdditionalLanguagesData()) {
        TTbQuery& rows = op->DataSet();
        TDataField* field = rows.isOpen() && !rows.isEmpty() ? rows.findField(AField) : nullptr;
        if (!field)
            continue;
        rows.edit();
        field->setValue(AValue);
        rows.post();
    }
}

TEditorFieldsFrame* OldAddLanguageName(TFrameBaseModelEditor& AFrame, QWidget* ATab,
    int ALanguageId, std::vector<std::unique_ptr<TDataSetFields>>& AKeep)
{
    const auto& languages = AFrame.Model()->AdditionalLanguagesData();
    const auto it = languages.find(ALanguageId);
    if (it == languages.end())
        return nullptr;
    TDataOperator* op = it->second.get();
    auto fields = std::make_unique<TDataSetFields>(
        [op] { return static_cast<TDataSet*>(&op->DataSet()); }, [] { return QVariant(); });
    new QVBoxLayout(ATab);
    TEditorFieldsFrame* frame = AFrame.AddFieldsFrame(ATab, fields.get());
    frame->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    AKeep.push_back(std::move(fields));
    return frame;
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

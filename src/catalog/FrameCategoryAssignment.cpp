/*
 * Shows categories as a tree with a toolbar and turns what the user ticks or focuses into a list
 * of ids and a text of names. The rows sit in FRows, which points at the frame's own query result
 * or at the caller's dataset, and the tree shows them through FSource. Ticks change only those
 * rows: FDataInfo and FResultText are rewritten by btnConfirmClick alone, and GetValue and
 * CurrentCategories read from there. Setting categories from code ticks rows and then confirms, so
 * it ends in the same step as a click.
 */
#include "catalog/FrameCategoryAssignment.h"

#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"
#include "model/ConnectionInfoBase.h"
#include "model/EntityChangeKinds.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelGetDataCategory.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

const QString kAssigned = QStringLiteral("Assigned");
const QString kId = QStringLiteral("category_id");
const QString kParent = QStringLiteral("parent_id");
const QString kName = QStringLiteral("name");

// The shop keeps names with HTML character references ("&amp;"); they are
// shown as the characters they stand for.
class TShopTextProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override
    {
        return DecodeHtmlEntities(TTbEditProperties::displayText(AValue));
    }
};

QString NameAt(TDataSet& ARows, qsizetype ARow, const TDataField* AName)
{
    return AName ? DecodeHtmlEntities(ARows.valueAt(ARow, AName->index()).toString()) : QString();
}

}  // namespace

TFrameCategoryAssignment::TFrameCategoryAssignment(TConnectionInfoBase* ACi, QWidget* AParent)
    : QWidget(AParent), Fci(ACi)
{
}

// The frame gets no parent, and the properties hold it with a deleter that does nothing, so the
// caller has to delete it, and not while the popup still uses it.
TFrameCategoryAssignment* TFrameCategoryAssignment::CreatePopUp(TConnectionInfoBase* ACi,
    TCAFrameType AFrameType, TDataSet* ADataSet, TTbPopupEditProperties* APopUpEdit)
{
    auto* frame = new TFrameCategoryAssignment(ACi, nullptr);
    // Has to be set before CreateFrame, which reads it to decide whether the Confirm button shows.
    frame->FIsPopUpMode = true;
    frame->CreateFrame(ADataSet, AFrameType);
    if (APopUpEdit) {
        // The properties hold the frame without owning it.
        APopUpEdit->SetControllerOnly(std::shared_ptr<ITbPopupEditPropertiesController>(
            frame, [](ITbPopupEditPropertiesController*) {}));
        APopUpEdit->SetPopupMinWidth(250);
    }
    return frame;
}

TFrameCategoryAssignment* TFrameCategoryAssignment::CreateNotPopUp(
    TConnectionInfoBase* ACi, QWidget* AParent, TDataSet* ADataSet, TCAFrameType AFrameType)
{
    auto* frame = new TFrameCategoryAssignment(ACi, AParent);
    frame->CreateFrame(ADataSet, AFrameType);
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(frame);
    return frame;
}

TFrameCategoryAssignment::~TFrameCategoryAssignment()
{
    // Unsubscribing comes first, or a message could reach Reopen when the tree is already gone.
    if (FSubscribed) {
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TFrameCategoryAssignment::OnEntityChanged),
            {kEntityChangeCategoryTree});
    }
    // The tree draws from the source and the source from the rows, so they go in that order;
    // FOwnRows follows with the members.
    FTreeList.reset();
    FSource.reset();
}

void TFrameCategoryAssignment::CreateFrame(TDataSet* ADataSet, TCAFrameType AFrameType)
{
    FFrameType = AFrameType;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBar = new QToolBar(this);
    FBar->setMovable(false);
    FBar->setFloatable(false);
    layout->addWidget(FBar);
    auto action = [this](const QString& name, const QString& caption, const QString& icon,
                      std::function<void()> run) {
        QAction* item = FBar->addAction(caption);
        item->setObjectName(name);
        item->setProperty("iconName", icon);
        // The tree does not exist yet when the actions are made; FTreeList is read only at the
        // click. Focus then returns to the tree so the keyboard keeps working there.
        connect(item, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            FTreeList->TreeList()->setFocus();
        });
        return item;
    };
    // Single mode chooses by focus, not by tick, so the tick actions here and the Assignment
    // column below are hidden.
    const bool single = AFrameType == caftSingle;
    action(QStringLiteral("SelectAll"), QStringLiteral("Select All"),
        QStringLiteral("si_check_box_16_png"), [this] { SelectAll(1); })
        ->setVisible(!single);
    action(QStringLiteral("UnselectAll"), QStringLiteral("Unselect All"),
        QStringLiteral("si_check_box_uncheck_16_png"), [this] { SelectAll(0); })
        ->setVisible(!single);
    action(QStringLiteral("Reverse"), QStringLiteral("Reverse"),
        QStringLiteral("si_reverse_check_uncheck_green_16_png"), [this] { SelectAll(-1); })
        ->setVisible(!single);
    action(QStringLiteral("Reset"), QStringLiteral("Reset"),
        QStringLiteral("si_reset_green_16_png"), [this] { ResetToDataInfo(); })
        ->setVisible(!single);
    action(QStringLiteral("Collapse"), QStringLiteral("Collapse"),
        QStringLiteral("si_collapse_16_png"), [this] { FTreeList->FullCollapse(); });
    action(QStringLiteral("Expand"), QStringLiteral("Expand"), QStringLiteral("si_expand_16_png"),
        [this] { FTreeList->FullExpand(); });
    QAction* showId = action(QStringLiteral("ShowIDField"), QStringLiteral("Show ID Field"),
        QStringLiteral("si_id_16_png"), [] {});
    showId->setCheckable(true);

    // A null dataset means the frame owns its rows. Reopen leaves FRows null when there is no
    // store connection, which is why later methods test it.
    FIsInnerDO = ADataSet == nullptr;
    FRows = ADataSet;
    if (FIsInnerDO)
        Reopen();
    FSource = std::make_unique<TDataSetTreeSource>(FRows, kId, kParent);
    FSource->setRootValue(0);
    FTreeList.reset(new TTbTreeList(this, nullptr, kId, kParent));
    FTreeList->setObjectName(QStringLiteral("dbtlCatAssign"));
    FTreeList->SetRootValue(0);
    layout->addWidget(FTreeList.get(), 1);
    // The order of the CreateColumn calls counts: ID is 0, Name 1 and Assignment 2, and
    // SetAssigned refreshes the tick column by its number 2.
    FTreeList->CreateColumn(nullptr, kId, true, QStringLiteral("ID"));
    TTbGridColumn* idColumn = FTreeList->CurrentColumn();
    FTreeList->SetColumnVisible(idColumn, false);
    FTreeList->CreateColumn(
        EditPropertiesClass<TShopTextProperties>(), kName, true, QStringLiteral("Name"));
    FTreeList->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), kAssigned, false,
        QStringLiteral("Assignment"));
    FTreeList->SetColumnVisible(FTreeList->CurrentColumn(), !single);
    FTreeList->SetEditable(true);
    FTreeList->SetDataSource(FSource.get());
    connect(showId, &QAction::toggled, this,
        [this, idColumn](bool on) { FTreeList->SetColumnVisible(idColumn, on); });

    FConfirm = new QPushButton(QStringLiteral("Confirm"), this);
    FConfirm->setObjectName(QStringLiteral("btnConfirm"));
    FConfirm->setVisible(FIsPopUpMode);
    layout->addWidget(FConfirm);
    connect(FConfirm, &QPushButton::clicked, this, [this] { btnConfirmClick(); });

    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TFrameCategoryAssignment::OnEntityChanged),
        {kEntityChangeCategoryTree});
    FSubscribed = true;
}

// Swaps new rows in under the living tree; a caller's dataset is left alone. Ticks live in the
// rows, so those not confirmed go with the old ones, while FDataInfo stays as it was.
void TFrameCategoryAssignment::Reopen()
{
    if (!FIsInnerDO || !Fci || !Fci->smc())
        return;
    // The query runs before anything is touched, so if it throws, the old rows stay in use.
    std::unique_ptr<TDataSet> rows = OpenCategoryAssignmentRows(*Fci, Fci->CurrentLanguageId());
    // The tree keeps its open nodes across the new rows.
    if (FTreeList)
        FTreeList->SaveState();
    // Keeps the previous rows alive to the end of the method, because FSource points at them until
    // setDataSet has switched it over.
    std::unique_ptr<TDataSet> old = std::move(FOwnRows);
    FOwnRows = std::move(rows);
    FRows = FOwnRows.get();
    if (FSource)
        FSource->setDataSet(FRows);
    if (FTreeList)
        FTreeList->RestoreState();
    // Names for GetDisplayText and GetCategoryNameByID. Filled only here, so over a caller's
    // dataset it stays empty and both give an empty text.
    FParentsList.clear();
    TDataField* id = FRows->findField(kId);
    TDataField* name = FRows->findField(kName);
    for (qsizetype row = 0; id && name && row < FRows->recordCount(); ++row)
        FParentsList.insert(FRows->valueAt(row, id->index()).toInt(), NameAt(*FRows, row, name));
}

void TFrameCategoryAssignment::Refresh()
{
    if (FIsInnerDO)
        Reopen();
}

void TFrameCategoryAssignment::OnEntityChanged(TEntityChanges& AEntityChanges)
{
    if (!AEntityChanges.Contains(kEntityChangeCategoryTree))
        return;
    try {
        Refresh();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCategoryAssignment.Refresh"));
    }
}

QAction* TFrameCategoryAssignment::Action(const QString& AName) const
{
    for (QAction* item : FBar->actions()) {
        if (item->objectName() == AName)
            return item;
    }
    return nullptr;
}

int TFrameCategoryAssignment::AssignedAt(qsizetype ARow) const
{
    TDataField* field = FRows ? FRows->findField(kAssigned) : nullptr;
    return field ? FRows->valueAt(ARow, field->index()).toInt() : 0;
}

// Writes through the source by the row's category_id, the tree's key, then has the tick column
// redrawn. Callers test FRows first.
void TFrameCategoryAssignment::SetAssigned(qsizetype ARow, int AValue)
{
    TDataField* id = FRows->findField(kId);
    QString error;
    FSource->treeSetValue(FRows->valueAt(ARow, id->index()), kAssigned, AValue, error);
    FTreeList->TreeModel().columnChanged(2);
    FTreeList->TreeList()->viewport()->update();
}

void TFrameCategoryAssignment::SelectAll(int AValue)
{
    if (!FRows)
        return;
    // With -1 a 1 turns into 0 and any other value into 1, so ticks of 1, 0, 1 become 0, 1, 0.
    for (qsizetype row = 0; row < FRows->recordCount(); ++row)
        SetAssigned(row, AValue < 0 ? (AssignedAt(row) == 1 ? 0 : 1) : AValue);
}

// Puts the ticks back to the last confirmed result: with 12 and 15 confirmed, ticking 20 and
// clearing 12 is undone. Ids are compared as texts, which works because btnConfirmClick writes
// them with QString::number too.
void TFrameCategoryAssignment::ResetToDataInfo()
{
    if (!FRows)
        return;
    TDataField* id = FRows->findField(kId);
    for (qsizetype row = 0; id && row < FRows->recordCount(); ++row)
        SetAssigned(row,
            FDataInfo.contains(QString::number(FRows->valueAt(row, id->index()).toInt())) ? 1 : 0);
}

QList<int> TFrameCategoryAssignment::CurrentCategories() const
{
    if (FDataInfo.isEmpty())
        return {-1};
    QList<int> ids;
    for (const QString& text : FDataInfo) {
        bool ok = false;
        const int id = text.toInt(&ok);
        ids.append(ok ? id : -1);
    }
    return ids;
}

// Adds ticks but clears none: with 12 already ticked, a call with 15 confirms both in multi mode.
// To get exactly AIds, call SelectAll(0) first, as SetValue does. Ids without a row are passed
// over.
void TFrameCategoryAssignment::SetCurrentCategories(const QList<int>& AIds)
{
    if (!FRows)
        return;
    TDataField* id = FRows->findField(kId);
    for (qsizetype row = 0; id && row < FRows->recordCount(); ++row) {
        const int rowId = FRows->valueAt(row, id->index()).toInt();
        if (AIds.contains(rowId)) {
            SetAssigned(row, 1);
            // Single mode confirms the focused node, so the wanted row needs the focus as well; if
            // several ids match, the last in row order wins.
            if (FFrameType == caftSingle)
                FTreeList->LocateByKey(rowId);
        }
    }
    btnConfirmClick();
}

void TFrameCategoryAssignment::SetCurrentCategoriesAsCommaString(const QString& AIDList)
{
    // An entry that is no number marks no row: not even the "None (make
    // parent)" row, whose id is -1.
    QList<int> ids;
    for (const QString& part : AIDList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(id);
    }
    SetCurrentCategories(ids);
}

QString TFrameCategoryAssignment::GetCategoryNameByID(const QString& AId) const
{
    bool ok = false;
    const int id = AId.trimmed().toInt(&ok);
    if (!FIsInnerDO || !ok)
        return {};
    return FParentsList.value(id);
}

void TFrameCategoryAssignment::btnConfirmClick()
{
    try {
        FDataInfo.clear();
        FResultText.clear();
        if (!FRows)
            return;
        TDataField* id = FRows->findField(kId);
        TDataField* name = FRows->findField(kName);
        if (FFrameType == catfMulti) {
            QStringList names;
            for (qsizetype row = 0; id && row < FRows->recordCount(); ++row) {
                if (AssignedAt(row) != 1)
                    continue;
                FDataInfo.append(QString::number(FRows->valueAt(row, id->index()).toInt()));
                names.append(NameAt(*FRows, row, name));
            }
            FResultText = names.join(QStringLiteral("; "));
        } else {
            const QModelIndex node = FTreeList->FocusedNode();
            if (node.isValid()) {
                const int chosen = FTreeList->TreeModel().keyOf(node).toInt();
                // The "None (make parent)" row has the id -1 and is confirmed as 0, the tree's
                // root value; a category 12 stays 12.
                FDataInfo.append(QString::number(chosen < 0 ? 0 : chosen));
                FResultText =
                    DecodeHtmlEntities(FTreeList->TreeModel().value(node, kName).toString());
            }
        }
        // The result is complete before the popup closes, so GetValue already has the new ids by
        // then.
        if (FIsPopUpMode && FClose)
            FClose();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCategoryAssignment.btnConfirmClick"));
    }
}

// Ids 12 and 15 give "12,15", the form SetCurrentCategoriesAsCommaString reads; with nothing
// confirmed the text is empty.
void TFrameCategoryAssignment::GetValue(QVariant& AValue)
{
    AValue = FDataInfo.join(QLatin1Char(','));
}

void TFrameCategoryAssignment::SetValue(const QVariant& AValue)
{
    // The popup opens showing the stored value's categories checked.
    SelectAll(0);
    SetCurrentCategoriesAsCommaString(AValue.toString());
}

// Works from the value passed in, not from the confirmed result, so it can name a value the user
// has not confirmed here. Unknown ids are left out: of "12,99" with no category 99, only the name
// of 12 shows.
void TFrameCategoryAssignment::GetDisplayText(const QVariant& AValue, QString& AText)
{
    QStringList names;
    for (const QString& part : AValue.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && FParentsList.contains(id))
            names.append(FParentsList.value(id));
    }
    AText = names.join(QStringLiteral("; "));
}

}  // namespace tb

/*
 * Supplies the contents of popup editors and lookup combos: a check list that edits several values
 * as one text, a tree over model rows, and lists of key and caption. The check list keeps its
 * state in the rows' check marks, which reading, setting and displaying a value all go through.
 * The other two share a read model made on first use: Model() prepares it and subscribes to change
 * notices, RefreshSource() queries it, and a notice queries it again. Tree and lookups run the
 * first query themselves when the source is not active yet.
 */
#include "ui/HelperEditProp.h"

#include "foundation/SharedTexts.h"
#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "settings/ConfigItem.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// Changes the first character only, so "check all" becomes "Check all"; an empty text has no
// character to read and comes back as it is.
QString CapitalFirst(QString AText)
{
    if (!AText.isEmpty())
        AText[0] = AText.at(0).toUpper();
    return AText;
}

// Gives null when there is no connection info or it has no smc(), so callers need to test only the
// result.
TConfigItem* ProfileOf(TConnectionInfoBase* AInfo)
{
    return AInfo && AInfo->smc() ? AInfo->smc()->Profile() : nullptr;
}

}  // namespace

// ---- the check list ----

TSharedHelperEditPropCheckComboBoxBase::TSharedHelperEditPropCheckComboBoxBase(QObject* AOwner)
    : QObject(AOwner),
      FTbPopupEditPropertiesController(std::make_shared<TTbPopupEditPropertiesController>(this)),
      FPanel(std::make_unique<QWidget>())
{
    auto* layout = new QVBoxLayout(FPanel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(FPanel.get());
    bar->setFixedHeight(22);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // The click handler outlives this constructor, so it copies check, while the helper lambda
    // itself may hold its locals by reference.
    auto button = [&](const QString& name, const QString& icon, const QString& hint, bool check) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setProperty("iconName", icon);
        b->setText(check ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
        b->setToolTip(hint);
        b->setFixedWidth(22);
        // Without focus on the buttons, a click on them leaves the keyboard with the list, where
        // Space and Enter toggle rows.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, check] { CheckAll(check); });
        barLayout->addWidget(b);
    };
    button(QStringLiteral("CheckAllButton"), QStringLiteral("si_check_box_16_png"),
        CapitalFirst(SharedCV(QStringLiteral("cvCheckAll"), QStringLiteral("Check All"))), true);
    button(QStringLiteral("UnCheckAllButton"), QStringLiteral("si_check_box_uncheck_16_png"),
        CapitalFirst(SharedCV(QStringLiteral("cvUnCheckAll"), QStringLiteral("Uncheck All"))),
        false);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    FTreeList = new QTreeWidget(FPanel.get());
    // Column 0 holds the check mark, column 1 the caption and column 2 the value; the value is
    // hidden but is what GetValue and SetValue work with.
    FTreeList->setColumnCount(3);
    FTreeList->setHeaderHidden(true);
    FTreeList->setRootIsDecorated(false);
    FTreeList->setSelectionMode(QAbstractItemView::SingleSelection);
    FTreeList->setColumnWidth(0, 30);
    FTreeList->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    FTreeList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The last section would otherwise take the spare width too, which belongs to the caption
    // column.
    FTreeList->header()->setStretchLastSection(false);
    FTreeList->setColumnHidden(2, true);
    FTreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTreeList->installEventFilter(this);
    connect(FTreeList, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item, int) { ToggleRow(item); });
    layout->addWidget(FTreeList, 1);
}

TSharedHelperEditPropCheckComboBoxBase::~TSharedHelperEditPropCheckComboBoxBase() = default;

void TSharedHelperEditPropCheckComboBoxBase::AddItem(const QString& ACaption, const QString& AValue)
{
    auto* item = new QTreeWidgetItem(FTreeList);
    item->setData(0, Qt::UserRole, 0);
    item->setCheckState(0, Qt::Unchecked);
    item->setText(1, ACaption);
    item->setText(2, AValue);
    FTbPopupEditPropertiesController->Reinit();
}

void TSharedHelperEditPropCheckComboBoxBase::Clear()
{
    FTreeList->clear();
    // The tree has just deleted its rows, so the cursor must not keep pointing at one of them.
    FCurrentNode = nullptr;
    FTbPopupEditPropertiesController->Reinit();
}

// Puts the cursor on the first row, or on none when the list is empty. A walk reads Caption() and
// Value() here first and then after each GoNext() that returns true.
void TSharedHelperEditPropCheckComboBoxBase::GoToStart()
{
    FCurrentNode = FTreeList->topLevelItem(0);
}

// At the last row it returns false and leaves the cursor there, so Caption() and Value() still
// give that row. Without a current row it returns false as well.
bool TSharedHelperEditPropCheckComboBoxBase::GoNext()
{
    if (!FCurrentNode)
        return false;
    const int at = FTreeList->indexOfTopLevelItem(FCurrentNode);
    QTreeWidgetItem* next = FTreeList->topLevelItem(at + 1);
    if (!next)
        return false;
    FCurrentNode = next;
    return true;
}

QString TSharedHelperEditPropCheckComboBoxBase::Caption() const
{
    return FCurrentNode ? FCurrentNode->text(1) : QString();
}

QString TSharedHelperEditPropCheckComboBoxBase::Value() const
{
    return FCurrentNode ? FCurrentNode->text(2) : QString();
}

void TSharedHelperEditPropCheckComboBoxBase::CheckAll(bool AChecked)
{
    for (int i = 0; i < FTreeList->topLevelItemCount(); ++i)
        FTreeList->topLevelItem(i)->setCheckState(0, AChecked ? Qt::Checked : Qt::Unchecked);
}

void TSharedHelperEditPropCheckComboBoxBase::ToggleRow(QTreeWidgetItem* AItem)
{
    if (!AItem)
        return;
    // A row without a check value counts as checked.
    const QVariant state = AItem->data(0, Qt::CheckStateRole);
    // Only a full check counts as checked, so a partly checked row becomes checked on the next
    // toggle.
    const bool checked = state.isNull() || state.toInt() == Qt::Checked;
    AItem->setCheckState(0, checked ? Qt::Unchecked : Qt::Checked);
}

bool TSharedHelperEditPropCheckComboBoxBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FTreeList && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current row this passes null, which ToggleRow ignores.
            ToggleRow(FTreeList->currentItem());
            // The key ends here: passed on, Space would also reach the tree's own check handling
            // and toggle the row a second time.
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// Collects the values in row order, not in the order they were checked: with rows 1, 2 and 3,
// checking 3 and then 1 gives "1,3". With nothing checked the text is empty.
void TSharedHelperEditPropCheckComboBoxBase::GetValue(QVariant& AValue)
{
    QStringList values;
    for (int i = 0; i < FTreeList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FTreeList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            values.append(item->text(2));
    }
    AValue = values.join(QLatin1Char(','));
}

// Sets every row, so checks left from an earlier value go away. A part that matches no row is
// dropped without notice and will be missing from the next GetValue().
void TSharedHelperEditPropCheckComboBoxBase::SetValue(const QVariant& AValue)
{
    const QString text = AValue.isNull() ? QString() : AValue.toString();
    // An empty text still splits into one empty part, so a null or empty value checks a row whose
    // own value is empty.
    QStringList parts = text.split(FDelimiter);
    for (QString& part : parts)
        part = part.trimmed();
    for (int i = 0; i < FTreeList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FTreeList->topLevelItem(i);
        item->setCheckState(0, parts.contains(item->text(2)) ? Qt::Checked : Qt::Unchecked);
    }
}

// Finds the captions by checking the rows of AValue first, so afterwards the list shows that
// value's checks. With the rows Red (1), Green (2) and Blue (3), the value "3,1" gives "[2
// Selected] Red,Blue".
void TSharedHelperEditPropCheckComboBoxBase::GetDisplayText(const QVariant& AValue, QString& AText)
{
    SetValue(AValue);
    QStringList captions;
    for (int i = 0; i < FTreeList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FTreeList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            captions.append(item->text(1));
    }
    // The count is filled in before the captions are appended, so a "%1" inside a caption stays as
    // it is.
    AText = captions.isEmpty()
        ? QStringLiteral("Nothing selected")
        : QStringLiteral("[%1 Selected] ").arg(captions.size()) + captions.join(QLatin1Char(','));
}

void TSharedHelperEditPropCheckComboBoxBase::Initialize(TTbPopupEditProperties* AEditProperties)
{
    Q_ASSERT(AEditProperties);
    // Q_ASSERT does nothing in release builds, so null is turned away here as well.
    if (!AEditProperties)
        return;
    AEditProperties->SetPopupMinWidth(200);
    FTbPopupEditPropertiesController->AssignProperties(
        AEditProperties, FTbPopupEditPropertiesController);
}

// ---- the drop-down source ----

TSharedHelperEditPropDropDownBase::TSharedHelperEditPropDropDownBase(QObject* AOwner)
    : TConnectionInfoComponent(AOwner)
{
}

TSharedHelperEditPropDropDownBase::~TSharedHelperEditPropDropDownBase()
{
    if (FSubscribed) {
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TSharedHelperEditPropDropDownBase::OnEntityChanged),
            GetEntityChanges());
    }
}

// The model is made here and not in the constructor because CreateSource() and the other hooks are
// the subclass's, which virtual calls from a base constructor cannot reach. Once made, the model
// is never replaced, so pointers into it hold until this helper goes.
TSharedModelGetDataBase& TSharedHelperEditPropDropDownBase::Model()
{
    if (!FModel) {
        FModel = CreateSource();
        PrepareSource(*FModel);
        Subscribe();
    }
    return *FModel;
}

// Only looks: unlike Model(), it never makes the model.
bool TSharedHelperEditPropDropDownBase::SourceActive() const
{
    return FModel && FModel->Active();
}

void TSharedHelperEditPropDropDownBase::RefreshSource()
{
    TSharedModelGetDataBase& model = Model();
    model.RefreshQuery();
    FillSource(model);
    // Reached only when both the query and FillSource() went through, as an exception from either
    // skips the count.
    ++FRefreshes;
}

// RefreshSource() is virtual, so a notice also runs a subclass's override, such as the popup reset
// of the tree helper. Exceptions stop here and do not reach the sender of the notice.
void TSharedHelperEditPropDropDownBase::OnEntityChanged(TEntityChanges&)
{
    try {
        if (FModel)
            RefreshSource();
    } catch (const std::exception&) {
        // The list stays as it was; the next open reads it again.
    }
}

void TSharedHelperEditPropDropDownBase::Subscribe()
{
    const TEntityChanges kinds = GetEntityChanges();
    // A source that names no change kinds is never subscribed and is read again only on request.
    if (FSubscribed || kinds.IsEmpty())
        return;
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TSharedHelperEditPropDropDownBase::OnEntityChanged), kinds);
    FSubscribed = true;
}

// ---- the tree popup ----

TSharedHelperEditPropTreeListBase::TSharedHelperEditPropTreeListBase(QObject* AOwner)
    : TSharedHelperEditPropDropDownBase(AOwner),
      FTbPopupEditPropertiesController(std::make_shared<TTbPopupEditPropertiesController>(this))
{
}

TSharedHelperEditPropTreeListBase::~TSharedHelperEditPropTreeListBase()
{
    try {
        TConfigItem* profile = ProfileOf(Fci);
        // The name is empty when LoadPopupSettings() was never called; then nothing is stored.
        if (profile && !FPopupSettingsName.isEmpty())
            profile->SetCustomSetting(
                FPopupSettingsName, FTbPopupEditPropertiesController->Settings());
    } catch (const std::exception&) {
        // The popup size is not worth a failed close.
    }
    // The tree goes before the panel it was built on and before FSource, which it reads. Left to
    // member order, FSource would be destroyed first, being declared after the tree.
    FTbTreeList.reset();
    FPanel.reset();
}

// Called from a constructor, ClassName() resolves to the class whose constructor is running, not
// to one derived further, and that decides the settings name.
void TSharedHelperEditPropTreeListBase::LoadPopupSettings()
{
    // Kept: the destructor cannot ask the subclass for its name any more.
    FPopupSettingsName = ClassName() + QStringLiteral("PopupSettings");
    if (TConfigItem* profile = ProfileOf(Fci))
        FTbPopupEditPropertiesController->SetSettings(
            profile->GetCustomSetting(FPopupSettingsName));
}

void TSharedHelperEditPropTreeListBase::EnsureTree()
{
    if (FTbTreeList)
        return;
    // The rows are read before anything is built. If the query throws, FTbTreeList is still null
    // and the next open starts over.
    if (!SourceActive())
        RefreshSource();
    FPanel = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(FPanel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The tree source points into the model's data set. The model belongs to the base class and so
    // outlives it.
    FSource = std::make_unique<TDataSetTreeSource>(
        &Model().DataSet().Data(), GetKeyFieldName(), ParentFieldName());
    FSource->setRootValue(RootValue());
    FTbTreeList.reset(new TTbTreeList(FPanel.get(), nullptr, GetKeyFieldName(), ParentFieldName()));
    FTbTreeList->SetRootValue(RootValue());
    FTbTreeList->SetEditable(false);
    InitializeTreeList(*FTbTreeList);
    FTbTreeList->SetDataSource(FSource.get());
    // Set after InitializeTreeList(), so the header stays hidden whatever the subclass set up
    // there.
    FTbTreeList->TreeList()->setHeaderHidden(true);
}

void TSharedHelperEditPropTreeListBase::SetProperties(TTbPopupEditProperties* AEditProperties)
{
    Q_ASSERT(AEditProperties);
    if (!AEditProperties)
        return;
    FTbPopupEditPropertiesController->AssignProperties(
        AEditProperties, FTbPopupEditPropertiesController);
}

QWidget* TSharedHelperEditPropTreeListBase::PopupControl()
{
    EnsureTree();
    return FPanel.get();
}

void TSharedHelperEditPropTreeListBase::RefreshSource()
{
    TSharedHelperEditPropDropDownBase::RefreshSource();
    // Comes after the read, so the controller starts again with the new rows.
    FTbPopupEditPropertiesController->Reinit();
}

// ---- lookups ----

void TSharedManagerHelperEditPropLookupComboBase::PrepareSource(TSharedModelGetDataBase& AModel)
{
    AModel.DataFields().Add(KeyFieldName());
    AModel.DataFields().Add(ListFieldName());
    AModel.SetOrderByField(ListFieldName());
    // Prepares the search from key to caption that DisplayText() makes through
    // InstantLocateValue().
    AModel.EnableInstantLocateValue({KeyFieldName()}, ListFieldName(), QString());
}

// Walks the model's own cursor and leaves it at the end, so a caller must not count on the current
// row being kept.
QList<TLookupItem> TSharedManagerHelperEditPropLookupComboBase::Items()
{
    if (!SourceActive())
        RefreshSource();
    TSharedModelGetDataBase& model = Model();
    QList<TLookupItem> items;
    for (model.First(); !model.Eof(); model.Next())
        items.append({model.GetFieldValue(KeyFieldName()), model.FieldAsString(ListFieldName())});
    return items;
}

QString TSharedManagerHelperEditPropLookupComboBase::DisplayText(const QVariant& AKey)
{
    // An empty key needs no search, so it does not set off the first query.
    if (AKey.isNull() || !AKey.isValid())
        return {};
    if (!SourceActive())
        RefreshSource();
    return Model().InstantLocateValue({AKey.toString()}).toString();
}

// A list source set on the properties answers first. If the provider throws, the plain edit text
// of the value is shown instead, so a failed query does not break the display.
QString TTbHelperLookupComboBoxProperties::displayText(const QVariant& AValue) const
{
    if (ListSource())
        return TTbLookupComboBoxProperties::displayText(AValue);
    try {
        return Provider().DisplayText(AValue);
    } catch (const std::exception&) {
        return TTbEditProperties::displayText(AValue);
    }
}

QList<TLookupItem> TTbHelperLookupComboBoxProperties::LookupItems() const
{
    // Nothing is caught here: a failed query reaches the caller, unlike in displayText().
    return Provider().Items();
}

QString TTbHelperLookupComboBoxProperties::LookupKeyField() const
{
    const QString own = TTbLookupComboBoxProperties::LookupKeyField();
    // A name set on the properties wins; the provider is asked only when there is none.
    return own.isEmpty() ? Provider().KeyFieldName() : own;
}

QString TTbHelperLookupComboBoxProperties::LookupListField() const
{
    const QString own = TTbLookupComboBoxProperties::LookupListField();
    return own.isEmpty() ? Provider().ListFieldName() : own;
}

}  // namespace tb

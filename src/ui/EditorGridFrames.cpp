#include "ui/EditorGridFrames.h"

#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "ui/ModelEditDataWithUrlAlias.h"

#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The language column: the store languages' names by id.
class TLanguageNameProperties : public TTbEditProperties {
public:
    explicit TLanguageNameProperties(QHash<QString, QString> ANames) : FNames(std::move(ANames)) { }
    QString displayText(const QVariant& AValue) const override
    {
        return FNames.value(AValue.toString(), AValue.toString());
    }
    QWidget* createEditor(QWidget*) const override { return nullptr; }

private:
    QHash<QString, QString> FNames;
};

}  // namespace

QString GetCountryFlagIconName(const QString& ACode)
{
    return QStringLiteral("si_country_flag_") + ACode + QStringLiteral("_16_png");
}

TOCFrameEditor::TOCFrameEditor(TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TConnectionInfoFrame(AParent), FModel(&AModel)
{
}

TOCConnectionInfo& TOCFrameEditor::ci() const
{
    return dynamic_cast<TOCConnectionInfo&>(*Fci);
}

void TOCFrameEditor::Edit(const QList<int>& AIdList)
{
    BeforeEdit(AIdList);
    struct After {
        TOCFrameEditor* f;
        const QList<int>& ids;
        ~After() { f->AfterEdit(ids); }
    } after{this, AIdList};
    DoEdit(AIdList);
}

void TOCFrameEditor::DoEdit(const QList<int>&)
{
    FModel->StartEditing(false);
}

TFrameEditorFixedGridBaseOpenCart::TFrameEditorFixedGridBaseOpenCart(
    TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent),
      FRows(std::make_unique<TDataSetRowSource>(&AModel.DataSet().Data()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTbGrid = new TConnectionInfoTbGrid(this, this, FRows.get(), QStringLiteral("TbGrid"));
    layout->addWidget(FTbGrid);
}

TFrameEditorFixedGridBaseOpenCart::~TFrameEditorFixedGridBaseOpenCart()
{
    // The grid reads the rows: it goes first.
    delete FTbGrid;
    FTbGrid = nullptr;
}

void TFrameEditorFixedGridBaseOpenCart::FinishColumns()
{
    FTbGrid->FinalizeCreation(true);
}

void TFrameEditorFixedGridBaseOpenCart::DoEdit(const QList<int>& AIdList)
{
    TOCFrameEditor::DoEdit(AIdList);
    FRows->setDataSet(&FModel->DataSet().Data());
    TTbGridDBTableView* view = FTbGrid->GridView();
    if (view->gridModel().rowCount() > 0) {
        for (int row : view->SelectedRows())
            view->SelectRow(row, false);
        view->SetFocusedRow(0);
    }
}

void TFrameEditorFixedGridBaseOpenCart::SaveControlStates()
{
    FTbGrid->SaveState();
}

void TFrameEditorFixedGridBaseOpenCart::RestoreControlStates()
{
    FTbGrid->RestoreState();
}

TFrameEditorEntityStore::TFrameEditorEntityStore(TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorEntityStore"));
    CreateColumns();
}

void TFrameEditorEntityStore::CreateColumns()
{
    FTbGrid->CreateColumn(nullptr, ci().fnStore_StoreId(), ci().tnStore(), true);
    FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), ci().tnStore(), true);
    FTbGrid->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        TModelEditDataEntityStoreBase::AssignedField(), QString(), false);
    FinishColumns();
}

TFrameEditorEntitySEO::TFrameEditorEntitySEO(TModelEditDataEntitySEO& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent), FSeo(AModel)
{
    setObjectName(QStringLiteral("FrameEditorEntitySEO"));
    CreateColumns();
}

void TFrameEditorEntitySEO::CreateColumns()
{
    FStoreCol = FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), true, QStringLiteral("Store"));
    QHash<QString, QString> names;
    if (IStoreLanguages* sl = ci().sl()) {
        for (sl->First(); !sl->GetEof(); sl->Next())
            names.insert(sl->GetId().toString(), sl->GetLanguageName());
        sl->First();
    }
    FLangCol = FTbGrid->CreateColumn(
        nullptr, ci().fnSeoUrl_LanguageId(), true, QStringLiteral("Language"));
    if (FLangCol)
        FLangCol->setProperties(std::make_unique<TLanguageNameProperties>(names));
    FTbGrid->CreateColumn(nullptr, ci().fnSeoUrl_Keyword(), false, QStringLiteral("SEO Keyword"));
    FinishColumns();
}

bool TFrameEditorEntitySEO::FieldsAreFilledCorrectly()
{
    FError.clear();
    FErrorRow = -1;
    TDataSet& data = FSeo.DataSet().Data();
    if (!data.isOpen() || FSeo.IdList().size() != 1)
        return true;
    auto* parent = dynamic_cast<TModelEditDataWithUrlAlias*>(FSeo.Parent());
    if (parent == nullptr)
        return true;
    const QString ownQuery = parent->QueryText(FSeo.IdList().first());
    QHash<QString, int> taken;  // store|keyword typed in this edit
    int row = 0;
    for (data.first(); !data.eof(); data.next(), ++row) {
        const QString keyword = data.fieldByName(ci().fnSeoUrl_Keyword()).asString();
        const int store = data.fieldByName(ci().fnSeoUrl_StoreId()).value().toInt();
        if (keyword.trimmed().isEmpty())
            continue;
        QString message;
        if (!parent->UrlAliasManager().CheckUrlAlias(keyword, message, store, ownQuery)) {
            FError = message;
            FErrorRow = row;
            break;
        }
    }
    data.first();
    return FError.isEmpty();
}

void TFrameEditorEntitySEO::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FError;
    if (FErrorRow >= 0)
        FTbGrid->GridView()->SetFocusedRow(FErrorRow);
}

}  // namespace tb

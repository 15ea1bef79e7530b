#pragma once
// The window tests' shop: a private settings store and data folder (the
// application tests' AppTest), a direct profile on a scratch database of the
// test server loaded with an OpenCart fixture, and the shop core that
// connects and reconnects it. Beside it, a manufacturers window the way the
// program's entity windows are built: a list over a manufacturer read
// model, an editor over the manufacturer edit model with two tabs.

#include "app/AppTestSupport.h"

#include "app/ShopCore.h"
#include "app/TbMainConnection.h"
#include "db/SelectSQLBuilder.h"
#include "model/OCModelGetDataBase.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataSetModel.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "support/TestServer.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/SharedChild.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb::uitest {

using tb::test::OpenCart;

inline std::ostream& operator<<(std::ostream& AOut, OpenCart AVersion)
{
    return AOut << (AVersion == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
}

class TestCore : public TOCCore {
public:
    TestCore() { CreateShopObjects(); }
};

// A shop on the test server behind the program's core.
class ShopTest : public AppTest, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Shop.loadOpenCart(GetParam());
        const test::ServerAddress server = test::testServer();
        // A second process on the same home finds the profile the first one stored.
        TConfigItem* item = ManagerSettings().FindConfigItemByName(QStringLiteral("shop"));
        if (!item)
            item = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        item->SetSettings(QStringLiteral("DatabaseConnectionType"),
            DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctDirect));
        item->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
        item->SetSettings(QStringLiteral("DatabaseUrl"), server.host);
        item->SetIntegerSettings(QStringLiteral("DatabasePort"), server.port);
        item->SetSettings(QStringLiteral("DatabaseUserName"), server.user);
        item->SetSettings(QStringLiteral("DatabasePassword"), server.password);
        item->SetSettings(QStringLiteral("DatabaseName"), Shop.name());
        ManagerSettings().SetCurrentConfigName(item->Name());
        Profile = item;
        Core = std::make_unique<TestCore>();
        // No main window: the core asks in the test's context.
        Core->SetUiServices(&Ui);
        Core->ReconnectMainConnection({});
        TfmSharedChild::SetReconnectLists(
            Core->BeforeReconnectActions(), Core->AfterReconnectActions());
    }
    void TearDown() override
    {
        CloseTopLevels();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TfmSharedChild::SetReconnectLists(nullptr, nullptr);
        Core.reset();
        AppTest::TearDown();
    }
    // Points the profile at another database and reconnects.
    void ReconnectTo(test::ScratchDatabase& ADatabase)
    {
        Profile->SetSettings(QStringLiteral("DatabaseName"), ADatabase.name());
        Core->ReconnectMainConnection({});
    }
    void AddManufacturers(test::ScratchDatabase& ADatabase, const QStringList& ANames)
    {
        ADatabase.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        for (int i = 0; i < ANames.size(); ++i)
            ADatabase.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, "
                                          "image, sort_order) VALUES (%1, '%2', '', %1)")
                               .arg(i + 1)
                               .arg(ANames.at(i)));
    }

    test::ScratchDatabase Shop{QStringLiteral("ui")};
    TConfigItem* Profile = nullptr;
    std::unique_ptr<TestCore> Core;
};

// The manufacturers of the shop, as a list window shows them.
class ManufacturerTestList : public TOCModelGetDataBase {
public:
    explicit ManufacturerTestList(QObject* AOwner) : TOCModelGetDataBase(AOwner)
    {
        DataFields().Add(ci().fnManufacturer_ManufacturerId());
        DataFields().Add(ci().fnManufacturer_Name());
        DataFields().Add(ci().fnManufacturer_SortOrder());
    }

protected:
    QString GetMainTableName() const override { return ci().tnManufacturer(); }
    QString GetIdFieldName() const override { return ci().fnManufacturer_ManufacturerId(); }
};

// The manufacturer table as its editor edits it.
class ManufacturerTestEdit : public TSharedModelEditDataBase {
public:
    ManufacturerTestEdit(QObject* AOwner, const QVariant& ALanguage)
        : TSharedModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return QStringLiteral("manufacturer_id"); }
    QString GetMainTableName() const override { return QStringLiteral("manufacturer"); }
    QString GetCaptionFieldName() const override { return QStringLiteral("name"); }
};

// The editor: "General" (name, required; sort order) and "Image" (image).
class ManufacturerTestEditor : public TSharedEditorBase {
    Q_OBJECT

public:
    explicit ManufacturerTestEditor(QWidget* AParent = nullptr) : TSharedEditorBase(AParent) { }

    ManufacturerTestEdit* Model = nullptr;
    TEditorFieldsFrame* General = nullptr;
    TEditorFieldsFrame* Image = nullptr;
    QStringList Callbacks;

    void BuildTabs()
    {
        TEditorTabSheet* general = AddTab(QStringLiteral("General"));
        general->setObjectName(QStringLiteral("tsGeneral"));
        General = new TEditorFieldsFrame(*Model, general);
        General->AddField(QStringLiteral("name"), QStringLiteral("Name"), true);
        General->AddField(QStringLiteral("sort_order"), QStringLiteral("Sort order"));
        general->AddFrame(General);
        TEditorTabSheet* image = AddTab(QStringLiteral("Image"));
        image->setObjectName(QStringLiteral("tsImage"));
        Image = new TEditorFieldsFrame(*Model, image);
        Image->AddField(QStringLiteral("image"), QStringLiteral("Image"), true);
        image->AddFrame(Image);
        ChangesCallBack = [this](bool AApply, bool AInserting) {
            Callbacks << QStringLiteral("%1%2").arg(
                AApply ? QStringLiteral("post") : QStringLiteral("cancel"),
                AInserting ? QStringLiteral(" new") : QString());
        };
    }

protected:
    std::shared_ptr<ISharedModelEditor> CreateModelEditor() override
    {
        Model = TSharedModelEditDataBase::CreateModel<ManufacturerTestEdit>(this);
        return std::make_shared<TSharedModelEditor>(*Model);
    }
    QString CaptionInfo() override { return QStringLiteral("Manufacturer"); }
    int GetUserAccessPermissionId() override { return 7; }
};

// What a manufacturers controller holds: the list and its model, the editor.
class ManufacturerTestController : public QObject {
public:
    ManufacturerTestController(QObject* AOwner, QDockWidget* AEditorPanel, QDockWidget* AListPanel)
        : QObject(AOwner)
    {
        List = new ManufacturerTestList(this);
        List->RefreshQuery();
        Rows = new TDataSetModel(&List->DataSet().Data(), this);
        View = new QTableView(AListPanel->widget());
        View->setObjectName(QStringLiteral("gtvManufacturers"));
        View->setModel(Rows);
        // The panel outlives the controllers: its layout is made once.
        QLayout* layout = AListPanel->widget()->layout();
        if (!layout)
            layout = new QVBoxLayout(AListPanel->widget());
        layout->addWidget(View);
        Editor =
            TSharedEditorBase::CreateEditor<ManufacturerTestEditor>(AOwner, AEditorPanel->widget());
        Editor->BuildTabs();
        // Ctrl+S and Escape in the list act on the editor.
        Editor->SubscribeControlForEditorShortCuts(View, TShortCutType::sctPost);
    }
    ~ManufacturerTestController() override
    {
        if (OnFreed)
            OnFreed();
        // The view and its rows go before the model whose rows they show.
        delete View;
        delete Rows;
        delete Editor;
    }
    QStringList Names()
    {
        QStringList names;
        for (List->First(); !List->Eof(); List->Next())
            names << List->FieldAsString(QStringLiteral("name"));
        return names;
    }

    ManufacturerTestList* List;
    TDataSetModel* Rows;
    QPointer<QTableView> View;
    QPointer<ManufacturerTestEditor> Editor;
    std::function<void()> OnFreed;
};

class TfmManufacturersTest : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmManufacturersTest(QWidget* AOwner = nullptr)
        : TfmSharedChild(AOwner, QStringLiteral("Manufacturers"))
    {
        setObjectName(QStringLiteral("fmManufacturers"));
        dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("List"));
        dpEditor = AddDockPanel(
            QStringLiteral("dpEditor"), QStringLiteral("Editor"), Qt::RightDockWidgetArea);
    }
    ~TfmManufacturersTest() override
    {
        // Deleted directly, the controller goes after this class's trace.
        if (Controller)
            Controller->OnFreed = nullptr;
    }

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QPointer<ManufacturerTestController> Controller;
    int Created = 0;
    int Freed = 0;
    QStringList Trace;

protected:
    void CreateControllers() override
    {
        ++Created;
        Trace << QStringLiteral("create:%1")
                     .arg(IsLoading() ? QStringLiteral("loading") : QStringLiteral("work"));
        Controller = OwnController(
            std::make_unique<ManufacturerTestController>(this, dpEditor, dpDisplayer));
        Controller->OnFreed = [this] {
            ++Freed;
            Trace << QStringLiteral("free:%1").arg(
                IsLoading() ? QStringLiteral("loading") : QStringLiteral("work"));
        };
    }
};

}  // namespace tb::uitest

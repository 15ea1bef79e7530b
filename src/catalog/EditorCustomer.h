#pragma once
// TEditorCustomer: the customer editor of the customers window (and of the
// dialogs that add a customer): the General tab with the customer's own
// columns (the e-mail checked for its form and against the other
// customers), and one tab per kind of the customer's rows: addresses (one
// of them the default), history, transactions, reward points, and the IP
// addresses the shop recorded (shown only).
// Thread: main thread.

#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "ui/EditorBrantle.h"
#include "ui/EditorGridFrames.h"
#include "ui/VerticalGridFrames.h"

namespace tb {

class THelperEditPropZone;
class TTbGridColumn;

inline QString IncorrectEmailText()
{
    return QStringLiteral("Incorrect email");
}
inline QString CustomerEmailExistsText()
{
    return QStringLiteral("Customer with this email already exists");
}

// The General tab's grid: the e-mail row, when it was changed, must be an
// address and must not be another customer's. A password is required of a
// new customer only: a customer of the shop keeps the stored one unless
// another is typed (the row then has no required mark).
class TVerticalGridWithEmail : public TOCVerticalGrid {
    Q_OBJECT

public:
    using TOCVerticalGrid::TOCVerticalGrid;
    void Edit(const QList<int>& AIdList) override;

protected:
    bool ValidateRowValue(TVGRow& ARow, QString& AMessage) override;
    bool IsFieldEmpty(const QString& AFieldName) const override;
};

// The tab of the customer's addresses. The default box of a row makes it
// the default address; a changed country clears the row's zone, whose list
// offers the zones of the row's country.
class TFrameEditorAddress : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    TFrameEditorAddress(TModelEditDataAddress& AModel, QWidget* AParent);
    ~TFrameEditorAddress() override;
    TModelEditDataAddress& Address() const;
    THelperEditPropZone* ZoneHelper() const { return FHelperEpZone; }

    void InsertRecord() override;
    // Every row needs its names, first address line, city, country and zone.
    bool FieldsAreFilledCorrectly() override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    // What a click of a row's default box does.
    void DefaultBoxClicked(int AGridRow);

protected:
    void CreateColumns() override;

private:
    QString FLastErrMsg;
    int FErrorRow = -1;
    THelperEditPropZone* FHelperEpZone = nullptr;
    TTbGridColumn* FDefaultAddressColumn = nullptr;
    TTbGridColumn* FColumnZone = nullptr;
    TTbGridColumn* FColumnCountryID = nullptr;
};

class TFrameEditorCustomerHistory : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
};

class TFrameEditorCustomerTransaction : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
};

class TFrameEditorCustomerReward : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
};

// IP addresses are only shown: no bar to add or remove them.
class TFrameEditorCustomerIp : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
    void InitializeFrame() override;
};

class TEditorCustomer : public TOCEditor<TModelEditDataCustomer> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorCustomer"); }
    TEditorTabSheet* GeneralTab() const { return FTabGeneral; }
    TVerticalGridWithEmail* GeneralFrame() const { return FVGGeneral; }
    TFrameEditorAddress* AddressFrame() const { return FAddressFrame; }

protected:
    void CreateTabs() override;
    void InitTab(TEditorTabSheet* ATab) override;
    void DoInsert() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeCustomer}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeCustomers}; }
    int GetUserAccessPermissionId() override { return kCustomerRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Customer"); }

private:
    TEditorTabSheet* FTabGeneral = nullptr;
    TVerticalGridWithEmail* FVGGeneral = nullptr;
    TFrameEditorAddress* FAddressFrame = nullptr;
};

}  // namespace tb

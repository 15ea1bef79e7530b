#pragma once
// TFrameCategoryAssignment: a category tree with check boxes and a toolbar
// that picks one category (single mode) or several (multi mode) and reports
// the chosen ids as a list and as a comma text. It is shown on a panel or,
// in popup mode, as the drop-down of a popup edit (the frame answers the
// popup's values itself). The rows come from the frame's own query (every
// category with its name in the current language and a "None (make
// parent)" row) or from a dataset the caller hands in; check marks stay in
// memory and never reach the database. It reads its rows again when
// categories change (kEntityChangeCategoryTree).
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "platform/grid/TbTreeList.h"
#include "ui/PopupEdit.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QPushButton;
class QToolBar;

namespace tb {

class TConnectionInfoBase;
class TDataSet;

enum TCAFrameType { caftSingle, catfMulti };

class TFrameCategoryAssignment : public QWidget, public ITbPopupEditPropertiesController {
public:
    // Popup mode: the frame sits on a panel of its own (no parent) that the
    // popup edit shows; ADataSet null: the frame's own rows.
    static TFrameCategoryAssignment* CreatePopUp(TConnectionInfoBase* ACi, TCAFrameType AFrameType,
        TDataSet* ADataSet, TTbPopupEditProperties* APopUpEdit);
    static TFrameCategoryAssignment* CreateNotPopUp(
        TConnectionInfoBase* ACi, QWidget* AParent, TDataSet* ADataSet, TCAFrameType AFrameType);
    ~TFrameCategoryAssignment() override;

    TCAFrameType FrameType() const { return FFrameType; }
    bool IsPopUpMode() const { return FIsPopUpMode; }
    TTbTreeList* TreeList() const { return FTreeList.get(); }
    QToolBar* Bar() const { return FBar; }
    QPushButton* ConfirmButton() const { return FConfirm; }
    QAction* Action(const QString& AName) const;
    // The chosen ids as texts (the operator's "DataInfo").
    const QStringList& DataInfo() const { return FDataInfo; }
    const QString& ResultText() const { return FResultText; }

    // The chosen ids; [-1] when nothing was confirmed.
    QList<int> CurrentCategories() const;
    void SetCurrentCategories(const QList<int>& AIds);
    void SetCurrentCategoriesAsCommaString(const QString& AIDList);
    QString GetCategoryNameByID(const QString& AId) const;
    void Refresh();
    QString IDFieldName() const { return QStringLiteral("category_id"); }
    void btnConfirmClick();
    // The toolbar's actions.
    void SelectAll(int AValue);  // 1 all, 0 none, -1 reverse
    void ResetToDataInfo();

    // The popup's answers (popup mode).
    void GetValue(QVariant& AValue) override;
    void SetValue(const QVariant& AValue) override;
    void GetDisplayText(const QVariant& AValue, QString& AText) override;
    void Initialize(TTbPopupEditProperties*) override { }
    void SetClosePopupCallBack(std::function<void()> ACallBack) override
    {
        FClose = std::move(ACallBack);
    }
    QWidget* PopupControl() override { return this; }

private:
    TFrameCategoryAssignment(TConnectionInfoBase* ACi, QWidget* AParent);
    void CreateFrame(TDataSet* ADataSet, TCAFrameType AFrameType);
    void OnEntityChanged(TEntityChanges& AEntityChanges);
    void Reopen();
    void SetAssigned(qsizetype ARow, int AValue);
    int AssignedAt(qsizetype ARow) const;

    TConnectionInfoBase* Fci;
    TCAFrameType FFrameType = catfMulti;
    bool FIsPopUpMode = false;
    bool FIsInnerDO = false;
    std::unique_ptr<TDataSet> FOwnRows;
    TDataSet* FRows = nullptr;
    std::unique_ptr<TDataSetTreeSource> FSource;
    std::unique_ptr<TTbTreeList> FTreeList;
    QToolBar* FBar = nullptr;
    QPushButton* FConfirm = nullptr;
    QHash<int, QString> FParentsList;
    QStringList FDataInfo;
    QString FResultText;
    std::function<void()> FClose;
    bool FSubscribed = false;
};

}  // namespace tb

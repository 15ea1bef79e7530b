#pragma once
// The question a category delete asks: the selected categories with their
// subcategories, the selected ones only (their children move to the top
// level), or none of them but their products; and whether the products of
// the categories go as well. The dialog only answers; the category window
// does the deleting.
// Thread: main thread.

#include "app/DialogBase.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tb {

enum TCategoryDeleteType { cdSelected, cdSelectedAndNested, cdDoNotDelete, cdNone };

class TfmCategoryDeleteDialog : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmCategoryDeleteDialog(QWidget* AOwner = nullptr);

    TCategoryDeleteType CategoryDeleteMethod() const { return FCategoryDeleteMethod; }
    bool DeleteAssignedProducts() const;

    QCheckBox* cbDeleteProducts() const { return FDeleteProducts; }
    QAction* acDelWithSub() const { return FDelWithSub; }
    QAction* acDelWithoutSub() const { return FDelWithoutSub; }
    QAction* acDoNotDelete() const { return FDoNotDelete; }
    QPushButton* ButtonOf(QAction* AAction) const;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QPushButton* AddBigButton(QGroupBox* AGroup, QAction* AAction);
    void Choose(TCategoryDeleteType AMethod);

    TCategoryDeleteType FCategoryDeleteMethod = cdNone;
    QCheckBox* FDeleteProducts = nullptr;
    QAction* FDelWithSub = nullptr;
    QAction* FDelWithoutSub = nullptr;
    QAction* FDoNotDelete = nullptr;
    QGroupBox* FOptions = nullptr;
    QGroupBox* FDeleteProdGroup = nullptr;
    QList<QPushButton*> FButtons;
};

}  // namespace tb

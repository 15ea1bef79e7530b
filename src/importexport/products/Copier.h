#pragma once
// The user's side of copying records to the clipboard: TCopier asks which
// of the entity's additional data go along (TOptionsDialog, unless the user
// chose to see it only with SHIFT held down), shows the waiting splash and
// runs the copy model of importexport/ModelCopyPaste.h.
//
// The choice "only with SHIFT" is remembered per connection profile under
// "TCopier" + the copy model's class name + "show_options_only_if_shift_pressed".
//
// Thread: main thread.

#include "foundation/IntList.h"
#include "ui/ConnectionInfoDialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QTableWidget;
class QToolButton;

namespace tb {

class TSharedModelCopyDataBase;

// The additional data of a copy, one checked row each; OK keeps the checked
// ones, in their order, as the copy model's additional data.
class TOptionsDialog : public TConnectionInfoDialog {
public:
    TOptionsDialog(QWidget* AOwner, TSharedModelCopyDataBase& AModel);

    QTableWidget* Grid() const { return FGrid; }
    QCheckBox* cbShowOnlyIfShift() const { return FShowOnlyIfShift; }
    QToolButton* CheckAllButton() const { return FCheckAll; }
    QToolButton* UncheckAllButton() const { return FUncheckAll; }
    // The names of the checked rows, in grid order.
    QStringList CheckedNames() const;
    void SetAllChecked(bool AChecked);

    bool Finalize() override;

private:
    TSharedModelCopyDataBase& FModel;
    QTableWidget* FGrid;
    QCheckBox* FShowOnlyIfShift;
    QToolButton* FCheckAll;
    QToolButton* FUncheckAll;
};

class TCopier {
public:
    using TCopyModelClass =
        std::function<std::unique_ptr<TSharedModelCopyDataBase>(QObject* AOwner)>;

    // Copies the records of AIdList to the clipboard through a copy model of
    // AModelClass made on AOwner's connection; false when nothing was copied
    // (no ids, or the options dialog was cancelled). ASilent: no splash.
    static bool Copy(QWidget* AOwner, const TCopyModelClass& AModelClass, const TIntList& AIdList,
        bool ASilent = false);
    // The profile setting that keeps the dialog away unless SHIFT is down.
    static QString OptionsSettingName(const TSharedModelCopyDataBase& AModel);
    // Whether SHIFT is held down now (the keyboard's state unless replaced).
    static void SetShiftKeyState(std::function<bool()> AState);
};

}  // namespace tb

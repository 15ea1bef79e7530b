#pragma once
// The search dialog of the entity lists. It holds a read-only copy of the
// entity's own list displayer (no pages, no filter bar), so the results are
// shown with the entity's columns and fetched by the entity's read model;
// the dialog only fills that model's search filter (text, word mode, fields,
// all-fields match, row limit) and refreshes. The user then goes to a record
// or saves the search as a named filter of the list's filter bar. The last
// search and the options come back at the next open.
//
// The search text reaches SQL only through the model's search filter: every
// item an escaped string literal, "*" and "?" turned into an escaped LIKE
// pattern; "*" alone adds no condition (every row, up to the row limit).
//
// TSearchDialogController joins a displayer with the dialog: the displayer
// creates, runs and frees one dialog per search through it.
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "model/SharedModelGetDataBaseFilters.h"
#include "ui/ConnectionInfoDialog.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/SharedDisplayerBase.h"

#include <QtCore/QTimer>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tb {

class TSharedDisplayerBaseGrid;
class TSharedHelperEditPropCheckComboBoxBase;
class TTbPopupEdit;
class TTbPopupEditProperties;

// Displayers made while one of these lives get its options (the search
// dialog makes the entity's own displayer class read-only, without pages
// and filter bar, through the class the entity controller names).
class TDisplayerOptionsScope {
public:
    explicit TDisplayerOptionsScope(int AOptions);
    ~TDisplayerOptionsScope();
    TDisplayerOptionsScope(const TDisplayerOptionsScope&) = delete;
    TDisplayerOptionsScope& operator=(const TDisplayerOptionsScope&) = delete;
    // The options of the innermost scope; 0 outside any.
    static int Current();

private:
    int FPrevious;
};

class TSharedSearchDialog : public TConnectionInfoDialog {
public:
    TSharedSearchDialog(QWidget* AOwner,
        const TControllerBaseEntity::TDisplayerClass& ADisplayerClass,
        TSearchDialogMode ASearchDialogMode);
    ~TSharedSearchDialog() override;

    QString GetSettingsName() const override;
    bool ExecuteMod() override;

    TSharedDisplayerBaseGrid* Displayer() const;
    TFilterBySearch& CurrentFilter() const;
    QString CurrentFilterCaption() const;
    QVariant CurrentId() const;
    QString SelectedIds() const;
    bool NeedCreateFilter() const { return FNeedCreateFilter; }
    void SetIgnoreIds(const QString& AValue);
    TSearchDialogMode Mode() const { return FMode; }

    // What the dialog does on its own (the tests drive it through these).
    void Search();
    void CreateFilterClick();
    void ShowDialog();  // the steps of showing, without the modal loop
    bool SearchPerformed() const { return FSearchPerformed; }
    bool CanSearch() const { return FCanSearch; }
    bool InstantTimerActive() const { return FSearchTimer.isActive(); }
    // Called at the end of showing (the tests act on the dialog there).
    void SetOnShown(std::function<void(TSharedSearchDialog&)> A) { FOnShown = std::move(A); }

    QComboBox* SearchEdit() const { return FSearchEdit; }
    QLineEdit* FilterNameEdit() const { return FFilterNameEdit; }
    QPushButton* ButtonCreateFilter() const { return FButtonCreateFilter; }
    QPushButton* ButtonSearch() const { return FButtonSearch; }
    QLabel* InfoLabel() const { return FInfoLabel; }
    QLabel* HintLabel() const { return FHintLabel; }
    QCheckBox* InstantResults() const { return FInstantResults; }
    QSpinBox* NumberOfRows() const { return FNumberOfRows; }
    TTbPopupEdit* FieldsEdit() const { return FFieldsEdit; }
    int WordsSearchMode() const;
    void SetWordsSearchMode(int AMode);
    bool AllFieldsMatch() const;
    void SetAllFieldsMatch(bool AOn);
    QStringList CheckedFields() const;
    void SetCheckedFields(const QStringList& AFields);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void LoadOptions();
    void StoreOptions();
    void UpdateCreateFilterButton();
    void OptionChanged();
    void Confirm();
    QString SettingValue(const QString& AName) const;
    void SetSettingValue(const QString& AName, const QString& AValue);

    QString FDisplayerClassName;
    TSearchDialogMode FMode;
    QComboBox* FSearchEdit = nullptr;
    QPushButton* FButtonSearch = nullptr;
    QButtonGroup* FWordsSearchMode = nullptr;
    QButtonGroup* FAllFieldsMatch = nullptr;
    QCheckBox* FInstantResults = nullptr;
    QSpinBox* FNumberOfRows = nullptr;
    std::unique_ptr<TSharedHelperEditPropCheckComboBoxBase> FHelperCheckComboBox;
    std::unique_ptr<TTbPopupEditProperties> FFieldsProperties;
    TTbPopupEdit* FFieldsEdit = nullptr;
    QLabel* FHintLabel = nullptr;
    QLabel* FInfoLabel = nullptr;
    QLineEdit* FFilterNameEdit = nullptr;
    QPushButton* FButtonCreateFilter = nullptr;
    QTimer FSearchTimer;
    bool FCanSearch = false;
    bool FNeedCreateFilter = false;
    bool FSearchPerformed = false;
    // The displayer reads its model's rows: declared last, it goes before
    // the dialog's other parts.
    TOwnedObject<TSharedDisplayerBaseGrid> FDisplayer;
    std::function<void(TSharedSearchDialog&)> FOnShown;
};

class ISearchDialogController {
public:
    virtual ~ISearchDialogController() = default;
    // Runs the dialog modally; true when it was confirmed (false without a dialog).
    virtual bool ShowDialog() = 0;
    // The dialog model's search filter; null without a dialog.
    virtual TFilterBySearch* GetCurrentFilter() = 0;
    virtual void CurrentId(QVariant& AId) = 0;
    virtual bool GetNeedCreateFilter() = 0;
    virtual void CurrentFilterCaption(QString& ACaption) = 0;
    // A dialog that cannot be made leaves the controller without one.
    virtual void CreateDialog(TSearchDialogMode ASearchDialogMode) = 0;
    virtual void FreeDialog() = 0;
};

class TSearchDialogController : public TConnectionInfoComponent, public ISearchDialogController {
public:
    TSearchDialogController(
        QObject* AOwner, TControllerBaseEntity::TDisplayerClass ADisplayerClass);
    ~TSearchDialogController() override;

    bool ShowDialog() override;
    TFilterBySearch* GetCurrentFilter() override;
    void CurrentId(QVariant& AId) override;
    bool GetNeedCreateFilter() override;
    void CurrentFilterCaption(QString& ACaption) override;
    void CreateDialog(TSearchDialogMode ASearchDialogMode) override;
    void FreeDialog() override;
    TSharedSearchDialog* Dialog() const { return FSharedSearchDialog; }
    // Called with the dialog once it shows (tests act on it there).
    void SetOnDialogShown(std::function<void(TSharedSearchDialog&)> A) { FOnShown = std::move(A); }

private:
    TControllerBaseEntity::TDisplayerClass FDisplayerClass;
    TOwnedObject<TSharedSearchDialog> FSharedSearchDialog;  // its owner window may go first
    std::function<void(TSharedSearchDialog&)> FOnShown;
};

}  // namespace tb

#pragma once
// The bulk change dialog's content: the scope (selected records or all)
// with Add Line and Clear All above, the lines of field, action and values
// on the main page, the old and new values side by side on the preview
// page, and the named configurations of lines (.mcf files of the
// profile's "MassChanger" folder; "Default" is saved when the frame goes
// and loaded when it is shown). GUI thread.

#include "importexport/ImportExportConfigList.h"
#include "importexport/SharedMassChangerModel.h"

#include "ui/SharedEditorBase.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

namespace tb {

class TFrameSaveLoadConfig;
class TSharedMassChangerLine;
class TSharedMassChangerPreviewGrid;
class TTbPageControlBase;
class TTbTabSheetBase;
class TWindowDrawLock;

class TSharedMassChangerTopPanel : public QFrame {
    Q_OBJECT

public:
    explicit TSharedMassChangerTopPanel(QWidget* AParent);
    bool IsUpdateAll() const;
    void SetIsUpdateAll(bool AValue);
    QRadioButton* SelectedItemsRadio() const { return FSelected; }
    QRadioButton* AllItemsRadio() const { return FAll; }
    QPushButton* AddLineBtnItem() const { return FAddLineBtn; }
    QPushButton* RemoveAllBtnItem() const { return FRemoveAllBtn; }
    void SetOnRadioClick(std::function<void()> A) { FOnRadioClick = std::move(A); }
    void SetOnAddLineClick(std::function<void()> A) { FOnAddLineClick = std::move(A); }
    void SetOnRemoveAllClick(std::function<void()> A) { FOnRemoveAllClick = std::move(A); }

private:
    QButtonGroup* FUpdateKindRadioGroup;
    QRadioButton* FSelected;
    QRadioButton* FAll;
    QPushButton* FAddLineBtn;
    QPushButton* FRemoveAllBtn;
    std::function<void()> FOnRadioClick;
    std::function<void()> FOnAddLineClick;
    std::function<void()> FOnRemoveAllClick;
};

class TSharedMassChangerFrame : public TConnectionInfoFrame, public IConfigListUser {
    Q_OBJECT

public:
    // The model of the class over the ids, owned by the frame. Throws what
    // making the model throws.
    TSharedMassChangerFrame(QWidget* AParent, QPushButton* APrevBtn,
        const TMassChangerModelClass& AMassChangerModelClass, const TIntList& AIds);
    // Saves the lines as the "Default" configuration.
    ~TSharedMassChangerFrame() override;

    TSharedMassChangerModel* Model() const { return FModel; }
    TSharedMassChangerTopPanel* TopPanel() const { return FTopPanel; }
    TTbPageControlBase* PageControl() const { return FTbPageControl; }
    TSharedMassChangerPreviewGrid* OldValuesGrid() const { return FOldValuesGrid; }
    TSharedMassChangerPreviewGrid* NewValuesGrid() const { return FNewValuesGrid; }
    TFrameSaveLoadConfig* SaveLoadConfigFrame() const { return FFrameSaveLoadConfig; }
    TWindowDrawLock* WindowDrawLock() const { return FWindowDrawLock; }
    const QList<TSharedMassChangerLine*>& AllLines() const { return FAllLinesList; }
    bool IsPreviewShown() const;

    void OnShow();
    TSharedMassChangerLine* AddLine();
    void RemoveLine(TSharedMassChangerLine* ALine);
    // Asks first; No changes nothing.
    void ClearAllLines();
    void FieldSelected(TSharedMassChangerLine* ALine);
    void UpdateLineButtons();
    void ReinitPreviewBtn();
    void UpdateKindClick();

    virtual void ShowPreview();
    virtual void HidePreview();
    // Every "Use Expression" line holds an expression that runs; a balloon
    // at the first that does not.
    virtual bool IsFieldsFilledOk();
    // Runs the change; returns once its progress log was closed.
    virtual bool PostData();
    void CollectActions(QList<TSharedMassChangerFieldActionBase*>& AList);

    // IConfigListUser
    TImportExportConfigList& GetConfigList() override { return *FConfigs; }
    bool LoadConfig(const QString& AName, bool AFromFile = false) override;
    bool SaveConfig(const QString& AName) override;
    QString GetOperationName() const override;
    QString GetCurrentConfig() const override { return FCurrentConfig; }
    // The value of "lines_config" for the lines as they stand.
    QString LinesConfig() const;
    void LoadLinesFromConfig(const QString& AValue);

protected:
    virtual TSharedMassChangerLine* CreateLine(QWidget* AParent);

private:
    void CreateTopPanel();
    void CreateMainTab();
    void CreatePreviewTab();
    void CreateConfigFrame();
    void ResortFieldItems(QComboBox* ACombo, const QString& AExtraTitle);
    void ReleaseLine(TSharedMassChangerLine* ALine);

    TSharedMassChangerModel* FModel = nullptr;
    QVBoxLayout* FLayout;
    TTbPageControlBase* FTbPageControl = nullptr;
    TTbTabSheetBase* FMainTab = nullptr;
    TTbTabSheetBase* FPreviewTab = nullptr;
    TSharedMassChangerPreviewGrid* FOldValuesGrid = nullptr;
    TSharedMassChangerPreviewGrid* FNewValuesGrid = nullptr;
    QScrollArea* FScroll = nullptr;
    QWidget* FLinesHost = nullptr;
    QVBoxLayout* FLinesLayout = nullptr;
    QList<TSharedMassChangerLine*> FAllLinesList;
    TSharedMassChangerTopPanel* FTopPanel = nullptr;
    TFrameSaveLoadConfig* FFrameSaveLoadConfig = nullptr;
    std::unique_ptr<TImportExportConfigList> FConfigs;
    QString FCurrentConfig;
    TWindowDrawLock* FWindowDrawLock = nullptr;
    QPushButton* FPrevBtn;
};

// Makes the content frame of the dialog (the entity's controller names it).
using TMassChangerFrameClass = std::function<TSharedMassChangerFrame*(QWidget* AParent,
    QPushButton* APrevBtn, const TMassChangerModelClass& AModelClass, const TIntList& AIds)>;
void RegisterMassChangerFrameClass(const QString& AClassName, TMassChangerFrameClass AClass);
// Empty when the name is not registered.
TMassChangerFrameClass MassChangerFrameClass(const QString& AClassName);

}  // namespace tb

#pragma once
// The "Option" tab of the product editor: on the left the product's
// options, on the right, for the selected option, what its type needs: the
// grid of its values (select, radio, checkbox, image), one editor of its
// single value (text, textarea, date, time, datetime; the value is stored as
// text: "yyyy-mm-dd", "hh:mm:ss", "yyyy-mm-dd hh:mm:ss"), or a notice. New
// options are picked from a filterable pop-up list of the shop's options,
// several at once. Every edit is recorded in the option and option-value
// models and written when the product is posted.
// Thread: main thread.

#include "platform/dataset/MemDataSet.h"
#include "platform/widgets/PopUpWindow.h"
#include "shopmodel/ModelGetDataOptionValue.h"
#include "ui/EditorGridFrames.h"

#include <QtCore/QTimer>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tb {

class TModelEditDataProductOption;
class TModelEditDataProductOptionValue;
class TTbGrid;
class TTbLocalLookupComboBoxProperties;
class TTbVerticalGrid;
class TVGRow;

// The pages of the right-hand side.
enum TOptionPage { opSelectOption = 0, opNoValues = 1, opSingleValue = 2, opValueList = 3 };

// The values of the selected product option.
class TFrameEditorProductOptionValue : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    TFrameEditorProductOptionValue(TModelEditDataProductOptionValue& AModel,
        TModelGetDataOptionValue& AOptionValues, QWidget* AParent);
    // Shows the values of one product option; the value column offers that option's values.
    void SetFilter(const QVariant& AProductOptionId, const QVariant& AOptionId);
    void InsertRecord() override;
    // Reads the shop's option values again (after they were posted elsewhere).
    void RefreshValueNames();

protected:
    void CreateColumns() override;

private:
    TModelGetDataOptionValue& FModelGetDataValue;  // owned by the options frame
    TTbLocalLookupComboBoxProperties* FValueLookup = nullptr;
    QVariant FOptionIdForFilter;
    QVariant FProductOptionIdForFilter;
};

class TOptionsPopUpWindow : public TTbPopUpWindowBase {
    Q_OBJECT

public:
    static constexpr int kFilterDelayMs = 500;

    // The options of AOptions (not owned) with their type and name.
    TOptionsPopUpWindow(QObject* AOwner, TOCModelGetDataBase& AOptions, QString ANameField);
    ~TOptionsPopUpWindow() override;

    std::function<void(const QList<int>& AOptionIds)> OnAddOptionList;

    TTbGrid* Grid();
    QLineEdit* FilterEdit();
    QPushButton* AddButton();
    bool FilterPending() const { return FFilterTimer.isActive(); }
    // The Add button: the selected options go to OnAddOptionList.
    void AddSelected();
    void ApplyFilter();

protected:
    void InitWindow() override;
    void OnAfterShow() override;
    void OnBeforeHide() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void UpdateAddButton();

    TOCModelGetDataBase& FModel;
    QString FNameField;
    std::unique_ptr<TFilteredDataSetRowSource> FRows;
    QLineEdit* FFilterTE = nullptr;
    std::unique_ptr<TTbGrid> FGrid;
    QPushButton* FAdd = nullptr;
    QPushButton* FCancel = nullptr;
    QString FFilterText;
    QTimer FFilterTimer;
};

class TFrameEditorProductOptions : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    TFrameEditorProductOptions(TModelEditDataProductOptionValue& AValues,
        TModelEditDataProductOption& AOptions, QWidget* AParent);
    ~TFrameEditorProductOptions() override;

    // Add (Insert, "+"): the pop-up of the shop's options.
    void InsertRecord() override;
    // The picked options become new option rows with their types.
    void AddOptions(const QList<int>& AOptionIds);
    void Edit(const QList<int>& AIdList) override;
    // The right-hand side for the focused option.
    void Synchronize();

    TOptionPage CurrentPage() const;
    QStackedWidget* PageControl() const { return FPageControl; }
    TTbVerticalGrid* SimpleValueGrid() const { return FSimpleValueVerticalGrid.get(); }
    TFrameEditorProductOptionValue* ValueEditor() const { return FValueEditor.get(); }
    TOptionsPopUpWindow* OptionsPopup() const { return FOptionsPopup.get(); }
    // The single-value row of a type ("date", "time", ...).
    TVGRow* SingleValueRow(const QString& AType) const;
    // The field of the option's single value ("value" from 2.0, "option_value" before).
    QString SingleValueField() const;

protected:
    void InitializeFrame() override;
    void CreateColumns() override;
    void CreateToolbar() override;
    void AddGridBarItems() override { }

private:
    void CopyToModel(const QString& AType);
    QString OptionType(const QVariant& AOptionId) const;

    TModelEditDataProductOptionValue* FModelValues;
    std::unique_ptr<TOCModelGetDataBase> FModelGetDataOptions;
    std::unique_ptr<TModelGetDataOptionValue> FModelGetDataValues;
    QString FOptionNameField;
    QStackedWidget* FPageControl = nullptr;
    std::unique_ptr<TMemDataSet> FLocalValues;
    std::unique_ptr<TTbVerticalGrid> FSimpleValueVerticalGrid;
    std::unique_ptr<TFrameEditorProductOptionValue> FValueEditor;
    std::unique_ptr<TOptionsPopUpWindow> FOptionsPopup;
    int FStopSync = 0;
};

}  // namespace tb

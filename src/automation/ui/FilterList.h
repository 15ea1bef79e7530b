#pragma once
// The table-selection presets of one store in the wizard's toolbar combo
// (TFilterList, over automation/FilterPresets.h), and the dialog that asks
// for a new preset's name (TfmFilterName). GUI thread.

#include "automation/FilterPresets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tb {

class TFilterList {
public:
    TFilterList(QComboBox* ACombo, const QString& ASection, const QString& AIniFileName);
    TFilterList(const TFilterList&) = delete;
    TFilterList& operator=(const TFilterList&) = delete;

    void AddItemToFilter(const QString& ACaption, const QString& AData, bool AUserDefined);
    void AddItemToFilter(const QString& ACaption, const QListWidget& AList, bool AUserDefined);
    void AddItemToFilter(const QString& ACaption, const QStringList* ANames, bool AUserDefined);
    void DeleteItems(int AIndex);
    // The names one per line; an index below 0: the selected preset.
    QString GetFilterData(int AIndex) const;
    QStringList GetFilterDataAsStringList(int AIndex) const;
    void SetItemIndex(int AIndex);
    int ItemIndex() const { return FItemIndex; }
    int Count() const { return int(FItems.size()); }
    const TFilterItem& Item(int AIndex) const { return FItems.at(AIndex); }
    bool WasModify() const { return FWasModify; }
    void LoadFromIniFile();
    void SaveToIniFile();
    void BeginUpdate() { FCanUpdate = false; }
    void EndUpdate() { FCanUpdate = true; }
    const QString& SectionName() const { return FSectionName; }

private:
    QPointer<QComboBox> FCommoBox;
    QString FIniFileName;
    QString FSectionName;
    QList<TFilterItem> FItems;
    int FItemIndex = -1;
    bool FCanUpdate = true;
    bool FWasModify = false;
};

// " Preset": asks for a preset's name; forbidden characters are refused
// while typing, with a balloon that lists them.
class TfmFilterName : public QDialog {
    Q_OBJECT

public:
    explicit TfmFilterName(QWidget* AParent = nullptr);
    QString FilterName() const;
    QLineEdit* edName() const { return FEdit; }
    void accept() override;

private:
    QLineEdit* FEdit;
};

}  // namespace tb

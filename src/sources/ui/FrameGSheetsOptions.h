#pragma once
// TFrameGSheetsOptions: the import wizard's sheet page for a Google
// spreadsheet. The user picks the sheet to read ("Google sheet") and says
// whether its first row holds the column names; the first rows of that
// sheet show in the preview grid, read through the data provider (the
// job's sheet reader, not owned). Changes made while the frame fills its
// own controls (the skip-change guard) do nothing. Its two settings keep
// the frame's name as prefix, in name=value lines and in an ini section.
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ui/GSheetOptionsFrame.h"

#include <QtCore/QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace tb {

class TDataProviderGSheets;
class TFrameCsvFilePreview;
class TTbIniFile;

class TFrameGSheetsOptions : public TCustomBaseFrame, public IGSheetOptionsFrame {
    Q_OBJECT

public:
    explicit TFrameGSheetsOptions(QWidget* AParent = nullptr);
    static TFrameGSheetsOptions* CreateFrame(QWidget* AParent);

    TDataProviderGSheets* DataProvider() const { return FDataProvider; }
    // Also the preview grid's provider; null clears the preview.
    void SetDataProvider(TDataProviderGSheets* AValue);

    // IGSheetOptionsFrame
    QWidget* FrameWidget() override { return this; }
    // The reader's sheet is selected, then the list and the preview refilled.
    void SetSheetReader(IReader* AReader) override;
    // The spreadsheet's sheets, the chosen one kept (else the first), and
    // the preview of it.
    void RefreshView() override;
    QString SheetTitle() const override;
    bool FirstRowIsColumnNames() const override;
    void SetFirstRowIsColumnNames(bool AValue) override;
    QString SheetSettingsWithChoice(const QString& ASettings) const override;
    void SetOnChange(std::function<void()> AHandler) override { FOnChange = std::move(AHandler); }

    // "<name>_FirstRowIsColumnNames" ("-1" or "0") and "<name>_GSheets_Text".
    void AddFrameSettingsToStringList(QStringList& AList) const;
    // The same keys in the section of the frame's name; nothing for null.
    void AddFrameSettingsToStringList(TTbIniFile* AIni) const;
    // The check box true when the value is missing or no Boolean; a sheet
    // title the list lacks is added and selected.
    void RestoreFrameSettingsFromStringList(const QStringList& AList);
    // The same from the ini section; an empty title leaves the combo.
    void RestoreFrameSettingsFromStringList(const TTbIniFile* AIni);

    QComboBox* cbGSheets() const { return FcbGSheets; }
    QCheckBox* cbFirstRowIsColumnNames() const { return FcbFirstRowIsColumnNames; }
    QGroupBox* gbPreview() const { return FgbPreview; }
    TFrameCsvFilePreview* PreviewGrid() const { return FPreviewGrid; }

private:
    QString Key(const char* ASuffix) const;
    // A change of the combo or the check box (outside the guard).
    void ViewChanged();
    void SelectSheet(const QString& ATitle, bool AAddMissing);
    void ApplyToProvider();

    QComboBox* FcbGSheets;
    QCheckBox* FcbFirstRowIsColumnNames;
    QGroupBox* FgbPreview;
    TFrameCsvFilePreview* FPreviewGrid;
    TDataProviderGSheets* FDataProvider = nullptr;
    int FViewChange = 0;
    std::function<void()> FOnChange;
};

// Registers the frame's factory for the import wizard.
void RegisterGSheetsOptionsFrame();

}  // namespace tb

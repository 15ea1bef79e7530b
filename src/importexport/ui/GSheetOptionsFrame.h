#pragma once
// The import wizard's page for a Google-sheet source: which sheet of the
// chosen spreadsheet is read, whether its first row names the columns, and
// the first rows of that sheet. The frame lives in the import sources'
// widget library, above this one; it registers the factory at start and
// the wizard makes the frame through GSheetOptionsFrameFactory() on its
// page. The frame works on the job's sheet reader, which it never owns.
// GUI thread.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tb {

class IReader;

class IGSheetOptionsFrame {
public:
    virtual ~IGSheetOptionsFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    // The job's sheet reader (null: none). The sheets of its spreadsheet
    // are listed, the one it reads selected, and the chosen one previewed.
    virtual void SetSheetReader(IReader* AReader) = 0;
    // Lists the spreadsheet's sheets again and previews the chosen one.
    virtual void RefreshView() = 0;
    virtual QString SheetTitle() const = 0;
    virtual bool FirstRowIsColumnNames() const = 0;
    // Does not read the preview again (RefreshView does).
    virtual void SetFirstRowIsColumnNames(bool AValue) = 0;
    // The stored sheet settings text with the frame's sheet as the one to
    // read; the text as it was when it cannot be read.
    virtual QString SheetSettingsWithChoice(const QString& ASettings) const = 0;
    // Called after the user chose another sheet or switched the names row.
    virtual void SetOnChange(std::function<void()> AHandler) = 0;
};

// The frame made in AParent and owned by it; null when it cannot be made.
using TGSheetOptionsFrameFactory = std::function<IGSheetOptionsFrame*(QWidget* AParent)>;
void SetGSheetOptionsFrameFactory(TGSheetOptionsFrameFactory AFactory);
// Empty until the import sources' widget library registered one.
const TGSheetOptionsFrameFactory& GSheetOptionsFrameFactory();

}  // namespace tb

#pragma once
// The Options and Results pages of the import wizard in their plain form:
// TFrameImportOptions holds the import type and the Preview button;
// TFrameAfterImportOperations shows the run's log and, for saving the
// settings as a named configuration, the save-configuration frame. Entities
// derive them to add their own rows (the product import's frames).
// GUI thread.

#include "ui/SharedEditorBase.h"

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tb {

class TFrameSaveConfig;
class TSharedImporterBase;

class TFrameImportOptions : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameImportOptions(QWidget* AParent, TSharedImporterBase* AImporter);

    virtual void Load();
    virtual void Post();
    // Pressed Preview (after the frame posted).
    std::function<void()> OnPreviewClick;
    QComboBox* ImportTypeBox() const { return FImportType; }
    QPushButton* PreviewButton() const { return FPreviewButton; }

protected:
    // Where subclasses put their rows.
    QVBoxLayout* RowsLayout() const { return FRows; }
    TSharedImporterBase* FImporter;

private:
    QComboBox* FImportType = nullptr;
    QPushButton* FPreviewButton = nullptr;
    QVBoxLayout* FRows = nullptr;
};

class TFrameAfterImportOperations : public TConnectionInfoFrame {
    Q_OBJECT

public:
    TFrameAfterImportOperations(QWidget* AParent, TSharedImporterBase* AImporter);

    virtual void Load() { }
    virtual void Post() { }
    // On entering the page: the log of the run.
    virtual void PrepareFrame();
    // Saves under the typed name (configuration-creation mode).
    bool TrySaveConfig();

    QPlainTextEdit* LogView() const { return FLog; }
    TFrameSaveConfig* SaveConfigFrame() const { return FSaveConfig; }

protected:
    TSharedImporterBase* FImporter;

private:
    QPlainTextEdit* FLog = nullptr;
    TFrameSaveConfig* FSaveConfig = nullptr;
};

}  // namespace tb

#pragma once
// One local file to read or write (TFrameSelectFile): a name box with the
// recent names and path completion, "..." for the open or the save dialog,
// and the checks that a name is given and, for reading, that the file is
// there. The backup and restore wizard names its SQL script with it. GUI
// thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "ui/FormStorage.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace tb {

class TComboBoxFilePathAutoComplete;

class TFrameSelectFile : public TCustomBaseFrame,
                         public IImportSimpleFileFrame,
                         public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameSelectFile(QWidget* AParent = nullptr);
    // ASaveMode: the save dialog's button, else the open dialog's.
    static TFrameSelectFile* CreateFrame(QWidget* AParent, bool ASaveMode);
    static TFrameSelectFile* CreateFrameCSV(QWidget* AParent, bool ASaveMode);
    static TFrameSelectFile* CreateFrameSQL(QWidget* AParent, bool ASaveMode);

    QWidget* FrameWidget() override { return this; }
    QString FileName() const override;
    void SetFileName(const QString& AValue) override;
    void SetFileNameIfEmpty(const QString& AValue);
    QString FileDir() const;
    bool IsEmpty() const;
    void EditSetFocus();
    bool CheckIsEmpty() override;
    bool SelectedFileExist() override;
    bool SaveMode() const { return FSaveMode; }
    void SetSaveMode(bool AValue);
    // The dialogs' filter ("Name (*.x)|*.x|...") and default extension.
    void SetDialogFilter(const QString& AFilter, const QString& ADefaultExt);
    QString DialogFilter() const { return FFilter; }
    QString DefaultExt() const { return FDefaultExt; }
    const QString& CSVFilter() const { return FCSVFilter; }
    const QString& SQLFilter() const { return FSQLFilter; }

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    QComboBox* editFileName() const { return FeditFileName; }
    QLabel* lbFileName() const { return FlbFileName; }
    QToolButton* btOpen() const { return FbtOpen; }
    QToolButton* btSave() const { return FbtSave; }

private:
    void SetRequiredLook(bool AOn);
    void OpenClick();
    void SaveClick();

    QLabel* FlbFileName;
    QComboBox* FeditFileName;
    QToolButton* FbtOpen;
    QToolButton* FbtSave;
    TComboBoxFilePathAutoComplete* FAutoComplete;
    bool FSaveMode = false;
    QString FFilter = QStringLiteral("All files (*.*)|*.*");
    QString FDefaultExt = QStringLiteral("csv");
    QString FCSVFilter;
    QString FSQLFilter;
};

// A filter of "Name (*.x)|*.x" pairs as a file dialog's name filters.
QString FileDialogFilterToQt(const QString& AFilter);
// The start of the save dialog: doubled backslashes reduced; the full
// name when its folder exists, else the bare name.
QString SaveDialogStartName(const QString& AText);

}  // namespace tb

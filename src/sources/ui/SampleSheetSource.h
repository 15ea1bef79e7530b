#pragma once
// A sheet source that talks to no service (TSampleSheetSource): its
// answers are set beforehand, and it counts what the source frame asked of
// it. The screenshot tour shows the source frame with it attached, and the
// frame's tests drive the sheet branch through it, until the real sheet
// source exists. GUI thread.

#include "sources/FileSourceGSheets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QComboBox;
class QPushButton;

namespace tb {

class TSampleSheetSource : public IFileSourceGSheets {
public:
    TSampleSheetSource();
    ~TSampleSheetSource() override;

    // The answers.
    bool InitializeResult = true;
    bool OpensOnInitialize = true;  // Initialize leaves a spreadsheet open
    bool AppendSheetResult = true;
    bool PickResult = true;  // Execute picks PickedFileID / PickedFileName
    QString PickedFileID = QStringLiteral("sheet-id-1");
    QString PickedFileName = QStringLiteral("Price list");
    QStringList Titles = {QStringLiteral("Sheet1"), QStringLiteral("Prices")};
    bool VerifiedAccount = true;
    QStringList Accounts = {QStringLiteral("shop@example.com")};
    // What the frame asked.
    int InitializeCalls = 0;
    QStringList AppendedSheets;
    int ExecuteCalls = 0;

    bool Initialize() override;
    bool Execute() override;
    QString SaveSettings() override;
    void LoadSettings(const QString& AValue) override;
    void LoadGSheetsTitles(QStringList& AList) override;
    QStringList GetSheetMacros() const override { return {QStringLiteral("[DATE]")}; }
    bool AppendSheet(const QString& ASheetTitle) override;
    bool ValidateSheetTitle() override;
    bool IsLoadSource() const override { return true; }
    bool IsSaveSource() const override { return true; }
    QString Caption() const override { return QStringLiteral("Google spreadsheets"); }
    QWidget* GetSelectAccountFrame(
        QWidget* AParent, std::function<void()> AOnAccountChange) override;
    QWidget* AddAccountControl() const override;
    QString ServiceName() const override { return FServiceName; }
    void SetServiceName(const QString& AValue) override;
    QString FileName() const override { return FFileName; }
    QString FileID() const override { return FFileID; }
    QString SheetTitle() const override { return FSheetTitle; }
    void SetSheetTitle(const QString& AValue) override { FSheetTitle = AValue; }
    QString InsertSheetTitle() const override { return FInsertSheetTitle; }
    void SetInsertSheetTitle(const QString& AValue) override { FInsertSheetTitle = AValue; }
    TExportSheetAction SheetAction() const override { return FSheetAction; }
    void SetSheetAction(TExportSheetAction AValue) override { FSheetAction = AValue; }
    TActionKind ActionKind() const override { return FActionKind; }
    void SetActionKind(TActionKind AValue) override { FActionKind = AValue; }
    bool Active() const override { return FActive; }
    bool IsVerifiedAccount() const override { return VerifiedAccount && !FServiceName.isEmpty(); }

    void SetActive(bool AValue) { FActive = AValue; }
    void SetFile(const QString& AFileID, const QString& AFileName);
    QComboBox* AccountBox() const;

private:
    QPointer<QWidget> FAccountFrame;
    QComboBox* FAccountBox = nullptr;
    QPushButton* FAddAccount = nullptr;
    std::function<void()> FOnAccountChange;
    QString FServiceName;
    QString FFileID;
    QString FFileName;
    QString FSheetTitle;
    QString FInsertSheetTitle;
    TExportSheetAction FSheetAction = esaReplace;
    TActionKind FActionKind = akExport;
    bool FActive = false;
};

}  // namespace tb

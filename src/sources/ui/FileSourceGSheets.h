#pragma once
// The Google spreadsheet as an import source and an export target
// (IFileSourceGSheets): the account chosen in its account frame, the
// spreadsheet, the sheet and, for an export, what becomes of the sheet,
// kept in TFileSourceGSheetsSettings. The spreadsheet client is its own
// unless the owner sets another. Picking a spreadsheet goes through the
// picker the Drive browser registers (none: nothing is picked). GUI thread.

#include "platform/Exception.h"
#include "sources/FileSourceGSheets.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/ui/FrameSelectAccount.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace tb {

class TOAuth2;
class TGSpreadSheetsReader;

// Lets the user pick a spreadsheet on the account's Drive: its id and title,
// or an empty id when the user cancelled. Throws when the service cannot be
// reached (its message says why).
struct TPickedSpreadsheet {
    QString id;
    QString title;
};
using TGSheetsPicker = std::function<TPickedSpreadsheet(const std::shared_ptr<TOAuth2>&)>;
void SetGSheetsPicker(TGSheetsPicker APicker);

class EFileSourceGSheetsException : public Exception {
public:
    using Exception::Exception;
};

class TFileSourceGSheets : public IFileSourceGSheets {
public:
    TFileSourceGSheets();
    ~TFileSourceGSheets() override;
    TFileSourceGSheets(const TFileSourceGSheets&) = delete;
    TFileSourceGSheets& operator=(const TFileSourceGSheets&) = delete;

    bool Initialize() override;
    bool Execute() override;
    QString SaveSettings() override;
    void LoadSettings(const QString& AValue) override;
    void LoadGSheetsTitles(QStringList& AList) override;
    QStringList GetSheetMacros() const override { return {kSheetDateMacro}; }
    bool IsSheetExist(const QString&) const { return false; }
    bool AppendSheet(const QString& ASheetTitle) override;
    bool ValidateSheetTitle() override;
    bool IsLoadSource() const override { return true; }
    bool IsSaveSource() const override { return true; }
    QString Caption() const override { return QStringLiteral("Google spreadsheets"); }
    QWidget* GetSelectAccountFrame(
        QWidget* AParent, std::function<void()> AOnAccountChange) override;
    QWidget* AddAccountControl() const override;
    QString ServiceName() const override { return FSettings.ServiceName(); }
    void SetServiceName(const QString& AValue) override;
    QString FileName() const override;
    QString FileID() const override;
    QString ViewEditUrl() const;
    QString SheetTitle() const override;
    void SetSheetTitle(const QString& AValue) override;
    QString InsertSheetTitle() const override { return FSettings.InsertSheetTitle(); }
    void SetInsertSheetTitle(const QString& AValue) override
    {
        FSettings.SetInsertSheetTitle(AValue);
    }
    TExportSheetAction SheetAction() const override { return FSettings.FSheetAction; }
    void SetSheetAction(TExportSheetAction AValue) override { FSettings.FSheetAction = AValue; }
    TActionKind ActionKind() const override { return FSettings.FActionKind; }
    void SetActionKind(TActionKind AValue) override { FSettings.FActionKind = AValue; }
    bool Active() const override;
    bool IsVerifiedAccount() const override;

    // The display names of the cloud accounts; the account frame refills.
    void FillCloudStorages(QStringList& AList);
    // The sign-in object of the stored account (null: none of that name).
    std::shared_ptr<TOAuth2> ServiceOAuth2() const;
    TGSpreadSheetsReader* Reader() const { return FReader; }
    // Null gives the source its own client back.
    void SetReader(TGSpreadSheetsReader* AValue);
    const TFileSourceGSheetsSettings& Settings() const { return FSettings; }
    TFrameSelectAccountGoogle* AccountFrame() const { return FFrameSelectAccount; }
    // The date of the "[DATE]" macro (tests set it).
    std::function<QDate()> Today;

private:
    QString expand(const QString& ATitle) const;
    // The insert title for an export that inserts, else the sheet title.
    QString effectiveSheetTitle() const;
    void accountFrameChanged();

    std::unique_ptr<TGSpreadSheetsReader> ownReader_;
    TGSpreadSheetsReader* FReader = nullptr;
    TFileSourceGSheetsSettings FSettings;
    QPointer<TFrameSelectAccountGoogle> FFrameSelectAccount;
    std::function<void()> FOnAccountChange;
};

}  // namespace tb

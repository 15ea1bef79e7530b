#pragma once
// A spreadsheet source an import reads and an export writes instead of a
// file (IFileSourceGSheets): the account, the spreadsheet, the sheet in it
// and, for an export, what becomes of the sheet. The source frame attaches
// one (FileSourceGSheets) and then offers it as a fourth import source and
// a second export target; its account chooser is a frame the source makes
// and the source frame places. Until a real sheet source exists none is
// attached. The thread of the source frame.

#include "sources/FileSourceTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace tb {

class IFileSourceGSheets {
public:
    virtual ~IFileSourceGSheets() = default;

    // Opens the configured spreadsheet and activates the target sheet.
    virtual bool Initialize() = 0;
    // Lets the user pick a spreadsheet; true when one was picked. Throws
    // when the picker cannot reach the service (the caller reports it).
    virtual bool Execute() = 0;
    virtual QString SaveSettings() = 0;
    virtual void LoadSettings(const QString& AValue) = 0;
    // The titles of the open spreadsheet's sheets, else the stored ones.
    virtual void LoadGSheetsTitles(QStringList& AList) = 0;
    virtual QStringList GetSheetMacros() const = 0;
    virtual bool AppendSheet(const QString& ASheetTitle) = 0;
    // True when the effective sheet title has none of ": \ / ?".
    virtual bool ValidateSheetTitle() = 0;
    virtual bool IsLoadSource() const = 0;
    virtual bool IsSaveSource() const = 0;
    virtual QString Caption() const = 0;
    // The account chooser, made on first call and parented by the caller;
    // AOnAccountChange runs after the user chose another account (a later
    // call replaces it; empty: nothing runs).
    virtual QWidget* GetSelectAccountFrame(
        QWidget* AParent, std::function<void()> AOnAccountChange) = 0;
    // The chooser's control a "no account" hint points at (null: none).
    virtual QWidget* AddAccountControl() const = 0;
    virtual QString ServiceName() const = 0;
    virtual void SetServiceName(const QString& AValue) = 0;
    virtual QString FileName() const = 0;
    virtual QString FileID() const = 0;
    virtual QString SheetTitle() const = 0;
    virtual void SetSheetTitle(const QString& AValue) = 0;
    virtual QString InsertSheetTitle() const = 0;
    virtual void SetInsertSheetTitle(const QString& AValue) = 0;
    virtual TExportSheetAction SheetAction() const = 0;
    virtual void SetSheetAction(TExportSheetAction AValue) = 0;
    virtual TActionKind ActionKind() const = 0;
    virtual void SetActionKind(TActionKind AValue) = 0;
    // A spreadsheet is open.
    virtual bool Active() const = 0;
    virtual bool IsVerifiedAccount() const = 0;
};

}  // namespace tb

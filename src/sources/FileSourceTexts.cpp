/*
 * Builds the named message, hint and dialog-filter texts of the file source once, on first use,
 * and looks them up for callers. The first call to FileSourceTexts creates an owner object, then a
 * constant storage under it filled with "name=default text" entries; later calls return that same
 * storage. Both FileSourceText overloads go through that function, so a text can be asked for
 * without any earlier set-up call. The two differ in whether the text found is also formatted with
 * arguments.
 */
#include "sources/FileSourceTexts.h"

#include "foundation/ConstantStorage.h"

#include <QtCore/QObject>

namespace tb {

TConstantStorage& FileSourceTexts()
{
    // The owner gives the storage its section in the language files.
    static QObject* owner = [] {
        // Nothing here deletes the owner or the storage. Both are held by plain static pointers,
        // so no destructor runs at program exit and a reference handed out earlier does not dangle
        // because of static destruction order.
        auto* object = new QObject;
        object->setObjectName(QStringLiteral("FrameSelectFileSource"));
        return object;
    }();
    // This static has to stay below owner, because its initializer passes owner to the
    // constructor. C++ runs the initializer of a local static once, and a second thread arriving
    // meanwhile waits for it to end, so callers never see a half-filled list.
    static TConstantStorage* texts = [] {
        auto* storage = new TConstantStorage(owner);
        storage->setObjectName(QStringLiteral("csFrameSelectFileSource"));
        // The part before the first equals sign is the name callers pass, so renaming an entry
        // means changing its callers too. Placeholders are filled by position: cvAttemptOf takes
        // two integers, the attempt and then the total, and cvAllFiltered takes two strings. A
        // changed default text must keep their number, order and kind. A doubled backslash in
        // these literals is a single backslash character in the text.
        storage->SetConstantList({
            QStringLiteral("cvFileNameNotSepcified=File name is not specified"),
            QStringLiteral("cvPleaseSpecifyIt=Please specify it"),
            QStringLiteral("cvMessageFileNotFound=File is not found: \"%s\"\\n"),
            QStringLiteral("cvCannotRetrieveFile=Cannot retrieve file \"%s\""),
            QStringLiteral("cvError=Error:"),
            QStringLiteral("cvDownloadingFileBytes=Downloading file (%.0n out of %.0n KB)"),
            QStringLiteral("cvDownloadingFilePleaseWait=Downloading file. Please wait..."),
            QStringLiteral("cvDownloadedFileBytes=Downloading file (%.0n KB downloaded)"),
            QStringLiteral("cvAttemptOf=Attempt %d of %d"),
            QStringLiteral("cvRestartAfter=Restart after %d sec"),
            QStringLiteral("cvCannotSaveFile=File you are trying to save to is locked by another "
                           "process or inaccessible."),
            QStringLiteral("cvIncorrectFilename=Filename cannot include incorrect characters"),
            QStringLiteral("cvCannotCreateDirs=Cannot create file \"%s\""),
            QStringLiteral("cvCouldNotDeleteFile=Could not destroy the file %s"),
            QStringLiteral("cvUploadingFilePleaseWait=Uploading file. Please, wait…"),
            QStringLiteral("cvCannotFindFileInArchive=Cannot find supported files in archive"),
            QStringLiteral("frameAutoDetect=Auto detect"),
            QStringLiteral(
                "cvOpenDialogTypeHint=Select source to import file from. If you import local "
                "file from your computer - make sure that the file is not locked by some other "
                "application, e.g. not opened in Excel. If you import file from HTTP URL - make "
                "sure that the file is reachable through a web-browser (simply try to download "
                "it). If you import file from FTP server - make sure to enter correct FTP user "
                "and password."),
            QStringLiteral("cvSaveDialogTypeHint=Specify location to save file to. If you select "
                           "an existing file - it must be writable and it will be overwritten. If "
                           "specified file does not exist - it will be created."),
            QStringLiteral("cvGAccountNotSepcified=Google account is not specified"),
            QStringLiteral("cvCannotOpenSpreadSheet=Cannot open spreadsheet"),
            QStringLiteral("cvCannotCreateSheet=Cannot create sheet"),
            QStringLiteral(
                "cvSheetTitleForbiddenSymbols=Forbidden symbols in sheet title / : ? \\\\"),
            QStringLiteral("cvRefreshTitles=Refreshing spreadsheet titles. Please wait..."),
            QStringLiteral("cvSheetCannotBeEmpty=Sheet title can not be empty"),
            QStringLiteral("cvSheetNameAlreadyExists=A sheet with the name \"%s\" already exists."),
            QStringLiteral("cvReplaceSheetValues=Replace sheet values"),
            QStringLiteral("cvRenameSheet=Rename sheet"),
            QStringLiteral("cvCSVFilter=CSV files (*.csv)|*.csv"),
            QStringLiteral("cvTXTFilter=Text files (*.txt)|*.txt"),
            QStringLiteral("cvXMLFilter=XML files (*.xml)|*.xml"),
            QStringLiteral("cvSQLFilter=SQL script files (*.sql)|*.sql"),
            QStringLiteral("cvZIPFilter=ZIP files (*.zip)|*.zip"),
            QStringLiteral("cvXLSFilter=Microsoft Excel 97-2003 (*.xls)|*.xls"),
            QStringLiteral("cvXLSXFilter=Microsoft Excel (*.xlsx)|*.xlsx"),
            QStringLiteral("cvODSFilter=OpenDocument Spreadsheet (*.ods)|*.ods"),
            QStringLiteral("cvAllFiltered=All suitable files (%s)|%s"),
            QStringLiteral("cvOnlyHttpUrl=Only http:// and https:// addresses can be downloaded"),
        });
        return storage;
    }();
    return *texts;
}

QString FileSourceText(const QString& AName)
{
    return FileSourceTexts().CV(AName);
}

QString FileSourceText(const QString& AName, const QVariantList& AArgs)
{
    // AArgs must match the placeholders of the named text in order, for example {2, 5} for
    // "Attempt %d of %d" to give "Attempt 2 of 5".
    return FileSourceTexts().CVFmt(AName, AArgs);
}

}  // namespace tb

#pragma once
// The error report: a text of technical details, optionally the log files
// of the last days, a screenshot and the structure of the shop database,
// packed into "attachment.zip" and posted over HTTPS with a subject and a
// description to the makers' support service. The dialog shows what goes
// with the report, and every part but the description can be left out.
// SQL shown in a report has the values of password, salt, token and key
// columns masked. The report's files live in a private temporary folder
// that goes with the report.
//
// Main thread; the post runs in a worker thread while a progress window
// counts the bytes.

#include "app/DialogBase.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTemporaryDir;
class QWidget;

namespace tb {

class TMySqlConnection;

// Writes the structure script (CREATE and DROP statements, no data) of the
// connection's database into the file; the backup engine registers it at
// start. False with the errors when it failed.
using TDatabaseStructureWriter = std::function<bool(
    TMySqlConnection& AConnection, const QString& AFileName, QStringList& AErrors)>;
void SetDatabaseStructureWriter(TDatabaseStructureWriter AWriter);

// The statement text with the values of password, salt, token and key
// columns replaced by '***': in "column = 'value'" and in the rows of
// "INSERT INTO t (columns) VALUES (...)".
QString MaskSqlSecrets(const QString& ASql);

// The log files a report takes: created in the current year and month, at
// most 5 days before today (by day number).
struct TLogFileInfo {
    QString FileName;
    QDateTime Created;
};
QStringList SelectReportLogFiles(const QList<TLogFileInfo>& AFiles, const QDate& AToday);

// What the user chose in the dialog.
struct TErrorReportChoice {
    QString Description;
    bool AddScreenshot = true;
    bool AddDatabaseStructure = true;
    bool AddLogFiles = true;
    // Off: "details.txt" holds the description alone.
    bool AddTechnicalInformation = true;
};

class TSendErrorReport : public QObject {
    Q_OBJECT

public:
    // Fills the technical lines that describe this moment (administrator,
    // system report, active form and child window).
    explicit TSendErrorReport(QObject* AOwner = nullptr);
    // Deletes the structure script and the report's temporary folder.
    ~TSendErrorReport() override;

    QStringList& TechnicalInformation() { return FTechnicalInformation; }
    const QImage& Screenshot() const { return FScreenshot; }
    void SetScreenshot(const QImage& AImage) { FScreenshot = AImage; }
    bool DescriptionIsRequired = false;
    bool CanAddDatabaseStructure = true;
    bool CanAddLogFiles = true;
    bool IsExceptionReport = false;

    // The dialog; on "&Send Report" the archive is built and posted and the
    // service's answer shown.
    void ShowSendErrorForm();

    // The steps after the dialog, one by one (tests use them directly).
    // Inserts the description lines at the top of the technical lines.
    void AddDescription(const QString& ADescription);
    // "attachment.zip" with the chosen entries in the report's folder;
    // throws when it cannot be written.
    QString BuildArchive(const TErrorReportChoice& AChoice);
    // "<internal project name> - <version> - [exception]" or "[manual report]".
    QString Subject() const;
    // Posts the archive; the text the information box shows. With a
    // progress window when AShowProgress.
    QString PostReport(const QString& AArchive, bool AShowProgress);

    QString TempFolderPath();
    // The structure script, written on first use; empty when it could not be.
    QString DatabaseStructureFile();

private:
    QStringList ReportLogFiles() const;

    QStringList FTechnicalInformation;
    QString FDetails;  // the text of the last archive's details.txt
    QImage FScreenshot;
    std::unique_ptr<QTemporaryDir> FTempFolder;
    QString FDatabaseStructureFile;
    bool FStructureTried = false;
};

class TfmSendErrorReport : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmSendErrorReport(QWidget* AOwner = nullptr);

    bool DescriptionIsRequired = false;
    void SetCanAddDatabaseStructure(bool AValue) { FCanAddDatabaseStructure = AValue; }
    void SetCanAddLogFiles(bool AValue) { FCanAddLogFiles = AValue; }
    void SetScreenShot(const QImage& AImage) { FScreenShot = AImage; }
    void SetTechnicalInformation(const QString& AText) { FTechnicalInformation = AText; }
    std::function<QString()> OnShowDatabaseStructure;

    TErrorReportChoice Choice() const;
    QString Description() const;
    QPlainTextEdit* mDescription() const { return FDescription; }
    QCheckBox* cbAddScreenshot() const { return FAddScreenshot; }
    QCheckBox* cbAddDatabaseStructure() const { return FAddDatabaseStructure; }
    QCheckBox* cbAddTechnicalInformation() const { return FAddTechnicalInformation; }
    QCheckBox* cbAddLogFiles() const { return FAddLogFiles; }
    QLabel* NewVersionWarning() const { return FWarning; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    QWidget* Group(
        QCheckBox* ABox, const QString& ALinkName, const std::function<void()>& ADetails);

    QLabel* FWarning;
    QPlainTextEdit* FDescription;
    QCheckBox* FAddScreenshot;
    QCheckBox* FAddDatabaseStructure;
    QCheckBox* FAddTechnicalInformation;
    QCheckBox* FAddLogFiles;
    QWidget* FScreenshotGroup = nullptr;
    QWidget* FStructureGroup = nullptr;
    QWidget* FTechnicalGroup = nullptr;
    bool FCanAddDatabaseStructure = true;
    bool FCanAddLogFiles = true;
    QImage FScreenShot;
    QString FTechnicalInformation;
};

// The Help menu's "Report a &Problem...": a report with a required
// description, log files, no screenshot and no database structure.
void ShowManualErrorReport();

}  // namespace tb

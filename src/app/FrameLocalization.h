#pragma once
// The preferences page "Localization": the installed interface languages
// (the active one marked), the languages the translation service offers,
// download of a language file and activation of the chosen language.
//
// The translation service is an optional library next to the program
// ("libcrowdin.so", the exports "getLanguages" and "downloadLanguage");
// without it the page lists the installed languages only. The offered list
// is read by a worker thread and merged in the main thread. GUI thread.

#include "app/CustomBaseFrame.h"
#include "app/DialogBase.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

// The two exports of the translation library, loaded for each call and
// freed after it. Any thread.
class TTranslationLibrary {
public:
    // The library's path: the program's folder + "libcrowdin.so"; tests
    // may name another.
    static QString& LibraryPath();
    // The offered languages, one line each ("name=...","code=...",...);
    // empty (and logged) when the library is missing or fails.
    static QStringList GetLanguages(
        const QString& AProject, const QString& AKey, const QString& AImagesDir);
    static bool DownloadLanguage(const QString& AProject, const QString& AKey, const QString& ACode,
        const QString& ALanguagesDir);
};

struct TLanguageRow {
    QString Name;
    QString Code;
    int TranslatedProgress = 0;  // -1: an installed file of unknown progress
    int ApprovedProgress = 0;
    int Phrases = 0;
    QString CrowdinLink;
    QDateTime LastUpdate;
    int LangID = 0;
    int Status = 2;  // 0 active, 1 installed, 2 available for download
};

class TFrameLocalization : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameLocalization(QWidget* AParent = nullptr);
    ~TFrameLocalization() override;

    void SetProject(const QString& AProjName, const QString& AApiKey);
    // Installed languages, then the offered ones in a worker thread.
    void PrepareInstalledLangs();
    // Merges offered-language lines into the rows (main thread).
    void MergeOfferedLanguages(const QStringList& ALines);
    // Activates the current row's language, downloading it first when needed.
    void ActivateSelectedLanguage();
    bool CanActivate() const;

    const QList<TLanguageRow>& Rows() const { return FRows; }
    QTreeWidget* LangList() const { return FList; }
    void SelectRow(int ARow);
    // Waits for a list query still running (tests, and the refresh button).
    void WaitForLanguageList();

private:
    bool LoadAppLanguage(TLanguageRow& ARow);
    void ShowRows();
    void StartLanguageListThread();

    QString FprojName;
    QString FapiKey;
    QString LangImagesDir;
    QList<TLanguageRow> FRows;
    QTreeWidget* FList;
    QPushButton* FRefresh;
    QPushButton* FActivate;
    QPointer<QThread> FGetLangListThread;
    bool FisLoadingLanguages = false;
};

// The dialog that shows the page on its own (the "Other languages..."
// entry of the main window's language menu).
class TfmLocalization : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmLocalization(QWidget* AOwner = nullptr);
    TFrameLocalization* Frame() const { return FFrame; }

private:
    TFrameLocalization* FFrame;
};

}  // namespace tb

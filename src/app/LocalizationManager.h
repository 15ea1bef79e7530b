#pragma once
// Interface languages. Language files (".lng" in "Languages" under the data
// folder) translate the windows and the named texts; this manager finds
// them, chooses the start language, remembers the user's choice in the
// setting "CurrentAppLanguage", re-translates every open window on a change
// and tells its subscribers.
//
// A language file is text (UTF-8, or UTF-16 with its byte-order mark) of
// name=value lines: the header lines "LANGID" (the decimal language id) and
// "LastModified" ("yyyy-MM-dd H:mm:ss") before the first section, then one
// section per window, "[fmMain]", with "Caption" for the window's title and
// "<component>.<property>" for its controls and actions (properties
// "Caption", "Hint", "TextHint"), and the section "[$CONSTANTS]" with the
// named texts. "\n", "\t" and "\\" in a value stand for a line break, a tab
// and a backslash; lines beginning with ";" are comments.
//
// A translation whose placeholders ("%s", "%d", "%1" ...) differ from the
// built-in text's is not used: the built-in text stays, so a language file
// can neither break a formatted message nor change what it says.
//
//     label->setText(LangText(QStringLiteral("cvPleaseWait"), QStringLiteral("Please wait...")));
//
// GUI thread.

#include "foundation/Observable.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tb {

struct TLanguageFile {
    QString Name;  // the file name without ".lng"
    int LangId = 0;
    QString FileName;  // empty for the built-in language
    QDateTime LastModified;
    // section -> key -> text
    QHash<QString, QHash<QString, QString>> Sections;

    // Reads a language file; false when it cannot be read.
    bool Load(const QString& AFileName);
};

class TTbLocalizationManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kBuiltInLangId = 1033;

    explicit TTbLocalizationManager(QObject* AOwner = nullptr);
    ~TTbLocalizationManager() override;

    // Chooses and sets the start language (the stored choice, else the
    // user's own language when a file has it, else the built-in one).
    void Initialize();
    // Reads the ".lng" files of the languages folder again.
    void RescanLanguages();
    // The language names in list order, then "Other languages..." when
    // OnShowOtherLanguages is set.
    void FillLanguagesList(QStringList& AList) const;
    void SetCurrentLangIndex(int AIndex);
    void SetCurrentLangId(int ALangId);
    int GetCurrentLangId() const { return FCurrentLangId; }
    int GetCurrentLangIndex() const;
    QString GetCurrentLangName() const;
    bool IsInitializing() const { return FIsInitializing; }
    // The languages in list order, the built-in one first.
    const std::vector<TLanguageFile>& Languages() const { return FLanguages; }

    // The folder of the language files (data folder + "Languages/");
    // tests may point it elsewhere.
    QString LanguagesDir() const;
    void SetLanguagesDir(const QString& AFolder) { FLanguagesDir = AFolder; }

    // The current language's text for a window's key, or ABuiltIn.
    QString Translate(const QString& ASection, const QString& AKey, const QString& ABuiltIn) const;
    // Applies the current language to a window and everything on it.
    void TranslateForm(QWidget* AForm);

    // Whether two texts have the same placeholders.
    static bool SamePlaceholders(const QString& ABuiltIn, const QString& ATranslated);

    TObservable& CurrLangChangedNotif() { return *FCurrLangChangedNotif; }
    TObservable& LangListChangedNotif() { return *FLangListChangedNotif; }
    std::function<void()> OnShowOtherLanguages;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    const TLanguageFile* Current() const;
    void TranslateAll();

    std::vector<TLanguageFile> FLanguages;  // the built-in one first
    int FCurrentLangId = kBuiltInLangId;
    bool FIsInitializing = false;
    QString FLanguagesDir;
    TTbLocalizationManager* FPreviousShowTranslator = nullptr;
    std::unique_ptr<TObservable> FCurrLangChangedNotif;
    std::unique_ptr<TObservable> FLangListChangedNotif;
};

// The process-wide manager, made on first use (owned by the application).
TTbLocalizationManager& LocalizationManager();
// A named text in the current language ("[$CONSTANTS]"), or ABuiltIn.
QString LangText(const QString& AName, const QString& ABuiltIn);

}  // namespace tb

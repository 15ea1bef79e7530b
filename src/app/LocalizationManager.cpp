/*
 * Puts the program's windows and messages into the language of a *.lng file. Initialize scans the
 * folder and chooses a language; SetCurrentLangId makes it current, retranslates the existing
 * top-level windows and tells the observers, while an event filter on the application catches
 * windows shown later. Lookups go through Translate by section and key and fall back to the
 * built-in text. That text is kept as a property on the translated object, so each change of
 * language starts from the original. The first entry of FLanguages is the built-in language and
 * has no file.
 */
#include "app/LocalizationManager.h"

#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace tb {

namespace {

// The section for texts that belong to no window; LangText reads from it.
const QString kConstants = QStringLiteral("$CONSTANTS");
const QString kOtherLanguages = QStringLiteral("Other languages...");
const QString kSettingName = QStringLiteral("CurrentAppLanguage");
// A property on a translated window that holds the language id last applied to it. The event
// filter compares it with the current id.
const char* const kAppliedLang = "tbLangApplied";

// The manager made last translates the windows as they are shown (one for
// the program; a test's own one stands in front of it while it lives).
TTbLocalizationManager* gShowTranslator = nullptr;

// Turns the written forms of newline, tab and backslash into the characters, in one pass from the
// left. Two backslashes followed by an n therefore give a backslash and an n, not a newline. An
// unknown pair, or a backslash at the very end, is kept as it stands.
QString Unescape(const QString& AValue)
{
    QString out;
    out.reserve(AValue.size());
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue[i];
        if (c == u'\\' && i + 1 < AValue.size()) {
            const QChar n = AValue[i + 1];
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (n == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The placeholders of a text: printf-style ones in order, numbered ones
// ("%1") as a sorted list, since a translation may reorder those.
QStringList Placeholders(const QString& AText)
{
    // The numbered form is tried before the printf form, and its lookahead refuses digits that
    // lead into a width or a conversion letter. "%1" followed by a space is numbered, while "%5d"
    // and "%5.2f" fall to the printf part.
    static const QRegularExpression spec(QStringLiteral(
        "%(%|[0-9]{1,2}(?![0-9.sdfxugecnp])|[-+ #0]*[0-9]*(\\.[0-9]+)?[sdfxugecnpSDU])"));
    QStringList printf;
    QStringList numbered;
    for (auto it = spec.globalMatch(AText); it.hasNext();) {
        const QString found = it.next().captured();
        // Prints a percent sign and takes no argument, so a translation may have more or fewer of
        // them.
        if (found == QLatin1String("%%"))
            continue;
        // Numbered ones end in a digit. Of the others just the conversion letter counts, in lower
        // case, so "%5d" and "%d" are equal and a translation may change the width.
        if (found.size() > 1 && found[1].isDigit() && !found.back().isLetter())
            numbered.append(found);
        else
            printf.append(found.right(1).toLower());
    }
    std::sort(numbered.begin(), numbered.end());
    // The bar keeps the two groups apart in the comparison. "%1 of %2" equals "%2 of %1" after
    // sorting, but "%s %d" differs from "%d %s", because printf arguments are taken in order.
    return printf + QStringList{QStringLiteral("|")} + numbered;
}

// The stored built-in text of a property, kept the first time a window is
// translated, so that a later language (or the built-in one) starts from it.
QString BuiltIn(QObject* AObject, const char* AProperty, const QString& ACurrent)
{
    const QByteArray key = QByteArray("tbLangBuiltIn_") + AProperty;
    const QVariant stored = AObject->property(key.constData());
    // Once stored, this text wins over ACurrent, which by then may be a translation into another
    // language.
    if (stored.isValid())
        return stored.toString();
    AObject->setProperty(key.constData(), ACurrent);
    return ACurrent;
}

// The language id of the user's own language (-1 for one we do not map).
int UserLangId()
{
    // Maps by language alone and ignores the region, so a British and an American system both give
    // 1033. The -1 for the rest matches no loaded file, since Load insists on a positive id.
    static const QHash<int, int> ids = {{QLocale::English, 1033}, {QLocale::German, 1031},
        {QLocale::French, 1036}, {QLocale::Spanish, 3082}, {QLocale::Italian, 1040},
        {QLocale::Dutch, 1043}, {QLocale::Russian, 1049}, {QLocale::Polish, 1045},
        {QLocale::Portuguese, 2070}, {QLocale::Ukrainian, 1058}, {QLocale::Czech, 1029},
        {QLocale::Swedish, 1053}, {QLocale::Turkish, 1055}, {QLocale::Danish, 1030},
        {QLocale::Finnish, 1035}, {QLocale::Greek, 1032}, {QLocale::Hungarian, 1038}};
    return ids.value(int(QLocale::system().language()), -1);
}

}  // namespace

// Reads an ini-like file: LANGID and LastModified before the first section, then key=value lines
// in sections. It returns false when the file cannot be opened or gives no positive LANGID. In the
// latter case the fields are already filled, so the caller has to discard the object.
bool TLanguageFile::Load(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QString text;
    // The byte order mark selects the encoding, and UTF-8 is assumed without one. The mark is cut
    // off, as it would otherwise stick to the first key or section name.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        auto decoder = QStringDecoder(
            bytes.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
    }
    FileName = AFileName;
    Name = QFileInfo(AFileName).completeBaseName();
    Sections.clear();
    QString section;
    for (QString line : text.split(u'\n')) {
        // Splitting at the newline leaves the carriage return of a Windows line ending, which
        // would become part of the value because values are not trimmed.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without an equals sign and lines without anything in front of it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first equals sign separates, so "Title=a=b" gives the value "a=b". Spaces around the
        // value are kept, since a text may need them, while the key is trimmed.
        const QString value = Unescape(line.mid(eq + 1));
        if (section.isEmpty()) {
            if (key.compare(QLatin1String("LANGID"), Qt::CaseInsensitive) == 0)
                LangId = value.trimmed().toInt();
            else if (key.compare(QLatin1String("LastModified"), Qt::CaseInsensitive) == 0)
                LastModified =
                    QDateTime::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd H:mm:ss"));
            continue;
        }
        Sections[section].insert(key, value);
    }
    return LangId > 0;
}

// ---------------------------------------------------------------------------

TTbLocalizationManager::TTbLocalizationManager(QObject* AOwner)
    : QObject(AOwner), FCurrLangChangedNotif(std::make_unique<TObservable>()),
      FLangListChangedNotif(std::make_unique<TObservable>())
{
    setObjectName(QStringLiteral("LocalizationManager"));
    TLanguageFile builtIn;
    builtIn.Name = QStringLiteral("English");
    builtIn.LangId = kBuiltInLangId;
    // Must be entry 0: RescanLanguages keeps exactly this one, and GetCurrentLangIndex falls back
    // to it. Its empty FileName makes Translate return the built-in texts.
    FLanguages.push_back(builtIn);
    FPreviousShowTranslator = gShowTranslator;
    gShowTranslator = this;
    // A filter on the application object sees the events of the windows too, so no window has to
    // register itself.
    if (qApp)
        qApp->installEventFilter(this);
}

TTbLocalizationManager::~TTbLocalizationManager()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // Hands the role back to the manager that had it before. If a newer manager has taken over,
    // the pointer is left to that one.
    if (gShowTranslator == this)
        gShowTranslator = FPreviousShowTranslator;
}

QString TTbLocalizationManager::LanguagesDir() const
{
    return FLanguagesDir.isEmpty() ? GetLanguagesDir() : FLanguagesDir;
}

void TTbLocalizationManager::RescanLanguages()
{
    // Drops the languages read from files, which invalidates pointers obtained from Current.
    FLanguages.resize(1);
    const QDir dir(LanguagesDir());
    // Sorted by name, which settles who wins when two files share a language id: with "a.lng" and
    // "b.lng" both at 1031 the first is kept.
    const QStringList files =
        dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        TLanguageFile language;
        if (!language.Load(dir.filePath(name))) {
            LogStr(QStringLiteral("Not a language file: ") + name,
                QStringLiteral("TTbLocalizationManager.RescanLanguages"));
            continue;
        }
        // One file per language id; the built-in language stays built in.
        const bool taken = std::any_of(FLanguages.begin(), FLanguages.end(),
            [&](const TLanguageFile& A) { return A.LangId == language.LangId; });
        if (!taken)
            FLanguages.push_back(std::move(language));
    }
    FLangListChangedNotif->ExecuteAllEvents(this);
}

void TTbLocalizationManager::FillLanguagesList(QStringList& AList) const
{
    // Positions in this list equal those in FLanguages, with the extra entry last;
    // SetCurrentLangIndex depends on that order.
    AList.clear();
    for (const TLanguageFile& language : FLanguages)
        AList.append(language.Name);
    if (OnShowOtherLanguages)
        AList.append(kOtherLanguages);
}

// Takes a position from FillLanguagesList. With three languages 0 to 2 select one, 3 calls
// OnShowOtherLanguages if it is set, and other values are ignored.
void TTbLocalizationManager::SetCurrentLangIndex(int AIndex)
{
    if (AIndex >= 0 && AIndex < int(FLanguages.size()))
        SetCurrentLangId(FLanguages[size_t(AIndex)].LangId);
    else if (AIndex == int(FLanguages.size()) && OnShowOtherLanguages)
        OnShowOtherLanguages();
}

void TTbLocalizationManager::SetCurrentLangId(int ALangId)
{
    const auto found = std::find_if(FLanguages.begin(), FLanguages.end(),
        [&](const TLanguageFile& A) { return A.LangId == ALangId; });
    // An id without a loaded language changes nothing.
    if (found == FLanguages.end())
        return;
    // During Initialize even the id already current is applied, so that windows and observers are
    // brought up to date at the start.
    if (!FIsInitializing && ALangId == FCurrentLangId)
        return;
    // The id has to be set before TranslateAll, because Translate finds the language through it.
    // Observers come last and see windows already translated. They must not rescan the languages,
    // since found points into FLanguages and is used again below.
    FCurrentLangId = ALangId;
    TranslateAll();
    FCurrLangChangedNotif->ExecuteAllEvents(this);
    // A language chosen by Initialize is not written back, so one derived from the system keeps
    // following the system until the user makes a choice.
    if (!FIsInitializing) {
        try {
            // The choice alone: a full save here would write the edits of a
            // preferences dialog still open (its pages, its profiles and
            // their passwords) before the user said OK.
            ManagerSettings().SetSettings(kSettingName, found->Name);
            ManagerSettings().SaveGlobalValueToRegistry(kSettingName);
        } catch (const std::exception& E) {
            // The language stays switched for this run even when storing the choice fails.
            LogStr(ExceptionText(E), QStringLiteral("TTbLocalizationManager.SetCurrentLangId"));
        }
    }
}

int TTbLocalizationManager::GetCurrentLangIndex() const
{
    for (size_t i = 0; i < FLanguages.size(); ++i) {
        if (FLanguages[i].LangId == FCurrentLangId)
            return int(i);
    }
    // After a rescan the current language may be gone; the index then names the built-in one,
    // whereas Current returns null and GetCurrentLangName an empty text.
    return 0;
}

QString TTbLocalizationManager::GetCurrentLangName() const
{
    const TLanguageFile* language = Current();
    return language ? language->Name : QString();
}

void TTbLocalizationManager::Initialize()
{
    FIsInitializing = true;
    try {
        RescanLanguages();
        QString wanted;
        if (ManagerSettingsAssigned() && ManagerSettings().ValuePresent(kSettingName)) {
            wanted = ManagerSettings().GetSettings(kSettingName);
        } else {
            // The user's own language, when a file has it.
            const int userLangId = UserLangId();
            for (const TLanguageFile& language : FLanguages) {
                if (language.LangId == userLangId)
                    wanted = language.Name;
            }
        }
        QStringList names;
        FillLanguagesList(names);
        const int index = int(names.indexOf(wanted));
        // An empty or unknown name gives -1 and leaves the language as it is. The upper limit
        // shuts out the "Other languages..." entry, which would otherwise open its handler at
        // startup.
        if (index >= 0 && index < int(FLanguages.size()))
            SetCurrentLangIndex(index);
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TTbLocalizationManager.Initialize"));
    }
    // Stands after the catch so that a failed start also ends the initializing state; later
    // choices would otherwise not be stored.
    FIsInitializing = false;
}

// The pointer leads into FLanguages and holds until the next rescan.
const TLanguageFile* TTbLocalizationManager::Current() const
{
    for (const TLanguageFile& language : FLanguages) {
        if (language.LangId == FCurrentLangId)
            return &language;
    }
    return nullptr;
}

bool TTbLocalizationManager::SamePlaceholders(const QString& ABuiltIn, const QString& ATranslated)
{
    return Placeholders(ABuiltIn) == Placeholders(ATranslated);
}

QString TTbLocalizationManager::Translate(
    const QString& ASection, const QString& AKey, const QString& ABuiltIn) const
{
    const TLanguageFile* language = Current();
    if (!language || language->FileName.isEmpty())
        return ABuiltIn;
    const auto section = language->Sections.constFind(ASection);
    if (section == language->Sections.cend())
        return ABuiltIn;
    const auto found = section->constFind(AKey);
    // A key with an empty value counts as not translated, so a half-finished file shows built-in
    // texts and not blank captions.
    if (found == section->cend() || found->isEmpty())
        return ABuiltIn;
    // Callers fill in their arguments to suit the built-in text. A translation with "%d" in place
    // of "%s" would make the formatting read the wrong kind of argument, so it is rejected and
    // logged.
    if (!SamePlaceholders(ABuiltIn, *found)) {
        LogStr(QStringLiteral("The translation of %1.%2 in %3 has other placeholders than the "
                              "program's text and is not used")
                   .arg(ASection, AKey, language->Name),
            QStringLiteral("TTbLocalizationManager.Translate"));
        return ABuiltIn;
    }
    return *found;
}

void TTbLocalizationManager::TranslateForm(QWidget* AForm)
{
    if (!AForm)
        return;
    // The object name selects the section in the file, so renaming a window or one of its widgets
    // in code disconnects its translations.
    const QString section = AForm->objectName();
    if (section.isEmpty())
        return;
    // Marks the window for the event filter, which then leaves it alone until the language
    // changes.
    AForm->setProperty(kAppliedLang, FCurrentLangId);
    if (AForm->isWindow())
        AForm->setWindowTitle(Translate(section, QStringLiteral("Caption"),
            BuiltIn(AForm, "windowTitle", AForm->windowTitle())));
    // Builds keys such as "btnOk.Caption". The file's names Caption, TextHint and Hint differ from
    // the Qt property names under which BuiltIn stores the originals.
    const auto key = [](const QObject* AObject, const char* AProperty) {
        return AObject->objectName() + u'.' + QLatin1String(AProperty);
    };
    // The search covers descendants at every depth, so widgets in nested frames are looked up in
    // this window's section. Those without a name have no key and are passed over.
    for (QWidget* widget : AForm->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(Translate(
                section, key(button, "Caption"), BuiltIn(button, "text", button->text())));
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(
                Translate(section, key(label, "Caption"), BuiltIn(label, "text", label->text())));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            group->setTitle(
                Translate(section, key(group, "Caption"), BuiltIn(group, "title", group->title())));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setPlaceholderText(Translate(section, key(edit, "TextHint"),
                BuiltIn(edit, "placeholderText", edit->placeholderText())));
        }
        // Widgets that never had a hint are skipped. The stored property covers one whose hint is
        // empty at the moment but was recorded earlier.
        if (!widget->toolTip().isEmpty() || widget->property("tbLangBuiltIn_toolTip").isValid())
            widget->setToolTip(Translate(
                section, key(widget, "Hint"), BuiltIn(widget, "toolTip", widget->toolTip())));
    }
    // Finds actions by their QObject parent; one shown in this window but owned by an object
    // outside it is not reached.
    for (QAction* action : AForm->findChildren<QAction*>()) {
        if (action->objectName().isEmpty())
            continue;
        action->setText(
            Translate(section, key(action, "Caption"), BuiltIn(action, "text", action->text())));
        if (!action->toolTip().isEmpty() || action->property("tbLangBuiltIn_toolTip").isValid())
            action->setToolTip(Translate(
                section, key(action, "Hint"), BuiltIn(action, "toolTip", action->toolTip())));
    }
}

void TTbLocalizationManager::TranslateAll()
{
    // A program with a plain QCoreApplication, or none yet, has no widgets to go through.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* form : QApplication::topLevelWidgets())
        TranslateForm(form);
}

bool TTbLocalizationManager::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A window shown for the first time, or since a change, is translated.
    if (AEvent->type() == QEvent::Show && gShowTranslator == this) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && widget->isWindow() && !widget->objectName().isEmpty()) {
            const QVariant applied = widget->property(kAppliedLang);
            // A window not translated before already shows the built-in texts and needs work just
            // for another language. One translated earlier is redone whenever its id differs, also
            // on the way back to the built-in language.
            if (applied.isValid() ? applied.toInt() != FCurrentLangId
                                  : FCurrentLangId != kBuiltInLangId)
                TranslateForm(widget);
        }
    }
    // The event is passed on and not consumed, so the window still gets its show event.
    return QObject::eventFilter(AWatched, AEvent);
}

TTbLocalizationManager& LocalizationManager()
{
    // The application object owns the manager and deletes it; the guarded pointer then turns null,
    // and a later call makes a new one in place of using a dead object.
    static QPointer<TTbLocalizationManager> instance;
    if (!instance)
        instance = new TTbLocalizationManager(QCoreApplication::instance());
    return *instance;
}

// Looks the text up at the time of the call, so a result kept by the caller does not follow a
// later change of language.
QString LangText(const QString& AName, const QString& ABuiltIn)
{
    return LocalizationManager().Translate(kConstants, AName, ABuiltIn);
}

}  // namespace tb

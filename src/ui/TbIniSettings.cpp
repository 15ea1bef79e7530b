/*
 * Keeps a parsed copy of the settings file in memory only while a bracket is open, counted by
 * depth_. The getters read that copy and answer with the default when there is none. The setters
 * all go through write, which changes the copy and saves the file at once, opening a bracket of
 * its own when the caller has not.
 */
#include "ui/TbIniSettings.h"

#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "settings/IniFile.h"

#include <QtCore/QDir>

#include <exception>

namespace tb {

// The path is worked out once, on the first call; after that only SetIniFileName moves the
// instance to another file.
TTbIniSettings& TTbIniSettings::GetIniSettings()
{
    static TTbIniSettings instance(
        QDir(GetUserDataDir(true)).filePath(QStringLiteral("settings.ini")));
    return instance;
}

TTbIniSettings::TTbIniSettings(const QString& AIniFileName) : FIniFileName(AIniFileName) { }

TTbIniSettings::~TTbIniSettings() = default;

void TTbIniSettings::SetIniFileName(const QString& AFileName)
{
    FIniFileName = AFileName;
    if (FIniFile)
        BeginModifying();
}

void TTbIniSettings::BeginModifying()
{
    ++depth_;
    try {
        // A nested call reads the file again too; values written earlier in the outer bracket
        // survive because write has already saved them.
        FIniFile = std::make_unique<TTbIniFile>(FIniFileName);
    } catch (const std::exception& e) {
        // An unreadable file reads as empty: every value is its default.
        LogException(e, QStringLiteral("TTbIniSettings.BeginModifying"));
        FIniFile = std::make_unique<TTbIniFile>();
    }
}

void TTbIniSettings::EndModifying()
{
    // Begin, Begin, End leaves depth 1 and the copy in place; the clamp keeps a surplus End from
    // going below 0.
    depth_ = std::max(0, depth_ - 1);
    if (depth_ == 0)
        FIniFile.reset();
}

bool TTbIniSettings::GetBoolean(const QString& AName, bool ADefault) const
{
    const QString text = GetString(AName, QString()).trimmed();
    if (text.isEmpty())
        return ADefault;
    bool ok = false;
    // Any whole number other than 0 is true, so "2" is true, while "yes" falls through to the
    // default.
    const int number = text.toInt(&ok);
    if (ok)
        return number != 0;
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

int TTbIniSettings::GetInteger(const QString& AName, int ADefault) const
{
    bool ok = false;
    const int number = GetString(AName, QString()).trimmed().toInt(&ok);
    return ok ? number : ADefault;
}

QString TTbIniSettings::GetString(const QString& AName, const QString& ADefault) const
{
    if (!FIniFile)
        return ADefault;
    if (!FIniFile->ValueExists(Section(), AName))
        return ADefault;
    return FIniFile->ReadString(Section(), AName, ADefault);
}

void TTbIniSettings::write(const QString& AName, const QString& AValue)
{
    const bool bracketed = FIniFile != nullptr;
    if (!bracketed)
        BeginModifying();
    // Runs on a throw from the save as well, so a bracket opened here is closed either way.
    const TScopeExit end([this, bracketed] {
        if (!bracketed)
            EndModifying();
    });
    FIniFile->WriteString(Section(), AName, AValue);
    FIniFile->SaveToFile(FIniFileName, TIniEncoding::Ansi, TIniLayout::WindowsProfile);
}

void TTbIniSettings::SetBoolean(const QString& AName, bool AValue)
{
    write(AName, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TTbIniSettings::SetInteger(const QString& AName, int AValue)
{
    write(AName, QString::number(AValue));
}

void TTbIniSettings::SetString(const QString& AName, const QString& AValue)
{
    write(AName, AValue);
}

}  // namespace tb

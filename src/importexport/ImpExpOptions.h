#pragma once
// The named option values the older import and export engines are driven
// by (TOutPutOptions, TImportOutPutOptions), the additional options an
// entity's options frame adds (TImpExpOption), and the text forms a saved
// configuration keeps them in (the column links among them):
// compound texts whose every value is followed by OptionSeparator(), and
// relation expressions with their line breaks written as NewLineMarker().
// Value types: one thread at a time.

#include "foundation/Exception.h"
#include "foundation/FormatSettings.h"
#include "importexport/PreImportModel.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <map>
#include <memory>

namespace tb {

// "~|[{|}--->{|}]|~": ends every value of a compound option text.
const QString& OptionSeparator();
// "~|([NEWLINESYMBOL])|~": a CR LF inside a stored relation expression.
const QString& NewLineMarker();

// The values in order, each followed by the separator (no values: the
// separator alone).
QString JoinOptionTokens(const QStringList& AValues);
// The text before the first separator; that text and the separator are
// removed from AText (no separator: the whole rest).
QString ExtractOptionToken(QString& AText);
// A number: false for 0, true otherwise; "True"/"False" in any letter case;
// anything else gives ADefault.
bool OptionTextToBoolean(const QString& AText, bool ADefault);

// The eight format members in their stored order: decimal, thousand, date
// and time separators, short and long date, short and long time formats.
QString FormatSettingsToOptionText(const TFormatSettings& AValue);
// A non-empty token replaces its member (a separator takes its first
// character); an empty or missing token keeps it.
void ReadFormatSettingsOptionText(const QString& AText, TFormatSettings& AValue);

// Per relation: label, column in decimal, expression (line breaks as the
// marker), "-1"/"0" for the field-value flag.
QString ImportRelationsToOptionText(const TImportRelations& ARelations);
// Adds or replaces every relation of the text (a column that is no number
// reads -1, the flag defaults to false); stops at a blank rest.
void ReadImportRelationsOptionText(const QString& AText, TImportRelations& ARelations);

// An additional option of an entity's options frame.
struct TImpExpOption {
    QString Name;
    QVariant Value;
    QString Caption;
    QString DisplayValue;
};
using TImpExpOptionList = QList<TImpExpOption>;

class EImpExpOptionNotFound : public Exception {
public:
    using Exception::Exception;
};

// Named option values; an option exists from the first time it is written.
class TOutPutOptions {
public:
    class TOption {
    public:
        QVariant Value;
        // A Boolean reads "True"/"False"; empty by default.
        QString AsString() const;
        int AsInteger() const;  // 0 by default
        bool AsBoolean() const;  // false by default
    };

    TOutPutOptions() = default;
    virtual ~TOutPutOptions() = default;
    TOutPutOptions(const TOutPutOptions&) = delete;
    TOutPutOptions& operator=(const TOutPutOptions&) = delete;

    // Throws EImpExpOptionNotFound for a name never written (names compare
    // exactly).
    const TOption& GetOption(const QString& AName) const;
    bool ContainsOption(const QString& AName) const;
    void SetOption(const QString& AName, const QVariant& AValue);
    QStringList OptionNames() const;
    void Clear() { FOptionsList.clear(); }

    TFormatSettings& FormatSettings() { return FFormatSettings; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }
    QString FormatSettingsAsString() const { return FormatSettingsToOptionText(FFormatSettings); }
    void SetFormatSettingsAsString(const QString& AText)
    {
        ReadFormatSettingsOptionText(AText, FFormatSettings);
    }

private:
    std::map<QString, TOption> FOptionsList;
    TFormatSettings FFormatSettings = GetUserFormatSettings();
};

class TImportOutPutOptions : public TOutPutOptions {
public:
    TImportOutPutOptions();
    QString ConfigName;
    // The relations of the import; the controller points it at the
    // pre-import model's own dictionary, so that relations a configuration
    // loads are at once the model's. Not owned; by default a private one.
    TImportRelations* ImportRelations = nullptr;

private:
    std::unique_ptr<TImportRelations> FOwnRelations;
};

}  // namespace tb

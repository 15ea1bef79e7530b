/*
 * Translates import and export settings between three forms: the named lines of a saved
 * configuration, the option objects, and the options tables that hold display text. The
 * constructor registers a getter and a setter for the stored properties; applying a configuration
 * runs the setters in registration order, and producing its lines runs the getters. Most setters
 * end in FillSingleExportOption, which writes display text and value together. With a view
 * attached the setters also push their values into it, and FillExportOptions and FillImportOptions
 * read its current state back; without a view the setters still fill tables and options.
 */
#include "importexport/ImpExpAgentOfSetting.h"

#include "foundation/LogFacade.h"
#include "foundation/StringListCollection.h"
#include "foundation/TextHelpers.h"
#include "foundation/VariantConv.h"
#include "importexport/SavedConfigurations.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

const QString kAgentYes = QStringLiteral("Yes");
const QString kAgentNo = QStringLiteral("No");
const QString kAgentAllRows = QStringLiteral("All Rows");
const QString kAgentTab = QStringLiteral("\t");

// The number is the longest display text the table keeps for that field. SetText cuts the rest,
// while the value put into the options is not shortened: a FileForExport text of 600 characters
// shows its first 500.
std::vector<TImpExpOptionsTable::TField> ExportTableFields()
{
    return {{QStringLiteral("FileForExport"), 500}, {QStringLiteral("Fields"), 1000},
        {QStringLiteral("FieldLabels"), 1000}, {QStringLiteral("FieldsAsString"), 1000},
        {QStringLiteral("QuoteCharacter"), 50}, {QStringLiteral("Delimiter"), 10},
        {QStringLiteral("ExportMethod"), 200}, {QStringLiteral("MVSeparator"), 5},
        {QStringLiteral("LongDate"), 60}, {QStringLiteral("ShortDate"), 60},
        {QStringLiteral("ShortTime"), 60}, {QStringLiteral("LongTime"), 60},
        {QStringLiteral("Thousand"), 5}, {QStringLiteral("Date"), 5}, {QStringLiteral("Time"), 5},
        {QStringLiteral("Decimal"), 5}, {QStringLiteral("UseQuoteCharacter"), 20},
        {QStringLiteral("FirstRowIsNames"), 20}, {QStringLiteral("IDList"), 20}};
}

// NV_FirstImportLine and NV_LastImportLine carry the numeric bounds of the import, and Range
// carries their readable form, so SetRange and FillImportOptions have to write the three together.
std::vector<TImpExpOptionsTable::TField> ImportTableFields()
{
    return {{QStringLiteral("FileForImport"), 500}, {QStringLiteral("QuoteCharacter"), 50},
        {QStringLiteral("Delimiter"), 10}, {QStringLiteral("ImportMethod"), 200},
        {QStringLiteral("MVSeparator"), 5}, {QStringLiteral("FileCharSet"), 20},
        {QStringLiteral("LongDate"), 60}, {QStringLiteral("ShortDate"), 60},
        {QStringLiteral("ShortTime"), 60}, {QStringLiteral("LongTime"), 60},
        {QStringLiteral("Thousand"), 5}, {QStringLiteral("Date"), 5}, {QStringLiteral("Time"), 5},
        {QStringLiteral("Decimal"), 5}, {QStringLiteral("UseQuoteCharacter"), 20},
        {QStringLiteral("FirstRowIsNames"), 20}, {QStringLiteral("ImportRelations"), 300},
        {QStringLiteral("IdentificationFields"), 300}, {QStringLiteral("FileSource"), 20},
        {QStringLiteral("Range"), 100}, {QStringLiteral("NeedAutoImportSnapShot"), 10},
        {QStringLiteral("NV_FTPSettings"), 20}, {QStringLiteral("NV_FirstImportLine"), 20},
        {QStringLiteral("NV_LastImportLine"), 20}};
}

// Lines as the engines' field lists read them: each followed by CR LF.
QString AgentLinesText(const QStringList& ALines)
{
    QString text;
    for (const QString& line : ALines)
        text += line + QLatin1String("\r\n");
    return text;
}

// Undoes AgentLinesText and also takes bare line feeds. The closing line break leaves an empty
// last element, which is dropped: "a\r\nb\r\n" splits into a, b and an empty text and returns a
// and b. Blank lines elsewhere stay, and an empty text gives an empty list.
QStringList AgentTextLines(const QString& AText)
{
    QString text = AText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A bound of a stored range: an integer, else -1 (not set).
qint64 AgentRangeBound(const QString& AToken)
{
    bool isNumber = false;
    const qint64 value = AToken.trimmed().toLongLong(&isNumber);
    // toLongLong also reports failure for a number beyond 64 bits, so an overflowing bound ends as
    // -1 like any other unreadable one. A negative number is returned as it stands; SetRange turns
    // it down later.
    return isNumber ? value : -1;
}

// Without the null check an unset separator would become a string of one U+0000 character instead
// of an empty text.
QString AgentCharText(QChar AChar)
{
    return AChar.isNull() ? QString() : QString(AChar);
}

}  // namespace

TImpExpOptionsTable::TImpExpOptionsTable(std::vector<TField> AFields) : FFields(std::move(AFields))
{
}

// The match is case-sensitive. The result points into FFields, so it must not be kept across an
// AddField, which may move the vector's elements.
const TImpExpOptionsTable::TField* TImpExpOptionsTable::Find(const QString& AName) const
{
    for (const TField& field : FFields)
        if (field.Name == AName)
            return &field;
    return nullptr;
}

bool TImpExpOptionsTable::HasField(const QString& AName) const
{
    return Find(AName) != nullptr;
}

// A name already present keeps its first size, so the preview and fill methods can add the same
// option again without doubling the column.
void TImpExpOptionsTable::AddField(const QString& AName, int ASize)
{
    if (!HasField(AName))
        FFields.push_back({AName, ASize});
}

// A name that is not among the fields is ignored without an error. Additional options therefore
// need AddField first, or their display text is lost.
void TImpExpOptionsTable::SetText(const QString& AName, const QString& AText)
{
    if (const TField* field = Find(AName))
        FTexts.insert(AName, AText.left(field->Size));
}

QString TImpExpOptionsTable::Text(const QString& AName) const
{
    return FTexts.value(AName);
}

QStringList TImpExpOptionsTable::FieldNames() const
{
    QStringList names;
    for (const TField& field : FFields)
        names.append(field.Name);
    return names;
}

// Drops the texts but keeps the fields, including those added later through AddField.
void TImpExpOptionsTable::Clear()
{
    FTexts.clear();
}

// The registered lambdas capture this and references to the tables and options of this object, so
// they hold good just for this instance at its present address. Registration runs in the body,
// after these members have been constructed.
TImpExpAgentOfSetting::TImpExpAgentOfSetting(TAgentOfSettingsInfo AInfo)
    : FInfo(std::move(AInfo)), FExportTable(ExportTableFields()), FImportTable(ImportTableFields())
{
    RegisterImportProperties();
    RegisterExportProperties();
}

TImpExpAgentOfSetting::~TImpExpAgentOfSetting() = default;

// An option that was not set reads as empty text, which spares the property getters a check of
// their own before GetOption.
QString TImpExpAgentOfSetting::OptionText(
    const TOutPutOptions& AOptions, const QString& AName) const
{
    return AOptions.ContainsOption(AName) ? AOptions.GetOption(AName).AsString() : QString();
}

// Serves both directions in spite of its name: the address of ATable decides which options receive
// the value, and any table other than FExportTable means the import options. A null AValue makes
// the display text the value as well. An exception is logged and goes no further, so one option
// that fails does not stop the caller from filling the rest.
void TImpExpAgentOfSetting::FillSingleExportOption(TImpExpOptionsTable& ATable,
    const QString& AField, const QString& ADisplay, const QVariant& AValue)
{
    try {
        if (AField.isEmpty())
            return;
        ATable.SetText(AField, ADisplay);
        TOutPutOptions& options = &ATable == &FExportTable
            ? FExportOutPutOptions
            : static_cast<TOutPutOptions&>(FImportOutPutOptions);
        options.SetOption(AField, AValue.isNull() ? QVariant(ADisplay) : AValue);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TImpExpAgentOfSetting.FillSingleExportOption"));
    }
}

// The option receives a real boolean whatever the table shows. For false the table shows No with a
// view and 0 without one, unless AHeadlessDisplaysText asks for the stored text unchanged.
// AWizardSet runs just when a view is attached, which is why the lambdas passed in use FView
// without a check.
void TImpExpAgentOfSetting::SetBooleanProperty(TImpExpOptionsTable& ATable, const QString& AName,
    const QString& AText, bool ADefault, bool AHeadlessDisplaysText,
    const std::function<void(bool)>& AWizardSet)
{
    const bool value = OptionTextToBoolean(AText, ADefault);
    QString display;
    if (FView) {
        display = value ? kAgentYes : kAgentNo;
        AWizardSet(value);
    } else
        display =
            AHeadlessDisplaysText ? AText : (value ? QStringLiteral("-1") : QStringLiteral("0"));
    FillSingleExportOption(ATable, AName, display, value);
}

// A tab would be invisible in the table, so with a view its caption is shown while the option
// keeps the tab character itself. The view receives the raw text in both cases. Without a view
// there is no caption to ask for, and the text is stored as it came.
void TImpExpAgentOfSetting::SetDelimiterProperty(bool AExport, const QString& AText)
{
    TImpExpOptionsTable& table = AExport ? FExportTable : FImportTable;
    const QString name = QStringLiteral("Delimiter");
    if (!FView) {
        FillSingleOptionText(table, name, AText);
        return;
    }
    if (AText == kAgentTab)
        FillSingleExportOption(table, name, FView->TabCaption(), kAgentTab);
    else
        FillSingleOptionText(table, name, AText);
    FView->SetDelimiter(AExport, AText);
}

// The option holds the method as an integer index, with 0 for text that is not a number.
// SetMethodIndex on the view both selects the method and returns the text to display; without a
// view the table shows the stored text.
void TImpExpAgentOfSetting::SetMethodProperty(bool AExport, const QString& AText)
{
    const QString label = AExport ? QStringLiteral("TImpExpAgentOfSetting.SetExportMethod")
                                  : QStringLiteral("TImpExpAgentOfSetting.SetExportMethodImp");
    try {
        const int index = VarToIntDef(AText, 0);
        const QString display = FView ? FView->SetMethodIndex(AExport, index) : AText;
        FillSingleExportOption(AExport ? FExportTable : FImportTable,
            AExport ? QStringLiteral("ExportMethod") : QStringLiteral("ImportMethod"), display,
            index);
    } catch (const std::exception& e) {
        LogException(e, label);
    }
}

void TImpExpAgentOfSetting::SetRange(const QString& AText)
{
    // A token that is no integer (the empty one too) is an unset bound, so
    // the properties stored after the range are still applied.
    QString rest = AText;
    // ExtractOptionToken takes the token off the front of rest, so the order of these two calls is
    // the stored order: first row, then last row.
    const qint64 first = AgentRangeBound(ExtractOptionToken(rest));
    const qint64 last = AgentRangeBound(ExtractOptionToken(rest));
    FillSingleExportOption(FImportTable, QStringLiteral("NV_FirstImportLine"),
        QString::number(first), static_cast<int>(first));
    FillSingleExportOption(FImportTable, QStringLiteral("NV_LastImportLine"), QString::number(last),
        static_cast<int>(last));
    // A range of one row is a range too (the collecting takes first <= last).
    const bool isRange = first >= 0 && last >= 0 && first <= last;
    // The view gets either both bounds or -1 twice. Stored bounds 5 and 9 give the view 5 and 9
    // and the text "5 - 9"; bounds 5 and -1 give it -1 and -1 and the text All Rows.
    if (FView)
        FView->SetRange(isRange, isRange ? first : -1, isRange ? last : -1);
    FillSingleOptionText(FImportTable, QStringLiteral("Range"),
        isRange ? QStringLiteral("%1 - %2").arg(first).arg(last) : kAgentAllRows);
}

// The table shows the comma text, but the option gets one field per line: "a,b" is shown as it is
// and stored as "a\r\nb\r\n". The getter of the Fields property turns those lines back into comma
// text, so the two have to change together.
void TImpExpAgentOfSetting::SetFieldList(const QString& AText)
{
    try {
        TStringList list;
        list.SetCommaText(AText);
        FillSingleExportOption(
            FExportTable, QStringLiteral("Fields"), AText, AgentLinesText(list.ToStringList()));
        if (FView)
            FView->SetExportFields(list.ToStringList());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TImpExpAgentOfSetting.SetFieldList"));
    }
}

// The order of the add calls matters: it is the order in which ApplyImportConfigLines runs the
// setters and ImportConfigLines collects the values.
void TImpExpAgentOfSetting::RegisterImportProperties()
{
    auto add = [this](const char* AName, TSaveStringProperties::TGetStringProperties AGet,
                   TSaveStringProperties::TSetStringProperties ASet) {
        // The arguments change places here: add takes the getter first, while the property's
        // constructor takes the setter first.
        FImportProperties.emplace_back(
            QString::fromLatin1(AName), std::move(ASet), std::move(AGet));
    };
    // Both references name members, so the lambdas that capture them stay valid after this method
    // returns. The local textOf would not, and is therefore captured by copy.
    TImportOutPutOptions& o = FImportOutPutOptions;
    TImpExpOptionsTable& t = FImportTable;
    const auto textOf = [this, &o](const char* AName) {
        return OptionText(o, QString::fromLatin1(AName));
    };

    // One stored property carries four options as tokens: source, FTP settings, file and character
    // set. The getter joins them in the order in which the setter extracts them; a change on one
    // side alone would put the values of saved configurations into the wrong options.
    add(
        "FileForImport",
        [textOf] {
            return JoinOptionTokens({textOf("FileSource"), textOf("NV_FTPSettings"),
                textOf("FileForImport"), textOf("FileCharSet")});
        },
        [this, &t](const QString& AText) {
            QString rest = AText;
            const QString source = ExtractOptionToken(rest);
            const QString ftp = ExtractOptionToken(rest);
            const QString file = ExtractOptionToken(rest);
            const QString charset = ExtractOptionToken(rest);
            FillSingleOptionText(t, QStringLiteral("FileSource"), source);
            FillSingleOptionText(t, QStringLiteral("NV_FTPSettings"), ftp);
            FillSingleOptionText(t, QStringLiteral("FileForImport"), file);
            FillSingleOptionText(t, QStringLiteral("FileCharSet"), charset);
            // The source and the character set are stored as text but go to the view as integers,
            // with 0 for text that is not a number.
            if (FView)
                FView->SetImportFile(VarToIntDef(source, 0), ftp, file, VarToIntDef(charset, 0));
        });
    add(
        "ImportRelations", [&o] { return ImportRelationsToOptionText(*o.ImportRelations); },
        [this, &o](const QString& AText) {
            // The relations are changed in place, so they are emptied first; otherwise relations
            // of the configuration applied before could remain beside the new ones.
            o.ImportRelations->clear();
            ReadImportRelationsOptionText(AText, *o.ImportRelations);
            if (FView)
                FView->ShowImportRelations(*o.ImportRelations);
        });
    add(
        "QuoteCharacter", [textOf] { return textOf("QuoteCharacter"); },
        [this, &t](const QString& AText) {
            FillSingleOptionText(t, QStringLiteral("QuoteCharacter"), AText);
            if (FView)
                FView->SetQuoteCharacter(false, AText);
        });
    add(
        "Delimiter", [textOf] { return textOf("Delimiter"); },
        [this](const QString& AText) { SetDelimiterProperty(false, AText); });
    add(
        "ImportMethod", [textOf] { return textOf("ImportMethod"); },
        [this](const QString& AText) { SetMethodProperty(false, AText); });
    add(
        "MVSeparator", [textOf] { return textOf("MVSeparator"); },
        [this, &t](const QString& AText) {
            FillSingleOptionText(t, QStringLiteral("MVSeparator"), AText);
            if (FView)
                FView->SetMultiValueSeparator(false, AText);
        });
    add(
        "UseQuoteCharacter", [textOf] { return textOf("UseQuoteCharacter"); },
        [this, &t](const QString& AText) {
            // The two flags after the name are the default handed to the text parser, true here,
            // and AHeadlessDisplaysText, which is false, so that without a view the table shows -1
            // or 0.
            SetBooleanProperty(t, QStringLiteral("UseQuoteCharacter"), AText, true, false,
                [this](bool AValue) { FView->SetUseQuoteCharacter(false, AValue); });
        });
    add(
        "FirstRowIsNames", [textOf] { return textOf("FirstRowIsNames"); },
        [this, &t](const QString& AText) {
            SetBooleanProperty(t, QStringLiteral("FirstRowIsNames"), AText, true, false,
                [this](bool AValue) { FView->SetFirstRowIsNames(false, AValue); });
        });
    add(
        "IdentificationFields", [textOf] { return textOf("IdentificationFields"); },
        [this, &t](const QString& AText) {
            // Caught here because an exception that reached ApplyImportConfigLines would end its
            // loop and leave the properties registered after this one, such as Range, unapplied.
            try {
                FillSingleOptionText(t, QStringLiteral("IdentificationFields"), AText);
                if (FView) {
                    TStringList list;
                    list.SetCommaText(AText);
                    // The view takes the fields as a list, whereas the option keeps the comma
                    // text, which the getter returns unchanged.
                    FView->SetIdentificationFields(list.ToStringList());
                }
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TImpExpAgentOfSetting.SetIDFields"));
            }
        });
    add(
        "Range",
        [textOf] {
            // A bound that was not set is saved as -1, so the property consists of two integers
            // even before a range was chosen. Read back through SetRange, -1 and -1 mean All Rows.
            const auto bound = [&](const char* AName) {
                const QString text = textOf(AName);
                return text.isEmpty() ? QStringLiteral("-1") : text;
            };
            return JoinOptionTokens({bound("NV_FirstImportLine"), bound("NV_LastImportLine")});
        },
        [this](const QString& AText) { SetRange(AText); });
    add(
        "NeedAutoImportSnapShot", [textOf] { return textOf("NeedAutoImportSnapShot"); },
        [this, &t](const QString& AText) {
            // The default is false here, unlike the two flags registered before it, so a text that
            // gives no answer does not turn the snapshot on.
            SetBooleanProperty(t, QStringLiteral("NeedAutoImportSnapShot"), AText, false, false,
                [this](bool AValue) { FView->SetNeedSnapShot(AValue); });
        });
    // The getter is not a pure read: with a view it first copies the name from the save frame into
    // the options. The setter ignores the stored text, since the name belongs to the configuration
    // being applied: it comes from the view's frame, or without a view from FApplyingConfigName,
    // which ApplyImportConfigLines sets beforehand.
    add(
        "ConfigName",
        [this, &o] {
            if (FView)
                o.ConfigName = FView->SaveFrameConfigName(false);
            return o.ConfigName;
        },
        [this, &o](const QString&) {
            o.ConfigName = FView ? FView->UseFrameConfigName(false) : FApplyingConfigName;
        });
    add(
        "RegionalSettings", [&o] { return o.FormatSettingsAsString(); },
        [this, &o](const QString& AText) {
            o.SetFormatSettingsAsString(AText);
            // The view receives the settings as the options parsed them, not the stored text, so
            // both work with the same result.
            if (FView)
                FView->SetFormatSettings(false, o.FormatSettings());
        });
    // Names and values alternate in one token list: options A = 1 and B = 2 are saved as the
    // tokens A, 1, B, 2. The getter goes by the names in ImportOptionsInfo, while the setter takes
    // whatever names the text holds.
    add(
        "AdditionalOptions",
        [this, &o] {
            QStringList values;
            for (const TImpExpOption& info : FInfo.ImportOptionsInfo)
                values << info.Name << o.GetOption(info.Name).AsString();
            return values.isEmpty() ? QString() : JoinOptionTokens(values);
        },
        [this, &o](const QString& AText) {
            QString rest = AText;
            // A pass takes two tokens off rest, a name and its value, so the pairs must stay
            // complete. Blank text means no additional options and skips the loop.
            while (!rest.trimmed().isEmpty()) {
                const QString name = ExtractOptionToken(rest);
                const QString value = ExtractOptionToken(rest);
                o.SetOption(name, value);
                if (FView)
                    FView->SetAdditionalOption(false, name, value);
            }
        });
    // The agent keeps no copy of these settings; the two callbacks own them. Without a getter
    // callback the property is empty, and without a setter callback the stored text is ignored.
    add(
        "ConverterSettings",
        [this] {
            return FInfo.OnGetConverterSettings ? FInfo.OnGetConverterSettings() : QString();
        },
        [this](const QString& AText) {
            if (FInfo.OnSetConverterSettings)
                FInfo.OnSetConverterSettings(AText);
        });
}

// Works like the import registration but on the export options and table, and passes true as the
// direction to the view. Here too the add order is the order of applying: Fields is set before
// FieldsAsString.
void TImpExpAgentOfSetting::RegisterExportProperties()
{
    auto add = [this](const char* AName, TSaveStringProperties::TGetStringProperties AGet,
                   TSaveStringProperties::TSetStringProperties ASet) {
        FExportProperties.emplace_back(
            QString::fromLatin1(AName), std::move(ASet), std::move(AGet));
    };
    TOutPutOptions& o = FExportOutPutOptions;
    TImpExpOptionsTable& t = FExportTable;
    const auto textOf = [this, &o](const char* AName) {
        return OptionText(o, QString::fromLatin1(AName));
    };

    add(
        "FileForExport", [textOf] { return textOf("FileForExport"); },
        [this, &t](const QString& AText) {
            FillSingleOptionText(t, QStringLiteral("FileForExport"), AText);
            if (FView)
                FView->SetExportFileName(AText);
        });
    add(
        "Fields",
        [textOf] {
            // The option holds lines, the saved property comma text. This conversion is the
            // reverse of the one in SetFieldList.
            TStringList list(AgentTextLines(textOf("Fields")));
            return list.CommaText();
        },
        [this](const QString& AText) { SetFieldList(AText); });
    add(
        "FieldsAsString", [textOf] { return textOf("FieldsAsString"); },
        [this, &t](const QString& AText) {
            try {
                // Empty text leaves the option and the view as they are, so a configuration with
                // nothing stored here does not wipe the fields that the Fields property has just
                // set.
                if (AText.isEmpty())
                    return;
                // The display text is empty on purpose of the call: the field text goes to the
                // option alone, and the table column stays blank.
                FillSingleExportOption(t, QStringLiteral("FieldsAsString"), QString(), AText);
                if (FView)
                    FView->SetExportFieldsAsString(AText);
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TImpExpAgentOfSetting.SetFieldsAsString"));
            }
        });
    add(
        "QuoteCharacter", [textOf] { return textOf("QuoteCharacter"); },
        [this, &t](const QString& AText) {
            FillSingleOptionText(t, QStringLiteral("QuoteCharacter"), AText);
            if (FView)
                FView->SetQuoteCharacter(true, AText);
        });
    add(
        "Delimiter", [textOf] { return textOf("Delimiter"); },
        [this](const QString& AText) { SetDelimiterProperty(true, AText); });
    add(
        "ExportMethod", [textOf] { return textOf("ExportMethod"); },
        [this](const QString& AText) { SetMethodProperty(true, AText); });
    add(
        "MVSeparator", [textOf] { return textOf("MVSeparator"); },
        [this, &t](const QString& AText) {
            FillSingleOptionText(t, QStringLiteral("MVSeparator"), AText);
            if (FView)
                FView->SetMultiValueSeparator(true, AText);
        });
    add(
        "UseQuoteCharacter", [textOf] { return textOf("UseQuoteCharacter"); },
        [this, &t](const QString& AText) {
            SetBooleanProperty(t, QStringLiteral("UseQuoteCharacter"), AText, true, false,
                [this](bool AValue) { FView->SetUseQuoteCharacter(true, AValue); });
        });
    add(
        "FirstRowIsNames", [textOf] { return textOf("FirstRowIsNames"); },
        [this, &t](const QString& AText) {
            // The last flag is true here, unlike for UseQuoteCharacter: without a view the table
            // shows the stored text itself instead of -1 or 0. The option is a boolean all the
            // same.
            SetBooleanProperty(t, QStringLiteral("FirstRowIsNames"), AText, true, true,
                [this](bool AValue) { FView->SetFirstRowIsNames(true, AValue); });
        });
    add(
        "RegionalSettings", [&o] { return o.FormatSettingsAsString(); },
        [this, &o](const QString& AText) {
            o.SetFormatSettingsAsString(AText);
            if (FView)
                FView->SetFormatSettings(true, o.FormatSettings());
        });
    add(
        "AdditionalOptions",
        [this, &o] {
            QStringList values;
            // Only names in ExportOptionsInfo are written. With no such options the property is an
            // empty text, which the setter's loop skips.
            for (const TImpExpOption& info : FInfo.ExportOptionsInfo)
                values << info.Name << o.GetOption(info.Name).AsString();
            return values.isEmpty() ? QString() : JoinOptionTokens(values);
        },
        [this, &o](const QString& AText) {
            QString rest = AText;
            while (!rest.trimmed().isEmpty()) {
                const QString name = ExtractOptionToken(rest);
                const QString value = ExtractOptionToken(rest);
                o.SetOption(name, value);
                if (FView)
                    FView->SetAdditionalOption(true, name, value);
            }
        });
}

// The configurations must be loaded before one is applied, because without a view
// ApplyImportConfig searches FImportConfigs. A blank ConfigName means that none was chosen, and
// the options then stay as they are. A second call replaces the collection loaded earlier.
void TImpExpAgentOfSetting::CreateImpUseSaveSettingsFrames()
{
    FImportConfigs = std::make_unique<TStringListCollection>();
    LoadConfigurationFromRegistry(*FImportConfigs, FInfo.ImportRegistryKeyValue);
    if (!FImportOutPutOptions.ConfigName.trimmed().isEmpty())
        ApplyImportConfig(FImportOutPutOptions.ConfigName);
}

// The list is empty until CreateImpUseSaveSettingsFrames has loaded the collection.
QStringList TImpExpAgentOfSetting::ImportConfigNames() const
{
    TStringList names;
    if (FImportConfigs)
        FImportConfigs->NamesToList(names);
    return names.ToStringList();
}

// With a view the choice is left wholly to it. Without one the name is looked up in the loaded
// collection regardless of case, and false is returned when nothing is loaded or no name matches,
// with the options unchanged.
bool TImpExpAgentOfSetting::ApplyImportConfig(const QString& AName)
{
    if (FView)
        return FView->SelectImportConfig(AName);
    if (!FImportConfigs)
        return false;
    QString found;
    // The search runs to the end, so among names that differ just in case the last one counts. The
    // stored spelling is kept because the lookup below and the resulting ConfigName use it.
    for (const QString& name : ImportConfigNames())
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            found = name;
    if (found.isEmpty())
        return false;
    TStringList* stored = nullptr;
    if (!FImportConfigs->TryGetListByName(found, stored) || stored == nullptr)
        return false;
    // The stored lines go through the secret store first, so that the setters receive the revealed
    // texts. The collection itself is not rewritten, since the work is done on a copy.
    const QStringList lines =
        RevealConfigSecrets(stored->ToStringList(), ManagerSettings().SecretStore());
    ApplyImportConfigLines(lines, found);
    return true;
}

void TImpExpAgentOfSetting::ApplyImportConfigLines(const QStringList& ALines, const QString& AName)
{
    // Set before the loop because the ConfigName setter reads it when there is no view.
    FApplyingConfigName = AName;
    const TStringList list(ALines);
    try {
        // The registered properties drive the loop, not the lines: a line with an unknown name has
        // no effect, and a property without a line still has its setter called. An exception that
        // leaves a setter ends the loop, and the properties applied up to then keep their new
        // values.
        for (const TSaveStringProperties& property : FImportProperties)
            property.SetProperty(list.Values(property.PropertyName));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.tmrOnConfigChangeTimer"));
    }
}

// Differs from the import counterpart in that no configuration name is recorded: the export side
// registers no ConfigName property.
void TImpExpAgentOfSetting::ApplyExportConfigLines(const QStringList& ALines)
{
    const TStringList list(ALines);
    try {
        for (const TSaveStringProperties& property : FExportProperties)
            property.SetProperty(list.Values(property.PropertyName));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameUseConfigShared.tmrOnConfigChangeTimer"));
    }
}

// Although const, this can change the options: with a view attached the ConfigName getter
// refreshes the name from the save frame.
QStringList TImpExpAgentOfSetting::ImportConfigLines() const
{
    TStringList list;
    for (const TSaveStringProperties& property : FImportProperties)
        list.SetValues(property.PropertyName, property.GetProperty());
    return list.ToStringList();
}

// Covers the registered properties alone. FieldLabels and IDList have a column in the table but no
// property, so they do not appear in these lines.
QStringList TImpExpAgentOfSetting::ExportConfigLines() const
{
    TStringList list;
    for (const TSaveStringProperties& property : FExportProperties)
        list.SetValues(property.PropertyName, property.GetProperty());
    return list.ToStringList();
}

// Handles the import configuration. A blank name brings up the hint and saves nothing; true means
// that the view was told to save. Without a view there is nothing to save from and the answer is
// false.
bool TImpExpAgentOfSetting::CheckConfig()
{
    if (!FView)
        return false;
    if (FView->SaveFrameConfigName(false).trimmed().isEmpty()) {
        FView->ShowConfigNameHint(QStringLiteral("Enter config name, please."));
        return false;
    }
    FView->SaveConfigurationSilent();
    return true;
}

// Creates the columns without filling them. The view's own option list takes precedence over the
// one in FInfo, which serves when no view is attached.
void TImpExpAgentOfSetting::AddAdditionalExportOptionsToPreview()
{
    for (const TImpExpOption& option :
        FView ? FView->AdditionalOptions(true) : FInfo.ExportOptionsInfo)
        FExportTable.AddField(option.Name);
}

void TImpExpAgentOfSetting::AddAdditionalImportOptionsToPreview()
{
    for (const TImpExpOption& option :
        FView ? FView->AdditionalOptions(false) : FInfo.ImportOptionsInfo)
        FImportTable.AddField(option.Name);
}

// Needs a view and does not check for one; the two fill methods that call it return early without
// it.
void TImpExpAgentOfSetting::FillDelimiterOptions(bool AExport)
{
    TImpExpOptionsTable& t = AExport ? FExportTable : FImportTable;
    const QString quote = FView->QuoteCharacter(AExport);
    if (FView->UseQuoteCharacter(AExport)) {
        FillSingleExportOption(t, QStringLiteral("UseQuoteCharacter"), kAgentYes, true);
        FillSingleOptionText(t, QStringLiteral("QuoteCharacter"), quote);
    } else {
        FillSingleExportOption(t, QStringLiteral("UseQuoteCharacter"), kAgentNo, false);
        // With quoting off the table shows no quote character, but the option still receives the
        // one from the view, so it is not lost when quoting is turned on again.
        FillSingleExportOption(t, QStringLiteral("QuoteCharacter"), QString(), quote);
    }
    const QString delimiter = FView->Delimiter(AExport);
    // Same rule as in SetDelimiterProperty: the caption is for the table, the tab character for
    // the option.
    if (delimiter == kAgentTab)
        FillSingleExportOption(t, QStringLiteral("Delimiter"), FView->TabCaption(), kAgentTab);
    else
        FillSingleOptionText(t, QStringLiteral("Delimiter"), delimiter);
}

void TImpExpAgentOfSetting::FillFormatDisplays(
    TImpExpOptionsTable& ATable, const TFormatSettings& AFormats)
{
    // Shown only: the engines take the format settings themselves.
    ATable.SetText(QStringLiteral("LongDate"), AFormats.LongDateFormat);
    ATable.SetText(QStringLiteral("ShortDate"), AFormats.ShortDateFormat);
    ATable.SetText(QStringLiteral("ShortTime"), AFormats.ShortTimeFormat);
    ATable.SetText(QStringLiteral("LongTime"), AFormats.LongTimeFormat);
    // The separators are single characters and may be unset, in which case the column stays blank.
    ATable.SetText(QStringLiteral("Thousand"), AgentCharText(AFormats.ThousandSeparator));
    ATable.SetText(QStringLiteral("Date"), AgentCharText(AFormats.DateSeparator));
    ATable.SetText(QStringLiteral("Time"), AgentCharText(AFormats.TimeSeparator));
    ATable.SetText(QStringLiteral("Decimal"), AgentCharText(AFormats.DecimalSeparator));
}

// Reads the view's present state into the export options and table; without a view it does
// nothing, and the values put there by the setters remain. If a step throws, the error is logged,
// what was filled before it stays and the later steps are skipped.
void TImpExpAgentOfSetting::FillExportOptions()
{
    if (!FView)
        return;
    TImpExpOptionsTable& t = FExportTable;
    try {
        for (const TImpExpOption& option : FView->AdditionalOptions(true)) {
            // The column has to exist before the next call, since SetText ignores unknown names.
            t.AddField(option.Name);
            FillSingleExportOption(t, option.Name, option.DisplayValue, option.Value);
        }
        std::vector<TImpExpFieldListRow> rows;
        // One row per field, in the order of the view's field text. An export field has no CSV
        // column and no expression, hence -1 and an empty text; without the callback the DB name
        // is left empty.
        for (const QString& line : AgentTextLines(FView->ExportFieldsText()))
            rows.push_back({HumanizeIdentifier(line),
                FInfo.OnGetExportDBFieldName ? FInfo.OnGetExportDBFieldName(line) : QString(), -1,
                QString()});
        FView->SetExportFieldListRows(rows);
        const TFormatSettings formats = FView->FormatSettings(true);
        FExportOutPutOptions.SetFormatSettings(formats);
        FillSingleOptionText(t, QStringLiteral("FileForExport"), FView->ExportFileName());
        // The table shows a prompt, while the option receives the real field lines, in the form
        // that the getter of the Fields property splits again.
        FillSingleExportOption(t, QStringLiteral("Fields"),
            QStringLiteral("Click the button to the right to see current field list"),
            FView->ExportFieldsText());
        FillSingleExportOption(
            t, QStringLiteral("FieldLabels"), QString(), FView->ExportFieldLabelsText());
        FillSingleExportOption(
            t, QStringLiteral("FieldsAsString"), QString(), FView->ExportFieldsAsString());
        const int method = FView->MethodIndex(true);
        FillSingleExportOption(
            t, QStringLiteral("ExportMethod"), FView->MethodCaption(true), method);
        FillSingleOptionText(t, QStringLiteral("MVSeparator"), FView->MultiValueSeparator(true));
        // The method decides whether the view's id list is read: for method 0 it is not consulted,
        // and the table shows * in its place.
        if (method != 0)
            FillSingleOptionText(t, QStringLiteral("IDList"), FView->IDList());
        else
            FillSingleExportOption(t, QStringLiteral("IDList"), QStringLiteral("*"), QString());
        FillDelimiterOptions(true);
        const bool header = FView->FirstRowIsNames(true);
        FillSingleExportOption(
            t, QStringLiteral("FirstRowIsNames"), header ? kAgentYes : kAgentNo, header);
        FillFormatDisplays(t, formats);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TImpExpAgentOfSetting.FillExportOptions"));
    }
}

// The import counterpart of FillExportOptions, with the same handling of a missing view and of
// errors. One thing flows the other way: the relations are not read from the view but sent to it.
void TImpExpAgentOfSetting::FillImportOptions()
{
    if (!FView)
        return;
    TImpExpOptionsTable& t = FImportTable;
    try {
        for (const TImpExpOption& option : FView->AdditionalOptions(false)) {
            t.AddField(option.Name);
            FillSingleExportOption(t, option.Name, option.DisplayValue, option.Value);
        }
        std::vector<TImpExpFieldListRow> rows;
        // The rows come from the relations held in the options, so these must be up to date before
        // the call. The key is the field, shown in readable form, and the value supplies the CSV
        // column and the expression.
        for (auto it = FImportOutPutOptions.ImportRelations->cbegin();
             it != FImportOutPutOptions.ImportRelations->cend(); ++it)
            rows.push_back({HumanizeIdentifier(it.key()),
                FInfo.OnGetImportDBFieldName ? FInfo.OnGetImportDBFieldName(it.key()) : QString(),
                it.value().CSVColumnIndex, it.value().Expression});
        FView->SetImportRelationRows(rows);
        const TFormatSettings formats = FView->FormatSettings(false);
        FImportOutPutOptions.SetFormatSettings(formats);
        FillSingleOptionText(t, QStringLiteral("FileForImport"), FView->ImportFileName());
        // Just a prompt for the table. The relations themselves stay in the ImportRelations
        // object, and the saved property is written from there, not from this text.
        FillSingleOptionText(t, QStringLiteral("ImportRelations"),
            QStringLiteral("Click the button to the right to see current relations"));
        FillSingleExportOption(t, QStringLiteral("ImportMethod"), FView->MethodCaption(false),
            FView->MethodIndex(false));
        FillSingleOptionText(t, QStringLiteral("MVSeparator"), FView->MultiValueSeparator(false));
        FillSingleOptionText(
            t, QStringLiteral("FileSource"), QString::number(FView->ImportFileSource()));
        // Display and value have different sources: the table shows the text of the combo box,
        // while the option gets the identification fields of the relations as comma text, the form
        // the stored property uses.
        TStringList ids(FView->RelationsIdentificationFields());
        FillSingleExportOption(t, QStringLiteral("IdentificationFields"),
            FView->IdentificationComboText(), ids.CommaText());
        // The table gets a fixed caption, so the FTP settings themselves are not displayed; the
        // option holds them in full. The character set below is treated the same way.
        FillSingleExportOption(t, QStringLiteral("NV_FTPSettings"),
            QStringLiteral("FTPSettings ... "), FView->ImportFtpSettings());
        FillSingleExportOption(t, QStringLiteral("FileCharSet"), QStringLiteral("Charset ... "),
            FView->ImportFileCharset());
        const qint64 first = FView->RangeFirst();
        const qint64 last = FView->RangeLast();
        // The range counts when it is checked, starts at 0 or later and does not end before it
        // starts. Rows 2 to 2 are accepted and shown as "2 - 2"; rows 5 to 3 take the other
        // branch, which stores -1 for both bounds.
        if (FView->RangeChecked() && first <= last && first >= 0) {
            FillSingleExportOption(t, QStringLiteral("NV_FirstImportLine"), QString::number(first),
                static_cast<int>(first));
            FillSingleExportOption(t, QStringLiteral("NV_LastImportLine"), QString::number(last),
                static_cast<int>(last));
            FillSingleOptionText(
                t, QStringLiteral("Range"), QStringLiteral("%1 - %2").arg(first).arg(last));
        } else {
            FillSingleExportOption(
                t, QStringLiteral("NV_FirstImportLine"), QStringLiteral("First"), -1);
            FillSingleExportOption(
                t, QStringLiteral("NV_LastImportLine"), QStringLiteral("Last"), -1);
            FillSingleOptionText(t, QStringLiteral("Range"), kAgentAllRows);
        }
        FillDelimiterOptions(false);
        const bool names = FView->FirstRowIsNames(false);
        FillSingleExportOption(
            t, QStringLiteral("FirstRowIsNames"), names ? kAgentYes : kAgentNo, names);
        const bool snapshot = FView->NeedSnapShot();
        FillSingleExportOption(
            t, QStringLiteral("NeedAutoImportSnapShot"), snapshot ? kAgentYes : kAgentNo, snapshot);
        FillFormatDisplays(t, formats);
        // Repeated in the handler below, so that the save frame gets its configurations even when
        // a step above fails.
        FView->LoadConfigsToSaveFrame(false);
    } catch (const std::exception& e) {
        if (FView)
            FView->LoadConfigsToSaveFrame(false);
        LogException(e, QStringLiteral("TImpExpAgentOfSetting.FillImportOptions"));
    }
}

// Reads from the options, not from the view. Options that were not set give empty texts, and false
// for UseQuoteCharacter.
TDelimeterSetting TImpExpAgentOfSetting::GetImpDelimiterSettings() const
{
    TDelimeterSetting setting;
    setting.Delimiter = OptionText(FImportOutPutOptions, QStringLiteral("Delimiter"));
    setting.QuoteCharacter = OptionText(FImportOutPutOptions, QStringLiteral("QuoteCharacter"));
    setting.UseQuoteCharacter =
        FImportOutPutOptions.ContainsOption(QStringLiteral("UseQuoteCharacter"))
        && FImportOutPutOptions.GetOption(QStringLiteral("UseQuoteCharacter")).AsBoolean();
    return setting;
}

// Goes through the registered setters instead of writing the options directly, so that the table,
// the options and an attached view change together, just as when a saved configuration is applied.
void TImpExpAgentOfSetting::SetImpDelimiterSettings(const TDelimeterSetting& ASetting)
{
    // Finds the property by its exact name; a name that is not registered would do nothing and
    // raise no error, so these names must match those in RegisterImportProperties.
    const auto run = [this](const char* AName, const QString& AText) {
        for (const TSaveStringProperties& property : FImportProperties)
            if (property.PropertyName == QLatin1String(AName))
                property.SetProperty(AText);
    };
    run("QuoteCharacter", ASetting.QuoteCharacter);
    run("Delimiter", ASetting.Delimiter);
    // The setter takes text, so the boolean is passed as -1 or 0, the same two texts that
    // SetBooleanProperty displays without a view.
    run("UseQuoteCharacter",
        ASetting.UseQuoteCharacter ? QStringLiteral("-1") : QStringLiteral("0"));
}

}  // namespace tb

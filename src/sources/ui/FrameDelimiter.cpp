/*
 * Builds the controls for a CSV dialect and converts between what the boxes show, a
 * TDelimeterSetting and four kinds of storage. The widgets themselves hold the state: getters
 * parse the boxes and setters write to them, so validation, the summary and every save path read
 * the same source. An edit reaches DoDelimetersChange, which calls the host's handler, while
 * UseQuoteChanged keeps the quote box and the warning in step with the check box. The string list,
 * ini and form storage paths differ in how they write a tab and in what they do with a missing
 * value, so a change to one has to be checked against the others.
 */
#include "sources/ui/FrameDelimiter.h"

#include "app/ComponentUtils.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "settings/IniFile.h"
#include "sources/ui/FrameSettingsForms.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Shown in the box in place of a real tab, which would be invisible there and would be trimmed
// away.
const QString kDelimiterTabItem = QStringLiteral("<Tab>");
const QString kDelimiterDefaultQuote = QStringLiteral("\"");

// Accepts the tab entry however it was typed, so " <TAB> " matches, but a real tab character does
// not: trimming leaves it empty.
bool isTabText(const QString& AText)
{
    return AText.trimmed().compare(kDelimiterTabItem, Qt::CaseInsensitive) == 0;
}

}  // namespace

TFrameDelimiter::TFrameDelimiter(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameDelimiter"));
    setMinimumWidth(420);
    auto* root = new QVBoxLayout(this);
    FDelimiterGroup = new QGroupBox(this);
    root->addWidget(FDelimiterGroup);
    auto* group = new QVBoxLayout(FDelimiterGroup);
    FlSelectDelimChar = new QLabel(
        QStringLiteral("Select delimiter character which will be used to separate fields data:"),
        FDelimiterGroup);
    FlSelectDelimChar->setObjectName(QStringLiteral("lSelectDelimChar"));
    group->addWidget(FlSelectDelimChar);
    FeditDelimiter = new QComboBox(FDelimiterGroup);
    FeditDelimiter->setObjectName(QStringLiteral("editDelimiter"));
    FeditDelimiter->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed text to the list, by
    // Qt's default policy.
    FeditDelimiter->setInsertPolicy(QComboBox::NoInsert);
    FeditDelimiter->addItems({QStringLiteral(";"), QStringLiteral(","), kDelimiterTabItem});
    FeditDelimiter->setEditText(QStringLiteral(";"));
    FlSelectDelimChar->setBuddy(FeditDelimiter);
    group->addWidget(FeditDelimiter);
    auto* quoteRow = new QHBoxLayout;
    FcbUseQuoteCharacter =
        new QCheckBox(QStringLiteral("Quote string values with:"), FDelimiterGroup);
    FcbUseQuoteCharacter->setObjectName(QStringLiteral("cbUseQuoteCharacter"));
    FcbUseQuoteCharacter->setChecked(true);
    FeditQuoteCharacter = new QLineEdit(kDelimiterDefaultQuote, FDelimiterGroup);
    FeditQuoteCharacter->setObjectName(QStringLiteral("editQuoteCharacter"));
    // Limits typing and also setText, which cuts longer text to the first character.
    FeditQuoteCharacter->setMaxLength(1);
    FeditQuoteCharacter->setMaximumWidth(40);
    quoteRow->addWidget(FcbUseQuoteCharacter);
    quoteRow->addWidget(FeditQuoteCharacter);
    quoteRow->addStretch();
    group->addLayout(quoteRow);
    FlcWarning = new QLabel(QStringLiteral("It is recommended to use this option. Result .csv file "
                                           "may be opened incorrectly by Excel\nor other software "
                                           "if this option is off."),
        FDelimiterGroup);
    FlcWarning->setObjectName(QStringLiteral("lcWarning"));
    // Two lines of their own: wrapping would cut them short in a host
    // sized to its contents.
    FlcWarning->setStyleSheet(QStringLiteral("color: red;"));
    FlcWarning->setVisible(false);
    group->addWidget(FlcWarning);
    // The parent is the frame and not the group box, so SetShowDelimeterOptions(false) hides the
    // delimiter and quote boxes but leaves this one alone.
    FcbFirstRowIsColumnNames = new QCheckBox(
        QStringLiteral("First row in .csv file contains field names but not values"), this);
    FcbFirstRowIsColumnNames->setObjectName(QStringLiteral("cbFirstRowIsColumnNames"));
    FcbFirstRowIsColumnNames->setChecked(true);
    // Hidden until the host calls SetItIsExport or SetShowFirstRowIsColumnNamesOption, which work
    // out the visibility from both flags.
    FcbFirstRowIsColumnNames->setVisible(false);
    root->addWidget(FcbFirstRowIsColumnNames);
    root->addStretch();

    // The signals are connected after the defaults are set, so building the frame does not count
    // as a change.
    connect(FeditDelimiter, &QComboBox::editTextChanged, this, [this] { DoDelimetersChange(); });
    connect(FcbUseQuoteCharacter, &QCheckBox::toggled, this, [this] {
        // Runs before the host is told, so the handler finds the quote box and the warning already
        // updated.
        UseQuoteChanged();
        DoDelimetersChange();
    });
    connect(FeditQuoteCharacter, &QLineEdit::textChanged, this, [this] { DoDelimetersChange(); });
    connect(FcbFirstRowIsColumnNames, &QCheckBox::toggled, this, [this] { DoDelimetersChange(); });
    // The check box was set before its signal was connected, so the dependent controls get their
    // first state here.
    UseQuoteChanged();
}

TFrameDelimiter* TFrameDelimiter::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameDelimiter>(AParent);
}

// Avoids a clash between decimals and fields: where 3.5 is written "3,5", a comma could not
// separate unquoted values, so ";" is returned.
QString TFrameDelimiter::LocaleListSeparator()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QStringLiteral(";")
                                                          : QStringLiteral(",");
}

// Prefixes the suffix with the object name, giving for example "FrameDelimiter_Quote". A host that
// renames the frame gets separate keys, but has to do so before both saving and restoring.
QString TFrameDelimiter::Key(const char* ASuffix) const
{
    return objectName() + QLatin1Char('_') + QLatin1String(ASuffix);
}

QString TFrameDelimiter::Delimiter() const
{
    const QString text = FeditDelimiter->currentText().trimmed();
    if (text.isEmpty())
        return QString();
    // Tested before the cut to one character, since "<Tab>" would otherwise give "<". Other text
    // such as ";|" gives ";".
    if (isTabText(text))
        return QStringLiteral("\t");
    return text.left(1);
}

void TFrameDelimiter::SetDelimiter(const QString& AValue)
{
    try {
        // A real tab has to be recognised before the trimming below, which would turn it into an
        // empty box.
        if (AValue == QLatin1String("\t") || isTabText(AValue)) {
            const int tab = FeditDelimiter->findText(kDelimiterTabItem, Qt::MatchFixedString);
            if (tab >= 0)
                FeditDelimiter->setCurrentIndex(tab);
            // Also covers a list without the tab entry, and brings a spelling such as "<TAB>" to
            // the standard one.
            FeditDelimiter->setEditText(kDelimiterTabItem);
            return;
        }
        // The whole trimmed text stays visible even if it is longer than one character;
        // Delimiter() takes only the first. A blank value empties the box, which IsValideSettings
        // then rejects.
        FeditDelimiter->setEditText(AValue.trimmed());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.SetDelimiter"));
    }
}

// Trimming means a space typed as the quote reads as empty, so it counts as missing in
// IsValideSettings.
QString TFrameDelimiter::QuoteCharacter() const
{
    return FeditQuoteCharacter->text().trimmed();
}

void TFrameDelimiter::SetQuoteCharacter(const QString& AValue)
{
    FeditQuoteCharacter->setText(AValue.trimmed());
}

bool TFrameDelimiter::UseQuote() const
{
    return FcbUseQuoteCharacter->isChecked();
}

void TFrameDelimiter::SetUseQuote(bool AValue)
{
    FcbUseQuoteCharacter->setChecked(AValue);
}

// The quote character is filled in even when quoting is off, because the disabled box keeps its
// text. Readers have to look at UseQuoteCharacter first.
TDelimeterSetting TFrameDelimiter::DelimeterSetting() const
{
    TDelimeterSetting setting;
    setting.Delimiter = Delimiter();
    setting.UseQuoteCharacter = UseQuote();
    setting.QuoteCharacter = QuoteCharacter();
    return setting;
}

// Each setter that alters a box raises that box's own signal, so the host's handler can run more
// than once during this call.
void TFrameDelimiter::SetDelimeterSetting(const TDelimeterSetting& AValue)
{
    SetDelimiter(AValue.Delimiter);
    SetUseQuote(AValue.UseQuoteCharacter);
    SetQuoteCharacter(AValue.QuoteCharacter);
}

bool TFrameDelimiter::IsFirstRowAsColumnNames() const
{
    return FcbFirstRowIsColumnNames->isChecked();
}

void TFrameDelimiter::SetIsFirstRowAsColumnNames(bool AValue)
{
    FcbFirstRowIsColumnNames->setChecked(AValue);
}

void TFrameDelimiter::SetItIsExport(bool AValue)
{
    FItIsExport = AValue;
    // Has to follow the assignment of FItIsExport, which decides whether the warning may show.
    UseQuoteChanged();
    // The option concerns reading only, so an export hides it whatever the host asked for. The
    // host's wish stays in FShowFirstRowOption and applies again on a return to import.
    FcbFirstRowIsColumnNames->setVisible(!AValue && FShowFirstRowOption);
    FcbFirstRowIsColumnNames->updateGeometry();
    CalculateParentSize();
}

void TFrameDelimiter::SetShowDelimeterOptions(bool AValue)
{
    FDelimiterGroup->setVisible(AValue);
    CalculateParentSize();
}

void TFrameDelimiter::SetShowFirstRowIsColumnNamesOption(bool AValue)
{
    FShowFirstRowOption = AValue;
    FcbFirstRowIsColumnNames->setVisible(AValue && !FItIsExport);
    CalculateParentSize();
}

// The quote box is usable only while quoting is on, and the warning shows only for an export with
// quoting off. Both inputs can change, so this runs on the toggle and from SetItIsExport.
void TFrameDelimiter::UseQuoteChanged()
{
    FeditQuoteCharacter->setEnabled(UseQuote());
    FlcWarning->setVisible(FItIsExport && !UseQuote());
    // A frame not shown yet keeps the sizes it had: the host must see the
    // warning's lines.
    FlcWarning->updateGeometry();
    FDelimiterGroup->updateGeometry();
    updateGeometry();
    CalculateParentSize();
}

void TFrameDelimiter::DoDelimetersChange()
{
    // A handler that sets values on this frame triggers the signals again; the counter drops those
    // nested calls, so the handler cannot recurse into itself.
    if (FSkipOnDelimetersChange > 0 || !FOnDelimetersChange)
        return;
    ++FSkipOnDelimetersChange;
    try {
        FOnDelimetersChange();
    } catch (const std::exception& e) {
        // The exception is logged here and does not travel on through Qt's signal delivery; the
        // counter is then lowered, so later edits are still reported.
        LogException(e, QStringLiteral("TFrameDelimiter.DoDelimetersChange"));
    }
    --FSkipOnDelimetersChange;
}

bool TFrameDelimiter::IsValideSettings(bool AShowHintsIfError)
{
    const bool noDelimiter = Delimiter().isEmpty();
    // A blank quote is an error only while quoting is on.
    const bool noQuote = UseQuote() && QuoteCharacter().isEmpty();
    if (AShowHintsIfError) {
        const QString text = QStringLiteral("Please enter required value");
        if (noDelimiter)
            ShowHintError(FeditDelimiter, QString(), text, true, 5, {}, true);
        if (noQuote) {
            // With both values missing, the hint goes to the delimiter alone and the quote box is
            // just highlighted, so the same message is not shown twice.
            if (noDelimiter)
                HighlightControl(FeditQuoteCharacter);
            else
                ShowHintError(FeditQuoteCharacter, QString(), text, true, 5, {}, true);
        }
    }
    return !noDelimiter && !noQuote;
}

void TFrameDelimiter::AddSettingListValue(QStringList& AList) const
{
    QString delimiter = Delimiter();
    if (delimiter.isEmpty())
        delimiter = QStringLiteral(";");
    else if (delimiter == QLatin1String("\t"))
        delimiter = kDelimiterTabItem;
    AList
        << QStringLiteral("Delimiter character used to separate fields data - [%1]").arg(delimiter);
    // Quoting counts as on only with a character to quote with: a ticked box and a blank quote are
    // listed as "False", and the quote line is left out.
    const bool quoted = UseQuote() && !QuoteCharacter().isEmpty();
    AList << QStringLiteral("%1 - [%2]")
                 .arg(FcbUseQuoteCharacter->text(),
                     quoted ? QStringLiteral("True") : QStringLiteral("False"));
    if (quoted)
        AList << QStringLiteral("Quote string - [%1]").arg(QuoteCharacter());
}

void TFrameDelimiter::SaveSettignsStateForCompare()
{
    FLastSavedDelimiterSettings = DelimeterSetting();
    FLastSavedIsFirstRowAsColumnNames = IsFirstRowAsColumnNames();
}

// Compares parsed values and not the raw text, so editing ";" to ";;" is no change. Before the
// first SaveSettignsStateForCompare the initial values make this return true.
bool TFrameDelimiter::IsSetingsWasChanged() const
{
    return DelimeterSetting() != FLastSavedDelimiterSettings
        || IsFirstRowAsColumnNames() != FLastSavedIsFirstRowAsColumnNames;
}

// True only when the parent is lower than the height this frame asks for; a frame without a parent
// never needs it.
bool TFrameDelimiter::IsNeedSetParentHeight() const
{
    return parentWidget() != nullptr && parentWidget()->height() < sizeHint().height();
}

void TFrameDelimiter::AddFrameSettingsToStringList(QStringList& AList) const
{
    try {
        // Stores the text as shown, so a tab is written as "<Tab>" and survives trimming;
        // SetDelimiter turns it back.
        SetListValue(AList, Key("Delimiter"), FeditDelimiter->currentText().trimmed());
        SetListValue(AList, Key("UseQuote"), FrameBoolText(UseQuote()));
        SetListValue(AList, Key("Quote"), QuoteCharacter());
        SetListValue(
            AList, Key("IsFirstRowAsColumnNames"), FrameBoolText(IsFirstRowAsColumnNames()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.AddFrameSettingsToStringList"));
    }
}

void TFrameDelimiter::RestoreFrameSettingsFromStringList(const QStringList& AList)
{
    try {
        const QString delimiter = FrameListValue(AList, Key("Delimiter"));
        // A missing or blank entry leaves the current delimiter alone, and the same holds for the
        // quote below.
        if (!delimiter.trimmed().isEmpty())
            SetDelimiter(delimiter);
        // A value that cannot be read falls back to the current state of the box, whereas the
        // first-row option below falls back to true.
        SetUseQuote(FrameBoolFromText(FrameListValue(AList, Key("UseQuote")), UseQuote()));
        const QString quote = FrameListValue(AList, Key("Quote"));
        if (!quote.trimmed().isEmpty())
            SetQuoteCharacter(quote);
        SetIsFirstRowAsColumnNames(
            FrameBoolFromText(FrameListValue(AList, Key("IsFirstRowAsColumnNames")), true));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.RestoreFrameSettingsFromStringList"));
    }
}

void TFrameDelimiter::SaveSettingsToIni(TTbIniFile& AIni) const
{
    try {
        const QString section = objectName();
        // Unlike the string list, the ini gets the parsed delimiter: one character, or a real tab.
        // The section is the frame's object name and the keys are those of the boxes, so renaming
        // either loses saved values.
        AIni.WriteString(section, FeditDelimiter->objectName(), Delimiter());
        FrameWriteIniBool(AIni, section, FcbUseQuoteCharacter->objectName(), UseQuote());
        AIni.WriteString(section, FeditQuoteCharacter->objectName(), QuoteCharacter());
        FrameWriteIniBool(
            AIni, section, FcbFirstRowIsColumnNames->objectName(), IsFirstRowAsColumnNames());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.SaveSettingsToIni"));
    }
}

void TFrameDelimiter::LoadSettingsFromIni(const TTbIniFile& AIni)
{
    try {
        const QString section = objectName();
        // A tab is kept as the character itself; trimming would lose it.
        const QString delimiter =
            AIni.ReadString(section, FeditDelimiter->objectName(), QStringLiteral(";"));
        // Any tab in the value selects the tab. This test comes before the blank test, which a
        // lone tab would fail.
        if (delimiter.contains(QLatin1Char('\t')))
            SetDelimiter(QStringLiteral("\t"));
        else if (!delimiter.trimmed().isEmpty())
            SetDelimiter(delimiter);
        SetUseQuote(FrameIniBool(AIni, section, FcbUseQuoteCharacter->objectName(), true));
        const QString quote =
            AIni.ReadString(section, FeditQuoteCharacter->objectName(), kDelimiterDefaultQuote);
        if (!quote.trimmed().isEmpty())
            SetQuoteCharacter(quote);
        SetIsFirstRowAsColumnNames(
            FrameIniBool(AIni, section, FcbFirstRowIsColumnNames->objectName(), true));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.LoadSettingsFromIni"));
    }
}

void TFrameDelimiter::SaveFormStorage(TFormStorage& AStorage)
{
    try {
        // Called before the items are read, so whatever it adds to the list is part of what is
        // stored next.
        FrameAddComboHistory(FeditDelimiter);
        AStorage.WriteValue(
            Key("Delimiter_Items_Text"), FrameHistoryToBase64(FrameComboItems(FeditDelimiter)));
        AStorage.WriteValue(Key("Delimiter"), FeditDelimiter->currentText().trimmed());
        AStorage.WriteValue(Key("UseQuote"), UseQuote());
        AStorage.WriteValue(Key("Quote"), QuoteCharacter());
        AStorage.WriteValue(Key("IsFirstRowAsColumnNames"), IsFirstRowAsColumnNames());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.SaveFormStorage"));
    }
}

void TFrameDelimiter::RestoreFormStorage(TFormStorage& AStorage)
{
    try {
        QStringList history;
        if (FrameHistoryFromBase64(
                AStorage.ReadValue(Key("Delimiter_Items_Text"), QString()).toString(), history)) {
            // Stored entries are added to the present list and do not replace it: with ";", ","
            // and "<Tab>" in the box, a history of "," and "|" only appends "|". Blank entries are
            // dropped.
            QStringList items = FrameComboItems(FeditDelimiter);
            for (const QString& entry : std::as_const(history))
                if (!entry.trimmed().isEmpty() && !items.contains(entry))
                    items << entry;
            FrameSetComboItems(FeditDelimiter, items);
        }
        const QString delimiter =
            AStorage.ReadValue(Key("Delimiter"), LocaleListSeparator()).toString();
        // The delimiter is set after the list has been refilled, so the restored text has the last
        // word. A lone tab trims to nothing and needs the explicit exception, or it would be
        // replaced by the locale's separator.
        SetDelimiter(delimiter.trimmed().isEmpty() && delimiter != QLatin1String("\t")
                ? LocaleListSeparator()
                : delimiter);
        SetUseQuote(AStorage.ReadValue(Key("UseQuote"), true).toBool());
        const QString quote = AStorage.ReadValue(Key("Quote"), kDelimiterDefaultQuote).toString();
        // A blank stored quote becomes the default here, while the ini and string list paths keep
        // the current one.
        SetQuoteCharacter(quote.trimmed().isEmpty() ? kDelimiterDefaultQuote : quote);
        SetIsFirstRowAsColumnNames(
            AStorage.ReadValue(Key("IsFirstRowAsColumnNames"), true).toBool());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameDelimiter.RestoreFormStorage"));
    }
}

// The keys are plain pointers to this frame's children, so the table's entries are valid only as
// long as the frame lives. The delimiter default is a fixed ";", not the locale's separator that
// RestoreFormStorage uses.
void TFrameDelimiter::AddToConfigList(QHash<QWidget*, QVariant>& AComponentList)
{
    AComponentList.insert(FeditDelimiter, QStringLiteral(";"));
    AComponentList.insert(FcbUseQuoteCharacter, true);
    AComponentList.insert(FeditQuoteCharacter, kDelimiterDefaultQuote);
    AComponentList.insert(FcbFirstRowIsColumnNames, true);
}

}  // namespace tb

#pragma once
// The dialect of a CSV file to import or export (TFrameDelimiter): the
// delimiter, whether values are quoted and with what, and for an import
// whether the first row names the fields; validated, summarised for the
// wizard's settings list and kept in the wizards' settings forms. GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/CSVWriter.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "ui/FormStorage.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tb {

class TFrameDelimiter : public TCustomBaseFrame,
                        public IImportDelimiterFrame,
                        public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameDelimiter(QWidget* AParent = nullptr);
    static TFrameDelimiter* CreateFrame(QWidget* AParent);

    // The trimmed box: a tab for "<Tab>" (any case), else its first
    // character; empty for a blank box.
    QString Delimiter() const;
    void SetDelimiter(const QString& AValue);
    QString QuoteCharacter() const;
    void SetQuoteCharacter(const QString& AValue);
    bool UseQuote() const;
    void SetUseQuote(bool AValue);
    TDelimeterSetting DelimeterSetting() const override;
    void SetDelimeterSetting(const TDelimeterSetting& AValue) override;
    bool IsFirstRowAsColumnNames() const override;
    void SetIsFirstRowAsColumnNames(bool AValue) override;
    bool ItIsExport() const { return FItIsExport; }
    void SetItIsExport(bool AValue) override;
    void SetShowDelimeterOptions(bool AValue);
    void SetShowFirstRowIsColumnNamesOption(bool AValue);

    bool IsValideSettings(bool AShowHintsIfError) override;
    void AddSettingListValue(QStringList& AList) const override;
    void SaveSettignsStateForCompare() override;
    bool IsSetingsWasChanged() const override;
    void SetOnDelimetersChange(std::function<void()> AHandler) override
    {
        FOnDelimetersChange = std::move(AHandler);
    }
    bool IsNeedSetParentHeight() const;

    QWidget* FrameWidget() override { return this; }
    void AddFrameSettingsToStringList(QStringList& AList) const override;
    void RestoreFrameSettingsFromStringList(const QStringList& AList) override;
    void SaveSettingsToIni(TTbIniFile& AIni) const override;
    void LoadSettingsFromIni(const TTbIniFile& AIni) override;
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
    // The boxes with their defaults for the host's saved configurations.
    void AddToConfigList(QHash<QWidget*, QVariant>& AComponentList);

    // ";" where the locale's decimal separator is ",", else "," (the
    // default locale, QLocale()).
    static QString LocaleListSeparator();

    QComboBox* editDelimiter() const { return FeditDelimiter; }
    QCheckBox* cbUseQuoteCharacter() const { return FcbUseQuoteCharacter; }
    QLineEdit* editQuoteCharacter() const { return FeditQuoteCharacter; }
    QLabel* lcWarning() const { return FlcWarning; }
    QCheckBox* cbFirstRowIsColumnNames() const { return FcbFirstRowIsColumnNames; }

private:
    void DoDelimetersChange();
    void UseQuoteChanged();
    QString Key(const char* ASuffix) const;

    QGroupBox* FDelimiterGroup;
    QLabel* FlSelectDelimChar;
    QComboBox* FeditDelimiter;
    QCheckBox* FcbUseQuoteCharacter;
    QLineEdit* FeditQuoteCharacter;
    QLabel* FlcWarning;
    QCheckBox* FcbFirstRowIsColumnNames;
    bool FItIsExport = false;
    bool FShowFirstRowOption = true;
    int FSkipOnDelimetersChange = 0;
    std::function<void()> FOnDelimetersChange;
    // Characters no user types, so that any real choice differs.
    TDelimeterSetting FLastSavedDelimiterSettings{QString(QChar(1)), QString(QChar(1)), false};
    bool FLastSavedIsFirstRowAsColumnNames = false;
};

}  // namespace tb

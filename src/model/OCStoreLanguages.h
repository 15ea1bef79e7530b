#pragma once
// TOCStoreLanguages: the shop's languages (the `language` table, in the
// server's order) as the connection's store-language list: how a column name
// is tied to a language and which language is the current one.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TOCStoreLanguages : public TOCModelGetDataBase, public IStoreLanguages {
public:
    // AOwner is the shop connection information.
    explicit TOCStoreLanguages(QObject* AOwner);

    void Initialize() override { RefreshQuery(); }
    bool ExtractFieldName(QString& AFieldName, QVariant& ALanguage) const override;
    QString CreateFieldName(const QString& AFieldName, const QVariant& ALanguage) const override;
    QString NormalizeCaption(const QString& ACaption) const override;
    // The profile's "CurrentLanguage" when it holds an id (above 0), else 1.
    QVariant GetCurrentLanguage() const override;
    QString GetLanguageCode() const override;
    QString GetLanguageName() const override;
    QString GetLanguageImageName() const override;
    int GetLanguagesCount() const override { return RecordCount(); }

    // Makes the profile's "CurrentLanguage" name one of the loaded
    // languages: when it holds no id, or an id the shop no longer has, it
    // becomes the smallest id there is. Answers the current language. A
    // shop without languages leaves the setting alone.
    int EnsureCurrentLanguage();

protected:
    QString GetMainTableName() const override { return ci().tnLanguage(); }
    QString GetIdFieldName() const override { return ci().fnLanguage_LanguageId(); }
};

}  // namespace tb

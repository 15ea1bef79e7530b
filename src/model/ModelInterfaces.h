#pragma once
// The interfaces through which windows, editors and the connection
// information reach read models without knowing their classes: one row
// source with a cursor (IModelGetData) and the shop's language list
// (IStoreLanguages).
// Thread: the thread that owns the model.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class TDataField;

class IModel {
public:
    virtual ~IModel() = default;
    // Only when there is a current row.
    virtual void SetFieldValue(const QString& AFieldName, const QVariant& AValue) = 0;
    // Null when the column is missing.
    virtual QVariant GetFieldValue(const QString& AFieldName) const = 0;
    virtual TDataField* GetField(const QString& AFieldName) const = 0;
    // The texts of AId and of the current row's id are equal.
    virtual bool IdIsActive(const QVariant& AId) const = 0;
    virtual QVariant GetId() const = 0;
};

class IModelGetData : public IModel {
public:
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool GetEof() const = 0;
};

// Column names tied to a store language: the base name, this separator and
// the language id in decimal ("name__langfield_id_2").
inline const QString& LanguageFieldSeparator()
{
    static const QString s = QStringLiteral("__langfield_id_");
    return s;
}

class IStoreLanguages : public virtual IModelGetData {
public:
    // Loads the shop's languages again.
    virtual void Initialize() = 0;
    // Splits a language-bound name. Without exactly one separator: false,
    // ALanguage Null, AFieldName unchanged. Otherwise AFieldName becomes the
    // base name and ALanguage the id (-1 when not a number); true when the id
    // is at least 0 and the base name is not empty.
    virtual bool ExtractFieldName(QString& AFieldName, QVariant& ALanguage) const = 0;
    // The language-bound name; empty for a Null language.
    virtual QString CreateFieldName(const QString& AFieldName, const QVariant& ALanguage) const = 0;
    // With two or more languages: caption " (" current row's language name ")".
    virtual QString NormalizeCaption(const QString& ACaption) const = 0;
    virtual QVariant GetCurrentLanguage() const = 0;
    virtual QString GetLanguageCode() const = 0;
    virtual QString GetLanguageName() const = 0;
    // The current row's image file name without folders and last extension.
    virtual QString GetLanguageImageName() const = 0;
    virtual int GetLanguagesCount() const = 0;
};

}  // namespace tb

#pragma once
// The field catalogue of an entity that the older import and export engines
// share: every field the entity offers, with its DB column, its table (or,
// for an export, the container that reads it) and its language. The entity
// derives a list class and fills it in FillFields; the engines take the
// resulting dictionary over. Labels keep the order in which they were added.
// Thread: the thread of the engine that uses it.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TExportCustomContainer;

struct TExportFieldInfo {
    QString FieldLabel;
    QString FieldName;  // the DB column
    int LanguageID = -1;  // -1 or a store language
    TExportCustomContainer* Containter = nullptr;  // not owned
};

struct TImportFieldInfo {
    QString FieldLabel;
    QString FieldName;  // the DB column
    QString Table;  // without the table prefix
    int LanguageID = -1;
};

// A dictionary label -> info that also remembers the order of its labels
// (a repeated label replaces the info and keeps its first place).
template <typename TInfo> class TFieldDictionary {
public:
    void Insert(const QString& ALabel, const TInfo& AInfo)
    {
        if (!FByLabel.contains(ALabel))
            FLabels.append(ALabel);
        FByLabel.insert(ALabel, AInfo);
    }
    bool Contains(const QString& ALabel) const { return FByLabel.contains(ALabel); }
    // Null for a label that is not among the fields.
    const TInfo* Find(const QString& ALabel) const
    {
        auto it = FByLabel.constFind(ALabel);
        return it == FByLabel.constEnd() ? nullptr : &it.value();
    }
    const QStringList& Labels() const { return FLabels; }
    qsizetype Count() const { return FLabels.size(); }
    void Clear()
    {
        FLabels.clear();
        FByLabel.clear();
    }

private:
    QStringList FLabels;
    QHash<QString, TInfo> FByLabel;
};

using TExportFields = TFieldDictionary<TExportFieldInfo>;
using TImportFields = TFieldDictionary<TImportFieldInfo>;
// Table name -> the export container that reads its fields (not owned).
using TContainerByTable = QHash<QString, TExportCustomContainer*>;

class TFieldsListBase;
// The entity's list class: makes a list for one direction.
using TFieldsListClass = std::function<std::unique_ptr<TFieldsListBase>(bool AForExport)>;

class TFieldsListBase {
public:
    explicit TFieldsListBase(bool AForExport);
    virtual ~TFieldsListBase();
    TFieldsListBase(const TFieldsListBase&) = delete;
    TFieldsListBase& operator=(const TFieldsListBase&) = delete;

    // Adds the entity's fields (AddField).
    virtual void FillFields() = 0;
    // SQL listing the shop's languages (language_id first); blank when the
    // entity has no texts per language.
    virtual QString GetLanguagesSQL() const { return {}; }
    // The entity's id column ("manufacturer_id").
    virtual QString GetImportMainIDField() const = 0;
    // The identification fields offered by default, comma separated.
    virtual QString GetImportIDFields() const = 0;

    // Export lists: a table without a container drops the field. Import
    // lists: stored with its table. The label is AFieldName when ALabel is
    // blank.
    void AddField(
        const QString& AFieldName, const QString& ATable, const QString& ALabel, int ALanguageID);

    bool IsExport() const { return FIsExport; }
    // The labels in the order added (a repeated label listed twice).
    const QStringList& FieldsList() const { return FFieldsList; }
    const TContainerByTable& Containers() const { return FContainers; }

    // AFields replaced by the entity's catalogue; returns the labels, one a line.
    static QString GetExportFields(const TFieldsListClass& AClass, TExportFields& AFields,
        const TContainerByTable& AContainers);
    static QString GetImportFields(const TFieldsListClass& AClass, TImportFields& AFields);

private:
    bool FIsExport;
    TExportFields FFieldsExp;
    TImportFields FFieldsImp;
    TContainerByTable FContainers;
    QStringList FFieldsList;
};

}  // namespace tb

/*
 * Ties column names to languages and keeps the choice of current language in the connection's
 * profile. Names are composed and split around one shared separator, while code, name and image
 * come from the current row. EnsureCurrentLanguage needs loaded rows to check the stored choice
 * against.
 */
#include "model/OCStoreLanguages.h"

#include "model/ShopHelpers.h"
#include "model/StoreConnection.h"
#include "settings/ConfigItem.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

const QString kCurrentLanguage = QStringLiteral("CurrentLanguage");

}  // namespace

TOCStoreLanguages::TOCStoreLanguages(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    for (const QString& field : {ci().fnLanguage_Name(), ci().fnLanguage_Code(),
             ci().fnLanguage_Image(), ci().fnLanguage_Status()}) {
        // A column this shop lacks has an empty name and must not be requested.
        if (!field.isEmpty())
            DataFields().Add(field);
    }
}

bool TOCStoreLanguages::ExtractFieldName(QString& AFieldName, QVariant& ALanguage) const
{
    const QStringList parts = AFieldName.split(LanguageFieldSeparator());
    if (parts.size() != 2) {
        ALanguage = QVariant();
        return false;
    }
    AFieldName = parts.at(0);
    bool ok = false;
    const int id = parts.at(1).toInt(&ok);
    // "name__langfield_id_2" gives "name" and 2; "name__langfield_id_x" gives "name" and -1 and
    // answers false, although the field name has already been shortened.
    ALanguage = ok ? id : -1;
    return ALanguage.toInt() >= 0 && !AFieldName.isEmpty();
}

QString TOCStoreLanguages::CreateFieldName(
    const QString& AFieldName, const QVariant& ALanguage) const
{
    if (ALanguage.isNull())
        return {};
    return AFieldName + LanguageFieldSeparator() + ALanguage.toString();
}

QString TOCStoreLanguages::NormalizeCaption(const QString& ACaption) const
{
    if (GetLanguagesCount() < 2)
        return ACaption;
    return ACaption + QStringLiteral(" (") + GetLanguageName() + QLatin1Char(')');
}

QVariant TOCStoreLanguages::GetCurrentLanguage() const
{
    return CurrentLanguageOf(ci().smc() ? ci().smc()->Profile() : nullptr);
}

int TOCStoreLanguages::EnsureCurrentLanguage()
{
    TConfigItem* profile = ci().smc() ? ci().smc()->Profile() : nullptr;
    // 0 stands for "no id stored" and never counts as found below, so a missing setting leads to
    // the smallest id.
    const int stored = profile && profile->ValueExists(kCurrentLanguage)
        ? profile->GetIntegerSettings(kCurrentLanguage)
        : 0;
    const TDataSet& data = DataSet().Data();
    const TDataField* idField = IdField();
    if (profile == nullptr || idField == nullptr || data.isEmpty())
        return GetCurrentLanguage().toInt();
    qint64 smallest = 0;
    bool found = false;
    for (qsizetype row = 0; row < data.recordCount(); ++row) {
        const qint64 id = data.value(row, idField->index()).toLongLong();
        found = found || (stored > 0 && id == stored);
        // The first row seeds the minimum. With ids 3, 2 and 5 and a stored 7, nothing matches and
        // 2 is written to the profile.
        if (row == 0 || id < smallest)
            smallest = id;
    }
    if (!found)
        profile->SetIntegerSettings(kCurrentLanguage, static_cast<int>(smallest));
    // Read again after the possible write, so the answer reflects the setting just stored.
    return GetCurrentLanguage().toInt();
}

QString TOCStoreLanguages::GetLanguageCode() const
{
    return FieldAsString(ci().fnLanguage_Code());
}

QString TOCStoreLanguages::GetLanguageName() const
{
    return FieldAsString(ci().fnLanguage_Name());
}

QString TOCStoreLanguages::GetLanguageImageName() const
{
    QString name = FieldAsString(ci().fnLanguage_Image());
    // Both slash kinds count as folder separators. Without one, lastIndexOf gives -1 and mid(0)
    // keeps the whole text.
    name = name.mid(name.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "flags/en.gb.png" ends as "en.gb"; a name whose only dot comes first, such as ".png", stays
    // whole instead of becoming empty.
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace tb

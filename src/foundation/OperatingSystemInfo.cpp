#include "foundation/OperatingSystemInfo.h"

#include <QtCore/QHash>

#include <algorithm>

namespace tb {

namespace {

// language_TERRITORY as QLocale::name() writes it, to the identifier the
// same locale has on Windows.
const QHash<QString, quint32>& LocaleIds()
{
    static const QHash<QString, quint32> ids = {
        {QStringLiteral("ar_SA"), 0x0401},
        {QStringLiteral("bg_BG"), 0x0402},
        {QStringLiteral("zh_TW"), 0x0404},
        {QStringLiteral("cs_CZ"), 0x0405},
        {QStringLiteral("da_DK"), 0x0406},
        {QStringLiteral("de_DE"), 0x0407},
        {QStringLiteral("el_GR"), 0x0408},
        {QStringLiteral("en_US"), 0x0409},
        {QStringLiteral("fi_FI"), 0x040B},
        {QStringLiteral("fr_FR"), 0x040C},
        {QStringLiteral("he_IL"), 0x040D},
        {QStringLiteral("hu_HU"), 0x040E},
        {QStringLiteral("it_IT"), 0x0410},
        {QStringLiteral("ja_JP"), 0x0411},
        {QStringLiteral("ko_KR"), 0x0412},
        {QStringLiteral("nl_NL"), 0x0413},
        {QStringLiteral("nb_NO"), 0x0414},
        {QStringLiteral("pl_PL"), 0x0415},
        {QStringLiteral("pt_BR"), 0x0416},
        {QStringLiteral("ro_RO"), 0x0418},
        {QStringLiteral("ru_RU"), 0x0419},
        {QStringLiteral("hr_HR"), 0x041A},
        {QStringLiteral("sk_SK"), 0x041B},
        {QStringLiteral("sv_SE"), 0x041D},
        {QStringLiteral("th_TH"), 0x041E},
        {QStringLiteral("tr_TR"), 0x041F},
        {QStringLiteral("id_ID"), 0x0421},
        {QStringLiteral("uk_UA"), 0x0422},
        {QStringLiteral("be_BY"), 0x0423},
        {QStringLiteral("sl_SI"), 0x0424},
        {QStringLiteral("et_EE"), 0x0425},
        {QStringLiteral("lv_LV"), 0x0426},
        {QStringLiteral("lt_LT"), 0x0427},
        {QStringLiteral("fa_IR"), 0x0429},
        {QStringLiteral("vi_VN"), 0x042A},
        {QStringLiteral("ka_GE"), 0x0437},
        {QStringLiteral("hi_IN"), 0x0439},
        {QStringLiteral("kk_KZ"), 0x043F},
        {QStringLiteral("zh_CN"), 0x0804},
        {QStringLiteral("de_CH"), 0x0807},
        {QStringLiteral("en_GB"), 0x0809},
        {QStringLiteral("es_MX"), 0x080A},
        {QStringLiteral("fr_BE"), 0x080C},
        {QStringLiteral("it_CH"), 0x0810},
        {QStringLiteral("nl_BE"), 0x0813},
        {QStringLiteral("pt_PT"), 0x0816},
        {QStringLiteral("zh_HK"), 0x0C04},
        {QStringLiteral("de_AT"), 0x0C07},
        {QStringLiteral("en_AU"), 0x0C09},
        {QStringLiteral("es_ES"), 0x0C0A},
        {QStringLiteral("fr_CA"), 0x0C0C},
        {QStringLiteral("zh_SG"), 0x1004},
        {QStringLiteral("en_CA"), 0x1009},
        {QStringLiteral("fr_CH"), 0x100C},
        {QStringLiteral("zh_MO"), 0x1404},
        {QStringLiteral("en_NZ"), 0x1409},
        {QStringLiteral("en_IE"), 0x1809},
    };
    return ids;
}

}  // namespace

quint32 WindowsLocaleID(const QLocale& ALocale)
{
    if (ALocale.language() == QLocale::C)
        return 0x007F;  // the invariant locale
    return LocaleIds().value(ALocale.name(), 0);
}

TOperatingSystemInfo::TOperatingSystemInfo() : TOperatingSystemInfo(QLocale::system()) { }

TOperatingSystemInfo::TOperatingSystemInfo(const QLocale& ALocale)
    : FLocaleID(WindowsLocaleID(ALocale))
{
    if (ALocale.language() == QLocale::C)
        FFullLocale = QStringLiteral("Invariant Language (Invariant Country)");
    else if (ALocale.territory() == QLocale::AnyTerritory)
        FFullLocale = QLocale::languageToString(ALocale.language());
    else
        FFullLocale = QStringLiteral("%1 (%2)").arg(QLocale::languageToString(ALocale.language()),
            QLocale::territoryToString(ALocale.territory()));
    const qsizetype blank = FFullLocale.indexOf(QLatin1Char(' '));
    FLocale = blank < 0 ? QString() : FFullLocale.left(blank);
}

bool TOperatingSystemInfo::LCIDIn(std::initializer_list<quint32> AIds) const
{
    return std::find(AIds.begin(), AIds.end(), FLocaleID) != AIds.end();
}

bool TOperatingSystemInfo::LCIDIn(const QList<quint32>& AIds) const
{
    return AIds.contains(FLocaleID);
}

const TOperatingSystemInfo& OperatingSystemInfo()
{
    static const TOperatingSystemInfo info;
    return info;
}

}  // namespace tb

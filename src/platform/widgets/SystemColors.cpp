#include "platform/widgets/SystemColors.h"

#include <utility>

namespace tb::colors {

bool StandardColorByName(const QString& AName, QColor& AColor)
{
    static const std::pair<const char*, QColor> table[] = {
        {"Black", QColor(0, 0, 0)},
        {"Maroon", QColor(128, 0, 0)},
        {"Green", QColor(0, 128, 0)},
        {"Olive", QColor(128, 128, 0)},
        {"Navy", QColor(0, 0, 128)},
        {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},
        {"Gray", QColor(128, 128, 128)},
        {"Silver", QColor(192, 192, 192)},
        {"Red", QColor(255, 0, 0)},
        {"Lime", QColor(0, 255, 0)},
        {"Yellow", QColor(255, 255, 0)},
        {"Blue", QColor(0, 0, 255)},
        {"Fuchsia", QColor(255, 0, 255)},
        {"Aqua", QColor(0, 255, 255)},
        {"White", QColor(255, 255, 255)},
        {"MoneyGreen", QColor(192, 220, 192)},
        {"SkyBlue", QColor(166, 202, 240)},
        {"Cream", QColor(255, 251, 240)},
        {"MedGray", QColor(160, 160, 164)},
        {"LtGray", QColor(192, 192, 192)},
        {"DkGray", QColor(128, 128, 128)},
        {"Window", clWindow},
        {"WindowText", clWindowText},
        {"GrayText", clGrayText},
        {"BtnFace", clBtnFace},
        {"BtnHighlight", clBtnHighlight},
        {"BtnShadow", clBtnShadow},
        {"Highlight", clHighlight},
        {"HotLight", clHotLight},
        {"InfoBk", clInfoBk},
        {"GradientInactiveCaption", clGradientInactiveCaption},
        {"InactiveCaption", clInactiveCaption},
    };
    const QString name = AName.trimmed();
    for (const auto& [key, color] : table) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            AColor = color;
            return true;
        }
    }
    return false;
}

}  // namespace tb::colors

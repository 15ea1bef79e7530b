#include "foundation/ProgressInfo.h"

namespace tb {

QString TProgressInfo::StatusDisplay() const
{
    QString text = Status;
    text.replace(QLatin1String("$position"), QString::number(Position + 1));
    text.replace(QLatin1String("$total"), QString::number(Max));
    return text;
}

}  // namespace tb

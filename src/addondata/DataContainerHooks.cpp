/*
 * Keeps one process-wide set of function pointers that turn numbers, dates and lists into text and
 * back and write log lines. The set starts out filled with the plain functions below. A newly
 * registered set goes through the same fill-in step, so readers can call a member without a null
 * test.
 */
#include "addondata/DataContainerHooks.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

namespace tb {

namespace {

const QString kPlainDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString plainFloatToStr(double AValue)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 becomes "0.3".
    return QLocale::c().toString(AValue, 'g', 15);
}

QString plainDateTimeToStr(const QDateTime& AValue)
{
    return AValue.isValid() ? AValue.toString(kPlainDateTimeFormat) : QString();
}

bool plainTryStrToFloat(const QString& AText, double& AValue)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(AText.trimmed(), &ok);
    if (ok)
        AValue = value;
    return ok;
}

// The containers' own form is tried first, then ISO, so "2024-03-05T10:20:30" is read too. AValue
// keeps its old content when both fail.
bool plainTryStrToDateTime(const QString& AText, QDateTime& AValue)
{
    QDateTime value = QDateTime::fromString(AText.trimmed(), kPlainDateTimeFormat);
    if (!value.isValid())
        value = QDateTime::fromString(AText.trimmed(), Qt::ISODate);
    if (!value.isValid())
        return false;
    AValue = value;
    return true;
}

QString plainCommaText(const QStringList& AItems)
{
    return AItems.join(QLatin1Char(','));
}

QStringList plainSplitCommaText(const QString& AText)
{
    QStringList items;
    // " a, ,b" gives "a" and "b": an item that is blank after trimming is dropped.
    for (const QString& item : AText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString trimmed = item.trimmed(); !trimmed.isEmpty())
            items.append(trimmed);
    return items;
}

void plainLog(const QString& AText, const QString& AMethod)
{
    qDebug().noquote() << AMethod << AText;
}

TDataContainerHooks withDefaults(TDataContainerHooks AHooks)
{
    if (AHooks.FloatToStr == nullptr)
        AHooks.FloatToStr = plainFloatToStr;
    if (AHooks.DateTimeToStr == nullptr)
        AHooks.DateTimeToStr = plainDateTimeToStr;
    if (AHooks.TryStrToFloat == nullptr)
        AHooks.TryStrToFloat = plainTryStrToFloat;
    if (AHooks.TryStrToDateTime == nullptr)
        AHooks.TryStrToDateTime = plainTryStrToDateTime;
    if (AHooks.CommaText == nullptr)
        AHooks.CommaText = plainCommaText;
    if (AHooks.SplitCommaText == nullptr)
        AHooks.SplitCommaText = plainSplitCommaText;
    if (AHooks.Log == nullptr)
        AHooks.Log = plainLog;
    return AHooks;
}

TDataContainerHooks& hooks()
{
    static TDataContainerHooks instance = withDefaults({});
    return instance;
}

}  // namespace

void SetDataContainerHooks(const TDataContainerHooks& AHooks)
{
    // Overwrites the one instance in place and without a lock, so a reference handed out earlier
    // shows the new set.
    hooks() = withDefaults(AHooks);
}

const TDataContainerHooks& DataContainerHooks()
{
    return hooks();
}

QDateTime DataContainerDateZero()
{
    // Counted from here, 2.5 days is noon on 1 January 1900.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

}  // namespace tb

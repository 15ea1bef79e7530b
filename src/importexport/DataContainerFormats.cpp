/*
 * Supplies the data container hooks with number, date, comma-list and logging functions built on
 * the foundation library. The lambdas capture nothing, so they depend on no object's lifetime.
 */
#include "importexport/DataContainerFormats.h"

#include "addondata/DataContainerHooks.h"
#include "foundation/FormatConverter.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogFacade.h"
#include "foundation/StringList.h"

namespace tb {

void RegisterDataContainerFormats()
{
    TDataContainerHooks hooks;
    // The process's formats are read at each call: a change of the regional
    // settings applies to the next value.
    hooks.FloatToStr = [](double AValue) {
        return TFormatConverter(ProcessFormatSettings()).FloatToStr(AValue);
    };
    hooks.DateTimeToStr = [](const QDateTime& AValue) {
        return TFormatConverter(ProcessFormatSettings()).DateTimeToStr(AValue);
    };
    // Parsing reads the same process formats as the two formatting hooks above, so text and value
    // follow one set of separators.
    hooks.TryStrToFloat = [](const QString& AText, double& AValue) {
        return TryStrToFloatFS(ProcessFormatSettings(), AText, AValue);
    };
    hooks.TryStrToDateTime = [](const QString& AText, QDateTime& AValue) {
        return TryStrToDateTimeFS(ProcessFormatSettings(), AText, AValue);
    };
    // Joining and splitting both go through TStringList, which keeps their quoting rules in one
    // class.
    hooks.CommaText = [](const QStringList& AItems) { return TStringList(AItems).CommaText(); };
    hooks.SplitCommaText = [](const QString& AText) {
        TStringList items;
        items.SetCommaText(AText);
        return items.ToStringList();
    };
    hooks.Log = [](const QString& AText, const QString& AMethod) { LogStr(AText, AMethod); };
    // Handed over last, when the local set is filled.
    SetDataContainerHooks(hooks);
}

}  // namespace tb

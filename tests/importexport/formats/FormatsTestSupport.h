#pragma once
// What the tests of the import/export frames share: a bare window that
// holds a UI context with scripted answers, and format records of known
// separators whatever the desktop's locale. GUI thread.

#include "app/UiServices.h"
#include "foundation/FormatSettings.h"
#include "support/ScriptedQuestions.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <memory>

namespace tb::test {

class FormatsTestWindow : public QWidget, public IUiServicesHolder {
public:
    FormatsTestWindow() { new QVBoxLayout(this); }
    TUiServices* HeldUiServices() const override { return ui.get(); }
    TScriptedQuestions& questions() const
    {
        return static_cast<TScriptedQuestions&>(ui->Questions());
    }
    const std::unique_ptr<TUiServices> ui =
        std::make_unique<TUiServices>(std::make_unique<TScriptedQuestions>());
};

// en-US names and formats with the given decimal, thousand, date and time
// separators and short date format.
inline TFormatSettings FormatsWith(QChar ADecimal, QChar AThousand, QChar ADate, QChar ATime,
    const QString& AShortDate = QStringLiteral("dd/mm/yyyy"))
{
    TFormatSettings fs = GetEnUsFormatSettings();
    fs.DecimalSeparator = ADecimal;
    fs.ThousandSeparator = AThousand;
    fs.DateSeparator = ADate;
    fs.TimeSeparator = ATime;
    fs.ShortDateFormat = AShortDate;
    fs.LongDateFormat = AShortDate;
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

}  // namespace tb::test

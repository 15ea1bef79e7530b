#pragma once
// What the tests of the import/export frames share: a bare window that
// holds a UI context with scripted answers, and format records of known
// separators whatever the desktop's locale. GUI thread.

#include "app/UiServices.h"
#include "foundation/FormatSettings.h"
#include "support/ScriptedQuestions.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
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

// Once the next message box is up: keeps its text in AText (when given)
// and clicks its button whose caption starts with AButton.
inline void ClickInNextBox(
    const QString& AButton, std::shared_ptr<QString> AText = nullptr, int ATries = 500)
{
    QTimer::singleShot(10, [AButton, AText, ATries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            if (ATries > 0)
                ClickInNextBox(AButton, AText, ATries - 1);
            return;
        }
        if (AText)
            if (auto* label = modal->findChild<QLabel*>(QStringLiteral("Message")))
                *AText = label->text();
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')).startsWith(AButton)) {
                button->click();
                return;
            }
    });
}

}  // namespace tb::test

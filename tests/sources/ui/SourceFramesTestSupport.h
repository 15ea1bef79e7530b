#pragma once
// What the tests of the import wizards' frames share: a bare window that
// holds the test's UI context (its scripted questions answer the frames),
// the texts of the balloon hints open now, and a default locale set for
// one test. GUI thread.

#include "app/AppTestSupport.h"
#include "app/BalloonHint.h"

#include <QtCore/QLocale>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace tb::sourcestest {

class SourceFramesWindow : public QWidget, public IUiServicesHolder {
public:
    explicit SourceFramesWindow(TUiServices& AUi) : FUi(AUi)
    {
        new QVBoxLayout(this);
        resize(900, 700);
    }
    TUiServices* HeldUiServices() const override { return &FUi; }

private:
    TUiServices& FUi;
};

inline QStringList OpenHintTexts()
{
    QStringList texts;
    for (TBalloonHint* hint : THintController::Instance().OpenHints())
        texts << hint->Text();
    return texts;
}

inline void CloseHints()
{
    THintController::Instance().CloseAll();
}

// The default locale (QLocale()) for the scope.
class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const QString& AName) { QLocale::setDefault(QLocale(AName)); }
    ~ScopedDefaultLocale() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

}  // namespace tb::sourcestest

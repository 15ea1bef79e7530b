#pragma once
// The shop's start splash: the base splash with a progress line that shows
// the connecting splash's caption followed by its percentage. GUI thread.

#include "app/Splash.h"

class QLabel;

namespace tb {

class TfmSplashOpenCart : public TfmSplash {
    Q_OBJECT

public:
    TfmSplashOpenCart();

    void SetSplashText(const QString& AText) override;
    void SetSplashProgress(int APercent) override;
    QPoint GetSiteLinkPosition() override { return {43, 188}; }
    QPoint GetVersionPosition() override { return {43, 132}; }
    void SplashCreated() override;

    QLabel* ProgressLabel() const { return FProgress; }
    // Makes this class the one the start splash is created of.
    static void Register() { RegisterStartSplashClass<TfmSplashOpenCart>(); }

private:
    QLabel* Progress();
    void ShowProgress();
    QLabel* FProgress = nullptr;
    QString FText;
    int FPercent = 0;
};

}  // namespace tb

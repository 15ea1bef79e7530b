#pragma once
// Small control and timer helpers shared by the windows. GUI thread.

#include <QtCore/QString>

class QTimer;
class QWidget;

namespace tb {

// Focuses AControl when it can take the focus; false when it could not
// (hidden, disabled, null) or on any error.
bool TrySetFocus(QWidget* AControl);
// mrOk, mrYes, mrContinue, mrAll and mrYesToAll.
bool IsModalResultPositive(int AModalResult);

void StartTimer(QTimer* ATimer);
void StopTimer(QTimer* ATimer);
void RestartTimer(QTimer* ATimer);  // stop, then start: a full interval anew
void ResetTimer(QTimer* ATimer);
void FireTimer(QTimer* ATimer);  // runs the timer's handlers now

// How long a hint stays: 200 ms per character.
struct TKqHintHelper {
    static int AutoCalcHideTimeout(const QString& AHintStr) { return int(AHintStr.size()) * 200; }
};

}  // namespace tb

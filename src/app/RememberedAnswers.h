#pragma once
// The answers of the "Don't ask me again" questions, kept in the setting
// "DialogCheckedState" as "id=result|name" lines. No windows: the file
// transfers read them too.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// The remembered answers as "id=result|name" lines, and back.
QStringList DialogCheckedStateLines();
void SetDialogCheckedStateLines(const QStringList& ALines);
// The answer remembered for a dialog id: the number before the "|" of its
// line, kNoRememberedAnswer when there is none or it is not a number.
inline constexpr int kNoRememberedAnswer = -2;
int RememberedAnswer(int ADialogId);
// Remembers AResult for the dialog id under its name (shown in the
// preferences' list of remembered answers), or forgets its answer.
void RememberAnswer(int ADialogId, int AResult, const QString& ADialogName);
void ForgetAnswer(int ADialogId);

}  // namespace tb

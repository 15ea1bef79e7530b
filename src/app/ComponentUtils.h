#pragma once
// Small helpers many windows share: opening an MDI child once, finding
// objects and windows, posting an event to every window, a desktop
// screenshot, valid object names, properties by name, name lists and the
// regional separators. Main thread (the text helpers: any thread).

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QPixmap>

#include <functional>

class QEvent;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace tb {

// The MDI area of the main window; the core sets it with the main window.
void SetMainMdiArea(QMdiArea* AArea);
QMdiArea* MainMdiArea();

// Opens the child window AWindow refers to, or creates it with ACreate (the
// variable is set before the window's construction runs, cleared again when
// it fails) and shows it maximised. False without a main window.
bool ShowMDIChildSingleton(
    const std::function<QWidget*()>& ACreate, QPointer<QMdiSubWindow>& AWindow);

// Posts a copy of the event made by AMake to every top-level window.
void PostMessageToAllForms(const std::function<QEvent*()>& AMake);
// Handles pending events, sleeping 25 ms between rounds, for AMilliseconds.
void ProcessMessagesDelay(int AMilliseconds);
// Brings the main window back from minimised and to the front.
void RestoreApplication();
// The first top-level window of the class whose title contains the text
// (both trimmed, any letter case); null when there is none.
QWidget* FindWindowByClassAndTitle(const QString& ATitlePart, const QString& AClassName);
// The focused form when it is modal, an MDI child or the main window.
QWidget* GetActiveDialogForm();
// The whole virtual desktop.
QPixmap CaptureDesktop();

// Letters A-Z, a-z, digits and "_" kept, everything else "_"; "_" in front
// of a leading digit.
QString MakeValidComponentName(const QString& AText);
// The valid name, or with 0, 1, 2 ... appended while AOwner has a child of
// that name.
QString UniqueComponentName(const QObject* AOwner, const QString& ABase);
// Depth first, each child before its descendants; names compare trimmed and
// in any letter case.
QObject* FindComponentByNameDeep(const QObject* ARoot, const QString& AName);
QObject* FindComponentByClassNameDeep(const QObject* ARoot, const QString& AClassName);
void SetEnumPropIfExists(QObject* AObject, const char* AProperty, int AValue);
QString GetStrPropIfExists(const QObject* AObject, const char* AProperty);
// Signal blocking stands for the event handlers: saved, switched off and
// put back.
bool SaveEventHandlers(const QObject* AObject);
void ClearEventHandlers(QObject* AObject);
void RestoreEventHandlers(QObject* AObject, bool ASaved);

void SplitText(const QString& AText, QChar ASeparator, QStringList& AList, bool AClear, bool ATrim);
// Sets Current_DecimalSeparator, Current_ThousandSeparator and
// Current_ListSeparator (name=value lines) from the current locale.
void AddRegionalSeparators(QStringList& AList);
void TrimTrailingEmptyLines(QStringList& AList);
// "," reads comma text (double quotes, blanks separate too); other
// delimiters split plainly. Items trimmed, blanks dropped.
void SplitToStringList(const QString& AText, QStringList& AList, const QString& ADelimiter);
// Trimmed, non-blank items joined by ","; quoted in backquotes when asked.
QString JoinStringList(const QStringList& AList, bool AQuote);
// Delphi-style name=value access on a list of lines.
void SetListValue(QStringList& AList, const QString& AName, const QString& AValue);

}  // namespace tb

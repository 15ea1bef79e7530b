#pragma once
// The screenshot tour: when the program starts with TILLBAY_SCREENSHOT_TOUR
// set to a folder, it goes through its windows once it is connected, saves a
// picture of each as <step>.png in that folder, logs "Screenshot tour
// finished" and closes. The main window, each ribbon tab and the application
// menu are built in; a window of a later subsystem adds itself with one
// line, at start:
//
//     AddScreenshotCommandStep(QStringLiteral("orders"), QStringLiteral("acOrder"));
//
// Main thread.

#include <QtCore/QString>

#include <functional>

class QMenu;
class QWidget;

namespace tb {

class TfmMain;

// A step prepares what it shows and returns the widget to picture (null:
// the main window).
using TScreenshotStep = std::function<QWidget*(TfmMain& AMain)>;

void AddScreenshotStep(const QString& AName, TScreenshotStep AStep);
// Clicks the ribbon button of the main window's command AActionName (runs
// the command when it has no button) and pictures the main window with the
// window it opened; the log names that window. AThen, when given, then
// prepares the opened window further (selects a record...).
void AddScreenshotCommandStep(
    const QString& AName, const QString& AActionName, TScreenshotStep AThen = {});
// Frees a window a step showed once the tour hides it to go on.
void FreeAfterScreenshot(QWidget* AShown);
// Runs AUndo once the tour goes on from the step that calls it (what the
// step changed for its picture goes back; the last one first).
void UndoAfterScreenshot(std::function<void()> AUndo);
// Pictures a test page: a dialog captioned ACaption over the main window,
// with what AFill puts into its page widget (a frame, say), freed when the
// tour goes on. For frames that no window of the program hosts yet.
void AddScreenshotPageStep(
    const QString& AName, const QString& ACaption, std::function<void(QWidget& APage)> AFill);
// Opens AMenu for a picture under the button that shows it, or under the end
// of its bar where the bar has no room for the button (the place is taken
// relative to AWindow when neither is shown); returns it.
QWidget* PopUpMenuForTour(QMenu* AMenu, QWidget* AWindow);
// The window the main window shows in front (its active child), or null.
QWidget* ActiveChildForTour(TfmMain& AMain);
// Names of the steps in tour order (the built-in ones first).
QStringList ScreenshotStepNames(TfmMain& AMain);

// The folder of the tour; empty when the program runs normally.
QString ScreenshotTourFolder();
// Starts the tour on the main window (each step a moment after the last).
void RunScreenshotTour(TfmMain& AMain, const QString& AFolder);

}  // namespace tb

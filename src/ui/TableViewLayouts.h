#pragma once
// The layout helpers of forms that hold grids and editors: the layout of
// every grid view of a form restored from and stored to the ini file, with
// unnamed columns named first so that their stored layout finds them; the
// pencil in the headers of editable columns; columns found by field name;
// every editor of a form switched to read-only; buttons and check boxes
// widened to fit their (translated) captions; the drop-down history of a
// combo box. RegisterGridLayouts() sets it all up in the running program.
//
// View tags (the integer property "tbTag"): 1 keeps a view's designed
// layout, 16 keeps its headers without pencils; a column's tag 2 leaves
// its header picture alone.
// Thread: main thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QComboBox;
class QObject;
class QWidget;

namespace tb {

class TTbGridDBTableView;
class TTbTreeList;

// The "EditBMPImage" picture (the pencil of editable columns); empty when
// the program lacks it.
QByteArray LoadEditBitmapResource();

// Every column (those of tag 2 aside) gets the pencil when it and its view
// allow editing and a picture is given, and loses it otherwise. Null: the
// program's own picture.
void SetEditColumnHeaderGlyphs(TTbGridDBTableView& AView, const QByteArray* APicture);

// Every grid view of the form, last to first: unless tagged 1, its unnamed
// columns are named (view name + field name, a number appended while the
// form holds that name: an error there is logged and the next column
// taken) and its layout restored; unless tagged 16, its header pencils set.
void RestoreTableViewPropertiesFromIni(
    QObject* AForm, const QString& AIniFileName, const QByteArray* APicture);
// Stores the layout of every grid view of the form, last to first; an
// error for one view is logged and the next one taken.
void StoreTableViewPropertiesToIni(QObject* AForm, const QString& AIniFileName);

// The index of the column bound to the field (trimmed, letter case
// ignored); -1 when none.
int GetColumnIndexByFieldName(const QString& AFieldName, const TTbGridDBTableView& AView);
// The same in a tree list (letter case ignored, not trimmed).
int GetTreeListColumnIndexByFieldName(const QString& AFieldName, const TTbTreeList& ATreeList);

// Every editor below the container becomes read-only (or editable again):
// texts, memos, spin and date edits, combo and check boxes; buttons and the
// buttons of a button edit are disabled; grid views and vertical grids
// stop editing. Other widgets are searched for editors of their own.
void SetControlsReadOnly(QObject* AContainer, bool AReadOnly);

// The combo box's text (trimmed) joins its items unless it is one of them;
// the oldest go while there are more than 30.
void AddComboTextToHistory(QComboBox* ACombo);

// Buttons (those captioned "..." aside) and check boxes below the container
// whose captions do not fit are widened; none is made narrower.
void FitButtonWidthsToCaptions(QWidget* AContainer);

// At start: grid layouts live in the services' "settings.ini" of the data
// folder, the windows' form-level sweep restores and stores them, the
// pencil picture is loaded, and the grids' error lines go to the main log.
void RegisterGridLayouts();

}  // namespace tb

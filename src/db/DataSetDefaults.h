#pragma once
// Values for required fields that are still empty before a post, column
// default texts read as values, the loose date-time parsers used for such
// defaults, a post that may find the dataset in browse state, and a counted
// save / restore of a dataset's record number around bulk changes.
// Thread: the thread that owns the dataset (the bookmark registry is for
// the main thread only).

#include "platform/dataset/DataSet.h"

#include <QtCore/QDateTime>

namespace tb {

// Every required field that is Null (or a required memo holding an empty
// text) gets its default expression's value, else its type's default.
void FillRequiredFieldDefaults(TDataSet& ADataSet);
void SetFieldDefault(TDataField* AField);
// Empty text, 0, false, 0.0 or 0100-01-01 by type; other types unchanged.
void SetFieldTypeDefault(TDataField& AField);
// The field's default expression as a value of its type; a float text that
// is no number throws.
QVariant GetFieldDefaultExpressionValue(const TDataField& AField);

// A date at midnight: "yyyy-mm-dd..." by fixed positions, else a scan of
// three digit runs separated by "-", "/" or "\"; an invalid value gives an
// invalid QDateTime (the zero date).
QDateTime ParseDefaultDateTime(const QString& AText);
// Fixed positions: date from characters 1-10, time from the 8 characters
// after the date (or the whole text of 8 or 9 characters). A part that is
// not valid is left out; nothing valid gives an invalid QDateTime.
QDateTime ParseSQLDateTime(const QString& AText);

// Posts an edit under way (true); false in browse state. A failed post is
// logged; with ACancel the changes are cancelled (true), else it throws.
bool ForcePostDataSet(TDataSet& ADataSet, bool ACancel);

void SaveDataSetBookmark(TDataSet& ADataSet);
void RestoreDataSetBookmark(TDataSet& ADataSet, bool ARemove);
void BeginDataSetUpdate(TDataSet& ADataSet, bool AGoFirst);
void EndDataSetUpdate(TDataSet& ADataSet);
// Saves still held (for the shutdown check and tests).
int DataSetBookmarksHeld();

}  // namespace tb

#pragma once
// RunImportPortions: the portion loop of the older import, as the
// controller runs it (and the benchmark and the engine tests with it): the
// pre-import model fills the engine's dataset with a portion of the file,
// the engine writes it, portion after portion.
//
// While the engine writes a portion, the next one is read and filled on a
// thread of its own into a second dataset, which the engine takes when the
// portion before has ended, so that the file's reading does not hold up the
// server between two portions. That runs only where the fill needs nothing
// of the owner's thread (TPreImportModel::CanFillAside: no expression, no
// field's current value); otherwise each portion is filled in its turn, as
// before. A portion's errors are reported when it has ended, the pre-import
// model's of that portion with them. A cancel, an engine that throws or a
// fill that fails stops the filling ahead: what was filled ahead is never
// written, and the fill has ended before the function returns or throws.
// Thread: the engine's.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class TModelBaseImport;
class TPreImportModel;

struct TImportPortionOutcome {
    int Portion = 0;  // the portion's number (from 0)
    int ParsedRows = 0;  // rows the parser read for it (header included)
    int Records = 0;  // records of its dataset
    QStringList PreImportErrors;
    QStringList ImportErrors;  // empty when it was not written
};

struct TImportPortionHooks {
    // Before the engine writes the portion, with its number.
    std::function<void(int APortion)> OnPortionStart;
    // When the portion has ended (written, or cancelled in its fill).
    std::function<void(const TImportPortionOutcome& AOutcome)> OnPortionDone;
};

// Imports the portions of the file that the pre-import model's range names,
// from its PortionNumber on (InitImportProcess of both before); ARowCount is
// the file's row count. ALabels: the labels the dataset has (one a line).
// True when the user cancelled. Throws what the engine throws.
bool RunImportPortions(TModelBaseImport& AEngine, TPreImportModel& APre, const QString& ALabels,
    qint64 ARowCount, const TImportPortionHooks& AHooks = {});

}  // namespace tb

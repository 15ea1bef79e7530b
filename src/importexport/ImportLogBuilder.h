#pragma once
// The text summary of an import run that the wizard's last page shows:
// the counts, the source, the duration and speed; the problems found per
// cell and in posting (at most 10000, then "and more....."); the ids that
// were inserted, updated and skipped. A subclass may replace a block.
// Thread: the job's.

#include <QtCore/QString>

namespace tb {

class TSharedImporterBase;

class TSharedImportDataLogBuilder {
public:
    static constexpr int kMaxProblems = 10000;

    virtual ~TSharedImportDataLogBuilder() = default;
    // Each appends its block to AText.
    virtual void BuildResults(TSharedImporterBase& AImporter, QString& AText) const;
    virtual void BuildProblems(TSharedImporterBase& AImporter, QString& AText) const;
    virtual void BuildProcessedIds(TSharedImporterBase& AImporter, QString& AText) const;
    // The three blocks in this order.
    QString BuildLogs(TSharedImporterBase& AImporter) const;
};

// The plain builder's text for the importer.
QString BuildImportLogs(TSharedImporterBase& AImporter);

}  // namespace tb

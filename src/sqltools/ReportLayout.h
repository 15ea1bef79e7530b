#pragma once
// One generation of a report: walks the template's bands over the data
// sources' rows, evaluates the objects' texts and places the band
// instances on pages. Made and run by TReportEngine::prepare; the two
// passes for "[TotalPages]" are two runs of the same layout.
// Thread: the thread that owns the data sets.

#include "sqltools/ReportEngine.h"

#include <QtCore/QHash>

#include <functional>

#include <memory>
#include <vector>

namespace tb {

class TReportScript;
class TReportSourceState;
struct TReportCompiledText;

class TReportLayout {
public:
    TReportLayout(const TReportTemplate& reportTemplate, const QList<TReportDataSource>& sources,
        const TReportSandbox& sandbox, TReportScript& script);
    ~TReportLayout();
    TReportLayout(const TReportLayout&) = delete;
    TReportLayout& operator=(const TReportLayout&) = delete;

    using TPageSink = std::function<void(const TPreparedPage&)>;
    // Throw EReportError naming the band or object that failed. The first
    // keeps every page; the second hands each page to the sink as soon as
    // it is complete and keeps none, and answers the number of pages.
    TPreparedReport run();
    int run(const TPageSink& sink);

    // A field's value in the current row of its data source: the row being
    // printed, else the first row that belongs to the master's row.
    QVariant fieldValue(TReportSourceState& source, int column);
    TReportSourceState* findSource(const QString& name) const;  // case ignored
    // The rows of a source that belong to its master's current row (all
    // rows without a master; none while it is closed).
    const std::vector<qsizetype>& rowsOf(TReportSourceState& source);

private:
    struct TSection;
    struct TInstance;

    void pass(int totalPages);
    void layoutPage(const TReportPage& page);
    void runSection(const TSection& section);
    void printDetails(const TSection& section);
    void printBand(const TReportBand& band, int line);
    TInstance makeInstance(const TReportBand& band, int line);
    void startPage();
    void finishPage();
    double footerHeight() const;

    QString textOf(const TReportObject& object, int line);
    QVariant evaluate(const TReportCompiledText& text, int segment, int line);
    const TReportCompiledText& compiled(const QString& text);
    QImage pictureOf(const TReportObject& object);
    QImage loadPicture(const QString& path);

    const TReportTemplate& template_;
    const TReportSandbox& sandbox_;
    TReportScript& script_;
    std::vector<std::unique_ptr<TReportSourceState>> sources_;
    QHash<QString, TReportCompiledText*> compiledByText_;
    std::vector<std::unique_ptr<TReportCompiledText>> compiled_;
    QHash<QString, QImage> pictures_;

    // The pass under way.
    TPreparedReport out_;
    TPageSink sink_;
    TPreparedPage sheet_;  // the page being filled
    int pageCount_ = 0;
    const TReportPage* page_ = nullptr;
    bool pageOpen_ = false;
    bool firstPageOfTemplate_ = true;
    double y_ = 0;
    double contentTop_ = 0;
    int totalPages_ = 0;
    int row_ = 0;
    const TReportObject* current_ = nullptr;  // for error texts
};

}  // namespace tb

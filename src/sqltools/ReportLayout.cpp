/*
 * Turns a report template and its data sets into finished pages. Each template page has its bands
 * sorted into sections; a section walks its rows, and each band becomes positioned items stacked
 * down the open sheet, with a page break when it no longer fits. Texts are compiled once into
 * segments and evaluated against the sources' current rows, so a source's current row must be set
 * before a band that shows it is laid out. Finished sheets go to the sink or, without one, collect
 * in the result. A report whose texts mention TotalPages is laid out twice, the first time to
 * count its pages.
 */
#include "sqltools/ReportLayout.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "sqltools/ReportScript.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <numeric>
#include <optional>

namespace tb {

// --- data sources ----------------------------------------------------------------------------

class TReportSourceState {
public:
    explicit TReportSourceState(const TReportDataSource& s) : source(s)
    {
        // Taken once, at construction: a data set opened later still counts as closed for this
        // layout and yields no rows.
        open = s.dataSet && s.dataSet->isOpen();
    }

    // The column of a field; -1 while closed. Throws for a field the open
    // data set does not have.
    int column(const QString& field) const
    {
        if (!open)
            return -1;
        TDataField* f = source.dataSet->findField(field);
        // A calculated field is reported as missing, just like an unknown one.
        if (!f || f->isCalculated())
            throw EReportError(
                QStringLiteral("The data set %1 has no field \"%2\"").arg(source.name, field));
        return f->index();
    }

    // Joins the link values as text, so master and detail values match when their texts are equal.
    // The separator after each value keeps ("a", "bc") and ("ab", "c") apart; without columns the
    // key is empty for every row.
    QString keyOf(qsizetype row, const QList<int>& columns) const
    {
        QString key;
        for (int c : columns) {
            key += TDataField::textOf(source.dataSet->value(row, c));
            key += QChar(0x1f);
        }
        return key;
    }

    TReportDataSource source;
    bool open = false;
    TReportSourceState* master = nullptr;
    QList<int> masterColumns;  // of the master's data set
    QList<int> detailColumns;  // of this one
    // -1 means that no row is being printed; readers then fall back to the first row.
    qsizetype current = -1;  // the row being printed
    std::vector<qsizetype> all;  // every row, made on first use
    bool allMade = false;
    QHash<QString, std::vector<qsizetype>> byKey;  // detail rows by their link values
    bool indexed = false;
};

namespace {

// rowsOf answers by reference, so its empty answer needs an object that outlives the call.
const std::vector<qsizetype> kReportNoRows;

// Splits a list such as "Id; Year" at the semicolons and trims each name. The order matters: the
// n-th master column is compared with the n-th detail column.
QList<int> reportColumnsOf(const TReportSourceState& state, const QString& fields)
{
    QList<int> result;
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts))
        result.append(state.column(f.trimmed()));
    return result;
}

// A field reference "name."field"" or "<name."field">".
const QRegularExpression& reportFieldRefPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(<?([A-Za-z_][A-Za-z0-9_]*)\."([^"]*)">?)re"));
    return re;
}
const QRegularExpression& reportAggregatePattern()
{
    // Matches an aggregate over a single field reference: SUM(<Orders."Total">) fits,
    // SUM(<Orders."Total"> * 2) does not. The word boundary keeps a longer name that ends in SUM
    // from matching.
    static const QRegularExpression re(
        QStringLiteral(
            R"re(\b(SUM|COUNT|AVG|MIN|MAX)\s*\(\s*<?([A-Za-z_][A-Za-z0-9_]*)\."([^"]*)">?\s*\))re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

// --- compiled texts --------------------------------------------------------------------------

enum class TReportSegmentKind { Literal, Field, Page, TotalPages, Line, Date, Time, Script };

// A field resolved at compile time. The source is not owned; column stays -1 for a closed data
// set, and such a reference reads as an empty value.
struct TReportFieldRef {
    TReportSourceState* source = nullptr;
    int column = -1;
};

struct TReportAggregate {
    QString function;  // upper case
    TReportFieldRef field;
};

// One piece of a compiled text. For a script, params holds the names in the order Page,
// TotalPages, Line, aggregates, references; evaluate builds its values in that same order, so the
// two must change together.
struct TReportSegment {
    TReportSegmentKind kind = TReportSegmentKind::Literal;
    QString text;  // the literal, or the script
    TReportFieldRef field;
    QList<TReportFieldRef> refs;  // the script's values __v0...
    QList<TReportAggregate> aggregates;  // the script's values __a0...
    QStringList params;
};

struct TReportCompiledText {
    QList<TReportSegment> segments;
    bool plain() const
    {
        // True when nothing needs evaluating. Callers check this before they evaluate segment 0,
        // since an empty text has no such segment.
        return segments.isEmpty()
            || (segments.size() == 1 && segments[0].kind == TReportSegmentKind::Literal);
    }
};

namespace {

// The end of the expression that starts after the "[" at start: the
// matching "]" outside quotes; -1 when there is none.
qsizetype reportExpressionEnd(const QString& text, qsizetype start)
{
    // Counts the brackets opened inside the expression, so that an index such as a[1] does not end
    // it. Brackets within quotes are skipped: in [F("]")] the scan starts at 1, passes the quoted
    // "]" at 4 and answers 7. A quote that is never closed gives -1.
    int depth = 0;
    QChar quote;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'[')
            ++depth;
        else if (c == u']') {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

}  // namespace

// --- the layout ------------------------------------------------------------------------------

struct TReportLayout::TSection {
    const TReportBand* master = nullptr;
    QList<const TReportBand*> groupHeaders;  // outermost first
    QList<const TReportBand*> groupFooters;  // innermost first
    QList<const TReportBand*> details;
};

// A band laid out but not yet placed. The left margin is already in the rects; whoever places it
// adds the vertical position.
struct TReportLayout::TInstance {
    double height = 0;
    QList<TPreparedItem> items;  // rects relative to the band's top
};

TReportLayout::TReportLayout(const TReportTemplate& reportTemplate,
    const QList<TReportDataSource>& sources, const TReportSandbox& sandbox, TReportScript& script)
    : template_(reportTemplate), sandbox_(sandbox), script_(script)
{
    // All states are made before any is linked, so a detail may be listed ahead of its master.
    // They are held by pointer because master links and compiled texts keep their addresses while
    // the vector grows.
    for (const auto& s : sources)
        sources_.push_back(std::make_unique<TReportSourceState>(s));
    for (auto& state : sources_) {
        const auto& s = state->source;
        if (s.masterName.isEmpty())
            continue;
        TReportSourceState* master = findSource(s.masterName);
        if (!master || master == state.get())
            continue;  // as without a master
        state->master = master;
        // Columns can be resolved only when both data sets are open. If either is closed the lists
        // stay empty, and rowsOf handles that case by itself.
        if (state->open && master->open) {
            state->masterColumns = reportColumnsOf(*master, s.masterFields);
            state->detailColumns = reportColumnsOf(*state, s.detailFields);
            if (state->masterColumns.size() != state->detailColumns.size())
                throw EReportError(
                    QStringLiteral("The data set %1 links %2 detail fields to %3 master fields")
                        .arg(s.name)
                        .arg(state->detailColumns.size())
                        .arg(state->masterColumns.size()));
        }
    }
}

TReportLayout::~TReportLayout() = default;

TReportSourceState* TReportLayout::findSource(const QString& name) const
{
    for (const auto& s : sources_)
        if (s->source.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

// The rows of a source that belong to the present state of the print: all rows without a master,
// otherwise those whose link values equal the master's current row. The reference points into the
// state's own cache, which is filled once and not changed afterwards.
const std::vector<qsizetype>& TReportLayout::rowsOf(TReportSourceState& s)
{
    if (!s.open)
        return kReportNoRows;
    if (!s.master || s.detailColumns.isEmpty()) {
        if (!s.allMade) {
            s.all.resize(static_cast<size_t>(s.source.dataSet->recordCount()));
            std::iota(s.all.begin(), s.all.end(), qsizetype(0));
            s.allMade = true;
        }
        if (!s.master)
            return s.all;
    }
    if (!s.master->open)
        return kReportNoRows;
    // The detail rows are grouped by key in one scan, so each later master row costs a lookup
    // instead of another scan. Without link fields all rows share the empty key, and every master
    // row gets them all.
    if (!s.indexed) {
        const qsizetype count = s.source.dataSet->recordCount();
        for (qsizetype r = 0; r < count; ++r)
            s.byKey[s.keyOf(r, s.detailColumns)].push_back(r);
        s.indexed = true;
    }
    TReportSourceState& m = *s.master;
    qsizetype masterRow = m.current;
    // Outside the master's own loop its first row stands in. If the master is a detail itself, the
    // recursive call applies its link too; a master without rows leaves the detail without rows.
    if (masterRow < 0) {
        const auto& masterRows = rowsOf(m);
        if (masterRows.empty())
            return kReportNoRows;
        masterRow = masterRows.front();
    }
    auto it = s.byKey.constFind(m.keyOf(masterRow, s.masterColumns));
    return it == s.byKey.constEnd() ? kReportNoRows : *it;
}

QVariant TReportLayout::fieldValue(TReportSourceState& s, int column)
{
    if (!s.open || column < 0)
        return {};
    qsizetype row = s.current;
    // With no row being printed, as in a page header or the report title, a field shows the first
    // row of its source, or an empty value if there is none.
    if (row < 0) {
        const auto& rows = rowsOf(s);
        if (rows.empty())
            return {};
        row = rows.front();
    }
    return s.source.dataSet->value(row, column);
}

// Parses a text once and caches it by its exact wording. "Page [Page#] of [TotalPages#]" becomes
// the literal "Page ", a Page segment, the literal " of " and a TotalPages segment. A text that
// names an unknown data set or field throws before it is cached. The reference stays valid as the
// cache grows, since the entries are held by pointer.
const TReportCompiledText& TReportLayout::compiled(const QString& text)
{
    if (auto* c = compiledByText_.value(text))
        return *c;
    auto result = std::make_unique<TReportCompiledText>();
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            result->segments.append({TReportSegmentKind::Literal, literal, {}, {}, {}, {}});
        literal.clear();
    };
    auto resolve = [&](const QString& sourceName, const QString& field) {
        TReportSourceState* s = findSource(sourceName);
        if (!s)
            throw EReportError(QStringLiteral("The report has no data set %1").arg(sourceName));
        return TReportFieldRef{s, s->column(field)};
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // "[[" stands for one literal bracket.
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        const qsizetype end = reportExpressionEnd(text, i + 1);
        // A bracket without its end is no expression: the rest of the text is kept as it stands.
        if (end < 0) {
            literal += text.mid(i);
            break;
        }
        flushLiteral();
        const QString expr = text.mid(i + 1, end - i - 1).trimmed();
        i = end + 1;
        TReportSegment seg;
        // Page, TotalPages and Line may carry one trailing "#". Date and Time are compared with
        // the full expression and so do not accept it.
        const QString bare = expr.endsWith(u'#') ? expr.chopped(1) : expr;
        if (bare.compare(u"Page", Qt::CaseInsensitive) == 0) {
            seg.kind = TReportSegmentKind::Page;
        } else if (bare.compare(u"TotalPages", Qt::CaseInsensitive) == 0) {
            seg.kind = TReportSegmentKind::TotalPages;
        } else if (bare.compare(u"Line", Qt::CaseInsensitive) == 0) {
            seg.kind = TReportSegmentKind::Line;
        } else if (expr.compare(u"Date", Qt::CaseInsensitive) == 0) {
            seg.kind = TReportSegmentKind::Date;
        } else if (expr.compare(u"Time", Qt::CaseInsensitive) == 0) {
            seg.kind = TReportSegmentKind::Time;
        } else if (auto m = reportFieldRefPattern().match(expr);
                   m.hasMatch() && m.capturedLength() == expr.size()) {
            seg.kind = TReportSegmentKind::Field;
            seg.field = resolve(m.captured(1), m.captured(2));
        } else {
            // A script: the aggregates and the field references become its
            // parameters, so values never become script text.
            seg.kind = TReportSegmentKind::Script;
            seg.params = {
                QStringLiteral("Page"), QStringLiteral("TotalPages"), QStringLiteral("Line")};
            QString script;
            qsizetype pos = 0;
            // Aggregates are replaced before the field references: the other way round, the
            // references inside them would already be gone and the aggregate pattern would find
            // nothing. SUM(<Orders."Total">) + <Orders."Tax"> first becomes __a0 + <Orders."Tax">
            // and then __a0 + __v0.
            auto ai = reportAggregatePattern().globalMatch(expr);
            while (ai.hasNext()) {
                const auto m = ai.next();
                script += expr.mid(pos, m.capturedStart() - pos);
                const QString name = QStringLiteral("__a%1").arg(seg.aggregates.size());
                seg.aggregates.append(
                    {m.captured(1).toUpper(), resolve(m.captured(2), m.captured(3))});
                seg.params.append(name);
                script += name;
                pos = m.capturedEnd();
            }
            script += expr.mid(pos);
            QString withRefs;
            pos = 0;
            auto ri = reportFieldRefPattern().globalMatch(script);
            while (ri.hasNext()) {
                const auto m = ri.next();
                withRefs += script.mid(pos, m.capturedStart() - pos);
                const QString name = QStringLiteral("__v%1").arg(seg.refs.size());
                seg.refs.append(resolve(m.captured(1), m.captured(2)));
                seg.params.append(name);
                withRefs += name;
                pos = m.capturedEnd();
            }
            withRefs += script.mid(pos);
            seg.text = withRefs;
        }
        result->segments.append(seg);
    }
    flushLiteral();
    auto* raw = result.get();
    compiled_.push_back(std::move(result));
    compiledByText_.insert(text, raw);
    return *raw;
}

// Gives the value of one segment at this moment of the print. Page is the count of pages started
// so far, across all template pages; TotalPages is 0 during the counting pass.
QVariant TReportLayout::evaluate(const TReportCompiledText& text, int segment, int line)
{
    const TReportSegment& seg = text.segments[segment];
    switch (seg.kind) {
    case TReportSegmentKind::Literal:
        return seg.text;
    case TReportSegmentKind::Field:
        return fieldValue(*seg.field.source, seg.field.column);
    case TReportSegmentKind::Page:
        return pageCount_;
    case TReportSegmentKind::TotalPages:
        return totalPages_;
    case TReportSegmentKind::Line:
        return line;
    case TReportSegmentKind::Date:
        return QDate::currentDate();
    case TReportSegmentKind::Time:
        return QTime::currentTime();
    case TReportSegmentKind::Script:
        break;
    }
    // Same order as the segment's params: the three fixed values, the aggregates, then the
    // references.
    QVariantList values{pageCount_, totalPages_, line};
    for (const auto& a : seg.aggregates) {
        // An aggregate covers what rowsOf gives for its source: the rows linked to the current
        // master row for a detail, the whole data set for a source without a master, whichever
        // group is being printed.
        const auto& rows = rowsOf(*a.field.source);
        // COUNT counts rows and does not look at the field's value.
        if (a.function == u"COUNT") {
            values.append(static_cast<double>(rows.size()));
            continue;
        }
        double sum = 0;
        // Kept optional so that MIN and MAX give an empty value, not 0, when no row holds a
        // number.
        std::optional<double> lo, hi;
        for (qsizetype r : rows) {
            bool ok = false;
            const QVariant v = a.field.column < 0
                ? QVariant()
                : a.field.source->source.dataSet->value(r, a.field.column);
            const double d = ReportNumber(v, &ok);
            if (!ok)
                continue;
            sum += d;
            lo = lo ? std::min(*lo, d) : d;
            hi = hi ? std::max(*hi, d) : d;
        }
        if (a.function == u"SUM")
            values.append(sum);
        else if (a.function == u"AVG")
            values.append(rows.empty() ? 0.0 : sum / static_cast<double>(rows.size()));
        else if (a.function == u"MIN")
            values.append(lo ? QVariant(*lo) : QVariant());
        else
            values.append(hi ? QVariant(*hi) : QVariant());
    }
    for (const auto& r : seg.refs)
        values.append(fieldValue(*r.source, r.column));
    return script_.evaluate(seg.text, seg.params, values);
}

QString TReportLayout::textOf(const TReportObject& object, int line)
{
    // A bound object is turned into an ordinary field expression, so it shares the compiler, the
    // cache and the display format with typed texts. The binding wins over the object's own text.
    const QString source = object.boundToField()
        ? QStringLiteral("[%1.\"%2\"]").arg(object.dataSet, object.dataField)
        : object.text;
    const TReportCompiledText& text = compiled(source);
    if (text.plain())
        return text.segments.isEmpty() ? QString() : text.segments[0].text;
    QString result;
    // The display format applies to each evaluated segment and never to the literals between them.
    for (int i = 0; i < text.segments.size(); ++i) {
        if (text.segments[i].kind == TReportSegmentKind::Literal)
            result += text.segments[i].text;
        else
            result += FormatReportValue(evaluate(text, i, line), object.displayFormat);
    }
    return result;
}

QImage TReportLayout::loadPicture(const QString& path)
{
    auto it = pictures_.constFind(path);
    if (it != pictures_.constEnd())
        return *it;
    QImage image;
    // The path can come from a data field as well as from the template, so each file name has to
    // pass through the sandbox before it is opened. An empty answer leaves the image null.
    const QString file = ReportSandboxFile(sandbox_, path);
    if (!file.isEmpty())
        image.load(file);
    // Failures are cached too: a missing picture repeated on many rows is looked up once.
    pictures_.insert(path, image);
    return image;
}

// Picks the picture in this order: the bound field, the picture stored in the object, the object's
// file name. A field holding bytes is decoded as an image on each call; other values are taken as
// a path and go through the picture cache.
QImage TReportLayout::pictureOf(const TReportObject& object)
{
    if (object.boundToField()) {
        TReportSourceState* s = findSource(object.dataSet);
        if (!s)
            throw EReportError(QStringLiteral("The report has no data set %1").arg(object.dataSet));
        const QVariant v = fieldValue(*s, s->column(object.dataField));
        if (v.metaType().id() == QMetaType::QByteArray) {
            QImage image;
            image.loadFromData(v.toByteArray());
            return image;
        }
        return loadPicture(v.toString());
    }
    if (!object.picture.isNull())
        return object.picture;
    return loadPicture(object.fileName);
}

TReportLayout::TInstance TReportLayout::makeInstance(const TReportBand& band, int line)
{
    TInstance inst;
    inst.height = band.height;
    const double left = page_->margins.left();
    for (const TReportObject& o : band.objects) {
        // Remembers the object being laid out so that run can name it in an error. It is cleared
        // after the loop, so errors raised outside an object are not blamed on one.
        current_ = &o;
        TPreparedItem item;
        item.kind = o.kind;
        item.name = o.name;
        item.rect = o.rect.translated(left, 0);
        item.font = o.font;
        item.hAlign = o.hAlign;
        item.vAlign = o.vAlign;
        item.wordWrap = o.wordWrap;
        item.keepAspectRatio = o.keepAspectRatio;
        item.frameWidth = o.frameWidth;
        item.frameColor = o.frameColor;
        item.fillColor = o.fillColor;
        item.gradientStart = o.gradientStart;
        item.gradientEnd = o.gradientEnd;
        item.barcodeType = o.barcodeType;
        item.showBarcodeText = o.showBarcodeText;
        // All items of one band carry the same row number, and the callers advance it after
        // placing the band.
        item.row = row_;
        switch (o.kind) {
        case TReportObjectKind::Text:
            item.text = textOf(o, line);
            if (!o.highlightCondition.isEmpty()) {
                // The brackets make the condition an expression for the same compiler. The plain
                // check keeps a result with no expression in it from being evaluated.
                const TReportCompiledText& cond = compiled(u'[' + o.highlightCondition + u']');
                if (!cond.plain() && evaluate(cond, 0, line).toBool())
                    item.font.color = o.highlightColor;
            }
            // Stretching only ever enlarges an item. A text at top 2 with height 5 that needs 12
            // ends at 14, so a band designed 10 high becomes 14 high. Objects below it in the band
            // do not move.
            if (o.stretch) {
                const double needed =
                    ReportTextHeight(item.text, item.font, item.rect.width(), item.wordWrap);
                if (needed > item.rect.height())
                    item.rect.setHeight(needed);
            }
            break;
        case TReportObjectKind::Barcode:
            item.text = textOf(o, line);
            break;
        case TReportObjectKind::Picture:
            item.picture = pictureOf(o);
            break;
        default:
            break;
        }
        inst.height = std::max(inst.height, item.rect.bottom());
        inst.items.append(std::move(item));
    }
    current_ = nullptr;
    return inst;
}

// The space kept free at the bottom of the current page. It depends on pageCount_, since a footer
// may be left off the first page.
double TReportLayout::footerHeight() const
{
    double h = 0;
    const bool first = pageCount_ == 1;
    for (const auto& band : page_->bands)
        if (band.kind == TReportBandKind::PageFooter && (!first || band.printOnFirstPage))
            h += band.height;
    return h;
}

void TReportLayout::startPage()
{
    TPreparedPage page;
    page.size = page_->orientedSize();
    page.background = page_->background;
    // Counted before any band is laid out, so that the title and the headers already show the new
    // page's number.
    ++pageCount_;
    sheet_ = std::move(page);
    // Set before the title bands are printed: printBand opens a page when none is open and would
    // otherwise call back here without end.
    pageOpen_ = true;
    y_ = page_->margins.top();
    contentTop_ = y_;
    const bool first = pageCount_ == 1;
    if (firstPageOfTemplate_) {
        // Cleared before printing, because a long title can itself break the page and re-enter
        // this method.
        firstPageOfTemplate_ = false;
        for (const auto& band : page_->bands)
            if (band.kind == TReportBandKind::ReportTitle)
                printBand(band, 1);
    }
    for (const auto& band : page_->bands)
        if (band.kind == TReportBandKind::PageHeader && (!first || band.printOnFirstPage)) {
            // Headers are placed directly and not through printBand, whose page break would start
            // another page with the same headers.
            TInstance inst = makeInstance(band, 1);
            for (auto& item : inst.items) {
                item.rect.translate(0, y_);
                sheet_.items.append(std::move(item));
            }
            y_ += inst.height;
            ++row_;
        }
    // Marks where the page's content begins. While y_ is still here the page counts as empty, and
    // printBand does not break it again.
    contentTop_ = y_;
}

void TReportLayout::finishPage()
{
    if (!pageOpen_)
        return;
    const bool first = pageCount_ == 1;
    // On a sheet the footers stand at a fixed place: height 297, bottom margin 10 and footers of
    // 15 give 272. On a roll they follow the last band, and the page length is then cut to fit.
    double y = page_->isRoll()
        ? y_
        : page_->orientedSize().height() - page_->margins.bottom() - footerHeight();
    for (const auto& band : page_->bands)
        if (band.kind == TReportBandKind::PageFooter && (!first || band.printOnFirstPage)) {
            TInstance inst = makeInstance(band, 1);
            for (auto& item : inst.items) {
                item.rect.translate(0, y);
                sheet_.items.append(std::move(item));
            }
            y += inst.height;
            ++row_;
        }
    if (page_->isRoll())
        sheet_.size.setHeight(y + page_->margins.bottom());
    pageOpen_ = false;
    if (sink_)
        sink_(sheet_);
    else
        out_.pages.append(std::move(sheet_));
    sheet_ = {};
}

// Places one band below the previous one, breaking the page first if needed. With a limit of 272,
// a band of height 10 at 262 still fits and one at 265 moves on. A band on an empty page is
// printed even if it is too tall, since another page would not help.
void TReportLayout::printBand(const TReportBand& band, int line)
{
    if (!pageOpen_)
        startPage();
    TInstance inst = makeInstance(band, line);
    if (!page_->isRoll() && y_ > contentTop_
        && y_ + inst.height
            > page_->orientedSize().height() - page_->margins.bottom() - footerHeight()) {
        finishPage();
        startPage();
        // Laying it out again also picks up the row number, which the footers and headers of the
        // break have advanced.
        inst = makeInstance(band, line);  // the page number changed
    }
    for (auto& item : inst.items) {
        item.rect.translate(0, y_);
        sheet_.items.append(std::move(item));
    }
    y_ += inst.height;
    ++row_;
}

// Prints the detail bands for the master's current row, one band after the other. Line numbers
// restart at 1 for each band and each master row.
void TReportLayout::printDetails(const TSection& section)
{
    for (const TReportBand* detail : section.details) {
        TReportSourceState* s = findSource(detail->dataSet);
        if (!s)
            throw EReportError(
                QStringLiteral("The band %1 names the data set %2, which the report does not have")
                    .arg(detail->name, detail->dataSet));
        const std::vector<qsizetype> rows = rowsOf(*s);  // a copy: printing may index other sources
        int line = 0;
        for (qsizetype r : rows) {
            s->current = r;
            printBand(*detail, ++line);
        }
        s->current = -1;
    }
}

// Prints one master band over its rows, with group headers and footers around them and the details
// after each row. A data set without rows prints nothing, neither headers nor footers.
void TReportLayout::runSection(const TSection& section)
{
    const TReportBand& master = *section.master;
    TReportSourceState* s = nullptr;
    std::vector<qsizetype> rows{0};  // a band without data prints once
    if (!master.dataSet.isEmpty()) {
        s = findSource(master.dataSet);
        if (!s)
            throw EReportError(
                QStringLiteral("The band %1 names the data set %2, which the report does not have")
                    .arg(master.name, master.dataSet));
        rows = rowsOf(*s);
    }
    const int groups = static_cast<int>(section.groupHeaders.size());
    auto footerOf = [&](int group) -> const TReportBand* {
        // Headers are listed outermost first and footers innermost first, so the index is
        // mirrored: with three groups, group 0 has footer 2. If there are fewer footers than
        // groups, the outer groups go without.
        const int index = groups - 1 - group;
        return index < section.groupFooters.size() ? section.groupFooters[index] : nullptr;
    };
    auto conditionOf = [&](int group) {
        const QString& c = section.groupHeaders[group]->condition;
        // A blank condition gives the same empty value for each row, so that group never changes
        // by itself.
        if (c.trimmed().isEmpty())
            return QVariant();
        const TReportCompiledText& text = compiled(u'[' + c + u']');
        return text.plain() ? QVariant() : evaluate(text, 0, 1);
    };
    QVariantList last;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (s)
            s->current = rows[i];
        QVariantList values;
        for (int g = 0; g < groups; ++g)
            values.append(conditionOf(g));
        // The outermost group that changed; groups means none did. The first row opens all of
        // them. With conditions country and city, going from (FR, Paris) to (FR, Lyon) gives 1 and
        // renews the city, while going to (DE, Lyon) gives 0 and renews both, though the city's
        // value stayed the same.
        int changed = i == 0 ? 0 : groups;
        for (int g = 0; i > 0 && g < groups; ++g)
            if (values[g] != last[g]) {
                changed = g;
                break;
            }
        if (i > 0 && changed < groups) {
            // The footers close the previous row's groups and show its values.
            if (s)
                s->current = rows[i - 1];
            for (int g = groups - 1; g >= changed; --g)
                if (const TReportBand* f = footerOf(g))
                    printBand(*f, 1);
            if (s)
                s->current = rows[i];
        }
        // Placed between the footers and the headers, so the closed groups end on the old page and
        // the new ones open on the next.
        if (i > 0 && master.startNewPage && !page_->isRoll()) {
            finishPage();
            startPage();
        }
        for (int g = changed; g < groups; ++g)
            printBand(*section.groupHeaders[g], 1);
        last = values;
        printBand(master, static_cast<int>(i) + 1);
        printDetails(section);
    }
    if (!rows.empty()) {
        // The current row is still the last one, so the closing footers show its values. It is
        // reset only after them.
        for (int g = groups - 1; g >= 0; --g)
            if (const TReportBand* f = footerOf(g))
                printBand(*f, 1);
        // Footers beyond the number of groups, which includes all footers of a section without
        // groups, print once at the end.
        for (qsizetype j = groups; j < section.groupFooters.size(); ++j)
            printBand(*section.groupFooters[j], 1);
    }
    if (s)
        s->current = -1;
}

// Sorts the bands into sections by their order in the template: group headers wait for the next
// master, while details and group footers join the section before them. Headers with no master
// after them and footers with no section before them are not printed. The sections keep pointers
// into the page's bands.
void TReportLayout::layoutPage(const TReportPage& page)
{
    page_ = &page;
    firstPageOfTemplate_ = true;
    QList<TSection> sections;
    QList<const TReportBand*> pendingHeaders;
    for (const auto& band : page.bands) {
        switch (band.kind) {
        case TReportBandKind::GroupHeader:
            pendingHeaders.append(&band);
            break;
        case TReportBandKind::MasterData:
            sections.append({&band, pendingHeaders, {}, {}});
            pendingHeaders.clear();
            break;
        case TReportBandKind::DetailData:
            if (sections.isEmpty())
                sections.append({&band, {}, {}, {}});  // a detail without master prints as one
            else
                sections.last().details.append(&band);
            break;
        case TReportBandKind::GroupFooter:
            if (!sections.isEmpty())
                sections.last().groupFooters.append(&band);
            break;
        default:
            break;
        }
    }
    startPage();
    for (const auto& section : sections)
        runSection(section);
    for (const auto& band : page.bands)
        if (band.kind == TReportBandKind::ReportSummary)
            printBand(band, 1);
    finishPage();
}

// Resets the page and row counters and the current rows, so a second pass starts like the first.
// The row indexes, compiled texts and pictures are kept, as they do not depend on the pass.
void TReportLayout::pass(int totalPages)
{
    out_ = {};
    pageCount_ = 0;
    row_ = 0;
    totalPages_ = totalPages;
    for (auto& s : sources_)
        s->current = -1;
    for (const auto& page : template_.pages)
        layoutPage(page);
    if (template_.pages.isEmpty()) {
        ++pageCount_;
        sheet_ = {QSizeF(210, 297), {}, {}};
        if (sink_)
            sink_(sheet_);
        else
            out_.pages.append(std::move(sheet_));
    }
}

int TReportLayout::run(const TPageSink& sink)
{
    try {
        // A plain search for the word, so a text that merely mentions it also costs the counting
        // pass.
        bool needsTotal = false;
        for (const auto& page : template_.pages)
            for (const auto& band : page.bands)
                for (const auto& o : band.objects)
                    needsTotal = needsTotal || o.text.contains(u"TotalPages", Qt::CaseInsensitive);
        if (needsTotal) {
            // The first pass only counts the pages.
            sink_ = [](const TPreparedPage&) {};
            pass(0);
        }
        sink_ = sink;
        // The count is passed by value before pass sets it back to 0, so the second pass knows the
        // total from its first page on.
        pass(pageCount_);
    } catch (const Exception& e) {
        // Adds the object's name while one is being laid out; other errors, such as one in a group
        // condition, go on unchanged.
        if (current_)
            throw EReportError(
                QStringLiteral("The report object %1: %2").arg(current_->name, e.message()));
        throw;
    }
    return pageCount_;
}

TPreparedReport TReportLayout::run()
{
    // An empty sink makes finishPage collect the pages in out_, which is then moved out to the
    // caller.
    run(TPageSink());
    return std::move(out_);
}

}  // namespace tb

#pragma once
// The report template: pages of bands, bands of objects (text, picture,
// line, rectangle, gradient, barcode), read from and written to
// "report.fr3" in the XML form ReportTemplateFormat.md describes. Plain
// values: a template is copied and compared like any value. Lengths are
// millimetres, font sizes points, colours "#rrggbb" in the file.
// Thread: any thread; one template is used by one thread at a time.

#include "foundation/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

namespace tb {

class EReportTemplateError : public Exception {
public:
    using Exception::Exception;
};

enum class TReportObjectKind { Text, Picture, Line, Rectangle, Gradient, Barcode };

enum class TReportHAlign { Left, Center, Right, Justify };
enum class TReportVAlign { Top, Center, Bottom };

// How the values of a text object's expressions are shown.
enum class TReportFormatKind { None, Number, Currency, Date, DateTime };
struct TReportDisplayFormat {
    TReportFormatKind kind = TReportFormatKind::None;
    int decimals = 2;  // Number and Currency
    bool thousands = true;  // Number: digits grouped by the locale
    QString pattern;  // Currency: the symbol; Date/DateTime: a QDateTime pattern
    bool operator==(const TReportDisplayFormat&) const = default;
};

enum class TReportBarcodeType { Ean13, Code128, QrCode };

struct TReportFont {
    QString family = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const TReportFont&) const = default;
};

// One object of a band. Which fields count depends on the kind; the others
// keep their defaults and are not written.
struct TReportObject {
    TReportObjectKind kind = TReportObjectKind::Text;
    QString name;  // unique in the template
    QString description;  // the name shown to a person editing the texts
    QRectF rect;  // mm, relative to the band's top left; a line runs from
                  // the top left to the bottom right corner

    // Text: expressions in "[...]" (ReportTemplateFormat.md); Barcode: the
    // code, expressions allowed.
    QString text;
    TReportFont font;
    TReportHAlign hAlign = TReportHAlign::Left;
    TReportVAlign vAlign = TReportVAlign::Top;
    bool wordWrap = true;
    bool stretch = false;  // Text: grows downward to fit its text (and the band with it)
    TReportDisplayFormat displayFormat;
    // A text object whose font colour changes by a condition. Kept so that
    // the simple editor leaves such objects alone; the colour applies while
    // the condition's expression is true.
    QString highlightCondition;
    QColor highlightColor;
    // Text bound to one field (shows its value) or Picture read from one
    // field (image bytes or a path below the image folder).
    QString dataSet;  // "<query>_DS"
    QString dataField;

    // Picture: an embedded image, else a file (relative to the report's
    // folder, else to the image folder).
    QImage picture;
    QString fileName;
    bool keepAspectRatio = true;

    // Frame and fill of Text, Rectangle, Gradient; pen of Line.
    double frameWidth = 0;  // mm; 0 is no frame (a Line takes 0.2)
    QColor frameColor = Qt::black;
    QColor fillColor;  // invalid is transparent
    // Gradient: top to bottom.
    QColor gradientStart = Qt::white;
    QColor gradientEnd = Qt::gray;

    TReportBarcodeType barcodeType = TReportBarcodeType::Code128;
    bool showBarcodeText = true;

    bool boundToField() const { return !dataField.isEmpty(); }
    bool operator==(const TReportObject&) const;
};

enum class TReportBandKind {
    ReportTitle,  // once, at the top of the first page
    PageHeader,  // at the top of every page
    GroupHeader,  // before the master rows whenever its condition's value changes
    MasterData,  // once per row of its data set
    DetailData,  // per row of its data set that belongs to the master row above it
    GroupFooter,  // after the last master row of a group
    ReportSummary,  // once, after the last data
    PageFooter  // at the bottom of every page
};

struct TReportBand {
    TReportBandKind kind = TReportBandKind::MasterData;
    QString name;
    double height = 5;  // mm
    // MasterData and DetailData: the data set whose rows it repeats
    // ("<query>_DS"); a DetailData band belongs to the nearest MasterData
    // band above it. The data sets' master/detail link chooses the rows.
    QString dataSet;
    // GroupHeader: the expression whose value starts a new group; the
    // header belongs to the next MasterData band, a GroupFooter to the
    // nearest MasterData band above it.
    QString condition;
    bool startNewPage = false;  // MasterData: a page per row after the first
    bool printOnFirstPage = true;  // PageHeader, PageFooter
    QList<TReportObject> objects;
    bool operator==(const TReportBand&) const = default;
};

enum class TReportOrientation { Portrait, Landscape };

struct TReportPage {
    QString name;
    // The paper as it stands in portrait (width, height mm). A height of 0
    // is a roll: one page as long as its content (receipts).
    QSizeF paperSize{210, 297};
    TReportOrientation orientation = TReportOrientation::Portrait;
    QMarginsF margins{10, 10, 10, 10};  // mm
    QImage background;  // drawn under the bands, stretched to the paper
    QList<TReportBand> bands;

    // The paper as printed: width and height swapped for landscape.
    QSizeF orientedSize() const;
    bool isRoll() const { return paperSize.height() <= 0; }
    bool operator==(const TReportPage&) const;
};

// The template of one report, with its descriptive options.
class TReportTemplate {
public:
    QString reportName;  // the template's own name
    QString description;
    QString author;
    int versionMajor = 1;
    int versionMinor = 0;
    int versionRelease = 0;
    int versionBuild = 0;
    QImage picture;  // shown beside the report in lists
    QList<TReportPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    void clear() { *this = TReportTemplate(); }

    // Every object of every page, for looking up by name; null when absent.
    TReportObject* findObject(const QString& name);
    TReportPage* findPage(const QString& name);
    TReportBand* findBand(const QString& name);

    // Throw EReportTemplateError for text that is not a template (with the
    // line and column) and EInOutError for a file that cannot be read or written.
    static TReportTemplate fromXml(const QByteArray& xml);
    QByteArray toXml() const;
    static TReportTemplate loadFromFile(const QString& fileName);
    void saveToFile(const QString& fileName) const;  // atomically

    bool operator==(const TReportTemplate&) const;
};

}  // namespace tb

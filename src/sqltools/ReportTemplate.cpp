/*
 * Turns report templates into XML and back, compares them and finds their parts by name. The
 * reader descends from report to page, band and object, and the writer takes the same path. Most
 * attributes are written only when they differ from the default, and the reader fills an absent
 * one from a default-constructed struct, so both sides have to agree on each default. The enum
 * name tables serve both directions. A fault in the content raises EReportTemplateError, a failed
 * file operation EInOutError.
 */
#include "sqltools/ReportTemplate.h"

#include "foundation/FileNames.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace tb {

namespace {

// Written into each template and used as the upper limit when reading: a lower number is accepted,
// a higher one refused, and a template without the attribute counts as this format.
constexpr int kReportTemplateFormat = 1;

// The values the writer compares against when it decides whether to leave an attribute out.
// Changing a default in one of these structs also changes the meaning of stored templates that
// omit the attribute.
const TReportObject kReportTemplateDefaultObject{};
const TReportPage kReportTemplateDefaultPage{};
const TReportBand kReportTemplateDefaultBand{};
const TReportFont kReportTemplateDefaultFont{};

// Pairs an enum value with its spelling in the XML.
struct TReportEnumName {
    int value;
    const char* name;
};

// These spellings are part of the file format: after renaming one, templates that hold the old
// word fail to load. The order of the entries has no effect, since lookups go by value or by name.
constexpr TReportEnumName kReportBandKindNames[] = {
    {int(TReportBandKind::ReportTitle), "ReportTitle"},
    {int(TReportBandKind::PageHeader), "PageHeader"},
    {int(TReportBandKind::GroupHeader), "GroupHeader"},
    {int(TReportBandKind::MasterData), "MasterData"},
    {int(TReportBandKind::DetailData), "DetailData"},
    {int(TReportBandKind::GroupFooter), "GroupFooter"},
    {int(TReportBandKind::ReportSummary), "ReportSummary"},
    {int(TReportBandKind::PageFooter), "PageFooter"},
};
// Unlike the other tables, these are element names. The reader matches them with exact letter case
// and skips an element it does not find here.
constexpr TReportEnumName kReportObjectKindNames[] = {
    {int(TReportObjectKind::Text), "text"},
    {int(TReportObjectKind::Picture), "picture"},
    {int(TReportObjectKind::Line), "line"},
    {int(TReportObjectKind::Rectangle), "rectangle"},
    {int(TReportObjectKind::Gradient), "gradient"},
    {int(TReportObjectKind::Barcode), "barcode"},
};
constexpr TReportEnumName kReportHAlignNames[] = {
    {int(TReportHAlign::Left), "left"},
    {int(TReportHAlign::Center), "center"},
    {int(TReportHAlign::Right), "right"},
    {int(TReportHAlign::Justify), "justify"},
};
constexpr TReportEnumName kReportVAlignNames[] = {
    {int(TReportVAlign::Top), "top"},
    {int(TReportVAlign::Center), "center"},
    {int(TReportVAlign::Bottom), "bottom"},
};
constexpr TReportEnumName kReportFormatNames[] = {
    {int(TReportFormatKind::None), "none"},
    {int(TReportFormatKind::Number), "number"},
    {int(TReportFormatKind::Currency), "currency"},
    {int(TReportFormatKind::Date), "date"},
    {int(TReportFormatKind::DateTime), "datetime"},
};
constexpr TReportEnumName kReportBarcodeNames[] = {
    {int(TReportBarcodeType::Ean13), "ean13"},
    {int(TReportBarcodeType::Code128), "code128"},
    {int(TReportBarcodeType::QrCode), "qr"},
};

// Gives an empty string for a value the table lacks, so a new enumerator needs its entry before a
// template using it can be written and read again.
template <size_t N> QString enumNameOf(const TReportEnumName (&names)[N], int value)
{
    for (const auto& n : names)
        if (n.value == value)
            return QString::fromLatin1(n.name);
    return {};
}

// Compares pictures by their pixels: two null images are equal.
bool sameImage(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // QImage's own comparison treats different pixel formats as different images. A picture can
    // come back from PNG in another format, so both sides are brought to ARGB32 first.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// PNG is lossless, so the pixels survive saving and loading; Base64 makes the bytes fit for XML
// text.
QByteArray imageToBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QString numberText(double value)
{
    // Ten significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3. A value that needs
    // more digits, such as 1.0 / 3, comes back as 0.3333333333. The decimal separator is a point
    // whatever the user's locale.
    return QString::number(value, 'g', 10);
}

// --- reading ----------------------------------------------------------------------------------

class TReportTemplateReader {
public:
    explicit TReportTemplateReader(const QByteArray& xml) : xml_(xml) { }

    // The read methods share one forward-only cursor. Each is entered with the cursor on its
    // element's start tag and must leave it on the matching end tag; otherwise the caller's loop
    // would take inner elements for its own or stop too early. Attributes have to be fetched
    // before moving on to the children.
    TReportTemplate read()
    {
        TReportTemplate result;
        if (!xml_.readNextStartElement() || xml_.name() != u"report")
            fail(QStringLiteral("the document is not a report template"));
        const auto a = xml_.attributes();
        const int format = intAttr(a, QLatin1String("format"), kReportTemplateFormat);
        if (format > kReportTemplateFormat)
            fail(QStringLiteral("the template's format %1 is newer than this program reads")
                     .arg(format));
        result.reportName = a.value(QLatin1String("name")).toString();
        result.description = a.value(QLatin1String("description")).toString();
        result.author = a.value(QLatin1String("author")).toString();
        result.versionMajor = intAttr(a, QLatin1String("versionMajor"), result.versionMajor);
        result.versionMinor = intAttr(a, QLatin1String("versionMinor"), result.versionMinor);
        result.versionRelease = intAttr(a, QLatin1String("versionRelease"), result.versionRelease);
        result.versionBuild = intAttr(a, QLatin1String("versionBuild"), result.versionBuild);
        while (xml_.readNextStartElement()) {
            // Pages are kept in document order; a second picture element replaces the first.
            if (xml_.name() == u"picture")
                result.picture = readImage();
            else if (xml_.name() == u"page")
                result.pages.append(readPage());
            else
                xml_.skipCurrentElement();
        }
        // On malformed or truncated XML readNextStartElement just returns false, so the loops at
        // each level end as if the element were complete. This check keeps such a half-read
        // template from being returned.
        if (xml_.hasError())
            fail(xml_.errorString());
        return result;
    }

private:
    // Being noreturn lets boolAttr and enumAttr end in a call to it without a return value. The
    // reason is inserted last, so a "%1" quoted from the template is not taken for a place marker.
    [[noreturn]] void fail(const QString& why) const
    {
        throw EReportTemplateError(
            QStringLiteral("The report template cannot be read (line %1, column %2): %3")
                .arg(xml_.lineNumber())
                .arg(xml_.columnNumber())
                .arg(why));
    }

    // Absence and bad content are different cases: a missing attribute gives def, while one that
    // is present but empty or not numeric is an error.
    double numAttr(const QXmlStreamAttributes& a, QLatin1String name, double def) const
    {
        if (!a.hasAttribute(name))
            return def;
        bool ok = false;
        const double v = a.value(name).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" is not a number").arg(name));
        return v;
    }
    // Follows the same rule as numAttr; "1.5" is refused, not rounded.
    int intAttr(const QXmlStreamAttributes& a, QLatin1String name, int def) const
    {
        if (!a.hasAttribute(name))
            return def;
        bool ok = false;
        const int v = a.value(name).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" is not an integer").arg(name));
        return v;
    }
    // Accepts exactly true, 1, false and 0 in lower case; "True" or an empty value is an error.
    bool boolAttr(const QXmlStreamAttributes& a, QLatin1String name, bool def) const
    {
        if (!a.hasAttribute(name))
            return def;
        const auto v = a.value(name);
        if (v == u"true" || v == u"1")
            return true;
        if (v == u"false" || v == u"0")
            return false;
        fail(QStringLiteral("\"%1\" is not true or false").arg(name));
    }
    QColor colorAttr(const QXmlStreamAttributes& a, QLatin1String name, const QColor& def) const
    {
        if (!a.hasAttribute(name))
            return def;
        const QColor c = QColor::fromString(a.value(name));
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" is not a colour").arg(name));
        return c;
    }
    // Compares without regard to case, so hAlign="RIGHT" reads as Right. An unknown word is
    // refused, whereas an unknown element is skipped, because guessing a value would change how a
    // known object prints.
    template <size_t N, class E>
    E enumAttr(const QXmlStreamAttributes& a, QLatin1String name, const TReportEnumName (&names)[N],
        E def) const
    {
        if (!a.hasAttribute(name))
            return def;
        const auto v = a.value(name);
        for (const auto& n : names)
            if (v.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
                return static_cast<E>(n.value);
        fail(QStringLiteral("\"%1\" has an unknown value \"%2\"").arg(name, v));
    }

    QImage readImage()
    {
        // readElementText also consumes the end tag, so callers must not skip the element again.
        // Line breaks inside the Base64 text do no harm, as the decoder passes over characters
        // outside its alphabet.
        const QByteArray data = QByteArray::fromBase64(xml_.readElementText().trimmed().toLatin1());
        QImage image;
        // An empty element gives a null image; data that is present but cannot be decoded is an
        // error.
        if (!data.isEmpty() && !image.loadFromData(data))
            fail(QStringLiteral("a picture cannot be read"));
        return image;
    }

    TReportPage readPage()
    {
        TReportPage page;
        const auto a = xml_.attributes();
        page.name = a.value(QLatin1String("name")).toString();
        page.paperSize = QSizeF(numAttr(a, QLatin1String("width"), page.paperSize.width()),
            numAttr(a, QLatin1String("height"), page.paperSize.height()));
        // A missing width has already taken the default here, so this refuses a width given as
        // zero or less.
        if (page.paperSize.width() <= 0)
            fail(QStringLiteral("the page has no width"));
        // Compared with exact case, unlike the enum attributes. An absent or empty value and
        // "portrait" all leave the page's default orientation in place.
        const auto orientation = a.value(QLatin1String("orientation"));
        if (orientation == u"landscape")
            page.orientation = TReportOrientation::Landscape;
        else if (!orientation.isEmpty() && orientation != u"portrait")
            fail(QStringLiteral("unknown orientation \"%1\"").arg(orientation));
        page.margins = QMarginsF(numAttr(a, QLatin1String("marginLeft"), page.margins.left()),
            numAttr(a, QLatin1String("marginTop"), page.margins.top()),
            numAttr(a, QLatin1String("marginRight"), page.margins.right()),
            numAttr(a, QLatin1String("marginBottom"), page.margins.bottom()));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"background")
                page.background = readImage();
            else if (xml_.name() == u"band")
                page.bands.append(readBand());
            else
                xml_.skipCurrentElement();
        }
        return page;
    }

    TReportBand readBand()
    {
        TReportBand band;
        const auto a = xml_.attributes();
        // Without this check enumAttr would quietly give the band the default kind, and it would
        // print in the wrong place.
        if (!a.hasAttribute(QLatin1String("kind")))
            fail(QStringLiteral("a band has no kind"));
        band.kind = enumAttr(a, QLatin1String("kind"), kReportBandKindNames, band.kind);
        band.name = a.value(QLatin1String("name")).toString();
        band.height = numAttr(a, QLatin1String("height"), band.height);
        band.dataSet = a.value(QLatin1String("dataSet")).toString();
        band.condition = a.value(QLatin1String("condition")).toString();
        band.startNewPage = boolAttr(a, QLatin1String("startNewPage"), band.startNewPage);
        band.printOnFirstPage =
            boolAttr(a, QLatin1String("printOnFirstPage"), band.printOnFirstPage);
        while (xml_.readNextStartElement()) {
            bool known = false;
            // The element's name decides the object's kind, so objects of different kinds keep
            // their document order in one list.
            for (const auto& n : kReportObjectKindNames)
                if (xml_.name() == QLatin1String(n.name)) {
                    band.objects.append(readObject(static_cast<TReportObjectKind>(n.value)));
                    known = true;
                    break;
                }
            // Skipping consumes the unknown element with its children; otherwise a known name
            // nested inside it would be read as an object of this band.
            if (!known)
                xml_.skipCurrentElement();
        }
        return band;
    }

    // Reads the attributes without regard to the kind, so one foreign to it still sets its field.
    // The writer puts out just those that matter to the kind, so such a value is gone after the
    // next save.
    TReportObject readObject(TReportObjectKind kind)
    {
        TReportObject o;
        o.kind = kind;
        // Has to precede the reading of frameWidth, which uses the current value as its fallback.
        // The 0.2 must match the default in writeObject, since a line or rectangle of that width
        // is stored without the attribute.
        if (kind == TReportObjectKind::Line || kind == TReportObjectKind::Rectangle)
            o.frameWidth = 0.2;
        const auto a = xml_.attributes();
        o.name = a.value(QLatin1String("name")).toString();
        o.description = a.value(QLatin1String("description")).toString();
        // Missing coordinates read as 0; the writer puts out all four even when they are zero.
        o.rect = QRectF(numAttr(a, QLatin1String("x"), 0), numAttr(a, QLatin1String("y"), 0),
            numAttr(a, QLatin1String("width"), 0), numAttr(a, QLatin1String("height"), 0));
        o.hAlign = enumAttr(a, QLatin1String("hAlign"), kReportHAlignNames, o.hAlign);
        o.vAlign = enumAttr(a, QLatin1String("vAlign"), kReportVAlignNames, o.vAlign);
        o.wordWrap = boolAttr(a, QLatin1String("wordWrap"), o.wordWrap);
        o.stretch = boolAttr(a, QLatin1String("stretch"), o.stretch);
        o.dataSet = a.value(QLatin1String("dataSet")).toString();
        o.dataField = a.value(QLatin1String("dataField")).toString();
        o.displayFormat.kind =
            enumAttr(a, QLatin1String("format"), kReportFormatNames, o.displayFormat.kind);
        o.displayFormat.decimals = intAttr(a, QLatin1String("decimals"), o.displayFormat.decimals);
        o.displayFormat.thousands =
            boolAttr(a, QLatin1String("thousands"), o.displayFormat.thousands);
        o.displayFormat.pattern = a.value(QLatin1String("pattern")).toString();
        o.highlightCondition = a.value(QLatin1String("highlight")).toString();
        o.highlightColor = colorAttr(a, QLatin1String("highlightColor"), o.highlightColor);
        o.frameWidth = numAttr(a, QLatin1String("frameWidth"), o.frameWidth);
        o.frameColor = colorAttr(a, QLatin1String("frameColor"), o.frameColor);
        o.fillColor = colorAttr(a, QLatin1String("fill"), o.fillColor);
        o.gradientStart = colorAttr(a, QLatin1String("start"), o.gradientStart);
        o.gradientEnd = colorAttr(a, QLatin1String("end"), o.gradientEnd);
        o.fileName = a.value(QLatin1String("file")).toString();
        o.keepAspectRatio = boolAttr(a, QLatin1String("keepAspectRatio"), o.keepAspectRatio);
        o.barcodeType = enumAttr(a, QLatin1String("type"), kReportBarcodeNames, o.barcodeType);
        o.showBarcodeText = boolAttr(a, QLatin1String("showText"), o.showBarcodeText);
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"content") {
                o.text = xml_.readElementText();
            } else if (xml_.name() == u"font") {
                const auto f = xml_.attributes();
                // Tests for presence, so a family stored as empty stays empty and only a missing
                // one takes the default.
                o.font.family = f.hasAttribute(QLatin1String("family"))
                    ? f.value(QLatin1String("family")).toString()
                    : o.font.family;
                o.font.size = numAttr(f, QLatin1String("size"), o.font.size);
                o.font.bold = boolAttr(f, QLatin1String("bold"), false);
                o.font.italic = boolAttr(f, QLatin1String("italic"), false);
                o.font.underline = boolAttr(f, QLatin1String("underline"), false);
                o.font.color = colorAttr(f, QLatin1String("color"), o.font.color);
                // The font carries its data in attributes, so its end tag still has to be consumed
                // here. The content and image branches do that through readElementText.
                xml_.skipCurrentElement();
            } else if (xml_.name() == u"image") {
                o.picture = readImage();
            } else {
                xml_.skipCurrentElement();
            }
        }
        return o;
    }

    QXmlStreamReader xml_;
};

// --- writing ----------------------------------------------------------------------------------

class TReportTemplateWriter {
public:
    // The stream writer keeps a pointer to the byte array, so the array must outlive this object.
    explicit TReportTemplateWriter(QByteArray& out) : xml_(&out)
    {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
    }

    // In each element the attributes have to be written before the first child, because a start
    // tag cannot be extended once content has followed. New attributes therefore belong above the
    // image and page calls.
    void write(const TReportTemplate& t)
    {
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("report"));
        xml_.writeAttribute(QStringLiteral("format"), QString::number(kReportTemplateFormat));
        text(u"name", t.reportName, {});
        text(u"description", t.description, {});
        text(u"author", t.author, {});
        xml_.writeAttribute(QStringLiteral("versionMajor"), QString::number(t.versionMajor));
        xml_.writeAttribute(QStringLiteral("versionMinor"), QString::number(t.versionMinor));
        xml_.writeAttribute(QStringLiteral("versionRelease"), QString::number(t.versionRelease));
        xml_.writeAttribute(QStringLiteral("versionBuild"), QString::number(t.versionBuild));
        image(u"picture", t.picture);
        for (const auto& page : t.pages)
            writePage(page);
        xml_.writeEndElement();
        xml_.writeEndDocument();
    }

private:
    // A null and an empty string compare equal, so with an empty default neither is written and
    // both read back as empty.
    void text(QStringView name, const QString& value, const QString& def)
    {
        if (value != def)
            xml_.writeAttribute(name.toString(), value);
    }
    // Compares the unrounded value, so one that differs from the default only beyond the tenth
    // digit is still written, in its rounded form.
    void num(QStringView name, double value, double def)
    {
        if (value != def)
            xml_.writeAttribute(name.toString(), numberText(value));
    }
    void boolean(QStringView name, bool value, bool def)
    {
        if (value != def)
            xml_.writeAttribute(
                name.toString(), value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Stores the form #rrggbb, which carries no alpha. An invalid colour writes nothing and so
    // reads back as the default.
    void color(QStringView name, const QColor& value, const QColor& def)
    {
        if (value != def && value.isValid())
            xml_.writeAttribute(name.toString(), value.name(QColor::HexRgb));
    }
    template <size_t N, class E>
    void enumeration(QStringView name, const TReportEnumName (&names)[N], E value, E def)
    {
        if (value != def)
            xml_.writeAttribute(name.toString(), enumNameOf(names, int(value)));
    }
    // A null image leaves no element behind, and the reader's field then stays null. Since this
    // opens a child element, it has to come after the parent's attributes.
    void image(QStringView name, const QImage& value)
    {
        if (value.isNull())
            return;
        xml_.writeStartElement(name.toString());
        xml_.writeCharacters(QString::fromLatin1(imageToBase64(value)));
        xml_.writeEndElement();
    }

    void writePage(const TReportPage& p)
    {
        const auto& d = kReportTemplateDefaultPage;
        xml_.writeStartElement(QStringLiteral("page"));
        text(u"name", p.name, {});
        // The paper size is written even when it equals the default, so a stored page does not
        // depend on it.
        xml_.writeAttribute(QStringLiteral("width"), numberText(p.paperSize.width()));
        xml_.writeAttribute(QStringLiteral("height"), numberText(p.paperSize.height()));
        // Portrait is expressed by leaving the attribute out. The width and height above are the
        // unturned paper size, which orientedSize swaps later.
        if (p.orientation == TReportOrientation::Landscape)
            xml_.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
        num(u"marginLeft", p.margins.left(), d.margins.left());
        num(u"marginTop", p.margins.top(), d.margins.top());
        num(u"marginRight", p.margins.right(), d.margins.right());
        num(u"marginBottom", p.margins.bottom(), d.margins.bottom());
        image(u"background", p.background);
        for (const auto& band : p.bands)
            writeBand(band);
        xml_.writeEndElement();
    }

    void writeBand(const TReportBand& b)
    {
        const auto& d = kReportTemplateDefaultBand;
        xml_.writeStartElement(QStringLiteral("band"));
        // Written for each band, since the reader refuses one without a kind.
        xml_.writeAttribute(QStringLiteral("kind"), enumNameOf(kReportBandKindNames, int(b.kind)));
        text(u"name", b.name, {});
        xml_.writeAttribute(QStringLiteral("height"), numberText(b.height));
        text(u"dataSet", b.dataSet, {});
        text(u"condition", b.condition, {});
        boolean(u"startNewPage", b.startNewPage, d.startNewPage);
        boolean(u"printOnFirstPage", b.printOnFirstPage, d.printOnFirstPage);
        for (const auto& o : b.objects)
            writeObject(o);
        xml_.writeEndElement();
    }

    void writeObject(const TReportObject& o)
    {
        const auto& d = kReportTemplateDefaultObject;
        // Lines and rectangles start with a 0.2 frame when read. A rectangle with frame 0
        // therefore has to be stored as "0", while a text with frame 0 needs no attribute.
        const bool framedByDefault =
            o.kind == TReportObjectKind::Line || o.kind == TReportObjectKind::Rectangle;
        xml_.writeStartElement(enumNameOf(kReportObjectKindNames, int(o.kind)));
        text(u"name", o.name, {});
        text(u"description", o.description, {});
        xml_.writeAttribute(QStringLiteral("x"), numberText(o.rect.x()));
        xml_.writeAttribute(QStringLiteral("y"), numberText(o.rect.y()));
        xml_.writeAttribute(QStringLiteral("width"), numberText(o.rect.width()));
        xml_.writeAttribute(QStringLiteral("height"), numberText(o.rect.height()));
        const bool isText = o.kind == TReportObjectKind::Text;
        if (isText) {
            enumeration(u"hAlign", kReportHAlignNames, o.hAlign, d.hAlign);
            enumeration(u"vAlign", kReportVAlignNames, o.vAlign, d.vAlign);
            boolean(u"wordWrap", o.wordWrap, d.wordWrap);
            boolean(u"stretch", o.stretch, d.stretch);
            enumeration(u"format", kReportFormatNames, o.displayFormat.kind, d.displayFormat.kind);
            // Without a format kind the decimals, thousands and pattern settings are not stored;
            // they return to their defaults after a reload.
            if (o.displayFormat.kind != TReportFormatKind::None) {
                num(u"decimals", o.displayFormat.decimals, d.displayFormat.decimals);
                boolean(u"thousands", o.displayFormat.thousands, d.displayFormat.thousands);
                text(u"pattern", o.displayFormat.pattern, {});
            }
            text(u"highlight", o.highlightCondition, {});
            color(u"highlightColor", o.highlightColor, d.highlightColor);
        }
        if (isText || o.kind == TReportObjectKind::Picture) {
            text(u"dataSet", o.dataSet, {});
            text(u"dataField", o.dataField, {});
        }
        if (o.kind == TReportObjectKind::Picture) {
            text(u"file", o.fileName, {});
            boolean(u"keepAspectRatio", o.keepAspectRatio, d.keepAspectRatio);
        }
        num(u"frameWidth", o.frameWidth, framedByDefault ? 0.2 : 0.0);
        color(u"frameColor", o.frameColor, d.frameColor);
        if (isText || o.kind == TReportObjectKind::Rectangle)
            color(u"fill", o.fillColor, d.fillColor);
        if (o.kind == TReportObjectKind::Gradient) {
            color(u"start", o.gradientStart, d.gradientStart);
            color(u"end", o.gradientEnd, d.gradientEnd);
        }
        if (o.kind == TReportObjectKind::Barcode) {
            enumeration(u"type", kReportBarcodeNames, o.barcodeType, d.barcodeType);
            boolean(u"showText", o.showBarcodeText, d.showBarcodeText);
        }
        if (isText || o.kind == TReportObjectKind::Barcode) {
            const auto& f = o.font;
            const auto& df = kReportTemplateDefaultFont;
            // A default font leaves out the whole element. Otherwise family and size are written
            // in any case, and the three flags are compared with false because the reader assumes
            // false for a missing flag.
            if (!(f == df)) {
                xml_.writeStartElement(QStringLiteral("font"));
                xml_.writeAttribute(QStringLiteral("family"), f.family);
                xml_.writeAttribute(QStringLiteral("size"), numberText(f.size));
                boolean(u"bold", f.bold, false);
                boolean(u"italic", f.italic, false);
                boolean(u"underline", f.underline, false);
                color(u"color", f.color, df.color);
                xml_.writeEndElement();
            }
            // The text goes into an element of its own, not an attribute, because XML parsing
            // turns line breaks in attribute values into spaces.
            if (!o.text.isEmpty())
                xml_.writeTextElement(QStringLiteral("content"), o.text);
        }
        if (o.kind == TReportObjectKind::Picture)
            image(u"image", o.picture);
        xml_.writeEndElement();
    }

    QXmlStreamWriter xml_;
};

}  // namespace

// Compares field by field, so a field added to the struct must be added here too, or two objects
// that differ only in it count as equal. Pictures go through sameImage to ignore their storage
// format.
bool TReportObject::operator==(const TReportObject& o) const
{
    return kind == o.kind && name == o.name && description == o.description && rect == o.rect
        && text == o.text && font == o.font && hAlign == o.hAlign && vAlign == o.vAlign
        && wordWrap == o.wordWrap && stretch == o.stretch && displayFormat == o.displayFormat
        && highlightCondition == o.highlightCondition && highlightColor == o.highlightColor
        && dataSet == o.dataSet && dataField == o.dataField && sameImage(picture, o.picture)
        && fileName == o.fileName && keepAspectRatio == o.keepAspectRatio
        && frameWidth == o.frameWidth && frameColor == o.frameColor && fillColor == o.fillColor
        && gradientStart == o.gradientStart && gradientEnd == o.gradientEnd
        && barcodeType == o.barcodeType && showBarcodeText == o.showBarcodeText;
}

// A landscape page of paper size 210 x 297 gives 297 x 210; paperSize itself is left unchanged.
QSizeF TReportPage::orientedSize() const
{
    return orientation == TReportOrientation::Landscape ? paperSize.transposed() : paperSize;
}

bool TReportPage::operator==(const TReportPage& o) const
{
    return name == o.name && paperSize == o.paperSize && orientation == o.orientation
        && margins == o.margins && sameImage(background, o.background) && bands == o.bands;
}

// Comparing the page lists uses TReportPage's operator, which goes on to the bands, so this is a
// deep comparison that may convert pictures pixel by pixel.
bool TReportTemplate::operator==(const TReportTemplate& o) const
{
    return reportName == o.reportName && description == o.description && author == o.author
        && versionMajor == o.versionMajor && versionMinor == o.versionMinor
        && versionRelease == o.versionRelease && versionBuild == o.versionBuild
        && sameImage(picture, o.picture) && pages == o.pages;
}

// Searches in page, band and object order and returns the first match with exact letter case; an
// empty name finds the first unnamed object. The pointer leads into the template's own lists, so
// adding or removing entries can invalidate it.
TReportObject* TReportTemplate::findObject(const QString& name)
{
    for (auto& page : pages)
        for (auto& band : page.bands)
            for (auto& object : band.objects)
                if (object.name == name)
                    return &object;
    return nullptr;
}

TReportPage* TReportTemplate::findPage(const QString& name)
{
    for (auto& page : pages)
        if (page.name == name)
            return &page;
    return nullptr;
}

// Band names are searched across the pages, so when two pages use the same name the earlier page's
// band is returned.
TReportBand* TReportTemplate::findBand(const QString& name)
{
    for (auto& page : pages)
        for (auto& band : page.bands)
            if (band.name == name)
                return &band;
    return nullptr;
}

TReportTemplate TReportTemplate::fromXml(const QByteArray& xml)
{
    return TReportTemplateReader(xml).read();
}

QByteArray TReportTemplate::toXml() const
{
    QByteArray out;
    TReportTemplateWriter(out).write(*this);
    return out;
}

TReportTemplate TReportTemplate::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    // Content errors leave from here as EReportTemplateError, whose text gives line and column but
    // not the file's name.
    return fromXml(file.readAll());
}

void TReportTemplate::saveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and commit puts it in place of the old one, so after a
    // failed open or write the previous template is still there.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml()) < 0 || !file.commit())
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

}  // namespace tb

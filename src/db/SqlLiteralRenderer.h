#pragma once
// Rendering of values as MySQL literals. Text goes through the escaping of
// the connection the statement will run on (its character set decides which
// bytes need a backslash), so a builder is handed the renderer of that
// connection; TStandardLiteralRenderer escapes the way the server's client
// library does for a UTF-8 session without NO_BACKSLASH_ESCAPES.
// Renderers are immutable once made: any thread may use one.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class ISqlLiteralRenderer {
public:
    virtual ~ISqlLiteralRenderer() = default;

    // The text escaped for use between single quotes.
    virtual QString EscapeString(const QString& text) const = 0;

    // "'" + EscapeString(text) + "'".
    QString QuotedString(const QString& text) const;

    // The value as a literal that reads back as the same value:
    //   null or invalid       NULL
    //   bool                  1 / 0
    //   integers              decimal digits
    //   float, double         shortest round-trip text with "." (non-finite: NULL)
    //   QDate                 'yyyy-MM-dd'
    //   QTime                 'hh:mm:ss' ('hh:mm:ss.zzz' with milliseconds)
    //   QDateTime             'yyyy-MM-dd hh:mm:ss[.zzz]'
    //   invalid date values   '0000-00-00 00:00:00'
    //   QByteArray            X'hex'
    //   anything else         its text, quoted and escaped
    QString Literal(const QVariant& value) const;
};

class TStandardLiteralRenderer final : public ISqlLiteralRenderer {
public:
    QString EscapeString(const QString& text) const override;
    static const TStandardLiteralRenderer& Instance();
};

// The shortest text that reads back as the same double, with "." as the
// decimal separator and no thousands separator.
QString SqlNumberText(double value);

}  // namespace tb

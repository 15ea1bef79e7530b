#include "connsetup/EmailMessage.h"

#include "connsetup/HtmlToPlainText.h"
#include "foundation/TextUtils.h"
#include "platform/Exception.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringEncoder>
#include <QtCore/QUuid>

namespace tb {

namespace {

bool isPrintableAscii(const QString& AText)
{
    for (const QChar c : AText)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Characters a display name may hold unquoted (RFC 5322 atext and blanks).
bool isAtomText(const QString& AText)
{
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~ ");
    for (const QChar c : AText) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            continue;
        if (!specials.contains(c))
            return false;
    }
    return true;
}

// One header line folded before it passes 78 characters, at blanks only.
QByteArray foldHeader(const QByteArray& AName, const QByteArray& AValue)
{
    QByteArray out = AName + ": ";
    qsizetype lineLength = out.size();
    const QList<QByteArray> words = AValue.split(' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& word = words.at(i);
        if (i > 0) {
            if (lineLength + 1 + word.size() > 78) {
                out += "\r\n ";
                lineLength = 1;
            } else {
                out += ' ';
                ++lineLength;
            }
        }
        out += word;
        lineLength += word.size();
    }
    return out + "\r\n";
}

QByteArray base64Lines(const QByteArray& AData)
{
    const QByteArray encoded = AData.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

QString crlfText(const QString& AText)
{
    QString text = AText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

QByteArray newBoundary()
{
    return "=_tb_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

QString mimeCharset(const QString& ACharset)
{
    const QString name = ACharset.trimmed();
    if (name.isEmpty() || name.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Unicode"), Qt::CaseInsensitive))
        return QStringLiteral("utf-8");
    return name.toLower();
}

QByteArray textPart(const TEmailPart& APart, const QString& ACharset)
{
    // A charset the converter does not know is not declared: such a part is
    // written and declared as UTF-8.
    QString charset = ACharset;
    QByteArray bytes;
    if (charset != QLatin1String("utf-8")) {
        QStringEncoder encoder(charset.toLatin1().constData());
        if (encoder.isValid()) {
            bytes = encoder.encode(crlfText(APart.Text));
            if (encoder.hasError())
                bytes.clear();
        }
        if (bytes.isEmpty())
            charset = QStringLiteral("utf-8");
    }
    if (charset == QLatin1String("utf-8"))
        bytes = crlfText(APart.Text).toUtf8();
    QByteArray out = "Content-Type: " + APart.ContentType.toLatin1() + "; charset=\""
        + charset.toLatin1() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(bytes);
    return out;
}

// A header parameter: quoted when it is printable ASCII that needs no
// escape, else in the RFC 2231 form (UTF-8, percent-encoded), so that no
// character of a file name can end the header or start another.
QByteArray headerParameter(const QByteArray& AName, const QString& AValue)
{
    bool plain = !AValue.isEmpty();
    for (const QChar c : AValue)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"' || c == u'\\')
            plain = false;
    if (plain)
        return AName + "=\"" + AValue.toLatin1() + '"';
    return AName + "*=utf-8''"
        + AValue.toUtf8().toPercentEncoding(QByteArray(), QByteArray("'()*%"));
}

QByteArray attachmentPart(const TEmailAttachment& AAttachment)
{
    QString type = AAttachment.ContentType.trimmed();
    static const QRegularExpression mediaType(
        QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    if (!mediaType.match(type).hasMatch())
        type = QStringLiteral("application/octet-stream");
    QByteArray out = "Content-Type: " + type.toLatin1() + "; "
        + headerParameter("name", AAttachment.FileName) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + headerParameter("filename", AAttachment.FileName)
        + "\r\n\r\n";
    out += base64Lines(AAttachment.Data);
    return out;
}

}  // namespace

TEmailAttachment EmailAttachmentOfFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the file \"%1\" to attach it").arg(AFileName));
    TEmailAttachment attachment;
    attachment.Data = file.readAll();
    attachment.FileName = QFileInfo(AFileName).fileName();
    attachment.ContentType =
        QMimeDatabase().mimeTypeForFileNameAndData(AFileName, attachment.Data).name();
    return attachment;
}

QStringList TEmailMessage::RecipientAddresses() const
{
    QStringList out;
    for (const TEmailAddress& address : Recipients)
        out << address.Address;
    return out;
}

QByteArray TEmailMessage::ToMime(const QString& AMessageDomain) const
{
    QByteArray out;
    out += foldHeader("From", EncodeEmailAddress(From));
    QByteArray to;
    for (const TEmailAddress& address : Recipients)
        to += (to.isEmpty() ? QByteArray() : QByteArray(", ")) + EncodeEmailAddress(address);
    out += foldHeader("To", to);
    if (!Sender.Address.isEmpty())
        out += foldHeader("Sender", EncodeEmailAddress(Sender));
    if (!ReplyTo.Address.isEmpty())
        out += foldHeader("Reply-To", EncodeEmailAddress(ReplyTo));
    out += foldHeader("Subject", EncodeHeaderText(Subject));
    out += "Date: "
        + QLocale::c()
              .toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "))
              .toLatin1();
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    out += QString::asprintf(
        "%c%02d%02d\r\n", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60)
               .toLatin1();
    QString domain = AMessageDomain.trimmed();
    if (domain.isEmpty())
        domain = From.Address.section(u'@', -1);
    if (domain.isEmpty() || !isPrintableAscii(domain))
        domain = QStringLiteral("localhost");
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' + domain.toLatin1()
        + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QString charset = mimeCharset(Charset);
    QByteArray mixed;
    if (!Attachments.isEmpty()) {
        mixed = newBoundary();
        out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
        out += "This is a multi-part message in MIME format.\r\n";
        out += "--" + mixed + "\r\n";
    }
    const QByteArray related = newBoundary();
    out += "Content-Type: multipart/related; boundary=\"" + related + "\"\r\n\r\n";
    if (mixed.isEmpty())
        out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + related + "\r\n";
    if (Alternative) {
        const QByteArray alternative = newBoundary();
        out += "Content-Type: multipart/alternative; boundary=\"" + alternative + "\"\r\n\r\n";
        for (const TEmailPart& part : Parts)
            out += "--" + alternative + "\r\n" + textPart(part, charset);
        out += "--" + alternative + "--\r\n";
    } else {
        for (const TEmailPart& part : Parts)
            out += textPart(part, charset);
    }
    out += "--" + related + "--\r\n";
    if (!mixed.isEmpty()) {
        for (const TEmailAttachment& attachment : Attachments)
            out += "--" + mixed + "\r\n" + attachmentPart(attachment);
        out += "--" + mixed + "--\r\n";
    }
    return out;
}

TEmailAddress ParseEmailAddress(const QString& AText)
{
    TEmailAddress address;
    address.Address = ExtractEmailAddress(AText).trimmed();
    const QString trimmed = AText.trimmed();
    if (trimmed.contains(u'<')) {
        QString name = trimmed.left(trimmed.indexOf(u'<')).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\""));
        address.Name = name;
    }
    return address;
}

QList<TEmailAddress> ParseEmailAddressList(const QString& AText)
{
    QList<TEmailAddress> out;
    QString current;
    bool quoted = false;
    bool angle = false;
    auto flush = [&] {
        if (!current.trimmed().isEmpty())
            out << ParseEmailAddress(current);
        current.clear();
    };
    for (const QChar c : AText) {
        if (c == u'"' && !angle)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            angle = true;
        else if (c == u'>' && !quoted)
            angle = false;
        if ((c == u',' || c == u';') && !quoted && !angle) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

QByteArray EncodeHeaderText(const QString& AText)
{
    if (isPrintableAscii(AText))
        return AText.toLatin1();
    // Whole characters per word: an encoded word must not split a UTF-8
    // sequence. 75 - len("=?utf-8?B??=") = 63 Base64 characters, 45 bytes.
    constexpr qsizetype kMaxBytes = 45;
    QByteArray out;
    QByteArray chunk;
    const QList<uint> codes = AText.toUcs4();
    for (const uint code : codes) {
        const char32_t one = char32_t(code);
        const QByteArray bytes = QString::fromUcs4(&one, 1).toUtf8();
        if (chunk.size() + bytes.size() > kMaxBytes) {
            out += (out.isEmpty() ? "" : " ") + QByteArray("=?utf-8?B?") + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        out += (out.isEmpty() ? "" : " ") + QByteArray("=?utf-8?B?") + chunk.toBase64() + "?=";
    return out;
}

QByteArray EncodeEmailAddress(const TEmailAddress& AAddress)
{
    const QByteArray address = '<' + AAddress.Address.toUtf8() + '>';
    const QString name = AAddress.Name.trimmed();
    if (name.isEmpty() || name == AAddress.Address)
        return address;
    if (!isPrintableAscii(name))
        return EncodeHeaderText(name) + ' ' + address;
    if (isAtomText(name))
        return name.toLatin1() + ' ' + address;
    QString quoted = name;
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return '"' + quoted.toLatin1() + "\" " + address;
}

void PrepareEmailMessage(const QString& AFrom, const QString& ARecipients, bool APlainText,
    TEmailMessage& AMessage, const QString& ABody, const QString& ACharset)
{
    const QString subject = AMessage.Subject;
    AMessage.Clear();
    AMessage.Subject = subject;
    AMessage.Charset = mimeCharset(ACharset);
    AMessage.From = ParseEmailAddress(AFrom);
    if (AMessage.From.Name.isEmpty())
        AMessage.From.Name = AMessage.From.Address;
    AMessage.Recipients = ParseEmailAddressList(ARecipients);
    AMessage.Sender = TEmailAddress{QString(), AMessage.From.Address};
    AMessage.ReplyTo = TEmailAddress{QString(), AMessage.From.Address};
    if (APlainText) {
        AMessage.Parts = {TEmailPart{QStringLiteral("text/plain"), ABody}};
        return;
    }
    AMessage.Alternative = true;
    AMessage.Parts = {TEmailPart{QStringLiteral("text/plain"), HtmlToPlainText(ABody)},
        TEmailPart{QStringLiteral("text/html"), ABody}};
}

void PrepareEmailMessageBySetting(const QString& AFrom, const QString& ARecipients,
    TEmailMessage& AMessage, const QString& ABody, const QString& ACharset)
{
    TCustomManagerSettings& settings = ManagerSettings();
    const QString key = QStringLiteral("SendEmailAsPlainText");
    const bool plain = settings.ValuePresent(key) && settings.GetBooleanSettings(key);
    PrepareEmailMessage(AFrom, ARecipients, plain, AMessage, ABody, ACharset);
}

}  // namespace tb

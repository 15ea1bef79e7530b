#pragma once
// The mail messages the program sends (the test message of the e-mail page,
// the scheduled tasks' reports, the add-ons' mails): always MIME, a
// multipart/related message holding either one text/plain part or a
// multipart/alternative of text/plain (the HTML rendered as text) and
// text/html. Files attached go with it in a multipart/mixed message, each with
// its name. Names and subjects outside ASCII go into RFC 2047 encoded words,
// bodies and files into Base64. Qt Core only.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TEmailAddress {
    QString Name;  // display name; may be empty
    QString Address;  // the bare address
};

struct TEmailPart {
    QString ContentType;  // "text/plain" or "text/html"
    QString Text;
};

struct TEmailAttachment {
    QString FileName;  // the name the recipient sees (no folder)
    QString ContentType;  // "application/octet-stream" when empty
    QByteArray Data;
};

class TEmailMessage {
public:
    TEmailAddress From;
    QList<TEmailAddress> Recipients;
    TEmailAddress Sender;
    TEmailAddress ReplyTo;
    QString Subject;
    // The declared character set of every text part; always a MIME name.
    QString Charset = QStringLiteral("utf-8");
    // One part for a plain-text message, else the plain-text and HTML
    // alternatives, in that order.
    QList<TEmailPart> Parts;
    bool Alternative = false;
    QList<TEmailAttachment> Attachments;

    void Clear() { *this = TEmailMessage(); }
    // The bare addresses of the recipients (the SMTP envelope).
    QStringList RecipientAddresses() const;
    // The whole message, CRLF line ends. AMessageDomain names the host part of
    // the Message-ID (the From address's domain when empty).
    QByteArray ToMime(const QString& AMessageDomain = {}) const;
};

// "Name <address>" (the address is the text between the last "<" and the
// following ">", the name what stands before "<", else the address itself).
TEmailAddress ParseEmailAddress(const QString& AText);
// A list of addresses separated by "," or ";" (commas inside quotes or angle
// brackets do not split).
QList<TEmailAddress> ParseEmailAddressList(const QString& AText);
// A file as an attachment: its bytes, its name without the folder and the
// type its content and name suggest. Throws Exception when it cannot be read.
TEmailAttachment EmailAttachmentOfFile(const QString& AFileName);

// The header form of an address: an encoded word or a quoted name where needed.
QByteArray EncodeEmailAddress(const TEmailAddress& AAddress);
// An unstructured header text (the subject): as it is when printable ASCII,
// else RFC 2047 "B" encoded words of UTF-8 no longer than 75 characters each.
QByteArray EncodeHeaderText(const QString& AText);

// Fills AMessage. ACharset blank means UTF-8; the declared name is always the
// MIME name ("utf-8" for UTF-8, whatever it was called). A plain-text message
// carries ABody as its only part; otherwise ABody is the HTML part and its
// rendered text the plain-text alternative.
void PrepareEmailMessage(const QString& AFrom, const QString& ARecipients, bool APlainText,
    TEmailMessage& AMessage, const QString& ABody, const QString& ACharset);
// As above, plain text when the setting "SendEmailAsPlainText" says so (it is
// not a declared key, so it reads false: HTML with a plain-text alternative).
void PrepareEmailMessageBySetting(const QString& AFrom, const QString& ARecipients,
    TEmailMessage& AMessage, const QString& ABody, const QString& ACharset);

}  // namespace tb

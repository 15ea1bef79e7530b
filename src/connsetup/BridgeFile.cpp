/*
 * Draws random names and passwords, writes a bridge file from a template, and reads the login back
 * out of such a file. Preparing goes from ReadBridgeTemplate through PrepareBridgeLines to a file
 * in a temporary folder, whose path TPreparedBridgeFile keeps until Remove. Reading back uses the
 * same decoding and line splitting, and bridgeFilePhpStringAt undoes the escapes that
 * PhpSingleQuoted puts in.
 */
#include "connsetup/BridgeFile.h"

#include "connsetup/WizardTexts.h"
#include "foundation/AppPaths.h"
#include "foundation/FileNames.h"
#include "settings/SettingsText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringConverter>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryDir>

namespace tb {

namespace {

// 10 digits and two times 26 letters: the 62 that RandomBridgeFileName passes as the count. A
// change of the table needs the same change there.
constexpr char kBridgeFileAlphanumerics[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char kBridgeFilePasswordChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// bounded(ACount) yields 0 to ACount - 1, so ACount must not exceed the characters in AChars, the
// closing zero not counted.
QChar bridgeFileDraw(const char* AChars, int ACount)
{
    return QLatin1Char(AChars[QRandomGenerator::system()->bounded(ACount)]);
}

QString bridgeFileDecode(const QByteArray& ABytes)
{
    if (const auto bom = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(ABytes);
    }
    // hasError() tells something only after the decoding, so the text is decoded first and dropped
    // in favour of the local charset if a byte sequence was invalid.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(ABytes);
    return utf8.hasError() ? QString::fromLocal8Bit(ABytes) : text;
}

// The contents of the PHP string literal that starts at AText[AFrom] (a
// single or double quote); empty optional when it does not end on the line.
std::optional<QString> bridgeFilePhpStringAt(const QString& AText, qsizetype AFrom)
{
    // AFrom must be the index of the opening quote; that character also decides which quote ends
    // the literal.
    const QChar quote = AText.at(AFrom);
    QString value;
    for (qsizetype i = AFrom + 1; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == quote)
            return value;
        if (c == QLatin1Char('\\') && i + 1 < AText.size()) {
            const QChar next = AText.at(i + 1);
            // The escapes PHP undoes: \\ and the quote in both kinds, \$ in
            // double quotes; any other backslash stays as it is.
            if (next == QLatin1Char('\\') || next == quote
                || (quote == QLatin1Char('"') && next == QLatin1Char('$'))) {
                // The escaped character is taken and both are stepped over, so 'it\'s' gives it's
                // and does not end at the inner quote. In "a\nb" the backslash and the n both
                // stay.
                value += next;
                ++i;
                continue;
            }
        }
        value += c;
    }
    return std::nullopt;
}

// The quoted value assigned to AVariable on the first line that assigns one;
// empty values count as none (a bridge without a login answers nothing).
QString bridgeFileAssignedString(const QStringList& ALines, const QString& AVariable)
{
    // Anchored at the line's start, so an assignment behind // does not match. The only capture is
    // the opening quote, whose position is where bridgeFilePhpStringAt starts.
    const QRegularExpression assignment(
        QStringLiteral("^\\s*\\$%1\\s*=\\s*(['\"])").arg(QRegularExpression::escape(AVariable)));
    for (const QString& text : ALines) {
        const QRegularExpressionMatch match = assignment.match(text);
        if (!match.hasMatch())
            continue;
        const std::optional<QString> value = bridgeFilePhpStringAt(text, match.capturedStart(1));
        // An empty or unclosed literal does not end the search; a later line may still supply the
        // value.
        if (value && !value->isEmpty())
            return *value;
    }
    return QString();
}

// Accepts both line endings: "a\r\nb\n" gives "a" and "b". Just one empty last entry is dropped,
// the one a final line break leaves; further blank lines at the end stay.
QStringList bridgeFileSplitLines(const QString& AText)
{
    QStringList lines = AText.split(QLatin1Char('\n'));
    for (QString& text : lines)
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

QString RandomBridgeFileName()
{
    QString name = QStringLiteral("bridge_");
    for (int i = 0; i < 8; ++i)
        name += bridgeFileDraw(kBridgeFileAlphanumerics, 62);
    return name + QStringLiteral(".php");
}

QString RandomBridgePassword()
{
    QString password;
    // A character already drawn is thrown away and drawn again. The loop can end because the table
    // holds 64 different characters and only 12 are needed.
    while (password.size() < 12) {
        const QChar c = bridgeFileDraw(kBridgeFilePasswordChars, 64);
        if (!password.contains(c))
            password += c;
    }
    return password;
}

QString PhpSingleQuoted(const QString& AText)
{
    QString out = AText;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return out;
}

QString BridgeTemplatePath()
{
    return QDir(GetAppDir()).filePath(QStringLiteral("Service/bridge.php"));
}

QStringList ReadBridgeTemplate(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(APath, file.errorString()));
    return bridgeFileSplitLines(bridgeFileDecode(file.readAll()));
}

QStringList PrepareBridgeLines(
    const QStringList& ATemplate, const QString& ALogin, const QString& APassword)
{
    QStringList lines = ATemplate;
    bool login = false;
    bool password = false;
    bool tempDir = false;
    for (QString& text : lines) {
        // Each of the three lines is replaced once and as a whole; after the third, the rest of
        // the template is copied unchanged.
        if (login && password && tempDir)
            break;
        if (!login && text.contains(QLatin1String("$username"))) {
            text = QStringLiteral("$username = '%1';").arg(PhpSingleQuoted(TrimText(ALogin)));
            login = true;
        } else if (!password && text.contains(QLatin1String("$password"))) {
            text = QStringLiteral("$password = '%1';").arg(PhpSingleQuoted(TrimText(APassword)));
            password = true;
        } else if (!tempDir && text.contains(QLatin1String("$temporary_dir"))) {
            text = QStringLiteral("$temporary_dir = \"./tmp\"; // on some systems if you get "
                                  "output with 0 size, try to use some local temporary folder");
            tempDir = true;
        }
    }
    return lines;
}

TPreparedBridgeFile::TPreparedBridgeFile(const QString& AFileName) : fileName_(AFileName) { }

// Defined here because the header only declares QTemporaryDir, and the unique_ptr needs the full
// type to delete it.
TPreparedBridgeFile::~TPreparedBridgeFile() = default;

void TPreparedBridgeFile::SetFileName(const QString& AFileName)
{
    if (AFileName == fileName_)
        return;
    // Must come before the name changes hands: a copy under the old name is deleted, and Prepare
    // has to be called again. The same name returns above and keeps the copy.
    Remove();
    fileName_ = AFileName;
}

void TPreparedBridgeFile::Prepare(const QString& ALogin, const QString& APassword)
{
    const QString templatePath = TemplatePath();
    if (!QFile::exists(templatePath))
        throw EInOutError(
            QStringLiteral("%1 \"%2\" %3").arg(kcvFile, templatePath, kcvDoesNotExist));
    // The lines are built before the earlier copy is removed, so a missing or unreadable template
    // leaves that copy in place.
    const QStringList lines =
        PrepareBridgeLines(ReadBridgeTemplate(templatePath), ALogin, APassword);

    Remove();
    if (!dir_) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) {
            const QString error = dir_->errorString();
            // Without the reset the next Prepare would find dir_ set and go on with a folder that
            // was never made.
            dir_.reset();
            throw EInOutError(QStringLiteral("Cannot create a temporary folder: %1").arg(error));
        }
    }
    const QString path =
        dir_->filePath(fileName_.isEmpty() ? QStringLiteral("bridge.php") : fileName_);
    QFile file(path);
    // The copy holds the bridge password: readable by the user only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // A short write or a failed flush, as on a full disk, counts as a failure too.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    // Set only once the whole file is written, so IsPrepared() stays false after each of the
    // failures above that follow Remove().
    filePath_ = path;
}

void TPreparedBridgeFile::Remove()
{
    if (filePath_.isEmpty())
        return;
    QFile::remove(filePath_);
    filePath_.clear();
}

bool ParseBridgeLoginData(const QByteArray& AFile, QString& ALogin, QString& APassword)
{
    const QStringList lines = bridgeFileSplitLines(bridgeFileDecode(AFile));
    const QString login = bridgeFileAssignedString(lines, QStringLiteral("username"));
    const QString password = bridgeFileAssignedString(lines, QStringLiteral("password"));
    // The caller's strings are touched only when both values were found; on false they keep what
    // they held.
    if (login.isEmpty() || password.isEmpty())
        return false;
    ALogin = login;
    APassword = password;
    return true;
}

}  // namespace tb

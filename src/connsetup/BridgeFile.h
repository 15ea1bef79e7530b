#pragma once
// The bridge file the connection wizard uploads to the shop: the random file
// name and password, the copy prepared from the template beside the program
// with the bridge login written into it, and reading the login back out of a
// file already on the server.
//
// Any thread; one TPreparedBridgeFile belongs to one thread at a time.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace tb {

// "bridge_" + 8 of [0-9A-Za-z] + ".php", from the system's secure generator.
QString RandomBridgeFileName();
// 12 distinct characters of [A-Za-z0-9-_], from the system's secure generator.
QString RandomBridgePassword();
// The text as the contents of a PHP single-quoted string: "\" -> "\\",
// "'" -> "\'".
QString PhpSingleQuoted(const QString& AText);
// <program folder>/Service/bridge.php.
QString BridgeTemplatePath();
// The template's lines: UTF-8 (a byte-order mark decides), the locale's
// charset only when the bytes are not valid UTF-8. Throws EInOutError when
// the file cannot be read.
QStringList ReadBridgeTemplate(const QString& APath);
// The first "$username", "$password" and "$temporary_dir" lines replaced;
// login and password trimmed and PHP-quoted.
QStringList PrepareBridgeLines(
    const QStringList& ATemplate, const QString& ALogin, const QString& APassword);

// The prepared copy, in a private temporary folder removed with the object.
class TPreparedBridgeFile {
public:
    // AFileName: the name the copy gets (the randomised remote name).
    explicit TPreparedBridgeFile(const QString& AFileName = QString());
    ~TPreparedBridgeFile();
    TPreparedBridgeFile(const TPreparedBridgeFile&) = delete;
    TPreparedBridgeFile& operator=(const TPreparedBridgeFile&) = delete;

    const QString& FileName() const { return fileName_; }
    // Forgets an earlier copy.
    void SetFileName(const QString& AFileName);
    // The template used; BridgeTemplatePath() unless set (tests).
    void SetTemplatePath(const QString& APath) { templatePath_ = APath; }
    QString TemplatePath() const
    {
        return templatePath_.isEmpty() ? BridgeTemplatePath() : templatePath_;
    }

    // Writes the copy (UTF-8, no byte-order mark), replacing an earlier one.
    // Throws EInOutError: "File "<path>" does not exist" when the template
    // is missing, or the copy cannot be written.
    void Prepare(const QString& ALogin, const QString& APassword);
    bool IsPrepared() const { return !filePath_.isEmpty(); }
    // The copy's path; empty until prepared.
    const QString& FilePath() const { return filePath_; }
    // Deletes the copy (the folder stays until the object goes).
    void Remove();

private:
    QString fileName_;
    QString templatePath_;
    QString filePath_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// The login and password of a bridge file already on the server: the first
// assignments of a quoted string to $username and $password, the escapes
// undone. False when either is missing or empty.
bool ParseBridgeLoginData(const QByteArray& AFile, QString& ALogin, QString& APassword);

}  // namespace tb

#pragma once
// An ini file held in memory and stored enciphered on disk (the list of
// cloud-storage accounts, for one): RC4 under the SHA-1 digest of a
// passphrase over the plain text (locale charset, CR LF, an empty line after
// each section); no header, the key stream starts at the first byte. Loaded
// when created, written whenever the object goes (and on UpdateFile).
// An object belongs to the thread that created it.

#include "settings/IniFile.h"

namespace tb {

// The passphrase setting every file is read and written with unless a caller
// names another; it starts at the built-in value. Any thread.
QString BuiltInCryptIniPassphrase();
QString CryptIniPassphrase();
void SetCryptIniPassphrase(const QString& APassphrase);  // empty: the built-in value

class TCryptIniFile : public TTbIniFile {
public:
    // A missing file gives an empty ini; a file of another format deciphers
    // into text without sections and so gives an empty ini as well. Throws
    // EInOutError when an existing file cannot be read.
    explicit TCryptIniFile(
        const QString& FileName, const QString& APassphrase = CryptIniPassphrase());
    // Writes the file; a failure is logged.
    ~TCryptIniFile() override;
    TCryptIniFile(const TCryptIniFile&) = delete;
    TCryptIniFile& operator=(const TCryptIniFile&) = delete;

    // Throws EInOutError when the file cannot be written.
    void UpdateFile();

private:
    QString FPassphrase;
};

}  // namespace tb

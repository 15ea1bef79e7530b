#pragma once
// A private key for SSH logins, kept in the settings as text: the key
// exported without passphrase, then CR LF and "#KEYNAME:" with the name of
// the file it was loaded from (the settings pages show that name).
// Thread: a key object belongs to one thread at a time.

#include <QtCore/QString>

#include <stdexcept>

struct ssh_key_struct;

namespace tb {

class TSshError : public std::runtime_error {
public:
    explicit TSshError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class TSshKey {
public:
    TSshKey() = default;
    ~TSshKey();
    TSshKey(TSshKey&& other) noexcept;
    TSshKey& operator=(TSshKey&& other) noexcept;
    TSshKey(const TSshKey&) = delete;
    TSshKey& operator=(const TSshKey&) = delete;

    // Throws TSshError when the file is no key or the passphrase is wrong.
    static TSshKey loadFromFile(const QString& path, const QString& passphrase = {});
    // From the stored text (the "#KEYNAME:" line is ignored).
    static TSshKey loadFromString(const QString& text);

    bool isValid() const { return key_ != nullptr; }
    // The key exported without passphrase (no "#KEYNAME:" line).
    QString saveToString() const;
    // The settings text: export, CR LF, "#KEYNAME:" and the file's name.
    QString storedText(const QString& fileName) const;
    // The file name after "#KEYNAME:" in a stored text; empty without one.
    static QString keyNameOf(const QString& storedText);

    ssh_key_struct* handle() const { return key_; }

private:
    explicit TSshKey(ssh_key_struct* key) : key_(key) { }
    ssh_key_struct* key_ = nullptr;
};

}  // namespace tb

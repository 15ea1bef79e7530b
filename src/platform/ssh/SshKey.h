#pragma once
// A private key for SSH logins, kept in the settings as text: the key
// exported without passphrase, then CR LF and "#KEYNAME:" with the name of
// the file it was loaded from (the settings pages show that name).
// Thread: a key object belongs to one thread at a time.

#include "platform/Exception.h"

#include <QtCore/QString>

struct ssh_key_struct;

namespace tb {

class TSshError : public Exception {
public:
    explicit TSshError(const QString& message);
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
    // From the stored text (the "#KEYNAME:" line is ignored), or an exported
    // key protected by the passphrase.
    static TSshKey loadFromString(const QString& text, const QString& passphrase = {});

    bool isValid() const { return key_ != nullptr; }
    // The key exported without passphrase (no "#KEYNAME:" line).
    QString saveToString() const;
    // The settings text: export, CR LF, "#KEYNAME:" and the file's name.
    QString storedText(const QString& fileName) const;
    // The file name after "#KEYNAME:" in a stored text; empty without one.
    static QString keyNameOf(const QString& storedText);

    ssh_key_struct* handle() const { return key_; }

private:
    friend class TSshKeyFile;
    explicit TSshKey(ssh_key_struct* key) : key_(key) { }
    ssh_key_struct* key_ = nullptr;
};

// A private key file the user chose, read once and kept in memory only as
// long as this object lives (the bytes are overwritten when it goes). It
// tells a file that cannot hold a usable key (unreadable, too large, a
// public key, a key of another program, no key at all) before anyone asks
// for a passphrase. Thread: one thread at a time.
class TSshKeyFile {
public:
    enum class TState { Ready, Unreadable, TooLarge, PublicKeyOnly, PuttyKey, NoPrivateKey };
    // Larger than any private key file (a 16384-bit RSA key is about 13 KB).
    static constexpr qint64 kMaxSize = 64 * 1024;

    explicit TSshKeyFile(const QString& path);
    ~TSshKeyFile();
    TSshKeyFile(const TSshKeyFile&) = delete;
    TSshKeyFile& operator=(const TSshKeyFile&) = delete;

    TState state() const { return state_; }
    // Why the file cannot be used, as a sentence for the user; empty when Ready.
    QString problem() const { return problem_; }
    // The key opened with the passphrase (none for an unprotected key); an
    // invalid key when the passphrase does not open it or the key is broken.
    TSshKey import(const QString& passphrase = {}) const;

private:
    TState state_ = TState::Unreadable;
    QString problem_;
    QByteArray data_;
};

}  // namespace tb

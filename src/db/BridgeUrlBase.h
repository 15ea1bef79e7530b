#pragma once
// Builds the URLs of bridge and cloud requests and the authentication value.
//
// Every query value is percent-encoded, and only the base URL is normalised
// (backslashes, doubled slashes), so a value reaches the bridge exactly as
// given. Each build has its own builder: GetBridgeUrlBase() hands out a fresh
// one, so builds on different threads never mix. One builder: one thread.

#include "settings/SettingsTypes.h"

#include <QtCore/QString>

#include <functional>

namespace tb {

class TBridgeUrlBase {
public:
    virtual ~TBridgeUrlBase() = default;

    TBridgeUrlBase& GenerateBridgeUrl(const QString& baseUrl, bool isCloud);
    TBridgeUrlBase& AddTaskParam(const QString& task);
    TBridgeUrlBase& AddHashParam(bool isCloud, const QString& value);
    // is-cloud from the current profile.
    TBridgeUrlBase& AddHashParam(const QString& value);
    TBridgeUrlBase& AddParam(const QString& name, const QString& value);
    TBridgeUrlBase& AddRandomParam();
    // The URL; the builder is empty afterwards.
    QString GetUrl();
    bool IsEmpty() const { return base_.isEmpty() && query_.isEmpty(); }

    // Login followed by password: MD5 of its UTF-8 bytes, or SHA-256 of its
    // 7-bit form (every code unit above U+007F as "?"), lower-case hex.
    static QString GenerateBridgeHash(
        const QString& login, const QString& password, TTbAuthHash kind);
    // The current profile's value: the credentials hash of the chosen kind
    // for a bridge profile, the stored session key for a cloud profile.
    static QString GetBridgeHash();
    static QString GetKeyParamName(bool isCloud);
    static QString GetVersionURL(const QString& bridgeUrl, const QString& login,
        const QString& password, bool isCloud, TTbAuthHash kind);
    // MD5 of the local time; only makes a URL unique.
    static QString TimeStampDigest();
    static QString RandomLetters(int count);

protected:
    virtual void AppendBaseUrl(const QString& baseUrl, bool isCloud);
    virtual void AppendParam(const QString& name, const QString& value);
    virtual QString CloudSuffix();

private:
    QString base_;
    QString query_;
};

TBridgeUrlBase GetBridgeUrlBase();

// A caller's own choice of base URL for a client.
using TGetBridgeUrlBaseFunc = std::function<TBridgeUrlBase()>;

}  // namespace tb

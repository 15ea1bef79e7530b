#pragma once
// Conversions between the stored forms of connection choices (texts and
// integers in settings keys) and the enumerations of the typed records, and
// the values the TLS and SSH libraries take. Stateless: any thread.

#include "settings/SettingsTypes.h"

#include <QtCore/QFlags>
#include <QtCore/QString>

namespace tb {

enum class TDatabaseConnectionType {
    dctDirect = 0,
    dctTunnel = 1,
    dctBridge = 2,
    dctSsh = 3,
    dctCloud = 4
};

// TLS protocol versions a client may negotiate (OpenSSL 3 offers no SSL 2/3).
enum class TTlsProtocol { Tls1_0 = 0x1, Tls1_1 = 0x2, Tls1_2 = 0x4, Tls1_3 = 0x8 };
Q_DECLARE_FLAGS(TTlsProtocols, TTlsProtocol)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTlsProtocols)

TDatabaseConnectionType StrToDatabaseConnectionType(const QString& AValue);
QString DatabaseConnectionTypeToStr(TDatabaseConnectionType AValue);

QString AuthTypeToStr(TAuthType AValue);
TAuthType StrToAuthType(const QString& AValue);

TFileProtocol StrToFileProtocol(const QString& AValue);
QString FileProtocolToStr(TFileProtocol AValue);
QString FileProtocolToUrlScheme(TFileProtocol AValue);

TSSLVersion StrToSSLVersion(const QString& AValue);
TSSLVersion SSLVersionFromInteger(int AValue);
int SSLVersionToInteger(TSSLVersion AValue);
// Auto allows TLS 1.2 and 1.3. SSL 2.0 and 3.0 are not offered any more:
// a stored choice of them gives TLS 1.2 and a log line.
TTlsProtocols SSLVersionToTlsProtocols(TSSLVersion AValue);

TSftpCiphers IntToSftpCiphers(int AValue);
TSftpCiphers StrToSftpCiphers(const QString& AValue);
int SftpCiphersToInt(TSftpCiphers AValue);
// The libssh cipher name ("aes128-ctr" ...). Ciphers libssh lacks (Blowfish,
// CAST-128, triple DES in CTR mode) give the automatic choice and a log line.
QString SftpCiphersToSshCipher(TSftpCiphers AValue);

TProxyType StrToProxyType(const QString& AValue);

}  // namespace tb

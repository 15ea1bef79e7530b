#pragma once
// Where "Autodetect" of the HTTP proxy settings looks on this system: the
// proxy variables of the environment (https_proxy, then http_proxy, each
// also in capitals), in their URL form ("http://user:secret@host:3128/");
// else GNOME's proxy settings when their mode is "manual" (the HTTPS
// proxy, else the HTTP one), read through the gsettings program when it is
// installed. Only the host and the port are taken: a user name or password
// in the variable, or in GNOME's settings, is left where it is.
//
// Thread: any; reading GNOME's settings starts a process and waits for it
// (a few seconds at most).

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

namespace tb {

struct TSystemProxy {
    enum class TState { Found, NotSpecified, Failed };
    TState state = TState::NotSpecified;
    QString server;
    // Empty when the source gives no port.
    QString port;
    // What it was read from ("https_proxy", "GNOME proxy settings"), or
    // what went wrong.
    QString source;
};

// AGSettings: the gsettings program; empty looks it up on the PATH.
TSystemProxy DetectSystemProxy(
    const QProcessEnvironment& AEnvironment = QProcessEnvironment::systemEnvironment(),
    const QString& AGSettings = {});

// The host and port of one proxy variable's value; false when it names no
// host.
bool ParseProxyVariable(const QString& AValue, QString& AServer, QString& APort);

}  // namespace tb

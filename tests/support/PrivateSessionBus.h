#pragma once
// A session bus of the test's own with an unlocked keyring on it: a private
// dbus-daemon (no service activation, a socket in a temporary folder) and
// gnome-keyring-daemon's Secret Service, whose keyring lies in that folder
// too. DBUS_SESSION_BUS_ADDRESS names the bus for the object's life (set it
// up before anything in the process connects to a session bus: Qt keeps the
// first one). Both daemons are stopped, and the variable put back, when the
// object goes. NoBus unsets the variable for its life: a run with no bus.
// Main thread.

#include "support/WaitUntil.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <csignal>
#include <memory>

namespace tb::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() : oldAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        startBus();
        if (error_.isEmpty())
            startKeyring();
    }
    ~PrivateSessionBus()
    {
        // GLib's session connection (libsecret's, under QtKeychain) ends the
        // process with SIGTERM when its bus goes: the test outlives its bus.
        std::signal(SIGTERM, SIG_IGN);
        stop(keyring_.get());
        stop(bus_.get());
        if (oldAddress_.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus and the keyring run.
    const QString& error() const { return error_; }
    const QString& address() const { return address_; }

    // What secret-tool finds for the attributes QtKeychain gives an entry
    // (the service and the key); empty when nothing.
    QString lookup(const QString& service, const QString& key) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"),
                key});
        if (!tool.waitForFinished(kWaitMs))
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
        return env;
    }

    void startBus()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir_.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write ") + config;
            return;
        }
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        bus_ = std::make_unique<QProcess>();
        bus_->start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QByteArray out;
        WaitUntil([&] {
            bus_->waitForReadyRead(100);
            out += bus_->readAllStandardOutput();
            return out.contains('\n') || bus_->state() == QProcess::NotRunning;
        });
        address_ = QString::fromUtf8(out).trimmed();
        if (address_.isEmpty()) {
            error_ = QStringLiteral("dbus-daemon gave no address: ")
                + QString::fromLocal8Bit(bus_->readAllStandardError());
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }

    void startKeyring()
    {
        keyring_ = std::make_unique<QProcess>();
        keyring_->setProcessEnvironment(environment());
        keyring_->start(QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                QStringLiteral("--components=secrets")});
        if (!keyring_->waitForStarted(kWaitMs)) {
            error_ = QStringLiteral("gnome-keyring-daemon does not start");
            return;
        }
        // The login keyring's password: a keyring without one would be
        // stored in the clear.
        keyring_->write("test keyring password");
        keyring_->waitForBytesWritten(kWaitMs);
        keyring_->closeWriteChannel();
        QString asked;
        const bool up = WaitUntil([this, &asked] {
            if (keyring_->state() == QProcess::NotRunning)
                return true;
            QProcess ask;
            ask.setProcessEnvironment(environment());
            ask.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"),
                    QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.freedesktop.secrets")});
            const bool answered = ask.waitForFinished(kWaitMs);
            const QByteArray out = ask.readAllStandardOutput();
            asked = QString::fromLocal8Bit(out + ask.readAllStandardError());
            return answered && out.contains("true");
        });
        if (!up || keyring_->state() == QProcess::NotRunning)
            error_ = QStringLiteral("the keyring does not come up on the bus: ")
                + QString::fromLocal8Bit(keyring_->readAllStandardError()) + asked;
    }

    static void stop(QProcess* process)
    {
        if (process == nullptr || process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(kWaitMs)) {
            process->kill();
            process->waitForFinished(kWaitMs);
        }
    }

    QTemporaryDir dir_;
    QByteArray oldAddress_;
    QString address_;
    QString error_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
};

// No session bus for the object's life.
class NoSessionBus {
public:
    NoSessionBus() : oldAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~NoSessionBus()
    {
        if (!oldAddress_.isNull())
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_);
    }
    NoSessionBus(const NoSessionBus&) = delete;
    NoSessionBus& operator=(const NoSessionBus&) = delete;

private:
    QByteArray oldAddress_;
};

}  // namespace tb::test

#include "connsetup/SystemProxy.h"

#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

namespace tb {

namespace {

constexpr int kGSettingsWaitMs = 5000;
const QString kProxySchema = QStringLiteral("org.gnome.system.proxy");

// A value as gsettings prints it: 'text' or "text" (with backslash escapes),
// or a number.
QString gvariantText(const QString& AValue)
{
    const QString v = AValue.trimmed();
    if (v.size() < 2 || !(v.front() == v.back() && (v.front() == u'\'' || v.front() == u'"')))
        return v;
    QString text;
    const QString inner = v.mid(1, v.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        text += inner[i];
    }
    return text;
}

// "schema key" -> value, from the lines of "gsettings list-recursively".
QHash<QString, QString> gsettingsValues(const QByteArray& AOutput)
{
    QHash<QString, QString> values;
    for (const QString& line : QString::fromUtf8(AOutput).split(u'\n')) {
        const QStringList parts = line.trimmed().split(u' ');
        if (parts.size() < 3)
            continue;
        values.insert(parts[0] + u' ' + parts[1], gvariantText(parts.mid(2).join(u' ')));
    }
    return values;
}

TSystemProxy gnomeProxy(const QString& AProgram, const QProcessEnvironment& AEnvironment)
{
    TSystemProxy result;
    QProcess gsettings;
    gsettings.setProcessEnvironment(AEnvironment);
    gsettings.start(AProgram, {QStringLiteral("list-recursively"), kProxySchema});
    if (!gsettings.waitForStarted(kGSettingsWaitMs) || !gsettings.waitForFinished(kGSettingsWaitMs)
        || gsettings.exitStatus() != QProcess::NormalExit) {
        gsettings.kill();
        gsettings.waitForFinished(kGSettingsWaitMs);
        result.state = TSystemProxy::TState::Failed;
        result.source = QStringLiteral("gsettings did not answer");
        return result;
    }
    // Without the schema (no GNOME settings installed) there is nothing to find.
    if (gsettings.exitCode() != 0)
        return result;
    const QHash<QString, QString> values = gsettingsValues(gsettings.readAllStandardOutput());
    if (values.value(kProxySchema + QStringLiteral(" mode")) != QLatin1String("manual"))
        return result;
    for (const char* kind : {".https", ".http"}) {
        const QString schema = kProxySchema + QLatin1String(kind) + u' ';
        const QString host = values.value(schema + QStringLiteral("host")).trimmed();
        if (host.isEmpty())
            continue;
        result.state = TSystemProxy::TState::Found;
        result.server = host;
        const int port = values.value(schema + QStringLiteral("port")).toInt();
        if (port > 0)
            result.port = QString::number(port);
        result.source = QStringLiteral("GNOME proxy settings");
        return result;
    }
    return result;
}

}  // namespace

bool ParseProxyVariable(const QString& AValue, QString& AServer, QString& APort)
{
    QString text = AValue.trimmed();
    if (text.isEmpty())
        return false;
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    AServer = url.host();
    APort = url.port() > 0 ? QString::number(url.port()) : QString();
    return true;
}

TSystemProxy DetectSystemProxy(const QProcessEnvironment& AEnvironment, const QString& AGSettings)
{
    TSystemProxy result;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        const QString value = AEnvironment.value(QLatin1String(name)).trimmed();
        if (value.isEmpty())
            continue;
        if (!ParseProxyVariable(value, result.server, result.port)) {
            // The value itself stays out of the answer: it may hold a password.
            result.state = TSystemProxy::TState::Failed;
            result.source = QStringLiteral("%1 names no proxy host").arg(QLatin1String(name));
            return result;
        }
        result.state = TSystemProxy::TState::Found;
        result.source = QLatin1String(name);
        return result;
    }
    const QString program = AGSettings.isEmpty()
        ? QStandardPaths::findExecutable(QStringLiteral("gsettings"))
        : AGSettings;
    if (program.isEmpty())
        return result;
    return gnomeProxy(program, AEnvironment);
}

}  // namespace tb

#pragma once
// Runs a command-line tool of the system as an independent reference. A tool
// that is missing or fails makes the test fail with its message.

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <stdexcept>

namespace tb::test {

inline QByteArray runTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error(
            (program + QStringLiteral(" is not installed: ") + p.errorString()).toStdString());
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return p.readAllStandardOutput();
}

}  // namespace tb::test

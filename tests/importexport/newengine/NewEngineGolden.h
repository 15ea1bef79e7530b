#pragma once
// Golden files of the per-entity import's tests (newengine/golden): the
// bytes written are compared whole; a mismatch leaves the actual bytes in
// the test's output folder for a look. Header only.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <gtest/gtest.h>

namespace tb::test {

inline void ExpectGolden(const QByteArray& AActual, const QString& AName)
{
    QFile golden(QStringLiteral(TB_NEWENGINE_GOLDEN_DIR "/") + AName);
    const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
    if (expected == AActual)
        return;
    const QString out = qEnvironmentVariable("TB_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(out);
    QFile actual(out + QLatin1Char('/') + AName);
    if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate))
        actual.write(AActual);
    ADD_FAILURE() << "differs from the golden file " << AName.toStdString() << "; written to "
                  << actual.fileName().toStdString() << ":\n"
                  << AActual.toStdString();
}

}  // namespace tb::test

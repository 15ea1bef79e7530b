#pragma once
// What the shop's own PHP makes of texts its forms post: the request
// cleaning of every OpenCart release from 1.5 to 3.0 passes each posted
// value through htmlspecialchars($value, ENT_COMPAT, 'UTF-8'). Runs the
// system's php (php-cli) once for all the texts given.
//
// Throws std::runtime_error when php cannot be run or answers nothing
// usable: a test that compares with the shop must not pass without it.
// Thread: the test's.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <stdexcept>

namespace tb::test {

inline QStringList ShopPostedForm(const QStringList& ATexts)
{
    QProcess php;
    php.start(QStringLiteral("php"),
        {QStringLiteral("-r"),
            QStringLiteral("echo json_encode(array_map(function ($s) { return "
                           "htmlspecialchars($s, ENT_COMPAT, 'UTF-8'); }, "
                           "json_decode(stream_get_contents(STDIN), true)));")});
    if (!php.waitForStarted(10000))
        throw std::runtime_error("php (php-cli) cannot be started");
    php.write(QJsonDocument(QJsonArray::fromStringList(ATexts)).toJson(QJsonDocument::Compact));
    php.closeWriteChannel();
    if (!php.waitForFinished(30000) || php.exitCode() != 0)
        throw std::runtime_error("php failed: " + php.readAllStandardError().toStdString());
    const QJsonArray answer = QJsonDocument::fromJson(php.readAllStandardOutput()).array();
    QStringList out;
    for (const auto& value : answer)
        out << value.toString();
    if (out.size() != ATexts.size())
        throw std::runtime_error("php gave no answer for every text");
    return out;
}

}  // namespace tb::test

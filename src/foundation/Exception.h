#pragma once
// The base of our own exceptions: a std::exception that keeps its message as
// a QString (what() gives it in UTF-8). Any thread.

#include <QtCore/QString>

#include <stdexcept>

namespace tb {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace tb

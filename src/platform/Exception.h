#pragma once
// The base of our own exceptions: a std::exception that keeps its message as
// a QString (what() gives it in UTF-8). It sits in the lowest layer so that
// the errors of the platform layers derive from it too; everyone else
// includes it through foundation/Exception.h. Any thread.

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

// The message of an exception: ours keep it as text, others give what().
inline QString ExceptionText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->message() : QString::fromUtf8(e.what());
}

}  // namespace tb

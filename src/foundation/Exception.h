#pragma once
// Our exceptions: the shared base (Exception, ExceptionText, defined with the
// platform layers) and the errors any subsystem may raise for a broken
// precondition or argument. Any thread.

#include "platform/Exception.h"

namespace tb {

// A caller broke a precondition (a call out of order, a missing collaborator):
// a fault of the program, not of the data it works on.
class EProgrammingError : public Exception {
public:
    using Exception::Exception;
};

// An argument outside the values a function takes.
class EInvalidArgument : public Exception {
public:
    using Exception::Exception;
};

// An index or position outside a list.
class EArgumentOutOfRange : public EInvalidArgument {
public:
    EArgumentOutOfRange() : EInvalidArgument(QStringLiteral("Argument out of range")) { }
};

}  // namespace tb

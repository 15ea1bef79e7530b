#pragma once
// Whether a text can stand as an XML element name (the containers' XML
// form and the element trees of the copy and paste formats).

#include <QtCore/QString>

namespace tb {

// True for a name that can stand as an XML element name.
bool IsValidXmlName(const QString& AName);

}  // namespace tb

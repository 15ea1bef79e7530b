#pragma once
// The user-action lines of the main log: one line, under the method name
// "%AL%", each time a dialog or child window is created, shown, closed and
// destroyed. GUI thread.

#include <QtCore/QString>

namespace tb {

// AFormat holds two "%s": the logged-in user's name and AWindowCaption.
void LogUserAction(const QString& AFormat, const QString& AWindowCaption);

// The help topic of a window: AHelpStringName when not blank, else the
// class name without its first letter.
QString HelpTopicTag(const QString& AHelpStringName, const QString& AClassName);
// The tag URL-encoded byte by byte: letters, digits and @ ! $ ' ( ) * - . _
// kept, a space as "+", any other byte as "%XX".
QString EncodeHelpTopicTag(const QString& ATag);
// Opens the documentation page of a topic through the link builder the
// core registers (nothing while none is registered).
void OpenHelpTopic(const QString& ATag);
void SetFormDocumentationLinkBuilder(QString (*ABuilder)(const QString& AEncodedTag));

}  // namespace tb

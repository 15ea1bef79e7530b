#pragma once
// The text a browser shows for an HTML body, for the plain-text alternative
// of a mail: script, style and the document head dropped; paragraphs apart
// by a blank line; line breaks, blocks, list items, table rows and headings
// on lines of their own; table cells apart by a tab; character references
// decoded; blanks collapsed as a browser shows them (kept inside pre).
// Lines end with "\n". Qt Core only, so the windowless program uses it too.

#include <QtCore/QString>

namespace tb {

QString HtmlToPlainText(const QString& AHtml);

}  // namespace tb

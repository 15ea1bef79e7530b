#pragma once
// The shop's pages of products in the desktop's browser: the store page
// and the admin panel's edit page of a product, opened through a
// replaceable URL opener (the desktop's by default; tests record the
// calls).
// Thread: main thread.

#include "foundation/IntList.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

namespace tb {

using TUrlOpener = std::function<void(const QUrl&)>;
// Replaces the URL opener; an empty one goes back to the desktop's.
void SetUrlOpener(TUrlOpener AOpener);
void OpenUrl(const QUrl& AUrl);

// The page of a product in the shop at AStoreUrl (its admin panel's edit
// page when AAdmin).
QUrl ProductPageUrl(const QString& AStoreUrl, int AProductId, bool AAdmin);
void OpenProductPage(const QString& AStoreUrl, int AProductId, bool AAdmin);
// The pages of the first 15 of the ids, in list order; the number opened.
int ViewProductPages(const QString& AStoreUrl, const TIntList& AIds, bool AAdmin);

}  // namespace tb

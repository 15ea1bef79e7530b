/*
 * Builds product page addresses from the store's base address and sends each through OpenUrl, the
 * single point where a replaced opener takes effect. The opener lives in a function-local static
 * shared by all callers.
 */
#include "products/ProductPages.h"

#include <QtGui/QDesktopServices>

namespace tb {

namespace {

TUrlOpener& Opener()
{
    static TUrlOpener opener;
    return opener;
}

// The most pages one command opens: a long selection would flood the browser.
constexpr int kMaxPages = 15;

}  // namespace

void SetUrlOpener(TUrlOpener AOpener)
{
    Opener() = std::move(AOpener);
}

void OpenUrl(const QUrl& AUrl)
{
    // A default-constructed or emptied std::function tests false, which selects the desktop's
    // browser.
    if (Opener())
        Opener()(AUrl);
    else
        QDesktopServices::openUrl(AUrl);
}

QUrl ProductPageUrl(const QString& AStoreUrl, int AProductId, bool AAdmin)
{
    QString base = AStoreUrl.trimmed();
    // Both page patterns add their own slash, so every trailing one is dropped first.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString page = AAdmin
        ? QStringLiteral("%1/admin/index.php?route=catalog/product/edit&product_id=%2")
        : QStringLiteral("%1/index.php?route=product/product&product_id=%2");
    return QUrl(page.arg(base).arg(AProductId));
}

void OpenProductPage(const QString& AStoreUrl, int AProductId, bool AAdmin)
{
    OpenUrl(ProductPageUrl(AStoreUrl, AProductId, AAdmin));
}

int ViewProductPages(const QString& AStoreUrl, const TIntList& AIds, bool AAdmin)
{
    // 40 ids open 15 pages and return 15; an empty list returns 0.
    const int count = std::min(int(AIds.size()), kMaxPages);
    for (int i = 0; i < count; ++i)
        OpenProductPage(AStoreUrl, AIds.at(i), AAdmin);
    return count;
}

}  // namespace tb

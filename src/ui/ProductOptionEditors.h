#pragma once
// The widget editors of one product's option value cells, made from the
// descriptions of its options info (shopmodel/ProductOptionsInfo.h): an
// options grid asks, for each row, the editor of the row's option_id.
// Thread: main thread.

#include "platform/grid/EditProperties.h"
#include "shopmodel/ProductOptionsInfo.h"

#include <map>
#include <memory>

namespace tb {

// The edit properties of one description: the image combo box, radio
// group or check group with its items, a memo, a date (with or without
// the time), a time, or a plain text.
std::unique_ptr<TTbEditProperties> CreateOptionEditProperties(const TOptionEditProperties& AKind);

class TOcProductOptionEditors {
public:
    // The editors of every option of AInfo, made now.
    explicit TOcProductOptionEditors(const TOcProductOptionsInfo& AInfo);
    ~TOcProductOptionEditors();

    // The editor of that option's value cell; null when the product has no
    // such option.
    const TTbEditProperties* ForOption(int AOptionId) const;

private:
    std::map<int, std::unique_ptr<TTbEditProperties>> FEditors;
};

}  // namespace tb

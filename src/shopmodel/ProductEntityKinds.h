#pragma once
// Entity kinds of products that the product window and the catalogue
// windows publish or listen to.
// Thread: any.

namespace tb {

// Products deleted, moved or imported in bulk (the product lists reload).
inline constexpr int kEntityChangeProducts = 106;

}  // namespace tb

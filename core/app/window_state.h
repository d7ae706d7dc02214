#pragma once
// What the windows remember between runs for the user, in a file of our own beside the
// settings (Diredurave.xml stays as it is): the catalog's order.
#include <optional>

#include "core/app/app_paths.h"
#include "core/base/message.h"

namespace cf {

// The column the catalog is sorted by (-1: the listing's own order) and its direction.
struct CatalogOrder {
  int column = -1;
  bool descending = false;
  bool operator==(const CatalogOrder&) const = default;
};

// What was remembered; the listing's order when nothing (or nothing usable) was.
CatalogOrder read_catalog_order(const AppPaths& paths);
std::optional<Message> remember_catalog_order(const AppPaths& paths, const CatalogOrder& order);

}  // namespace cf

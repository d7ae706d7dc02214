#pragma once
// Add IODD: a description (.xml, with the pictures it names found beside it) or a
// vendor's package (.zip) into the user's catalog.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/outcome.h"
#include "core/app/app_paths.h"

namespace cf {

struct CatalogAddResult {
  Outcome outcome;
  int descriptions = 0;  // files written
  int pictures = 0;
  int unchanged = 0;               // already in the catalog with the same bytes: not asked about, not counted above
  std::vector<std::string> added;  // file names of the descriptions written, in package order
};

// Asked once for each file the catalog has already, before anything is written: Yes
// replaces it, No leaves it, Cancel stops the whole add with nothing written.
using ReplaceQuestion = std::function<Answer(const Message& question, const std::filesystem::path& existing)>;

// A description that does not decode is refused, as is a package that is unsafe or
// holds none; nothing is copied then.
// The files are written as one step under the catalog's lock, waiting up to `wait` for
// another writer.
CatalogAddResult add_to_catalog(const AppPaths& paths, const std::filesystem::path& source, const ReplaceQuestion& ask,
                                std::chrono::milliseconds wait);

}  // namespace cf

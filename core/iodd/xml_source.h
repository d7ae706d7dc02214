#pragma once
// A description's file (or bytes already read) parsed in place, so that the model's texts
// point into its bytes; the elements no reader of it needs may be left out of the parse.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include <pugixml.hpp>

#include "core/base/load_status.h"

namespace cf::iodd_xml {

// A loaded file: parsed in place, so the document's texts point into `bytes`.
struct XmlSource {
  std::unique_ptr<char[]> bytes;
  pugi::xml_document doc;
  bool texts_in_bytes = false;  // UTF-8 input: every text lives in `bytes`

  // Once the model is read only the texts are needed: the node tree can go.
  void release_tree();
};

// Elements a parse may leave out: the device's function (what the catalog and the images
// never read, most of a description) and, for the images alone, the texts too.
using LeftOut = std::span<const std::string_view>;
inline constexpr std::string_view kFunctionOnly[] = {"DeviceFunction"};
inline constexpr std::string_view kFunctionAndTexts[] = {"DeviceFunction", "ExternalTextCollection"};

// Parses the bytes in place, so the document's texts point into them. Given `refill`, the
// `left_out` elements are left out where that is safe; bytes that do not parse so are
// filled anew by `refill` and parsed whole, for the reason and place the full reader gives.
using Refill = std::function<bool(XmlSource&, std::size_t&)>;
LoadStatus parse_source(XmlSource& source, std::size_t size, const std::filesystem::path& file,
                        const Refill& refill = nullptr, LeftOut left_out = {});

// The loaded file; nothing, and why, when it is missing or cannot be read or parsed.
std::shared_ptr<XmlSource> load_document(const std::filesystem::path& file, LoadStatus& status, LeftOut left_out = {});

}  // namespace cf::iodd_xml

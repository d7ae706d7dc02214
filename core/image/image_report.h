#pragma once
// Reading a built image back: every field by name, and whatever does not add up.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/image/iolink_tables.h"

namespace cf {

struct ImageField {
  std::string name;  // "IP address", "channel 2, parameter 5, Value"
  std::string value;
  bool secret = false;  // shown masked; compared by its real value
  std::string raw;      // the real value of a secret field
  // Where it sits and what it is, for JSON: the value typed (a number, a text, or a
  // secret's {"set", "characters"}), under `key` in record `record` of table `table`
  // ("header", "parameters", "process_data_in", "process_data_out", "events") of the
  // channel header `header` (0-based, in image order; -1: a field of the image itself).
  Json json;
  std::string key;
  int header = -1;
  std::string table;
  std::size_t record = 0;
};

struct ImageReport {
  std::string kind;  // "bank1" or "bank2"
  std::vector<ImageField> fields;
  std::vector<std::string> problems;  // empty: consistent
};

// Bank 2 decoded into the builder's records, in header order.
struct DecodedBank2 {
  std::vector<ChannelHeader> headers;
  std::vector<ChannelTables> tables;  // parallel; empty for non-IO-Link ports
};

ImageReport inspect_bank1(std::span<const std::uint8_t> image);
ImageReport inspect_bank2(std::span<const std::uint8_t> image, DecodedBank2* decoded = nullptr);

// A file's report: bank 1 or 2 by its content (looks_like_bank1), whatever it is named.
// A file that cannot be read is a problem too.
ImageReport inspect_image_file(const std::filesystem::path& file);
// Whether the bytes are a bank 1 by its fixed fields, by majority (a damaged byte or two
// leave it one), whatever the file is named.
bool looks_like_bank1(std::span<const std::uint8_t> image);

// The bytes of two images that differ, for a diff where no field tells of them (a
// reserved byte): "byte 0x7F0: 00 → 40" lines, and the same as the diff's JSON objects
// (a byte past the end of one image is "(none)", null).
struct ByteDifferences {
  std::vector<std::string> lines;
  std::vector<Json> json;
};
ByteDifferences byte_differences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// "name: value" lines, then the problems.
std::string report_text(const ImageReport& r);
// Typed and nested: bank 1 as one object of fields, bank 2 as its channels with their
// header and tables (docs/json/image-report.schema.json).
Json report_json(const ImageReport& r);

// One line per field that differs: "name: old → new", fields only in one image too.
std::vector<std::string> diff_reports(const ImageReport& a, const ImageReport& b);

// The same differences as JSON objects: where the field sits and both typed values
// (null where a field is only in one image).
std::vector<Json> diff_reports_json(const ImageReport& a, const ImageReport& b);

}  // namespace cf

// A description's file loaded and parsed in place, with the parts no reader of it needs
// left out of the parse where that is safe.
#include "core/iodd/xml_source.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/file_util.h"

namespace cf::iodd_xml {

namespace fs = std::filesystem;

namespace {

// Where the `left_out` elements stand, each from its start tag to the end of its end tag,
// in file order, when they can be left out of a parse: each tag stands once, outside
// comments, character data and processing instructions, no start tag closes itself and
// no element holds another. Nothing when in doubt (a document type, a second tag, a tag
// written otherwise).
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> left_out_spans(std::string_view text,
                                                                               LeftOut left_out) {
  constexpr auto npos = std::string_view::npos;
  const auto ends_name = [&](std::size_t at) {
    return at < text.size() && (text[at] == '>' || text[at] == '/' || text[at] == ' ' || text[at] == '\t' ||
                                text[at] == '\r' || text[at] == '\n');
  };
  const auto skip_to = [&](std::size_t from, std::string_view mark) {
    const std::size_t at = text.find(mark, from);
    return at == npos ? npos : at + mark.size() - 1;
  };
  std::vector<std::pair<std::size_t, std::size_t>> spans(left_out.size(), {npos, npos});
  for (std::size_t p = text.find('<'); p != npos; p = text.find('<', p + 1)) {
    const std::string_view rest = text.substr(p);
    const char next = rest.size() > 1 ? rest[1] : '\0';
    if (next == '!' && rest.starts_with("<!--")) {
      p = skip_to(p + 4, "-->");
    } else if (next == '!' && rest.starts_with("<![CDATA[")) {
      p = skip_to(p + 9, "]]>");
    } else if (next == '!') {
      return std::nullopt;
    } else if (next == '?') {
      p = skip_to(p + 2, "?>");
    } else {
      // Most tags differ in their first letter: compared whole only when it is the same.
      const bool closing = next == '/';
      const std::size_t at = p + (closing ? 2 : 1);
      const std::string_view tag = text.substr(at);
      for (std::size_t k = 0; k < left_out.size(); ++k) {
        const std::string_view name = left_out[k];
        if (tag.empty() || tag[0] != name[0] || !tag.starts_with(name) || !ends_name(at + name.size())) continue;
        auto& [start, end] = spans[k];
        if (closing) {
          if (start == npos || end != npos) return std::nullopt;
          end = p;
        } else {
          if (start != npos) return std::nullopt;
          start = p;
          // Its own end, past quoted values (which may hold '>'): one that closes itself has no content to leave out.
          char quote = 0;
          std::size_t q = at + name.size();
          for (; q < text.size() && (quote || text[q] != '>'); ++q)
            if (text[q] == '"' || text[q] == '\'') quote = quote == text[q] ? 0 : (quote ? quote : text[q]);
          if (q >= text.size() || text[q - 1] == '/') return std::nullopt;
        }
      }
    }
    if (p == npos) return std::nullopt;
  }
  for (auto& [start, end] : spans) {
    if (start == npos || end == npos) return std::nullopt;
    const std::size_t close = text.find('>', end);
    if (close == npos) return std::nullopt;
    end = close + 1;
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t k = 1; k < spans.size(); ++k)
    if (spans[k].first < spans[k - 1].second) return std::nullopt;
  return spans;
}

}  // namespace

void XmlSource::release_tree() {
  if (texts_in_bytes) doc.reset();
}

// Parses the bytes in place, so the document's texts point into them. Given `refill`, the
// `left_out` elements are left out where left_out_spans allows; bytes that do not parse so
// are filled anew by `refill` and parsed whole, for the reason and place the full reader gives.
LoadStatus parse_source(XmlSource& source, std::size_t size, const fs::path& file, const Refill& refill,
                        LeftOut left_out) {
  std::size_t parsed = size;
  const auto spans =
      refill && !left_out.empty() ? left_out_spans(std::string_view(source.bytes.get(), size), left_out) : std::nullopt;
  if (spans) {
    // What stays moves up over what is left out; the zero after the bytes moves with them.
    char* bytes = source.bytes.get();
    std::size_t kept = (*spans)[0].first;
    for (std::size_t k = 0; k < spans->size(); ++k) {
      const std::size_t from = (*spans)[k].second;
      const std::size_t to = k + 1 < spans->size() ? (*spans)[k + 1].first : size + 1;
      std::memmove(bytes + kept, bytes + from, to - from);
      kept += to - from;
    }
    parsed = kept - 1;
  }
  pugi::xml_parse_result r = source.doc.load_buffer_inplace(source.bytes.get(), parsed, pugi::parse_default);
  if (!r && spans) {
    if (!refill(source, size)) return LoadStatus::malformed_file(file, "the file cannot be read");
    r = source.doc.load_buffer_inplace(source.bytes.get(), size, pugi::parse_default);
  }
  if (!r) return LoadStatus::malformed_file(file, r.description(), r.offset);
  // Other encodings are converted into a buffer the document owns.
  source.texts_in_bytes = r.encoding == pugi::encoding_utf8;
  return LoadStatus::success(file);
}

// The loaded file; nothing, and why, when it is missing or cannot be read or parsed.
std::shared_ptr<XmlSource> load_document(const fs::path& file, LoadStatus& status, LeftOut left_out) {
  auto source = std::make_shared<XmlSource>();
  std::size_t size = 0;
  status = read_whole_file(file, source->bytes, size);
  const auto reread = [&](XmlSource& again, std::size_t& again_size) {
    return static_cast<bool>(read_whole_file(file, again.bytes, again_size));
  };
  if (status) status = parse_source(*source, size, file, reread, left_out);
  return status ? source : nullptr;
}

}  // namespace cf::iodd_xml

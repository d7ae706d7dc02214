#pragma once
// The messages of the channel rules: the channel number first (from 1), then the texts
// and numbers of the format.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/message.h"

namespace cf {

namespace detail {
inline void append_arg(std::vector<MessageArg>& args, const std::string& text) {
  args.emplace_back(std::in_place_type<std::string>, text);
}
inline void append_arg(std::vector<MessageArg>& args, std::int64_t number) {
  args.emplace_back(std::in_place_type<std::int64_t>, number);
}
}  // namespace detail

template <typename... Args>
Message channel_message(int index, int c, const Args&... more) {
  Message m;
  m.index = index;
  m.args.reserve(1 + sizeof...(more));
  m.args.emplace_back(std::in_place_type<std::int64_t>, c);
  (detail::append_arg(m.args, more), ...);
  return m;
}

}  // namespace cf

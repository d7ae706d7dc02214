// Every real device description binds, saves, loads and saves again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/text_util.h"
#include "core/channels/channel_set.h"
#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;
namespace fs = std::filesystem;

namespace {

// Text that parse_int64 rejects counts as 0, so an empty position or bit length adds nothing to
// the sums below.
std::int64_t text_ll(const std::string& s) { return parse_int64(s).value_or(0); }

// Gives the first byte after the data of a list: the largest position plus length, with bits
// rounded up to whole bytes. An entry at position 2 with 12 bits ends at 2 + (12 + 7) / 8 = 4. An
// absent or empty list ends at 0.
std::int64_t end_of(const std::optional<ProcDataList>& list) {
  std::int64_t end = 0;
  if (list)
    for (const auto& p : *list) end = std::max(end, text_ll(p.position) + (text_ll(p.BitLength) + 7) / 8);
  return end;
}

}  // namespace

TEST(ChannelCorpus, BindSaveLoadSaveIsStable) {
  const auto names = corpus_names();
  ASSERT_GE(names.size(), 30u);
  Workspace w;
  for (const auto& n : names) fs::copy_file(fs::path(CF_TEST_IODD_DIR) / n, w.paths.iodd_catalog() / n);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& first = names[i];
    const std::string& second = names[(i + 7) % names.size()];
    SCOPED_TRACE(first + " + " + second);
    fs::remove(w.set_access());
    auto set = w.open();
    ASSERT_EQ(set->bind(0, first), std::nullopt);
    ASSERT_EQ(set->bind(1, second), std::nullopt);
    set->channel(0).mode = set->channel(1).mode = PortMode::IoLink;

    // The second device's data follow the first one's, its pins and events.
    const Channel& a = set->channel(0);
    const Channel& b = set->channel(1);
    const std::int64_t in_start = end_of(a.process_data_in) + 1 + (static_cast<std::int64_t>(a.events.size()) + 7) / 8;
    if (b.process_data_in)
      for (const auto& p : *b.process_data_in) EXPECT_GE(text_ll(p.position), in_start);
    if (b.process_data_out)
      for (const auto& p : *b.process_data_out) EXPECT_GE(text_ll(p.position), end_of(a.process_data_out));
    EXPECT_EQ(text_ll(b.pin2_position), std::max(end_of(b.process_data_in), in_start));
    if (!b.events.empty()) EXPECT_EQ(text_ll(b.events[0].Position), text_ll(b.pin2_position) + 1);

    ASSERT_FALSE(set->save_channel_file());
    const std::string saved = read_text(w.set_access());
    auto again = w.open();
    EXPECT_NE(again->iodd(0), nullptr);
    ASSERT_FALSE(again->save_channel_file());
    EXPECT_EQ(read_text(w.set_access()), saved);
  }
}

// What the process data tab shows and what its edits change.
#include "core/channels/process_data_view.h"

#include <gtest/gtest.h>

#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

namespace {

// The workspace is a base class, so its folders exist before the channel set is opened, and the
// set is destroyed before them.
struct Demo : Workspace {
  std::unique_ptr<ChannelSet> set;
  Demo() {
    std::filesystem::copy_file(
        std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
        paths.iodd_catalog() / "ps200.xml");
    set = open();
    // An ASSERT returns from the function and cannot be used in a constructor, so a failed bind is
    // reported here and the test goes on.
    EXPECT_EQ(set->bind_io_link(0, "ps200.xml"), std::nullopt);
  }
};

}  // namespace

TEST(ProcessDataView, ConditionEntriesNameTheVariable) {
  Demo d;
  const std::vector<std::string> entries = condition_entries(*d.set->iodd(0));
  // The entries are indexed next, so a wrong count has to end the test.
  ASSERT_EQ(entries.size(), 2u);
  // The value's own name from the variable's single values, beside the number.
  EXPECT_EQ(entries[0], "Var Name : Process data layout, SubIndex : 0, Value : 0 (Standard process data)");
  EXPECT_EQ(entries[1], "Var Name : Process data layout, SubIndex : 0, Value : 1 (Extended process data)");
}

TEST(ProcessDataView, RowsOfTheSelectedEntryAndTheirEdits) {
  Demo d;
  std::vector<ProcessDataRow> in = process_data_rows(*d.set, 0, true);
  ASSERT_EQ(in.size(), 4u);
  EXPECT_EQ(in[2].id, "PI_Standard");
  EXPECT_EQ(in[2].subindex, "3");
  EXPECT_EQ(in[2].name, "Pressure");
  EXPECT_EQ(in[2].type, "IntegerT");
  EXPECT_EQ(in[2].length, "16");
  EXPECT_EQ(in[2].values.gradient, "0.01");
  EXPECT_EQ(in[2].values.position, "1");
  // The last argument chooses the side: true is input, false is output.
  EXPECT_TRUE(has_process_data_side(*d.set, 0, false));

  // The pointer leads to the item stored in the channel, so writing through it is the edit itself.
  // Both reads below see the new values without a further call.
  ProcessDataItem* item = process_data_item(*d.set, 0, true, "PI_Standard", "3");
  ASSERT_NE(item, nullptr);
  item->position = "40";
  item->gradient = "0,5";
  EXPECT_EQ(d.set->channel(0).pd_position(true, "PI_Standard", "3"), "40");
  EXPECT_EQ(process_data_rows(*d.set, 0, true)[2].values.gradient, "0,5");  // stored as typed
  // A subindex that the entry does not have gives null, so callers must check before they write.
  EXPECT_EQ(process_data_item(*d.set, 0, true, "PI_Standard", "9"), nullptr);

  // The other variant: its rows, placed from 0 again.
  ASSERT_TRUE(d.set->select_variant(0, 1));
  in = process_data_rows(*d.set, 0, true);
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in.front().id, "PI_Extended");
  EXPECT_EQ(in.front().values.position, "0");
}

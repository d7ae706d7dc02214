// What the variables grid shows of a channel.
#include "core/channels/variable_view.h"

#include <gtest/gtest.h>

#include "tests/support/channel_fixture.h"

using namespace cf;
using namespace cf::test;

TEST(VariableView, RowsFollowTheItemsWithTheirTexts) {
  Workspace w;
  std::filesystem::copy_file(
      std::filesystem::path(CF_DATA_DIR) / "IODD_Catalog" / "Demo-Devices-PS200-20261212-IODD1.1.xml",
      w.paths.iodd_catalog() / "ps200.xml");
  auto set = w.open();
  ASSERT_EQ(set->bind(0, "ps200.xml"), std::nullopt);
  VariableRows rows;
  rows.reset(*set, 0);
  const auto& items = set->channel(0).variables;
  ASSERT_EQ(rows.size(), items.size());
  // The calibration record: its head row, then one row per item with the item's name and default.
  const int head = set->channel(0).item_index("66", "");
  ASSERT_GE(head, 0);
  EXPECT_TRUE(rows.head(static_cast<std::size_t>(head)));
  EXPECT_EQ(rows.texts(static_cast<std::size_t>(head)).id, "V_Calibration");
  EXPECT_EQ(rows.texts(static_cast<std::size_t>(head)).type, "RecordT");
  const std::size_t first = static_cast<std::size_t>(head) + 1;
  EXPECT_FALSE(rows.head(first));
  EXPECT_EQ(rows.texts(first).id, "V_Calibration");
  EXPECT_FALSE(rows.texts(first).name.empty());
  EXPECT_EQ(rows.scheme(first), rows.scheme(static_cast<std::size_t>(head)));  // one variable, one scheme
  EXPECT_EQ(rows.texts(first + 1).default_value, "1000");                      // from RecordItemInfo subindex 2
  // Neighbouring variables alternate.
  std::size_t second = 1;
  while (second < rows.size() && !rows.head(second)) ++second;
  ASSERT_LT(second, rows.size());
  EXPECT_NE(rows.scheme(0), rows.scheme(second));
  // Standard variables take their names from the standard definitions.
  EXPECT_EQ(rows.texts(0).id, "V_DirectParameters_1");
  EXPECT_FALSE(rows.texts(0).name.empty());

  rows.reset(*set, 1);  // no device
  EXPECT_EQ(rows.size(), 0u);
}

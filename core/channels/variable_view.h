#pragma once
// What the variables grid shows of a channel: one row per item of variables, with the
// texts the device description gives it. The texts of a row are worked out the first
// time the row is looked at, so showing a device with thousands of rows costs no more
// than walking its variables.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/channels/channel_set.h"

namespace cf {

struct VariableTexts {
  std::string id, name, type, default_value, description;
};

// The default the description gives an item's value (a record item's own, a standard
// reference's); empty without one.
std::string variable_default(const ChannelSet& set, int c, const VariableItem& item);
// The item of channel c with that index and subindex (empty: the whole variable); none
// when the device has no such item.
VariableItem* variable_item(ChannelSet& set, int c, const std::string& index, const std::string& subindex);

// The event of channel c with that code; none when the device has no such event.
EventItem* event_item(ChannelSet& set, int c, std::int32_t code);

class VariableRows {
 public:
  // Rows for channel c; none when it has no readable device.
  void reset(const ChannelSet& set, int c);
  std::size_t size() const { return rows_.size(); }
  const VariableTexts& texts(std::size_t row) const;
  // Rows of one variable share a colour scheme; variables alternate between two.
  int scheme(std::size_t row) const { return rows_[row].group % 2; }
  bool head(std::size_t row) const { return rows_[row].part == Part::Head; }

 private:
  enum class Part { Head, Element, RecordItem };
  struct Row {
    const IoddVariable* variable = nullptr;   // the variable the texts come from
    const IoddVariable* reference = nullptr;  // the standard variable reference, for its default
    bool standard = false;
    Part part = Part::Head;
    const IoddSimpleType* element = nullptr;
    const IoddRecordItem* item = nullptr;
    int group = 0;
  };
  const Iodd* iodd_ = nullptr;
  std::vector<Row> rows_;
  mutable std::vector<std::optional<VariableTexts>> texts_;
};

}  // namespace cf

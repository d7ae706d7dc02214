#include "cli/iodd_describe.h"

namespace cf {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void describe_type(const Iodd& iodd, const IoddDataType* type, bool std_scope, const std::string& indent,
                   std::ostream& out) {
  if (!type || type->is_simple || !type->ComplexDataType) return;
  const IoddComplexType& c = *type->ComplexDataType;
  for (const auto& element : c.ArrayElement)
    out << indent << "elements 1.." << c.Count << ": " << element->simple_type_text(iodd, std_scope) << ' '
        << element->bit_length_text(iodd, std_scope) << " bits\n";
  for (const auto& item : c.RecordItems)
    out << indent << "item " << item.SubIndex << " at bit " << item.BitOffset << ": "
        << quoted(iodd.shown_description_text(std_scope, item.Name)) << ' '
        << item.SimpleTD->simple_type_text(iodd, std_scope) << ' ' << item.SimpleTD->bit_length_text(iodd, std_scope)
        << " bits\n";
}

void describe_variable(const Iodd& iodd, const IoddVariable& shown, const IoddVariable& v, bool std_scope,
                       std::ostream& out) {
  out << "  index " << v.Index << ' ' << v.Id << ' ' << quoted(iodd.shown_description_text(std_scope, v.Name)) << ": "
      << v.data_type_name(iodd, std_scope);
  const std::string length = v.bit_length_text(iodd, std_scope);
  if (!length.empty()) out << ' ' << length << " bits";
  out << ", " << v.access_rights_name() << ", subindex access " << v.subindex_access_text(iodd, std_scope);
  if (!shown.DefaultValue.empty()) out << ", default " << shown.DefaultValue;
  if (std_scope) out << " [standard]";
  out << '\n';
  describe_type(iodd, v.resolved_type(iodd, std_scope), std_scope, "      ", out);
}

void describe_in_out(const Iodd& iodd, const char* side, const ProcessDataSide& pd, std::ostream& out) {
  out << "    " << side << ' ' << pd.Id << ' ' << quoted(iodd.shown_description_text(false, pd.Name)) << ": "
      << pd.type_name_of(iodd) << ", " << pd.BitLength << " bits\n";
  describe_type(iodd, pd.resolved_type(iodd), false, "      ", out);
}

}  // namespace

void describe_iodd(const Iodd& iodd, std::ostream& out) {
  const IoddDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
  auto text = [&](std::string_view t) { return iodd.shown_description_text(false, t); };
  out << "File: " << iodd.description_file().string() << '\n';
  out << "IODD revision: " << (iodd.ProfileHeader.ProfileRevision == IoddRevision::V11 ? "1.1" : "1.0")
      << ", document version " << iodd.DocumentInfo.Version << '\n';
  out << "Vendor: " << text(id.VendorName) << " (vendor id " << id.VendorId << ")\n";
  out << "Device: " << text(id.DeviceName) << " (device id " << id.DeviceId << "), family " << text(id.DeviceFamily)
      << '\n';
  out << "Vendor text: " << text(id.VendorText) << ", " << text(id.VendorUrl) << '\n';
  for (const auto& v : id.variants)
    out << "Variant " << v->ProductId << ": " << text(v->Name) << " - " << text(v->Description) << '\n';

  const IoddPhysicalLayer& p = iodd.PhysicalLayer;
  out << "Physical layer: bit rate " << p.BitRate << " (code " << p.bit_rate_code() << "), min cycle time "
      << p.min_cycle_time_us() << " us, SIO " << (p.SIOSupported ? "True" : "False") << ", M-sequence capability "
      << p.MSequenceCapability << '\n';

  const IoddDeviceFunction& f = iodd.ProfileBody.DeviceFunction;
  out << "Variables:\n";
  for (const auto& ref : f.VariableCollection.standard_variable_refs) {
    if (const IoddVariable* std_var = ref->referenced_standard_variable(iodd))
      describe_variable(iodd, *ref, *std_var, true, out);
    else
      out << "  " << ref->Id << ": not in the standard definitions\n";
  }
  for (const auto& v : f.VariableCollection.variables) describe_variable(iodd, *v, *v, false, out);

  out << "Process data:\n";
  for (const auto& pd : f.ProcessDataCollection.process_data) {
    out << "  " << pd->Id;
    if (pd->Condition)
      out << " when " << pd->Condition->VariableId << " subindex " << pd->Condition->SubIndex << " is "
          << pd->Condition->Value;
    out << '\n';
    if (pd->ProcessDataIn) describe_in_out(iodd, "in ", *pd->ProcessDataIn, out);
    if (pd->ProcessDataOut) describe_in_out(iodd, "out", *pd->ProcessDataOut, out);
  }

  out << "Events:\n";
  for (const IoddEvent* e : f.EventCollection.standard_event_refs)
    out << "  " << e->Code << ' ' << e->EventType << ' ' << quoted(iodd.shown_description_text(true, e->Name))
        << " [standard]\n";
  for (const auto& e : f.EventCollection.events)
    out << "  " << e->Code << ' ' << e->EventType << ' ' << quoted(text(e->Name)) << '\n';
}

}  // namespace cf

// Every real device description decodes, and a few facts read by hand from the XML hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "tests/support/temp_dir.h"

using namespace cf;
namespace fs = std::filesystem;

namespace {

// Decodes a folder of real device descriptions with Iodd and checks them in three ways: one decode
// depth against another, a read from a path against a read from bytes in memory, and decoded
// values against literals kept in the tests. The loops take their files from corpus(), and an Iodd
// gets its standard_definitions folder before it reads one of these files unchanged. Faulty inputs
// are made by replacing a piece of text in one real description, so that a single spot is wrong.
// The tests share no decoded data; the shown device language is the one setting that outlives an
// Iodd, and the test that changes it puts it back.
const fs::path kCorpus = fs::path(CF_TEST_IODD_DIR);
// The definitions the project carries itself. The corpus has a second set in its "standard"
// subfolder, which the last test compares with this one entry by entry.
const fs::path kStandard = fs::path(CF_DATA_DIR) / "IOLink_StaDef";

// Lists the XML files directly in the corpus folder. directory_iterator does not descend, so the
// definitions in the "standard" subfolder are not taken for device descriptions. The iterator's
// order is unspecified, hence the sort: tests go through the files in the same order on each run.
std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kCorpus))
    if (e.path().extension() == ".xml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(IoddCorpus, EveryFileDecodesAtBothDepths) {
  const auto files = corpus();
  // With an empty folder the loop below would run zero times and the test would pass without
  // having decoded anything. The floor of 30 rules that out.
  ASSERT_GE(files.size(), 30u);
  for (const fs::path& f : files) {
    for (bool simple : {true, false}) {
      Iodd iodd;
      iodd.standard_definitions = kStandard;
      const LoadStatus r = iodd.read_description(f, simple);
      // EXPECT instead of ASSERT lets the loop go on, so one run reports each file that fails,
      // with the reason from what().
      EXPECT_TRUE(r.ok()) << r.what();
      EXPECT_FALSE(iodd.ProfileBody.DeviceIdentity.VendorName.empty()) << f.filename();
      // Checked on the full decode only, because the simple one does not fill in the physical
      // layer. bit_rate_code() gives 0 for a text it does not recognise, so a value other than 0
      // means a known rate was read.
      if (!simple) EXPECT_NE(iodd.PhysicalLayer.bit_rate_code(), 0) << f.filename();
    }
  }
}

// Every real description names its device and its variants, also those of IODD 1.0.1
// (ProductName and ProductText, no DeviceName), at the catalog's depth too.
TEST(IoddCorpus, EveryDeviceAndVariantHasAName) {
  // Counts the files of the older revision, so that the test can prove further down that such
  // files took part.
  int old_revision = 0;
  for (const fs::path& f : corpus()) {
    SCOPED_TRACE(f.filename().string());
    for (bool simple : {true, false}) {
      Iodd iodd;
      iodd.standard_definitions = kStandard;
      ASSERT_TRUE(iodd.read_description(f, simple).ok());
      const IoddDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
      // description_text gives back the id itself when no text carries it. An empty result
      // therefore means that the identity held no id or that the text found is empty.
      EXPECT_NE(iodd.description_text(false, id.DeviceName), "");
      for (const auto& v : id.variants) {
        EXPECT_NE(iodd.description_text(false, v->Name), "") << v->ProductId;
      }
      // The bool is added as 0 or 1. Requiring simple counts a file once, although it is decoded
      // at two depths.
      old_revision += simple && iodd.ProfileHeader.ProfileRevision == IoddRevision::V10;
    }
  }
  EXPECT_GE(old_revision, 8);
  Iodd vdm28;
  vdm28.standard_definitions = kStandard;
  ASSERT_TRUE(vdm28.read_description(kCorpus / "Pepperl-Fuchs-VDM28-8-L-20171215-IODD1.0.1.xml", true).ok());
  const IoddDeviceIdentity& id = vdm28.ProfileBody.DeviceIdentity;
  EXPECT_EQ(vdm28.description_text(false, id.DeviceName), "VDM28-8-L-IO/73c/136");
  // at(1) is the second variant. Unlike [], at() throws when there are fewer than two, which fails
  // the test instead of reading past the end.
  EXPECT_EQ(vdm28.description_text(false, id.variants.at(1)->Name), "VDM28-8-L-IO/73c/110/122");
  EXPECT_EQ(vdm28.description_text(false, id.variants.at(1)->Description), "Distance Sensor");
}

// The catalog's depth leaves the device's function out of the parse: it reads the same
// identity, texts and revision as the full decode, in the primary language and in
// German, from a file and from memory.
TEST(IoddCorpus, TheCatalogDepthReadsWhatTheFullDecodeReads) {
  // A copy of the corpus list, extended by two demo descriptions from the catalog folder, so that
  // they go through the same comparison.
  std::vector<fs::path> files = corpus();
  for (const char* demo : {"Demo-Devices-AH4-20261212-IODD1.1.xml", "Demo-Devices-PS200-20261212-IODD1.1.xml"})
    files.push_back(fs::path(CF_DATA_DIR) / "IODD_Catalog" / demo);
  // Flattens what the catalog shows into one list of strings, so that a single EXPECT_EQ compares
  // two decodes and prints both when they differ. Seven strings come from the description and
  // three from each variant: two variants give 7 + 2 * 3 = 13. A lost variant thus shows up as a
  // shorter list. The names go through shown_description_text, which follows the language set
  // below.
  const auto row = [](const Iodd& d) {
    const IoddDeviceIdentity& id = d.ProfileBody.DeviceIdentity;
    std::vector<std::string> r{std::string(d.DocumentInfo.Version),
                               std::to_string(static_cast<int>(d.ProfileHeader.ProfileRevision)),
                               std::string(std::string_view(id.VendorId)),
                               std::string(std::string_view(id.DeviceId)),
                               d.shown_description_text(false, id.VendorName),
                               d.shown_description_text(false, id.DeviceName),
                               std::string(std::string_view(id.VendorLogo))};
    for (const auto& v : id.variants)
      for (std::string_view part :
           {std::string_view(v->ProductId), std::string_view(v->DeviceIcon), std::string_view(v->DeviceSymbol)})
        r.emplace_back(part);
    return r;
  };
  for (const char* language : {"", "de"}) {
    // The language is set before the reads and stays the same until the rows are built, so the
    // three decodes of a file are compared under one language.
    set_shown_device_language(language);
    for (const fs::path& f : files) {
      SCOPED_TRACE(f.filename().string() + " " + language);
      Iodd simple, full, simple_from_memory;
      simple.standard_definitions = full.standard_definitions = simple_from_memory.standard_definitions = kStandard;
      ASSERT_TRUE(simple.read_description(f, true).ok());
      ASSERT_TRUE(full.read_description(f, false).ok());
      // The path passed along with the bytes serves as the name of the description; the content
      // comes from the text read beforehand.
      ASSERT_TRUE(simple_from_memory.read_bytes(test::read_text(f), f, true, Iodd::Parse::WithoutFunction).ok());
      EXPECT_EQ(row(simple), row(full));
      EXPECT_EQ(row(simple_from_memory), row(full));
      // Equal rows alone would also result if the simple read decoded everything. The empty
      // variable list shows that the function really was left out.
      EXPECT_TRUE(simple.ProfileBody.DeviceFunction.VariableCollection.variables.empty());
    }
  }
  // The language belongs to no Iodd, so without this line later tests in the same process would
  // still get German texts from shown_description_text.
  set_shown_device_language("");
}

// A fault anywhere is said as the whole parse says it, at its place in the file; a
// device function the catalog cannot leave out safely (its tags written in a comment
// too) is parsed with the rest. Add IODD checks the whole file.
TEST(IoddCorpus, TheCatalogDepthReportsFaultsAsTheWholeParse) {
  const std::string real = test::read_text(kCorpus / "ifm-000524-20200609-IODD1.1.xml");
  // Works on a copy, so the faults do not add up. Only the first occurrence is replaced, and it
  // has to exist: find would otherwise return npos, for which replace throws std::out_of_range.
  const auto broken_at = [&](const std::string& from, const std::string& to) {
    std::string text = real;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // One fault behind the device function, one in front of it and one right at its end, the three
  // places where leaving the function out could change what the parser meets.
  const std::string faults[] = {broken_at("</ExternalTextCollection>", "</ExternalTextCollectio>"),
                                broken_at("</DeviceIdentity>", "</DeviceIdentit>"),
                                broken_at("</DeviceFunction>", "</DeviceFunction></DeviceFunction>")};
  for (const std::string& text : faults) {
    Iodd simple, full;
    const LoadStatus a = simple.read_bytes(text, "f.xml", true, Iodd::Parse::WithoutFunction);
    const LoadStatus b = full.read_bytes(text, "f.xml", false);
    ASSERT_TRUE(a.is_malformed());
    // Message and offset must both match. For the fault in the texts, which follow the function,
    // an offset counted in a shortened text would be too small by the length left out.
    EXPECT_EQ(a.what(), b.what());
    EXPECT_EQ(a.offset, b.offset);
  }
  // Both texts are well-formed, but a plain search for the tags would hit the comments. In the
  // first, cutting from the commented opening tag to the real closing tag would take the device
  // identity along, and the vendor name checked below would be missing. In the second, a closing
  // tag comes before the opening one.
  const std::string doubtful[] = {broken_at("<ProfileBody>", "<!-- <DeviceFunction> --><ProfileBody>"),
                                  broken_at("</ProfileHeader>", "</ProfileHeader><!-- </DeviceFunction> -->")};
  for (const std::string& text : doubtful) {
    Iodd simple;
    ASSERT_TRUE(simple.read_bytes(text, "f.xml", true, Iodd::Parse::WithoutFunction).ok());
    EXPECT_EQ(simple.ProfileBody.DeviceIdentity.VendorName, "ifm electronic gmbh");
  }
  // This fault lies within the function itself. Both reads are simple ones, so the Parse argument
  // alone decides: the default parses the whole text and finds the fault, while WithoutFunction
  // never looks at that part and succeeds.
  const std::string inside = broken_at("</VariableCollection>", "</VariableCollectio>");
  Iodd added, listed;
  EXPECT_TRUE(added.read_bytes(inside, "f.xml", true).is_malformed());
  EXPECT_TRUE(listed.read_bytes(inside, "f.xml", true, Iodd::Parse::WithoutFunction).ok());
}

// The images' depth leaves the device's function and the texts out of the parse: it reads
// the physical layer the full decode reads, and a fault outside what it leaves out is
// said as the whole parse says it.
TEST(IoddCorpus, TheImagesDepthReadsThePhysicalLayerOfTheFullDecode) {
  for (const fs::path& f : corpus()) {
    SCOPED_TRACE(f.filename().string());
    Iodd layer, full;
    layer.standard_definitions = full.standard_definitions = kStandard;
    // This read fills the physical layer and the revision, which are compared with the full decode
    // below.
    ASSERT_TRUE(layer.decode_physical_layer(f).ok());
    ASSERT_TRUE(full.read_description(f, false).ok());
    EXPECT_EQ(layer.PhysicalLayer.bit_rate_code(), full.PhysicalLayer.bit_rate_code());
    EXPECT_EQ(layer.PhysicalLayer.min_cycle_time_us(), full.PhysicalLayer.min_cycle_time_us());
    EXPECT_EQ(layer.PhysicalLayer.SIOSupported, full.PhysicalLayer.SIOSupported);
    EXPECT_EQ(layer.ProfileHeader.ProfileRevision, full.ProfileHeader.ProfileRevision);
  }
  const std::string real = test::read_text(kCorpus / "ifm-000524-20200609-IODD1.1.xml");
  const auto broken_at = [&](const std::string& from, const std::string& to) {
    std::string text = real;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  test::TempDir dir;
  // The last two put a tag of the text collection where it does not belong: a closing tag ahead of
  // the real opening one, and an opening tag as early as the header. Pairing the first opening tag
  // with the first closing tag would take out everything between them, the physical layer
  // included.
  const std::string faults[] = {broken_at("</PhysicalLayer>", "</PhysicalLaye>"),
                                broken_at("</ExternalTextCollection>", "</ExternalTextCollectio>"),
                                broken_at("</ProfileBody>", "</ProfileBody></ExternalTextCollection>"),
                                broken_at("<ProfileHeader>", "<ProfileHeader><ExternalTextCollection>")};
  for (const std::string& text : faults) {
    // decode_physical_layer takes a path, so each text is written to disk. Both reads use the same
    // path because the message contains the file name and would otherwise differ.
    test::write_text(dir / "f.xml", text);
    Iodd layer, full;
    const LoadStatus a = layer.decode_physical_layer(dir / "f.xml");
    const LoadStatus b = full.read_description(dir / "f.xml", false);
    ASSERT_TRUE(a.is_malformed());
    EXPECT_EQ(a.what(), b.what());
    EXPECT_EQ(a.offset, b.offset);
  }
}

TEST(IoddCorpus, DecodingFromMemoryGivesWhatTheFileGives) {
  for (const fs::path& f : corpus()) {
    Iodd from_file, from_memory;
    from_file.standard_definitions = from_memory.standard_definitions = kStandard;
    ASSERT_TRUE(from_file.read_description(f, false).ok()) << f;
    const std::string bytes = test::read_text(f);
    ASSERT_TRUE(from_memory.read_bytes(bytes, f, false).ok()) << f;
    const auto& a = from_file.ProfileBody;
    const auto& b = from_memory.ProfileBody;
    EXPECT_EQ(a.DeviceIdentity.VendorName, b.DeviceIdentity.VendorName) << f;
    // The collections are compared by their number of entries, not entry by entry; names and cycle
    // time are compared by value.
    EXPECT_EQ(a.DeviceFunction.VariableCollection.variables.size(),
              b.DeviceFunction.VariableCollection.variables.size());
    EXPECT_EQ(a.DeviceFunction.ProcessDataCollection.process_data.size(),
              b.DeviceFunction.ProcessDataCollection.process_data.size());
    EXPECT_EQ(from_file.PhysicalLayer.min_cycle_time_us(), from_memory.PhysicalLayer.min_cycle_time_us()) << f;
  }
  Iodd broken;
  // Two elements that are never closed. The given name comes back in status.file, although no file
  // of that name is opened.
  const LoadStatus status = broken.read_bytes("<IODevice><ProfileBody>", "mem.xml", true);
  EXPECT_TRUE(status.is_malformed());
  EXPECT_EQ(status.file, "mem.xml");
}

TEST(IoddCorpus, FactsReadByHand) {
  // One row for each description. The placeholders differ in meaning: an empty device_id and a
  // negative event_code skip their check, whereas pd_out_bits of -1 demands that the first entry
  // has no output data.
  struct Fact {
    const char* file;
    const char* vendor;
    const char* device_name;  // of DeviceName; 1.0.1: of the first variant's ProductName
    const char* device_id;
    int process_data;  // ProcessData entries
    int pd_in_bits;    // of the first entry
    int pd_out_bits;   // -1: no ProcessDataOut
    int bit_rate;
    int min_cycle_time;
    int event_code;  // an own event, or a standard reference found in the definitions
  };
  const Fact facts[] = {
      {"ifm-SD1540-20200506-IODD1.1.xml", "ifm electronic gmbh", "SD1540", "", 1, 144, 8, 2, 8000, 36351},
      {"Siemens-SIRIUS-3UG4841-20160602-IODD1.1.xml", "Siemens AG", "Siemens AG", "", 1, 32, 16, 2, 10000, 36029},
      {"WIKA-PSD4-1048595-20170720-IODD1.1.xml", "WIKA Alexander Wiegand SE & Co. KG", "PSD-4", "", 7, 16, -1, 2, 2300,
       6200},
      {"Balluff-BAW002F-20100215-IODD1.0.1.xml", "Balluff GmbH", "BAW M18MI-BLC50B-S04G", "131329", 1, 24, -1, 2, 5000,
       -1},
      {"Pepperl-Fuchs_UC500-30GM-20131029-IODD1.0.1.xml", "Pepperl+Fuchs", "UC500-30GM-IUEP-IO-V15", "3145985", 1, 16,
       -1, 2, 13200, 36001},
  };
  for (const Fact& f : facts) {
    SCOPED_TRACE(f.file);
    Iodd iodd;
    iodd.standard_definitions = kStandard;
    ASSERT_TRUE(iodd.read_description(kCorpus / f.file, false).ok());
    const IoddDeviceIdentity& id = iodd.ProfileBody.DeviceIdentity;
    EXPECT_EQ(iodd.description_text(false, id.VendorName), f.vendor);
    EXPECT_EQ(iodd.description_text(false, id.DeviceName), f.device_name);
    if (*f.device_id) EXPECT_EQ(id.DeviceId, f.device_id);
    const auto& pds = iodd.ProfileBody.DeviceFunction.ProcessDataCollection.process_data;
    // An ASSERT, because pds[0] is used next. Each row expects at least one entry, so passing here
    // makes the index valid.
    ASSERT_EQ(static_cast<int>(pds.size()), f.process_data);
    ASSERT_TRUE(pds[0]->ProcessDataIn);
    EXPECT_EQ(pds[0]->ProcessDataIn->BitLength, f.pd_in_bits);
    if (f.pd_out_bits < 0)
      EXPECT_FALSE(pds[0]->ProcessDataOut);
    else
      EXPECT_EQ(pds[0]->ProcessDataOut->BitLength, f.pd_out_bits);
    EXPECT_EQ(iodd.PhysicalLayer.bit_rate_code(), f.bit_rate);
    EXPECT_EQ(iodd.PhysicalLayer.min_cycle_time_us(), f.min_cycle_time);
    if (f.event_code >= 0) {
      const auto& events = iodd.ProfileBody.DeviceFunction.EventCollection.events;
      // The code may stand at any position among the description's events; the order is not part
      // of the expectation.
      EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const auto& e) { return e->Code == f.event_code; }));
    }
  }
}

TEST(IoddCorpus, VariablesAndStandardReferences) {
  Iodd iodd;
  iodd.standard_definitions = kStandard;
  ASSERT_TRUE(iodd.read_description(kCorpus / "ifm-SD1540-20200506-IODD1.1.xml", false).ok());
  const IoddVariables& vars = iodd.ProfileBody.DeviceFunction.VariableCollection;
  // <Variable id="V_FunctionTag" index="25" accessRights="rw" defaultValue="***"> StringT fixedLength 32
  const IoddVariable* tag = vars.variable_with_id("V_FunctionTag");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Index, 25);
  EXPECT_EQ(tag->DefaultValue, "***");
  EXPECT_EQ(tag->data_type_name(iodd, false), "StringT");
  // The length is given in characters and reported in bits: 32 * 8 = 256.
  EXPECT_EQ(tag->bit_length_text(iodd, false), "256");
  EXPECT_EQ(tag->access_rights_name(), "Read Write");
  // <StdEventRef code="35841"/>: the standard event object itself.
  const auto& refs = iodd.ProfileBody.DeviceFunction.EventCollection.standard_event_refs;
  const auto it = std::find_if(refs.begin(), refs.end(), [](const IoddEvent* e) { return e->Code == 35841; });
  ASSERT_NE(it, refs.end());
  // Compares pointers, not contents: the reference must lead to the very object that
  // standard_event returns, not to a copy.
  EXPECT_EQ(*it, iodd.standard_event(35841));
  EXPECT_EQ((*it)->EventType, "Warning");

  // Siemens 3UG4841: V_DS67 index 67, RecordT 48 bits, subindexAccessSupported false.
  Iodd siemens;
  siemens.standard_definitions = kStandard;
  ASSERT_TRUE(siemens.read_description(kCorpus / "Siemens-SIRIUS-3UG4841-20160602-IODD1.1.xml", false).ok());
  // The index is passed as text, "67", not as a number.
  const IoddVariable* ds67 = siemens.ProfileBody.DeviceFunction.VariableCollection.variable_at("67", "", siemens);
  ASSERT_TRUE(ds67);
  EXPECT_EQ(ds67->Id, "V_DS67");
  EXPECT_EQ(ds67->data_type_name(siemens, false), "RecordT");
  EXPECT_EQ(ds67->bit_length_text(siemens, false), "48");
  EXPECT_EQ(ds67->subindex_access_text(siemens, false), "False");
  EXPECT_EQ(ds67->access_rights_name(), "Read Only");
}

TEST(IoddCorpus, OurStandardDefinitionsCarryTheStandardFacts) {
  for (const char* name : {"IODD-StandardDefinitions1.1.xml", "IODD-StandardDefinitions1.0.1.xml"}) {
    SCOPED_TRACE(name);
    // Decode a minimal description against each set: the standard file and ours.
    auto load = [&](const fs::path& folder) {
      auto iodd = std::make_unique<Iodd>();
      iodd->standard_definitions = folder;
      return iodd;
    };
    // The definitions load through a description of the matching revision.
    const std::string revision = std::string(name).find("1.1") != std::string::npos ? "1.1" : "1.0";
    // The revision selects the set that gets loaded: "1.1" occurs in the first file name but not
    // in "1.0.1", so the second one is probed with revision 1.0. The revision is also part of the
    // probe's file name.
    const fs::path fixture = fs::temp_directory_path() / ("cf52816_std_probe_" + revision + ".xml");
    {
      // The block ends the life of the stream, which flushes and closes the file before it is
      // read.
      std::ofstream out(fixture);
      // The physical layer is there because a full decode refuses a description without a
      // CommNetworkProfile.
      out << "<IODevice><ProfileHeader><ProfileRevision>" << revision
          << "</ProfileRevision></ProfileHeader><CommNetworkProfile><TransportLayers><PhysicalLayer bitrate=\"COM1\"/>"
             "</TransportLayers></CommNetworkProfile></IODevice>";
    }
    auto real = load(kCorpus / "standard");
    auto ours = load(kStandard);
    ASSERT_TRUE(real->read_description(fixture, false).ok());
    ASSERT_TRUE(ours->read_description(fixture, false).ok());
    // The probe is no longer needed: both Iodd objects hold the definitions in memory by now.
    fs::remove(fixture);

    const auto& rv = real->standard_variables().variables;
    const auto& ov = ours->standard_variables().variables;
    ASSERT_EQ(rv.size(), ov.size());
    // A folder without definitions leaves the lists empty instead of failing the read. Two empty
    // lists have equal sizes, so this line keeps the comparison from passing on nothing.
    ASSERT_FALSE(rv.empty());
    // Compared position by position, so the two files must also agree in the order of their
    // variables.
    for (std::size_t i = 0; i < rv.size(); ++i) {
      SCOPED_TRACE(rv[i]->Id);
      EXPECT_EQ(ov[i]->Id, rv[i]->Id);
      EXPECT_EQ(ov[i]->Index, rv[i]->Index);
      EXPECT_EQ(ov[i]->AccessRights, rv[i]->AccessRights);
      // Each side resolves its types through its own Iodd; true selects the scope of the standard
      // definitions.
      EXPECT_EQ(ov[i]->data_type_name(*ours, true), rv[i]->data_type_name(*real, true));
      EXPECT_EQ(ov[i]->bit_length_text(*ours, true), rv[i]->bit_length_text(*real, true));
      EXPECT_EQ(ov[i]->subindex_access_text(*ours, true), rv[i]->subindex_access_text(*real, true));
      const IoddDataType* rt = rv[i]->resolved_type(*real, true);
      const IoddDataType* ot = ov[i]->resolved_type(*ours, true);
      // Either both types resolve or neither does. This must stop the test, since ot is
      // dereferenced below after a check of rt alone.
      ASSERT_EQ(rt == nullptr, ot == nullptr);
      if (rt && !rt->is_simple) {
        const auto& ri = rt->ComplexDataType->RecordItems;
        const auto& oi = ot->ComplexDataType->RecordItems;
        ASSERT_EQ(ri.size(), oi.size());
        for (std::size_t k = 0; k < ri.size(); ++k) {
          EXPECT_EQ(oi[k].SubIndex, ri[k].SubIndex);
          EXPECT_EQ(oi[k].BitOffset, ri[k].BitOffset);
          EXPECT_EQ(oi[k].SimpleTD->simple_type_text(*ours, true), ri[k].SimpleTD->simple_type_text(*real, true));
          EXPECT_EQ(oi[k].SimpleTD->bit_length_text(*ours, true), ri[k].SimpleTD->bit_length_text(*real, true));
        }
        EXPECT_EQ(ot->ComplexDataType->Count, rt->ComplexDataType->Count);
        EXPECT_EQ(ot->ComplexDataType->ArrayElement.size(), rt->ComplexDataType->ArrayElement.size());
      }
    }
    const auto& re = real->standard_events().events;
    const auto& oe = ours->standard_events().events;
    // Guards the index into oe, which runs to the size of re.
    ASSERT_EQ(re.size(), oe.size());
    for (std::size_t i = 0; i < re.size(); ++i) {
      EXPECT_EQ(oe[i]->Code, re[i]->Code);
      EXPECT_EQ(oe[i]->EventType, re[i]->EventType);
    }
    // The names are our own words, and every name resolves to a text.
    for (const auto& e : oe) EXPECT_NE(ours->description_text(true, e->Name), e->Name);
  }
}

// Reading rules of the IODD reader, each shown with a few lines of inline XML.
#include <gtest/gtest.h>

#include <thread>

#include "core/iodd/iodd_model.h"
#include "tests/support/temp_dir.h"

using namespace cf;
using cf::test::TempDir;
using cf::test::write_text;
namespace fs = std::filesystem;

namespace {

// Feeds small pieces of inline XML to Iodd and checks what the reader keeps, defaults, drops or
// refuses. Most tests go through Fixture: decode_function wraps the content of a device function
// in header and body, decode adds the root element, writes the file into a temporary folder and
// reads it back. The folder also holds two standard definitions files, told apart by one text,
// against which references are resolved. A full decode requires a CommNetworkProfile, which is why
// this fragment is appended to nearly every body meant for one.
const char* kPhysical =
    "<CommNetworkProfile><TransportLayers><PhysicalLayer bitrate=\"COM2\" minCycleTime=\"2300\"/>"
    "</TransportLayers></CommNetworkProfile>";

// A standard definitions file with one variable, one data type and two events.
std::string standard_file(const std::string& marker) {
  // The marker becomes the text of STD_TN_Hot, so a test can tell from that text which file was
  // loaded. V_Cmd gets its type only through a reference to STD_D_Byte, so it resolves in two
  // steps to 8 bits. Two elements are there to be passed over: the StdEventRef between the events
  // and the Other element among the texts.
  return "<IODDStandardDefinitions><DatatypeCollection>"
         "<Datatype id=\"STD_D_Byte\" xsi:type=\"UIntegerT\" bitLength=\"8\"/></DatatypeCollection>"
         "<VariableCollection>"
         "<Variable id=\"V_ProcessDataInput\" index=\"40\" accessRights=\"ro\"><Datatype xsi:type=\"OctetStringT\" "
         "fixedLength=\"2\"/><Name textId=\"STD_TN_Pdi\"/></Variable>"
         "<Variable id=\"V_Cmd\" index=\"2\" accessRights=\"wo\"><DatatypeRef datatypeId=\"STD_D_Byte\"/>"
         "<Name textId=\"STD_TN_Cmd\"/></Variable></VariableCollection>"
         "<EventCollection><Event code=\"16912\" type=\"Warning\"><Name textId=\"STD_TN_Hot\"/></Event>"
         "<StdEventRef code=\"1\"/><Event code=\"20480\" type=\"Error\"/></EventCollection>"
         "<ExternalTextCollection><PrimaryLanguage xml:lang=\"en\"><Text id=\"STD_TN_Hot\" value=\"" +
         marker +
         "\"/><Other id=\"STD_TN_Cmd\" value=\"not a Text element\"/></PrimaryLanguage>"
         "</ExternalTextCollection></IODDStandardDefinitions>";
}

// Owns the temporary folder, which is made before the constructor writes into it and lasts as long
// as the fixture. Tests may edit or remove the files in "std" between two decodes.
struct Fixture {
  TempDir dir;
  Fixture() {
    // The file for 1.0.1 gets another marker below, so a wrong choice of file shows up as a wrong
    // text.
    write_text(dir / "std" / "IODD-StandardDefinitions1.1.xml", standard_file("hot 1.1"));
    write_text(dir / "std" / "IODD-StandardDefinitions1.0.1.xml", standard_file("hot 1.0.1"));
  }
  // Decodes `body` (the children of IODevice) written to a file.
  std::unique_ptr<Iodd> decode(const std::string& body, bool simple = false, LoadStatus* result = nullptr,
                               const std::string& root = "IODevice") {
    // Each call overwrites the same device.xml. Earlier results stay valid because an Iodd holds
    // what it decoded. The xsi prefix is declared on the root because the bodies name their types
    // with xsi:type.
    write_text(dir / "device.xml",
               "<" + root + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + body + "</" + root + ">");
    auto iodd = std::make_unique<Iodd>();
    iodd->standard_definitions = dir / "std";
    const LoadStatus r = iodd->read_description(dir / "device.xml", simple);
    // Passing a result means the caller judges the status, as the tests of refusals do. Without
    // one the read must succeed, and a failure is recorded here with its reason. The Iodd is
    // returned either way, so a test can look at what was read before an error.
    if (result)
      *result = r;
    else
      EXPECT_TRUE(r.ok()) << r.what();
    return iodd;
  }
  // Always a full decode that is expected to succeed: a simple one would not fill in the function
  // that is under test. The revision decides which of the fixture's two definitions files is used.
  std::unique_ptr<Iodd> decode_function(const std::string& function, const std::string& revision = "1.1") {
    return decode("<ProfileHeader><ProfileRevision>" + revision +
                  "</ProfileRevision></ProfileHeader><ProfileBody>"
                  "<DeviceFunction>" +
                  function + "</DeviceFunction></ProfileBody>" + kPhysical);
  }
};

// Returns a reference into the given Iodd, which must therefore outlive it. The tests keep the
// owning pointer in a local variable for that reason.
const IoddDeviceFunction& function(const Iodd& i) { return i.ProfileBody.DeviceFunction; }

}  // namespace

TEST(IoddReader, RevisionChoosesTheStandardDefinitions) {
  Fixture f;
  const char* events = "<EventCollection><StdEventRef code=\"16912\"/><StdEventRef code=\"99\"/></EventCollection>";
  auto with = [&](const std::string& header) {
    return f.decode(header + "<ProfileBody><DeviceFunction>" + events + "</DeviceFunction></ProfileBody>" + kPhysical);
  };
  // Only the exact text "1.1" selects the 1.1 definitions. The third case has a leading space,
  // which is not trimmed away, and so falls back to 1.0.1 just like a missing header.
  for (const auto& [header, text] : std::vector<std::pair<std::string, std::string>>{
           {"<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader>", "hot 1.1"},
           {"<ProfileHeader><ProfileRevision>1.0</ProfileRevision></ProfileHeader>", "hot 1.0.1"},
           {"<ProfileHeader><ProfileRevision> 1.1</ProfileRevision></ProfileHeader>", "hot 1.0.1"},
           {"", "hot 1.0.1"}}) {
    auto iodd = with(header);
    const auto& refs = function(*iodd).EventCollection.standard_event_refs;
    ASSERT_EQ(refs.size(), 1u) << header;  // 99 is not a standard event
    // The reference points to the shared standard event itself, so its address equals that of a
    // lookup by code.
    EXPECT_EQ(refs[0], iodd->standard_event(16912));
    EXPECT_EQ(iodd->description_text(true, refs[0]->Name), text);
  }
}

TEST(IoddReader, StandardDefinitionsAreSharedAndReloadedWhenChanged) {
  Fixture f;
  const std::string body =
      "<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader>" + std::string(kPhysical);
  auto a = f.decode(body);
  auto b = f.decode(body);
  // Compares addresses: two descriptions using the same definitions file share one loaded object.
  EXPECT_EQ(&a->standard_events(), &b->standard_events());
  ASSERT_EQ(a->standard_events().events.size(), 2u);  // references inside the file are not stored
  EXPECT_EQ(a->standard_texts().ids.size(), 1u);      // only Text children
  // The definitions hold this id only in an Other element, which is not stored, so the lookup
  // gives the id back unchanged.
  EXPECT_EQ(a->description_text(true, "STD_TN_Cmd"), "STD_TN_Cmd");
  a.reset();  // the shared definitions outlive any one description
  // The id is written in lower case here and still finds STD_TN_Hot: lookups ignore case.
  EXPECT_EQ(b->description_text(true, "std_tn_hot"), "hot 1.1");

  write_text(f.dir / "std" / "IODD-StandardDefinitions1.1.xml", standard_file("hot, edited"));
  // Two writes in quick succession can get the same time stamp on a file system with coarse times.
  // Moving the time five seconds past that of device.xml makes the change certain to be seen.
  fs::last_write_time(f.dir / "std" / "IODD-StandardDefinitions1.1.xml",
                      fs::last_write_time(f.dir / "device.xml") + std::chrono::seconds(5));
  auto c = f.decode(body);
  // The new decode loads the edited file, while b keeps the definitions it was decoded with. A
  // reload must not change them underneath a description that is still in use.
  EXPECT_EQ(c->description_text(true, "STD_TN_Hot"), "hot, edited");
  EXPECT_EQ(b->description_text(true, "STD_TN_Hot"), "hot 1.1");
}

TEST(IoddReader, MissingStandardDefinitionsLeaveThemEmpty) {
  Fixture f;
  // Missing definitions are no error: decode_function still expects the read to succeed.
  fs::remove_all(f.dir / "std");
  auto iodd = f.decode_function(
      "<VariableCollection><StdVariableRef id=\"V_Cmd\"/></VariableCollection>"
      "<EventCollection><StdEventRef code=\"16912\"/></EventCollection>");
  // The two kinds of reference behave differently when nothing can be resolved. An event reference
  // is dropped while reading; a variable reference is kept with its id and gives null when it is
  // resolved later.
  EXPECT_TRUE(function(*iodd).EventCollection.standard_event_refs.empty());
  const IoddVariable& ref = *function(*iodd).VariableCollection.standard_variable_refs.at(0);
  EXPECT_EQ(ref.referenced_standard_variable(*iodd), nullptr);
  EXPECT_EQ(iodd->description_text(true, "STD_TN_Hot"), "STD_TN_Hot");
}

TEST(IoddReader, VariableAttributes) {
  Fixture f;
  auto iodd = f.decode_function(
      "<VariableCollection>"
      "<Variable id=\"V_A\"><Datatype xsi:type=\"BooleanT\"/></Variable>"
      "<Variable id=\"V_B\" index=\"70\" accessRights=\"ro\" dynamic=\"True\" defaultValue=\"5\"/>"
      "<Variable id=\"V_C\" index=\"x\" accessRights=\"rw\" modifiesOtherVariables=\"true\"/>"
      "<StdVariableRef id=\"V_Cmd\" defaultValue=\"128\"/>"
      "<StdVariableRef id=\"V_ProcessDataInput\" fixedLengthRestriction=\"4\"/>"
      "<iodd:Variable id=\"V_Prefixed\" index=\"40\"/>"
      "<Unknown id=\"V_X\"/></VariableCollection>");
  const auto& vars = function(*iodd).VariableCollection;
  // V_A, V_B, V_C and the prefixed variable, whose prefix is ignored. The standard references go
  // into a list of their own, and the unknown element is skipped.
  ASSERT_EQ(vars.variables.size(), 4u);
  // V_A has neither accessRights nor index. It gets write-only access and index 1.
  EXPECT_EQ(vars.variables[0]->AccessRights, AccessRight::WriteOnly);
  EXPECT_EQ(vars.variables[0]->Index, 1);
  EXPECT_EQ(vars.variables[1]->AccessRights, AccessRight::ReadOnly);
  EXPECT_FALSE(vars.variables[1]->Dynamic_V);  // only "true" is true
  EXPECT_EQ(vars.variables[1]->DefaultValue, "5");
  EXPECT_EQ(vars.variables[2]->AccessRights, AccessRight::ReadWrite);
  // An index that is not a number, here "x", ends up as 1, the same as a missing one.
  EXPECT_EQ(vars.variables[2]->Index, 1);
  EXPECT_TRUE(vars.variables[2]->ModifiesOtherVariables);
  ASSERT_EQ(vars.standard_variable_refs.size(), 2u);
  // V_Cmd has no fixedLengthRestriction and gets 1; the other reference keeps its 4.
  EXPECT_EQ(vars.standard_variable_refs[0]->FixedLengthRestriction, 1);
  EXPECT_EQ(vars.standard_variable_refs[1]->FixedLengthRestriction, 4);
  EXPECT_EQ(vars.standard_variable_refs[0]->DefaultValue, "128");
  // A standard reference with index 40 is found before an own variable with index 40.
  EXPECT_EQ(vars.variable_at("40", "", *iodd), vars.standard_variable_refs[1].get());
  EXPECT_EQ(vars.variable_at("70", "", *iodd), vars.variables[1].get());
  // Text that is not a number finds no variable and gives null, rather than matching one whose
  // index was defaulted.
  EXPECT_EQ(vars.variable_at("abc", "", *iodd), nullptr);
  // The reference's type lives in the standard definitions.
  EXPECT_EQ(vars.standard_variable_refs[0]->referenced_standard_variable(*iodd)->data_type_name(*iodd, true),
            "UIntegerT");
  // V_Cmd refers to STD_D_Byte in the standard definitions, which has a bitLength of 8. Both
  // lookups need true, the standard scope, because the id is not defined in the description.
  EXPECT_EQ(vars.standard_variable_refs[0]->referenced_standard_variable(*iodd)->bit_length_text(*iodd, true), "8");
}

TEST(IoddReader, DataTypesAndValueRanges) {
  Fixture f;
  auto iodd = f.decode_function(
      "<DatatypeCollection>"
      "<Datatype id=\"D_Str\" xsi:type=\"StringT\" fixedLength=\"16\" encoding=\"UTF-8\"><SingleValue "
      "value=\"x\"/></Datatype>"
      "<Datatype id=\"D_NoLen\" xsi:type=\"StringT\"/>"
      "<Datatype id=\"D_U\" xsi:type=\" uintegert \" bitLength=\"32\">"
      "<SingleValue value=\"2147483648\"><Name textId=\"TN_big\"/></SingleValue>"
      "<ValueRange lowerValue=\"0\" upperValue=\"4294967295\"/><Other value=\"1\"/></Datatype>"
      "<Datatype id=\"D_B\" xsi:type=\"BooleanT\"><ValueRange lowerValue=\"0\" upperValue=\"1\"/>"
      "<SingleValue value=\"true\"/><SingleValue value=\"True\"/></Datatype>"
      "<Datatype id=\"D_F\" xsi:type=\"Float32T\"><SingleValue value=\"1.5\"/><ValueRange lowerValue=\"-2.25\" "
      "upperValue=\"abc\"/></Datatype>"
      "<Datatype id=\"D_Arr\" xsi:type=\"ArrayT\" count=\"4\" subindexAccessSupported=\"true\">"
      "<SimpleDatatype xsi:type=\"UIntegerT\" bitLength=\"8\"/></Datatype>"
      "<Datatype id=\"D_ArrRef\" xsi:type=\"ArrayT\" count=\"2\" subindexAccessSupported=\"True\">"
      "<DatatypeRef datatypeId=\"D_U\"/></Datatype>"
      "<Datatype id=\"D_Rec\" xsi:type=\"RecordT\" bitLength=\"48\">"
      "<RecordItem bitOffset=\"40\"><SimpleDatatype xsi:type=\"BooleanT\"/><Name textId=\"TN_a\"/></RecordItem>"
      "<RecordItem subindex=\"2\"><SimpleDatatype xsi:type=\"ProcessDataInUnionT\"/></RecordItem>"
      "<RecordItem subindex=\"3\"><Name textId=\"TN_none\"/></RecordItem>"
      "<RecordItem subindex=\"4\" bitOffset=\"8\"><DatatypeRef datatypeId=\"D_U\"/></RecordItem>"
      "<RecordItem subindex=\"5\"><DatatypeRef/></RecordItem>"
      "<RecordItem subindex=\"6\" bitOffset=\"0\"><SimpleDatatype xsi:type=\"TimeSpanT\"/></RecordItem>"
      "</Datatype>"
      "<Datatype id=\"D_Odd\" xsi:type=\"ProcessDataInUnionT\" subindexAccessSupported=\"false\"/>"
      "<DatatypeRef datatypeId=\"D_U\"/></DatatypeCollection>");
  const IoddDataTypes& types = function(*iodd).DataTypeCollection;
  ASSERT_EQ(types.ListDataType.size(), 9u);  // the reference is not a definition

  const IoddSimpleType& str = *types.find("D_Str")->SimpleDataType;
  // A string's length is written in characters and stored in bits: 16 * 8 = 128. Without a
  // fixedLength it stays 0, as D_NoLen shows.
  EXPECT_EQ(str.FixedLength, 128);
  EXPECT_EQ(str.Encodig, "UTF-8");
  // D_Str does have a SingleValue element, but values of a string type are not kept.
  EXPECT_TRUE(str.SingleValueRange.empty());
  EXPECT_EQ(types.find("D_NoLen")->SimpleDataType->FixedLength, 0);

  const IoddSimpleType& u = *types.find("D_U")->SimpleDataType;
  // The type is written as " uintegert ": blanks around a type name and its case do not matter.
  EXPECT_EQ(u.ActualSimpleDataType, SimpleTypeKind::UInteger);
  // The single value and the range share one list in document order; the Other element adds
  // nothing.
  ASSERT_EQ(u.SingleValueRange.size(), 2u);
  // 2147483648 is one more than a signed 32-bit number can hold, so the single value becomes 0
  // while its name is kept. The upper limit of a range has more room and keeps 4294967295.
  EXPECT_EQ(std::get<IntegerValueRange>(u.SingleValueRange[0]).Value, 0);  // beyond 32 bits signed
  EXPECT_EQ(std::get<IntegerValueRange>(u.SingleValueRange[0]).Name, "TN_big");
  EXPECT_EQ(std::get<IntegerValueRange>(u.SingleValueRange[1]).UpperValue, 4294967295LL);
  EXPECT_FALSE(std::get<IntegerValueRange>(u.SingleValueRange[1]).ValueType);

  const auto& b = types.find("D_B")->SimpleDataType->SingleValueRange;
  ASSERT_EQ(b.size(), 2u);  // the range adds nothing to a boolean
  // Only "true" in lower case is true. "True" is still kept as an entry, with the value false.
  EXPECT_TRUE(std::get<BooleanValue>(b[0]).Value);
  EXPECT_FALSE(std::get<BooleanValue>(b[1]).Value);

  const auto& fl = types.find("D_F")->SimpleDataType->SingleValueRange;
  EXPECT_FLOAT_EQ(std::get<FloatValueRange>(fl[0]).Value, 1.5f);
  EXPECT_FLOAT_EQ(std::get<FloatValueRange>(fl[1]).LowerValue, -2.25f);
  // A limit that is not a number is read as 0 and does not make the description malformed.
  EXPECT_FLOAT_EQ(std::get<FloatValueRange>(fl[1]).UpperValue, 0.0f);

  const IoddComplexType& arr = *types.find("D_Arr")->ComplexDataType;
  EXPECT_EQ(arr.Count, 4);
  ASSERT_EQ(arr.ArrayElement.size(), 1u);
  EXPECT_EQ(arr.ArrayElement[0]->ActualSimpleDataType, SimpleTypeKind::UInteger);
  EXPECT_TRUE(arr.SubIndexAccessSup);
  const IoddComplexType& arr_ref = *types.find("D_ArrRef")->ComplexDataType;
  // An element type given by reference is not stored in ArrayElement, unlike the inline one of
  // D_Arr. Code that walks the list must expect it to be empty.
  EXPECT_TRUE(arr_ref.ArrayElement.empty());
  // Whether the attribute was there and what it said are kept apart: "True" counts as present but
  // does not mean true.
  EXPECT_TRUE(arr_ref.SubIndexAccessSupPresent);
  EXPECT_FALSE(arr_ref.SubIndexAccessSup);

  const IoddComplexType& rec = *types.find("D_Rec")->ComplexDataType;
  EXPECT_EQ(rec.BitLength, 48);
  // Three of the six items are left. Subindex 2 has a type that is not a simple one, 3 has no type
  // at all, and the reference in 5 names no id; each is dropped without an error.
  ASSERT_EQ(rec.RecordItems.size(), 3u);
  // The first item has no subindex attribute and gets 1.
  EXPECT_EQ(rec.RecordItems[0].SubIndex, 1);
  EXPECT_EQ(rec.RecordItems[0].BitOffset, 40);
  EXPECT_EQ(rec.RecordItems[0].Name, "TN_a");
  EXPECT_EQ(rec.RecordItems[1].SubIndex, 4);
  // The item holds only a reference to D_U; type name and length are looked up through the
  // description when asked for, here in its own scope.
  EXPECT_EQ(rec.RecordItems[1].SimpleTD->simple_type_text(*iodd, false), "UIntegerT");
  EXPECT_EQ(rec.RecordItems[1].SimpleTD->bit_length_text(*iodd, false), "32");
  EXPECT_EQ(rec.RecordItems[2].BitOffset, 0);
  // A TimeSpanT needs no bitLength: its 64 bits follow from the type.
  EXPECT_EQ(rec.RecordItems[2].SimpleTD->bit_length_text(*iodd, false), "64");

  const IoddDataType& odd = *types.find("D_Odd");
  // A type name that is not known as simple ends up as a complex type of kind None. The definition
  // stays in the list, so code that handles complex types has to expect this kind.
  EXPECT_FALSE(odd.is_simple);
  EXPECT_EQ(odd.ComplexDataType->ActualComplexDataType, ComplexTypeKind::None);
  EXPECT_TRUE(odd.ComplexDataType->SubIndexAccessSupPresent);
}

TEST(IoddReader, LengthsTypeNamesAndUnresolvableReferences) {
  Fixture f;
  auto iodd = f.decode_function(
      "<DatatypeCollection><Datatype id=\"D_Rec\" xsi:type=\"RecordT\" bitLength=\"48\" "
      "subindexAccessSupported=\"true\">"
      "<RecordItem subindex=\"1\" bitOffset=\"0\"><SimpleDatatype xsi:type=\"BooleanT\"/></RecordItem></Datatype>"
      "</DatatypeCollection><VariableCollection>"
      "<Variable id=\"V_Rec\" index=\"64\"><DatatypeRef datatypeId=\"D_Rec\"/></Variable>"
      "<Variable id=\"V_Arr\" index=\"65\"><Datatype xsi:type=\"ArrayT\" count=\"3\"><SimpleDatatype "
      "xsi:type=\"IntegerT\" bitLength=\"16\"/></Datatype></Variable>"
      "<Variable id=\"V_Time\" index=\"66\"><Datatype xsi:type=\"TimeT\"/></Variable>"
      "<Variable id=\"V_Span\" index=\"67\"><Datatype xsi:type=\"TimeSpanT\"/></Variable>"
      "<Variable id=\"V_Str\" index=\"68\"><Datatype xsi:type=\"StringT\" fixedLength=\"10\"/></Variable>"
      "<Variable id=\"V_Lost\" index=\"69\"><DatatypeRef datatypeId=\"D_Nowhere\"/></Variable>"
      "</VariableCollection>");
  // One variable with the three texts expected for it. An empty text is what the accessors give
  // when there is nothing to say.
  struct Case {
    const char* id;
    const char* type;
    const char* length;
    const char* subindex_access;
  };
  // V_Str shows characters turned into bits, 10 * 8 = 80. V_Arr has 3 elements of 16 bits, yet its
  // length stays empty instead of being multiplied out. V_Lost refers to a type that does not
  // exist: type and length are empty, and subindex access falls back to "False".
  const Case cases[] = {{"V_Rec", "RecordT", "48", "True"},  {"V_Arr", "ArrayT", "", "False"},
                        {"V_Time", "TimeT", "", "False"},    {"V_Span", "TimeSpanT", "64", "False"},
                        {"V_Str", "StringT", "80", "False"}, {"V_Lost", "", "", "False"}};
  for (const Case& c : cases) {
    const IoddVariable* v = function(*iodd).VariableCollection.variable_with_id(c.id);
    // Stops the test before v is dereferenced below.
    ASSERT_TRUE(v) << c.id;
    EXPECT_EQ(v->data_type_name(*iodd, false), c.type) << c.id;
    EXPECT_EQ(v->bit_length_text(*iodd, false), c.length) << c.id;
    EXPECT_EQ(v->subindex_access_text(*iodd, false), c.subindex_access) << c.id;
  }
  // The same reference in the standard scope finds nothing.
  EXPECT_EQ(function(*iodd).VariableCollection.variable_with_id("V_Rec")->data_type_name(*iodd, true), "");
}

TEST(IoddReader, ProcessDataEventsMenusAndFeatures) {
  Fixture f;
  auto iodd = f.decode_function(
      "<Features blockParameter=\"True\" dataStorage=\"true\"><SupportedAccessLocks parameter=\"true\"/></Features>"
      "<ProcessDataCollection><ProcessData id=\"P0\"><Condition variableId=\"V_Sel\" value=\"1\"/>"
      "<ProcessDataIn id=\"PI\" bitLength=\"16\"><Datatype xsi:type=\"UIntegerT\" bitLength=\"16\"/>"
      "<Name textId=\"TN_in\"/></ProcessDataIn><ProcessDataOut id=\"PO\"><DatatypeRef datatypeId=\"D_X\"/>"
      "<Name/></ProcessDataOut></ProcessData><ProcessData/></ProcessDataCollection>"
      "<EventCollection><Event code=\"6144\" type=\"Warning\"><Name textId=\"TN_e\"/></Event>"
      "<Event code=\"-5\"/><Event code=\"x\"/><Event code=\"6145\"/><StdEventRef code=\"20480\"/></EventCollection>"
      "<UserInterface><MenuCollection><Menu id=\"M1\"><Name textId=\"TN_m\"/>"
      "<RecordItemRef variableId=\"V_ProcessDataInput\" subindex=\"3\" gradient=\"0.01\" unitCode=\"1137\"/>"
      "<MenuRef menuId=\"M2\"/><VariableRef variableId=\"V_ProcessDataInput\" offset=\"-10\"/></Menu>"
      "</MenuCollection></UserInterface>");
  const IoddDeviceFunction& fn = function(*iodd);
  // "True" with a capital letter does not switch a feature on; dataStorage, written "true", does.
  EXPECT_FALSE(fn.Features.BlockParameter);
  EXPECT_TRUE(fn.Features.DataStorage);
  EXPECT_TRUE(fn.Features.SAL_Parameter);
  const auto& pds = fn.ProcessDataCollection.process_data;
  // The second ProcessData element is empty and still counts as an entry, so its input and output
  // pointers can be null.
  ASSERT_EQ(pds.size(), 2u);
  EXPECT_EQ(pds[0]->Condition->VariableId, "V_Sel");
  EXPECT_EQ(pds[0]->Condition->Value, 1);
  // The condition gives no subindex, which is read as 0.
  EXPECT_EQ(pds[0]->Condition->SubIndex, 0);
  EXPECT_EQ(pds[0]->ProcessDataIn->type_name_of(*iodd), "UIntegerT");
  EXPECT_EQ(pds[0]->ProcessDataIn->Name, "TN_in");
  // A missing bitLength leaves 0, although the output data itself exists.
  EXPECT_EQ(pds[0]->ProcessDataOut->BitLength, 0);
  EXPECT_EQ(pds[0]->ProcessDataOut->type_name_of(*iodd), "");  // D_X is not defined
  EXPECT_FALSE(pds[1]->ProcessDataIn);

  const auto& events = fn.EventCollection;
  // Four Event elements, two entries: the codes "-5" and "x" are dropped without an error. The
  // standard reference goes into its own list.
  ASSERT_EQ(events.events.size(), 2u);
  EXPECT_EQ(events.events[0]->EventType, "Warning");
  EXPECT_EQ(events.events[1]->Code, 6145);
  ASSERT_EQ(events.standard_event_refs.size(), 1u);

  const IoddMenu& menu = *fn.UserInterface.MenuCollection.menus.at(0);
  EXPECT_EQ(menu.Name, "TN_m");
  // The MenuRef between the two is not stored here, and the remaining references keep their
  // document order.
  ASSERT_EQ(menu.variable_refs.size(), 2u);
  // variable_refs is a list of variants, and std::get throws when the entry is of another kind, so
  // this line also checks the kind. The attributes stay text as written: "0.01" is not turned into
  // a number, and an absent offset is an empty string.
  const auto& item = std::get<MenuRecordItemRef>(menu.variable_refs[0]);
  EXPECT_EQ(item.SubIndex, "3");
  EXPECT_EQ(item.Gradient, "0.01");
  EXPECT_EQ(item.Offset, "");
  EXPECT_EQ(item.UnitCode, "1137");
  EXPECT_EQ(std::get<MenuVariableRef>(menu.variable_refs[1]).Offset, "-10");
}

TEST(IoddReader, IdentityTextsAndSimpleDecode) {
  Fixture f;
  const std::string body =
      "<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader>"
      "<ProfileBody><DeviceIdentity vendorId=\"7\" vendorName=\"TN_Dev\" deviceId=\"42\">"
      "<DeviceName textId=\"TN_Dev\"/><DeviceFamily textId=\"TN_Fam\"/>"
      "<DeviceVariantCollection><DeviceVariant productId=\"A1\"><Name textId=\"TN_Dev\"/></DeviceVariant>"
      "<Other/></DeviceVariantCollection></DeviceIdentity>"
      "<DeviceFunction><VariableCollection><Variable id=\"V\"/></VariableCollection>"
      "<EventCollection><Event code=\"1\"/></EventCollection></DeviceFunction></ProfileBody>"
      "<CommNetworkProfile><TransportLayers><PhysicalLayer bitrate=\"COM1\" baudrate=\" com3 \" "
      "sioSupported=\" TRUE \" minCycleTime=\"abc\"/></TransportLayers></CommNetworkProfile>"
      "<ExternalTextCollection><PrimaryLanguage xml:lang=\"de\"><Text id=\"TN_Dev\" value=\"Sensor\"/>"
      "<Anything id=\"TN_Fam\" value=\"Family\"/></PrimaryLanguage>"
      "<Language xml:lang=\"fr\"><Text id=\"TN_Dev\" value=\"Capteur\"/></Language></ExternalTextCollection>";
  auto full = f.decode(body);
  EXPECT_EQ(full->ExtTextCol.Lang_Code_Primary, "de");
  // The primary language is used, so the French text of the same id does not appear; the id is
  // found in spite of its case.
  EXPECT_EQ(full->description_text(false, "tn_dev"), "Sensor");
  EXPECT_EQ(full->description_text(false, "TN_Fam"), "Family");  // any element name in a description
  EXPECT_EQ(full->description_text(false, "TN_Missing"), "TN_Missing");
  // The vendor name is plain text, but it is looked up like an id.
  EXPECT_EQ(full->description_text(false, full->ProfileBody.DeviceIdentity.VendorName), "Sensor");
  // The element has both bitrate "COM1" and baudrate " com3 ", and baudrate wins. The text is
  // stored with its blanks; bit_rate_code() copes with blanks and case only when it is called.
  EXPECT_EQ(full->PhysicalLayer.BitRate, " com3 ");
  EXPECT_EQ(full->PhysicalLayer.bit_rate_code(), 3);
  // Written " TRUE ". This attribute tolerates blanks and capitals, whereas blockParameter and
  // dynamic accept only "true".
  EXPECT_TRUE(full->PhysicalLayer.SIOSupported);
  // "abc" is not a number and gives 0 instead of an error.
  EXPECT_EQ(full->PhysicalLayer.min_cycle_time_us(), 0);
  EXPECT_EQ(full->ProfileBody.DeviceIdentity.variants.size(), 1u);

  // The same body at the catalog's depth: identity, variants and the texts they need are read,
  // while variables, events and the physical layer stay empty.
  auto simple = f.decode(body, true);
  EXPECT_EQ(simple->ProfileBody.DeviceIdentity.DeviceId, "42");
  EXPECT_EQ(simple->ProfileBody.DeviceIdentity.variants.size(), 1u);
  EXPECT_EQ(simple->description_text(false, "TN_Dev"), "Sensor");
  EXPECT_EQ(simple->description_text(false, "tn_fam"), "Family");  // the family the identity names
  EXPECT_TRUE(simple->ProfileBody.DeviceFunction.VariableCollection.variables.empty());
  EXPECT_TRUE(simple->ProfileBody.DeviceFunction.EventCollection.events.empty());
  EXPECT_EQ(simple->PhysicalLayer.BitRate, "");
  // The revision the catalog lists: read by the simple decode too, which takes the
  // document information as found (the whole decode requires it).
  EXPECT_EQ(simple->ProfileHeader.ProfileRevision, IoddRevision::V11);
  auto versioned = f.decode("<DocumentInfo version=\"V2.1\"/>" + body, true);
  EXPECT_EQ(versioned->DocumentInfo.Version, "V2.1");
  // No result is passed, so decode itself expects this read to succeed.
  f.decode("<DocumentInfo/>" + body, true);  // no version: still listed
  LoadStatus whole;
  // The same content is refused by the full decode, so success at one depth does not imply success
  // at the other.
  f.decode("<DocumentInfo/>" + body, false, &whole);
  EXPECT_TRUE(whole.is_malformed());
}

TEST(IoddReader, BitRateCodes) {
  struct Case {
    const char* text;
    int code;
  };
  for (const Case& c : {Case{" com2 ", 2}, Case{"COM1", 1}, Case{"38400", 0}, Case{"COMx", 0}, Case{"", 0}}) {
    // Sets the text directly, without a file, because the code is worked out from BitRate on each
    // call. A plain number such as "38400" is not a rate name and gives 0, the same as an empty
    // text.
    IoddPhysicalLayer p;
    p.BitRate = c.text;
    EXPECT_EQ(p.bit_rate_code(), c.code) << c.text;
  }
}

TEST(IoddReader, NamespacePrefixesAreIgnored) {
  Fixture f;
  // The root passed here is prefixed as well. decode declares only xsi, so iodd is a prefix
  // without a declaration, and the reader accepts that too.
  auto iodd = f.decode(
      "<iodd:ProfileBody><iodd:DeviceIdentity vendorName=\"V\"><iodd:DeviceName textId=\"T\"/></iodd:DeviceIdentity>"
      "</iodd:ProfileBody><iodd:CommNetworkProfile><iodd:TransportLayers><iodd:PhysicalLayer bitrate=\"COM2\"/>"
      "</iodd:TransportLayers></iodd:CommNetworkProfile>",
      false, nullptr, "iodd:IODevice");
  EXPECT_EQ(iodd->ProfileBody.DeviceIdentity.DeviceName, "T");
  EXPECT_EQ(iodd->PhysicalLayer.bit_rate_code(), 2);
}

TEST(IoddReader, ErrorsNameTheFileAndKeepWhatWasRead) {
  Fixture f;
  struct Case {
    std::string body;
    std::string root;
    std::string reason;
  };
  // The third case differs from a record item: there a DatatypeRef without an id only drops the
  // item, while in a variable it makes the whole description malformed. The fourth has a version
  // but no releaseDate, and the last is well-formed XML with the wrong root.
  const Case cases[] = {
      {"<ProfileBody><DeviceIdentity vendorName=\"Kept\"><DeviceName/></DeviceIdentity></ProfileBody>", "IODevice",
       "DeviceName lacks the required attribute textId"},
      {"<ProfileBody><DeviceIdentity vendorName=\"Kept\"/></ProfileBody>", "IODevice",
       "the required element CommNetworkProfile is missing"},
      {"<ProfileBody><DeviceIdentity vendorName=\"Kept\"/><DeviceFunction><VariableCollection><Variable>"
       "<DatatypeRef/></Variable></VariableCollection></DeviceFunction></ProfileBody>",
       "IODevice", "DatatypeRef lacks the required attribute datatypeId"},
      {"<DocumentInfo version=\"1\"/>", "IODevice", "DocumentInfo lacks the required attribute releaseDate"},
      {"<ProfileBody/>", "NotAnIODevice", "the root element IODevice is missing"},
  };
  for (const Case& c : cases) {
    LoadStatus r;
    auto iodd = f.decode(c.body, false, &r, c.root);
    EXPECT_TRUE(r.is_malformed()) << c.reason;
    // The message must hold both the path of the file and the reason; the text around them is left
    // open.
    EXPECT_NE(r.what().find((f.dir / "device.xml").string()), std::string::npos) << r.what();
    EXPECT_NE(r.what().find(c.reason), std::string::npos) << r.what();
    // An error does not clear what came before it. Only the cases that carry the vendor name can
    // show this, so the others are skipped.
    if (c.root == "IODevice" && c.body.find("Kept") != std::string::npos)
      EXPECT_EQ(iodd->ProfileBody.DeviceIdentity.VendorName, "Kept");
  }

  write_text(f.dir / "broken.xml", "<IODevice><ProfileBody></IODevice>");
  Iodd broken;
  const LoadStatus r = broken.read_description(f.dir / "broken.xml", true);
  EXPECT_TRUE(r.is_malformed());
  EXPECT_NE(r.what().find("broken.xml: "), std::string::npos) << r.what();
  EXPECT_GT(r.offset, 0);  // where the parser stopped

  Iodd missing;
  // A file that does not exist is reported as missing, not as malformed, and leaves
  // description_file() empty, so the two can be handled differently.
  EXPECT_TRUE(missing.read_description(f.dir / "nothing.xml", false).is_missing());
  EXPECT_TRUE(missing.description_file().empty());

  // A malformed standard definitions file stops a full decode and is the file named.
  write_text(f.dir / "std" / "IODD-StandardDefinitions1.1.xml", "<IODDStandardDefinitions>");
  // The device description is in order here. The status names the definitions file, so the user is
  // pointed to the file that needs attention.
  LoadStatus sd;
  f.decode("<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader>" + std::string(kPhysical), false,
           &sd);
  EXPECT_TRUE(sd.is_malformed());
  EXPECT_EQ(sd.file.filename(), "IODD-StandardDefinitions1.1.xml");
  EXPECT_NE(sd.what().find("IODD-StandardDefinitions1.1.xml: "), std::string::npos) << sd.what();
}

TEST(IoddReader, RecordsHoldAtMost255Items) {
  // A subindex is one byte; a record beyond that is refused, like a hostile count.
  Fixture f;
  // Builds a record whose items differ only in their subindex. They all lie at bit offset 0 in a
  // record of 8 bits, so only the number of items can decide whether it is accepted.
  auto record = [](int items) {
    std::string r = "<DatatypeCollection><Datatype id=\"D_Rec\" xsi:type=\"RecordT\" bitLength=\"8\">";
    for (int i = 1; i <= items; ++i)
      r += "<RecordItem subindex=\"" + std::to_string(i) +
           "\" bitOffset=\"0\"><SimpleDatatype xsi:type=\"BooleanT\"/>"
           "</RecordItem>";
    return r + "</Datatype></DatatypeCollection>";
  };
  auto ok = f.decode_function(record(255));
  ASSERT_EQ(function(*ok).DataTypeCollection.ListDataType.size(), 1u);
  EXPECT_EQ(function(*ok).DataTypeCollection.ListDataType[0]->ComplexDataType->RecordItems.size(), 255u);

  LoadStatus r;
  // One item more than the accepted 255. decode is called directly because decode_function would
  // record the refusal as a failure of the test.
  f.decode("<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader><ProfileBody><DeviceFunction>" +
               record(256) + "</DeviceFunction></ProfileBody>" + kPhysical,
           false, &r);
  EXPECT_TRUE(r.is_malformed());
  EXPECT_NE(r.what().find("device.xml: a record type has 256 items"), std::string::npos) << r.what();
}

// A length or code the gateway's records cannot carry is refused when the description is
// read, naming what and the range: the image would otherwise carry another one than the map.
TEST(IoddReader, LengthsAndCodesOutsideTheirTypesAreRefused) {
  Fixture f;
  // Each XML piece is paired with a part of the message it must cause. A message quotes the value
  // as written, so "4294967296", which does not fit into 32 bits, must not wrap round to an
  // accepted length. The SimpleDatatype inside the array has no id, so the message names only its
  // type. 1856 bits are 232 bytes, and 1857 is the first length beyond them.
  const std::pair<std::string, std::string> cases[] = {
      {"<Datatype id=\"D_I\" xsi:type=\"IntegerT\" bitLength=\"65\"/>",
       "the IntegerT \"D_I\" has bitLength \"65\"; the type takes 2..64"},
      {"<Datatype id=\"D_I\" xsi:type=\"IntegerT\" bitLength=\"-8\"/>", "has bitLength \"-8\"; the type takes 2..64"},
      {"<Datatype id=\"D_U\" xsi:type=\"UIntegerT\" bitLength=\"4294967296\"/>",
       "the UIntegerT \"D_U\" has bitLength \"4294967296\"; the type takes 2..64"},
      {"<Datatype id=\"D_U\" xsi:type=\"UIntegerT\"/>", "the UIntegerT \"D_U\" has no bitLength; the type takes 2..64"},
      {"<Datatype id=\"D_Arr\" xsi:type=\"ArrayT\" count=\"2\"><SimpleDatatype xsi:type=\"UIntegerT\" bitLength=\"1\"/>"
       "</Datatype>",
       "the UIntegerT has bitLength \"1\"; the type takes 2..64"},
      {"<Datatype id=\"D_R\" xsi:type=\"RecordT\" bitLength=\"1857\"><RecordItem subindex=\"1\" bitOffset=\"0\">"
       "<SimpleDatatype xsi:type=\"BooleanT\"/></RecordItem></Datatype>",
       "the RecordT \"D_R\" has bitLength \"1857\"; the type takes 1..1856"},
  };
  // Like decode_function, but it returns the status instead of expecting success.
  auto decode = [&](const std::string& function) {
    LoadStatus r;
    f.decode("<ProfileHeader><ProfileRevision>1.1</ProfileRevision></ProfileHeader><ProfileBody><DeviceFunction>" +
                 function + "</DeviceFunction></ProfileBody>" + kPhysical,
             false, &r);
    return r;
  };
  for (const auto& [type, said] : cases) {
    const LoadStatus r = decode("<DatatypeCollection>" + type + "</DatatypeCollection>");
    EXPECT_TRUE(r.is_malformed()) << type;
    EXPECT_NE(r.what().find(said), std::string::npos) << r.what();
  }
  // 70000 does not fit into 16 bits and would become 4464 if it were cut down (70000 - 65536). It
  // is refused, unlike "-5" or "x", which only drop the event.
  const LoadStatus event = decode("<EventCollection><Event code=\"70000\" type=\"Error\"/></EventCollection>");
  EXPECT_NE(event.what().find("the event code 70000 is outside 0..65535"), std::string::npos) << event.what();
  // The edges themselves are lengths and codes the types have.
  EXPECT_TRUE(decode("<DatatypeCollection><Datatype id=\"D_I\" xsi:type=\"IntegerT\" bitLength=\"64\"/>"
                     "<Datatype id=\"D_U\" xsi:type=\"UIntegerT\" bitLength=\"2\"/></DatatypeCollection>"
                     "<EventCollection><Event code=\"65535\" type=\"Error\"/></EventCollection>")
                  .ok());
}

// The catalog's depth and the whole decode read the same identity, also from texts that a
// fuzzer made up (a text with an empty id, names that are not there).
TEST(IoddReader, BothDepthsReadTheSameIdentity) {
  // The description has no identity at all, so the ids looked up are empty, while the texts
  // contain one whose id is empty too. Both depths must treat that match alike.
  const std::string cases[] = {
      "<IODevice><CommNetworkProfile><TransportLayers><PhysicalLayer></PhysicalLayer></TransportLayers>"
      "</CommNetworkProfile><ExternalTextCollection><PrimaryLanguage xml:lang=\"\"><t id=\"\" value=\"n\"/>"
      "</PrimaryLanguage></ExternalTextCollection></IODevice>",
  };
  for (const std::string& text : cases) {
    // Indexed with the bool: seen[0] takes the full decode and seen[1] the simple one.
    std::vector<std::string> seen[2];
    for (const bool simple : {true, false}) {
      Iodd d;
      d.standard_definitions = std::filesystem::path(CF_DATA_DIR) / "IOLink_StaDef";
      // Both reads leave the device function out of the parse, so the depth is the only thing that
      // differs between them.
      ASSERT_TRUE(d.read_bytes(text, "f.xml", simple, Iodd::Parse::WithoutFunction).ok()) << simple;
      const IoddDeviceIdentity& id = d.ProfileBody.DeviceIdentity;
      seen[simple] = {std::string(std::string_view(id.VendorId)), std::string(std::string_view(id.DeviceId)),
                      d.shown_description_text(false, id.VendorName), d.shown_description_text(false, id.DeviceName),
                      std::string(std::string_view(id.VendorLogo))};
    }
    EXPECT_EQ(seen[0], seen[1]) << text;
  }
}

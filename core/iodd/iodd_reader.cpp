// Reads IODD files and the IO-Link standard definitions into the model.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/base/file_util.h"
#include "core/base/text_util.h"
#include "core/iodd/datatype_reader.h"
#include "core/iodd/device_language.h"
#include "core/iodd/iodd_model.h"
#include "core/iodd/package.h"
#include "core/iodd/text_reader.h"
#include "core/iodd/xml_reading.h"
#include "core/iodd/xml_source.h"
#include "core/platform/platform.h"

namespace cf {

namespace fs = std::filesystem;
using namespace iodd_xml;

namespace {

// Own variables and standard variable references; anything else is rejected.
void read_variable(pugi::xml_node x, IoddVariables& into) {
  // An element with any other name matches neither branch: it adds no entry and raises no error.
  const UpperKey name = upper_name(x);
  if (name == "VARIABLE") {
    // Despite its name, make_unique_for_overwrite still applies the member initializers of these
    // structs, so fields not set below hold their defaults.
    auto v = std::make_unique_for_overwrite<IoddVariable>();
    v->VarType = VariableKind::Own;
    const char *id = nullptr, *access = nullptr, *dynamic = nullptr, *modifies = nullptr, *excluded = nullptr,
               *index = nullptr, *default_value = nullptr;
    // The pointers start as null so that an absent attribute can be told from one that is present
    // but empty.
    read_attrs(x, {AttrField{"id", &id}, AttrField{"accessRights", &access}, AttrField{"dynamic", &dynamic},
                   AttrField{"modifiesOtherVariables", &modifies}, AttrField{"excludedFromDataStorage", &excluded},
                   AttrField{"index", &index}, AttrField{"defaultValue", &default_value}});
    v->Id = text_of(id);
    // An absent or unknown accessRights ends as WriteOnly, not as the field's initial ReadWrite.
    v->AccessRights = !access              ? AccessRight::WriteOnly
                      : same(access, "rw") ? AccessRight::ReadWrite
                      : same(access, "ro") ? AccessRight::ReadOnly
                                           : AccessRight::WriteOnly;
    v->Dynamic_V = is_true(dynamic);
    v->ModifiesOtherVariables = is_true(modifies);
    v->ExcludedFromDataStorage = is_true(excluded);
    v->Index = int_or(index, 1);
    v->DefaultValue = text_of(default_value);
    // The child elements are walked once and these nodes read afterwards. For each of the four
    // names the first element counts, while every RecordItemInfo adds an entry.
    pugi::xml_node name_node, description, datatype, datatype_ref;
    for_each_element(x, [&](pugi::xml_node c) {
      const char* n = local_name(c.name());
      if (same(n, "RecordItemInfo")) {
        const char *subindex = nullptr, *info_default = nullptr, *info_modifies = nullptr, *info_excluded = nullptr;
        read_attrs(c, {AttrField{"subindex", &subindex}, AttrField{"defaultValue", &info_default},
                       AttrField{"modifiesOtherVariables", &info_modifies},
                       AttrField{"excludedFromDataStorage", &info_excluded}});
        RecordItemInfo& r = v->RecordItemInfoList.emplace_back();
        r.Subindex = int_or(subindex, 0);
        r.DefaultValue = text_of(info_default);
        r.ModifiesOtherVariables = is_true(info_modifies);
        r.ExcludedFromDataStorage = is_true(info_excluded);
      } else if (!name_node && same(n, "Name")) {
        name_node = c;
      } else if (!description && same(n, "Description")) {
        description = c;
      } else if (!datatype && same(n, "Datatype")) {
        datatype = c;
      } else if (!datatype_ref && same(n, "DatatypeRef")) {
        datatype_ref = c;
      }
    });
    if (name_node) v->Name = required(name_node, "textId");
    if (description) v->Description = required(description, "textId");
    if (datatype) {
      read_data_type(datatype, v->DataType.emplace());
    }
    // emplace replaces what a Datatype put there, so DatatypeRef wins when both are present. With
    // neither, DataType stays empty and resolved_type() returns null.
    if (datatype_ref) {
      read_data_type(datatype_ref, v->DataType.emplace());
    }
    into.variables.push_back(std::move(v));
  } else if (name == "STDVARIABLEREF") {
    // Only what the reference itself carries is stored. Index stays 1 and DataType stays empty;
    // both are found through referenced_standard_variable().
    auto v = std::make_unique_for_overwrite<IoddVariable>();
    v->VarType = VariableKind::StandardRef;
    const char *id = nullptr, *default_value = nullptr, *fixed = nullptr, *excluded = nullptr;
    read_attrs(x, {AttrField{"id", &id}, AttrField{"defaultValue", &default_value},
                   AttrField{"fixedLengthRestriction", &fixed}, AttrField{"excludedFromDataStorage", &excluded}});
    v->Id = text_of(id);
    v->DefaultValue = text_of(default_value);
    v->FixedLengthRestriction = int_or(fixed, 1);
    v->ExcludedFromDataStorage = is_true(excluded);
    into.standard_variable_refs.push_back(std::move(v));
  }
}

// The fallback -1 stands for no code: read_own_event() drops such an event.
std::int32_t event_code(pugi::xml_node x) { return integer(x, "code", -1); }

void read_own_event(pugi::xml_node x, IoddEvents& into) {
  const std::int32_t code = event_code(x);
  // A negative code drops the event silently, whereas one that is too large stops the decode:
  // 65535 is kept, 65536 throws.
  if (code < 0) return;
  // The gateway's event records hold a 16-bit code: a longer one would reach it as another.
  if (code > 65535) throw DecodeError{"the event code " + std::to_string(code) + " is outside 0..65535", {}};
  auto e = std::make_unique_for_overwrite<IoddEvent>();
  e->Code = code;
  guarded(x, "type", e->EventType);
  child_text_id_optional(x, "Name", e->Name);
  child_text_id_optional(x, "Description", e->Description);
  into.events.push_back(std::move(e));
}

// Standard definitions are read once per file version and shared by every description;
// nothing when there is no such file.
std::shared_ptr<const StandardDefinitions> load_standard_definitions(const fs::path& file) {
  // The mutex guards the cache only. Parsing runs outside it, so two threads may load the same
  // file at once; the emplace at the end settles which result is kept.
  static std::mutex mutex;
  static std::map<std::tuple<std::string, std::int64_t, std::uint64_t>, std::shared_ptr<const StandardDefinitions>>
      cache;
  // One look at the file per decode: a changed file is read anew.
  const auto stamp = platform::file_stamp(file);
  // Null means that there is nothing to read, and the caller carries on without standard
  // definitions. A file that is there but faulty throws instead and fails the whole decode.
  if (!stamp) return nullptr;
  const auto key = std::make_tuple(path_utf8(file), stamp->modified, stamp->size);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
  }
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;

  LoadStatus loaded;
  const auto source = load_document(file, loaded);
  if (!source) throw DecodeError{loaded.reason, file, loaded.offset};
  const pugi::xml_node root = first_element(source->doc);
  if (!root || !named(root, "IODDStandardDefinitions"))
    throw DecodeError{"the root element IODDStandardDefinitions is missing", file};

  auto sd = std::make_shared<StandardDefinitions>();
  // The texts read below are views into this source, so the object must hold it for as long as it
  // lives.
  sd->Xml2 = source;
  try {
    if (const pugi::xml_node texts = child(root, "ExternalTextCollection"))
      read_text_collection(texts, sd->ExtTextCol, true);
    sd->DataTypeCollection.clear();
    if (const pugi::xml_node types = child(root, "DatatypeCollection"))
      read_datatype_collection(types, sd->DataTypeCollection);
    if (const pugi::xml_node vars = child(root, "VariableCollection"))
      for_each_element(vars, [&](pugi::xml_node x) { read_variable(x, sd->VariableCollection); });
    if (const pugi::xml_node events = child(root, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) {
        if (upper_name(x) == "EVENT") read_own_event(x, sd->EventCollection);
      });
  } catch (const DecodeError& e) {
    // The section readers throw without naming a file. Adding it here keeps decode_source() from
    // blaming the device description.
    throw DecodeError{e.reason, file};
  }
  // Build the lookups now: shared objects are never changed later.
  sd->ExtTextCol.build_index();
  // Called for its side effect, the result is ignored: it indexes all types, and later lookups
  // then find nothing left to add and write nothing.
  sd->DataTypeCollection.type_index({});
  // No node may be used after this; the model's texts need only the bytes that the source keeps.
  source->release_tree();

  std::lock_guard<std::mutex> lock(mutex);
  // If another thread stored the same key meanwhile, emplace keeps that entry and this copy is
  // dropped, so all callers share one object.
  return cache.emplace(key, std::move(sd)).first->second;
}

}  // namespace

// Fills a Iodd; the section readers carry the names the rest of the system knows them by.
class IoddReader {
 public:
  // Holds a reference only: the Iodd must outlive the reader.
  explicit IoddReader(Iodd& iodd) : m_(iodd) {}

  // The description keeps the file its texts point into.
  static void keep_source(Iodd& iodd, std::shared_ptr<const void> source) { iodd.Xml1 = std::move(source); }

  // The order matters. The header's revision chooses the standard definitions file, standard event
  // references in the body are looked up in those definitions, and the simple decode filters the
  // texts by the ids that the identity names. The physical layer comes last, so when it is missing
  // the rest has already been filled.
  void decode(pugi::xml_node root, bool simple) {
    // The revision (header and document version) is cheap and the catalog shows it; the
    // simple decode takes it as found, without refusing a file over it.
    read_document_info(root, simple);
    read_profile_header(root);
    if (!simple) read_standard_definitions();
    read_profile_body(root, simple);
    if (simple) {
      // The filter is passed as a pointer to this set, so the set must live until the texts have
      // been read.
      const TextIds wanted(identity_texts());
      read_text_collection_of(root, &wanted);
    } else {
      read_text_collection_of(root, nullptr);
    }
    if (!simple) read_physical_layer(root);
  }

  // What the images take of a device: its physical layer.
  void decode_physical_layer(pugi::xml_node root) {
    read_profile_header(root);
    read_physical_layer(root);
  }

 private:
  void read_document_info(pugi::xml_node root, bool simple) {
    const pugi::xml_node info = child(root, "DocumentInfo");
    // A missing section is no error and leaves the fields as they are. Once it is there, the full
    // decode asks for all three attributes.
    if (!info) return;
    if (simple) {
      guarded(info, "version", m_.DocumentInfo.Version);
      return;
    }
    m_.DocumentInfo.Version = required(info, "version");
    m_.DocumentInfo.ReleaseDate = required(info, "releaseDate");
    m_.DocumentInfo.Copyright = required(info, "copyright");
  }

  void read_profile_header(pugi::xml_node root) {
    const pugi::xml_node h = child(root, "ProfileHeader");
    if (!h) return;
    IoddProfileHeader& p = m_.ProfileHeader;
    // Sets the field only when the element exists; the value is a view into the parsed file, not a
    // copy.
    auto text = [](pugi::xml_node parent, const char* name, XmlText& field) {
      if (const pugi::xml_node c = child(parent, name)) field = c.child_value();
    };
    text(h, "ProfileIdentification", p.ProfileIdentification);
    // "1.1" gives V11 and any other text, such as "1.0.1", gives V10. Without the element the
    // revision keeps its initial V10.
    if (const pugi::xml_node rev = child(h, "ProfileRevision"))
      p.ProfileRevision = same(rev.child_value(), "1.1") ? IoddRevision::V11 : IoddRevision::V10;
    text(h, "ProfileName", p.ProfileName);
    text(h, "ProfileSource", p.ProfileSource);
    text(h, "ProfileClassID", p.ProfileClassID);
    if (const pugi::xml_node iso = child(h, "ISO15745Reference")) {
      text(iso, "ISO15745Part", p.ISO15745Part);
      text(iso, "ISO15745Edition", p.ISO15745Edition);
      text(iso, "ProfileTechnology", p.ProfileTechnology);
    }
  }

  void read_standard_definitions() {
    const char* name = m_.ProfileHeader.ProfileRevision == IoddRevision::V11 ? "IODD-StandardDefinitions1.1.xml"
                                                                             : "IODD-StandardDefinitions1.0.1.xml";
    // Without the file the description keeps its empty standard collections, and says
    // why for when it refers to them.
    const fs::path file = m_.standard_definitions / name;
    if (auto sd = load_standard_definitions(file)) {
      m_.sd_ = std::move(sd);
      return;
    }
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone counts as present and
    // is reported as not being a regular file.
    const bool there = fs::exists(fs::symlink_status(file, ec));
    // Recorded whether or not the description needs the definitions; unread_standard_definitions()
    // holds it back until refers_to_standard_ is set.
    m_.standard_unread_ = path_utf8(file) + (there ? " is not a regular file" : " is missing");
  }

  void read_profile_body(pugi::xml_node root, bool simple) {
    const pugi::xml_node body = child(root, "ProfileBody");
    if (!body) return;
    if (const pugi::xml_node identity = child(body, "DeviceIdentity")) read_device_identity(identity);
    // The simple decode must stop here, since its parse may have left DeviceFunction out.
    if (simple) return;
    const pugi::xml_node function = child(body, "DeviceFunction");
    if (!function) return;
    IoddDeviceFunction& f = m_.ProfileBody.DeviceFunction;
    read_features(function);
    if (const pugi::xml_node types = child(function, "DatatypeCollection"))
      read_datatype_collection(types, f.DataTypeCollection);
    if (const pugi::xml_node vars = child(function, "VariableCollection")) {
      // An upper bound: references to standard variables are counted too but go into the other
      // list.
      f.VariableCollection.variables.reserve(children(vars));
      for_each_element(vars, [&](pugi::xml_node x) { read_variable(x, f.VariableCollection); });
      m_.refers_to_standard_ = m_.refers_to_standard_ || !f.VariableCollection.standard_variable_refs.empty();
    }
    if (const pugi::xml_node pds = child(function, "ProcessDataCollection"))
      for_each_element(pds, [&](pugi::xml_node x) { read_process_data(x); });
    if (const pugi::xml_node events = child(function, "EventCollection"))
      for_each_element(events, [&](pugi::xml_node x) { read_event(x); });
    if (const pugi::xml_node ui = child(function, "UserInterface"))
      if (const pugi::xml_node menus = child(ui, "MenuCollection")) {
        f.UserInterface.MenuCollection.menus.reserve(children(menus));
        for_each_element(menus, [&](pugi::xml_node x) { read_menu(x); });
      }
  }

  void read_device_identity(pugi::xml_node x) {
    IoddDeviceIdentity& d = m_.ProfileBody.DeviceIdentity;
    guarded(x, "vendorId", d.VendorId);
    guarded(x, "vendorName", d.VendorName);
    guarded(x, "deviceId", d.DeviceId);
    child_text_id(x, "VendorText", d.VendorText);
    child_text_id(x, "VendorUrl", d.VendorUrl);
    if (const pugi::xml_node logo = child(x, "VendorLogo")) d.VendorLogo = required(logo, "name");
    child_text_id(x, "DeviceName", d.DeviceName);
    child_text_id(x, "DeviceFamily", d.DeviceFamily);
    if (const pugi::xml_node variants = child(x, "DeviceVariantCollection"))
      for_each_element(variants, [&](pugi::xml_node v) {
        if (!named(v, "DeviceVariant")) return;
        auto dv = std::make_unique_for_overwrite<IoddDeviceVariant>();
        guarded(v, "productId", dv->ProductId);
        guarded(v, "deviceSymbol", dv->DeviceSymbol);
        guarded(v, "deviceIcon", dv->DeviceIcon);
        child_text_id(v, "Name", dv->Name);
        child_text_id(v, "Description", dv->Description);
        // IODD 1.0.1 names a variant with ProductName and ProductText.
        if (dv->Name.empty()) child_text_id_optional(v, "ProductName", dv->Name);
        if (dv->Description.empty()) child_text_id_optional(v, "ProductText", dv->Description);
        d.variants.push_back(std::move(dv));
      });
    // … and has no DeviceName: the first variant's name is the device's.
    if (d.DeviceName.empty() && !d.variants.empty()) d.DeviceName = d.variants.front()->Name;
  }

  void read_features(pugi::xml_node function) {
    const pugi::xml_node x = child(function, "Features");
    // Without the element every feature flag keeps its initial false.
    if (!x) return;
    IoddFeatures& f = m_.ProfileBody.DeviceFunction.Features;
    f.BlockParameter = boolean(x, "blockParameter");
    f.DataStorage = boolean(x, "dataStorage");
    if (const pugi::xml_node locks = child(x, "SupportedAccessLocks")) {
      f.SAL_LocalUserInterface = boolean(locks, "localUserInterface");
      f.SAL_DataStorage = boolean(locks, "dataStorage");
      f.SAL_Parameter = boolean(locks, "parameter");
      f.SAL_LocalParameterization = boolean(locks, "localParameterization");
    }
  }

  static std::unique_ptr<ProcessDataSide> read_in_out(pugi::xml_node x) {
    // The member initializer has already made DataType, so it can be filled below without a null
    // test.
    auto io = std::make_unique_for_overwrite<ProcessDataSide>();
    guarded(x, "id", io->Id);
    if (attribute(x, "bitLength")) io->BitLength = integer(x, "bitLength", 0);
    child_text_id_optional(x, "Name", io->Name);
    if (const pugi::xml_node dt = child(x, "Datatype")) read_data_type(dt, *io->DataType);
    // Fills the same object as Datatype did, unlike read_variable(), which starts a new one for
    // the reference.
    if (const pugi::xml_node ref = child(x, "DatatypeRef")) read_data_type(ref, *io->DataType);
    return io;
  }

  void read_process_data(pugi::xml_node x) {
    auto pd = std::make_unique_for_overwrite<IoddProcessData>();
    pd->Id = text_or(x, "id");
    // Without this element the pointer stays null, which is how process data without a condition
    // is told apart. The two sides below work the same way.
    if (const pugi::xml_node c = child(x, "Condition")) {
      pd->Condition = std::make_unique_for_overwrite<IoddCondition>();
      guarded(c, "variableId", pd->Condition->VariableId);
      pd->Condition->SubIndex = integer(c, "subindex", 0);
      pd->Condition->Value = integer(c, "value", 0);
    }
    if (const pugi::xml_node in = child(x, "ProcessDataIn")) pd->ProcessDataIn = read_in_out(in);
    if (const pugi::xml_node out = child(x, "ProcessDataOut")) pd->ProcessDataOut = read_in_out(out);
    m_.ProfileBody.DeviceFunction.ProcessDataCollection.process_data.push_back(std::move(pd));
  }

  void read_event(pugi::xml_node x) {
    IoddEvents& events = m_.ProfileBody.DeviceFunction.EventCollection;
    const UpperKey name = upper_name(x);
    if (name == "EVENT") {
      read_own_event(x, events);
    } else if (name == "STDEVENTREF") {
      // Set before the lookup, so that a reference counts even when the definitions were not read
      // and the reason can be reported.
      m_.refers_to_standard_ = true;
      // A reference to an unknown event is dropped. One without a code looks for -1, which no
      // standard event carries because read_own_event() refuses negative codes. The stored pointer
      // belongs to the definitions that sd_ keeps alive.
      if (const IoddEvent* std_event = m_.standard_event(event_code(x)))
        events.standard_event_refs.push_back(std_event);
    }
  }

  // Serves both menu reference types, which share six fields. MenuVariableRef has no SubIndex, so
  // its caller passes null and the attribute is ignored.
  template <typename Ref>
  static void read_ref_attributes(pugi::xml_node c, Ref& r, XmlText* subindex) {
    const char *variable = nullptr, *gradient = nullptr, *offset = nullptr, *unit = nullptr, *access = nullptr,
               *format = nullptr, *sub = nullptr;
    read_attrs(c, {AttrField{"variableId", &variable}, AttrField{"gradient", &gradient}, AttrField{"offset", &offset},
                   AttrField{"unitCode", &unit}, AttrField{"accessRightRestriction", &access},
                   AttrField{"displayFormat", &format}, AttrField{"subindex", &sub}});
    r.VariableId = text_of(variable);
    r.Gradient = text_of(gradient);
    r.Offset = text_of(offset);
    r.UnitCode = text_of(unit);
    r.AccessRightRestriction = text_of(access);
    r.DisplayFormat = text_of(format);
    if (subindex) *subindex = text_of(sub);
  }

  void read_menu(pugi::xml_node x) {
    auto menu = std::make_unique_for_overwrite<IoddMenu>();
    menu->Id = text_or(x, "id");
    // Counts the Name element too, so the list may reserve slightly more than it uses.
    menu->variable_refs.reserve(children(x));
    for_each_element(x, [&](pugi::xml_node c) {
      if (named(c, "Name")) {
        guarded(c, "textId", menu->Name);
      } else if (named(c, "VariableRef")) {
        // The reference r may dangle after the next emplace_back, so the entry is filled at once.
        // Keeping both kinds in one list preserves their order in the document.
        MenuVariableRef& r =
            std::get<MenuVariableRef>(menu->variable_refs.emplace_back(std::in_place_type<MenuVariableRef>));
        read_ref_attributes(c, r, nullptr);
      } else if (named(c, "RecordItemRef")) {
        MenuRecordItemRef& r =
            std::get<MenuRecordItemRef>(menu->variable_refs.emplace_back(std::in_place_type<MenuRecordItemRef>));
        read_ref_attributes(c, r, &r.SubIndex);
      }
    });
    m_.ProfileBody.DeviceFunction.UserInterface.MenuCollection.menus.push_back(std::move(menu));
  }

  // The text ids the identity names (the vendor name is looked up like one): all the
  // simple decode keeps of a text collection that may hold thousands.
  std::vector<XmlText> identity_texts() const {
    const IoddDeviceIdentity& d = m_.ProfileBody.DeviceIdentity;
    std::vector<XmlText> ids{d.VendorName, d.VendorText, d.VendorUrl, d.DeviceName, d.DeviceFamily};
    for (const auto& v : d.variants) {
      ids.push_back(v->Name);
      ids.push_back(v->Description);
    }
    // An empty id names no text, as in IoddTexts::primary_text(), so it must not act as a wanted
    // one.
    std::erase_if(ids, [](XmlText id) { return id.empty(); });
    return ids;
  }

  void read_text_collection_of(pugi::xml_node root, TextFilter wanted) {
    const pugi::xml_node texts = child(root, "ExternalTextCollection");
    // The primary texts come first because read_shown_language() compares against the primary
    // language code. That call is made even without a text collection, as a language file may
    // still supply texts.
    if (texts) read_text_collection(texts, m_.ExtTextCol, false, wanted);
    read_shown_language(texts, wanted);
  }

  // The texts of the user's language, read only for that language: a Language block of
  // the description, then its language file. A language file that cannot be read
  // leaves the primary texts shown.
  void read_shown_language(pugi::xml_node texts, TextFilter wanted) {
    IoddTexts& col = m_.ExtTextCol;
    // Drops what an earlier decode of this object left, as the early return below would otherwise
    // keep the old language.
    col.Shown.reset();
    col.shown_source.reset();
    const std::string& code = m_.shown_language_code;
    // With "de" as the primary language and "de-AT" asked for, the primary texts already serve and
    // no second list is made.
    if (code.empty() || same_language(col.Lang_Code_Primary, code)) return;
    auto shown = std::make_unique<IoddTexts>();
    // A text without its id or value ends the block; what was read before it stays (the
    // primary texts decide whether the description is read at all).
    const auto take = [&](pugi::xml_node parent) {
      try {
        for_each_element(parent, [&](pugi::xml_node l) {
          if (named(l, "Language") && same_language(attribute(l, "xml:lang").value(), code))
            read_texts(l, *shown, false, wanted);
        });
      } catch (const DecodeError&) {
      }
    };
    if (texts) take(texts);
    // The file's texts are appended after those of the Language block. Lookups return the first
    // position, so the block wins for an id found in both and the file fills in the others.
    if (const auto file = language_file_for(m_.file_, m_.Language_Folder, code)) {
      LoadStatus loaded;
      if (const auto source = load_document(*file, loaded)) {
        // The standard's ExternalTextDocument, or an IODevice holding only its texts.
        const pugi::xml_node r = first_element(source->doc);
        if (r && named(r, "ExternalTextDocument")) take(r);
        if (r && named(r, "IODevice"))
          if (const pugi::xml_node c = child(r, "ExternalTextCollection")) take(c);
        source->release_tree();
        // These texts view the language file's bytes, which Xml1 does not hold, so the collection
        // must keep that source itself.
        col.shown_source = source;
      }
    }
    // An empty translation is a gap: the next source, or the primary text, fills it.
    std::size_t kept = 0;
    // Closes the gaps in place, both lists in step: the texts "x", "", "z" become "x", "z" with
    // kept at 2. It must run before any lookup, because an empty text from the block would
    // otherwise hide the file's text for the same id.
    for (std::size_t i = 0; i < shown->ids.size(); ++i)
      if (!shown->primary_texts[i].empty()) {
        shown->ids[kept] = shown->ids[i];
        shown->primary_texts[kept++] = shown->primary_texts[i];
      }
    shown->ids.resize(kept);
    shown->primary_texts.resize(kept);
    // When nothing remains, Shown stays null and shown_text() goes straight to the primary texts.
    if (!shown->ids.empty()) col.Shown = std::move(shown);
  }

  void read_physical_layer(pugi::xml_node root) {
    pugi::xml_node n = root;
    // Each step searches below the element found before it. The error names the first one missing,
    // so a file without TransportLayers is not reported as lacking PhysicalLayer.
    for (const char* step : {"CommNetworkProfile", "TransportLayers", "PhysicalLayer"}) {
      n = child(n, step);
      if (!n) throw DecodeError{std::string("the required element ") + step + " is missing", {}};
    }
    IoddPhysicalLayer& p = m_.PhysicalLayer;
    // Two attribute names feed the one field BitRate; baudrate is read second.
    guarded(n, "bitrate", p.BitRate);
    guarded(n, "baudrate", p.BitRate);
    guarded(n, "minCycleTime", p.MinCycleTime);
    // An absent attribute leaves SIOSupported unchanged. Otherwise the text is trimmed and
    // lower-cased, so " TRUE " counts as true.
    if (const pugi::xml_attribute sio = attribute(n, "sioSupported")) {
      std::string v = trim(sio.value());
      // std::tolower is undefined for negative values other than EOF, which a plain char can give
      // for non-ASCII bytes, hence the cast.
      for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      p.SIOSupported = v == "true";
    }
    guarded(n, "mSequenceCapability", p.MSequenceCapability);
  }

  Iodd& m_;
};

namespace {

// One value drives both left_out_at(), which says what the parse may skip, and the reader method
// that runs. The two must agree, or a section would be looked for that was never parsed.
enum class DecodeDepth { Full, Simple, PhysicalLayer };

// Decodes a parsed description into `iodd`; the model keeps the source its texts point into.
LoadStatus decode_source(Iodd& iodd, const fs::path& file, const std::shared_ptr<XmlSource>& source,
                         DecodeDepth depth) {
  // Done before anything is read: a decode that fails halfway keeps the fields set so far, and
  // these need the bytes behind them.
  IoddReader::keep_source(iodd, source);
  LoadStatus result = LoadStatus::success(file);
  const pugi::xml_node root = first_element(source->doc);
  if (!root || !named(root, "IODevice")) {
    result = LoadStatus::malformed_file(file, "the root element IODevice is missing");
  } else {
    try {
      if (depth == DecodeDepth::PhysicalLayer)
        IoddReader(iodd).decode_physical_layer(root);
      else
        IoddReader(iodd).decode(root, depth == DecodeDepth::Simple);
    } catch (const DecodeError& e) {
      // An error without a file name came from a section of this description; one from the
      // standard definitions brings its own.
      result = LoadStatus::malformed_file(e.file.empty() ? file : e.file, e.reason, e.offset);
    }
  }
  // Reached after success and after a DecodeError alike; root is unusable from here on.
  source->release_tree();
  return result;
}

}  // namespace

namespace {

// Only the full decode reads the device's function, and only the images do without the texts.
LeftOut left_out_at(DecodeDepth depth) {
  switch (depth) {
    case DecodeDepth::Full:
      return {};
    case DecodeDepth::Simple:
      // Fits read_profile_body(), which returns before DeviceFunction in a simple decode.
      return kFunctionOnly;
    case DecodeDepth::PhysicalLayer:
      return kFunctionAndTexts;
  }
  return {};
}

LoadStatus decode_file(Iodd& iodd, const fs::path& file, fs::path& kept_name, DecodeDepth depth) {
  LoadStatus loaded;
  const auto source = load_document(file, loaded, left_out_at(depth));
  if (loaded.is_missing()) return loaded;  // the object stays as it was
  // Set before the test below, so that description_file() also names a file that could not be
  // parsed, and before decoding, because the language file is searched for by this path.
  kept_name = file;
  if (!source) return loaded;
  return decode_source(iodd, file, source, depth);
}

}  // namespace

LoadStatus Iodd::read_description(const fs::path& description_file, bool simple) {
  return decode_file(*this, description_file, file_, simple ? DecodeDepth::Simple : DecodeDepth::Full);
}

LoadStatus Iodd::decode_physical_layer(const fs::path& file) {
  return decode_file(*this, file, file_, DecodeDepth::PhysicalLayer);
}

LoadStatus Iodd::read_bytes(std::string_view bytes, const fs::path& name, bool simple, Parse parse,
                            std::vector<std::string>* pictures) {
  auto source = std::make_shared<XmlSource>();
  // Called once here and also handed to parse_source() for refilling, so each call must make a
  // complete fresh copy. The caller's bytes must stay valid until this method returns.
  const auto fill = [&](XmlSource& into, std::size_t& size) {
    // The extra byte holds a terminating zero that the size leaves out: 10 bytes take 11, with the
    // zero at position 10 and size 10.
    into.bytes = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
    std::memcpy(into.bytes.get(), bytes.data(), bytes.size());
    into.bytes[bytes.size()] = '\0';
    size = bytes.size();
    return true;
  };
  std::size_t size = 0;
  fill(*source, size);
  file_ = name;
  // The function is left out only for a simple decode that asks for WithoutFunction and wants no
  // pictures. A full decode parses everything even when WithoutFunction is passed.
  const bool whole = pictures || !simple || parse == Parse::Whole;
  // On failure the new source is dropped before keep_source() runs, so texts from an earlier
  // decode keep their bytes, though file_ already holds the new name.
  if (LoadStatus parsed = parse_source(*source, size, name, Refill(fill), whole ? LeftOut{} : LeftOut(kFunctionOnly));
      !parsed)
    return parsed;
  // Must come before decode_source(), which releases the tree that the names are read from.
  if (pictures) *pictures = referenced_pictures(source->doc);
  return decode_source(*this, file_, source, simple ? DecodeDepth::Simple : DecodeDepth::Full);
}

}  // namespace cf

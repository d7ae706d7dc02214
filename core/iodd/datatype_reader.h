#pragma once
// The data types of a description and of the standard definitions.
#include <pugixml.hpp>

#include "core/iodd/iodd_model.h"

namespace cf::iodd_xml {

// True when `element` defines a type (now in `type`); a reference still fills `type`.
bool read_data_type(pugi::xml_node element, IoddDataType& type);
// Every type of a DatatypeCollection, appended.
void read_datatype_collection(pugi::xml_node collection, IoddDataTypes& into);

}  // namespace cf::iodd_xml

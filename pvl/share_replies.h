#pragma once
// The share collection reply's fixed access-control list, which every share carries twice.

#include <tinyxml2.h>

/// Appends to `parent` an element `name` holding the six fixed "acl" entries. Never fails.
void InsertAclList(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const char* name);

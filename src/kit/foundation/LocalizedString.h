#pragma once

#include <string>

namespace kit {

// Texts of the app's bundle by key: the table <resources>/strings/<table>.json (a flat object of
// key to text; "Localizable" when no table is named). A key the table lacks, a missing table or a
// broken one gives the key itself, so a key doubles as its default text. Tables are read once.
// Thread-safe.
std::string localizedString(const std::string& key, const std::string& table = "Localizable");

}  // namespace kit

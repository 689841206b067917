#include "ini/reader.h"

namespace ini {

IniValues read_values(std::string_view, Catalogue) { return {}; }

}  // namespace ini

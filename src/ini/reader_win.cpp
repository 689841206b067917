#include "ini/reader.h"

namespace ini {

IniValues parse_game_ini() { return {}; }
IniValues parse_game_user_settings() { return {}; }

}  // namespace ini

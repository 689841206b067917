#include "ini/writer.h"

namespace ini {

long long save_all_game_ini(const ConfigDict&) { return 0; }
long long save_all_game_user_settings(const ConfigDict&) { return 0; }

}  // namespace ini

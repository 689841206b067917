#include "server/steamcmd_update.h"

namespace server {

void update_server() {}
void check_update(std::shared_ptr<platform::Process>) {}

}  // namespace server

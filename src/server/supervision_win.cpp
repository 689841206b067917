#include "server/supervision.h"

namespace server {

std::optional<platform::Process> process_handle;

void start_server() {}
void stop_server() {}
void restart_server() {}
void check_process() {}

}  // namespace server

#include "server/certificates.h"

namespace server {

void install_certs() {}
void show_cert_help() {}

}  // namespace server

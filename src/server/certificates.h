// Installing the two Amazon root certificates with the system's certutil.
#pragma once

namespace server {

// Handler of "安装证书".
void install_certs();
// Handler of "?" beside it.
void show_cert_help();

}  // namespace server

// Installing the two Amazon root certificates with the system's certutil.
#pragma once

#include <functional>

namespace server {

// Handler of "安装证书". certutil and the elevation prompt run on a worker
// thread; the log lines and dialogs come on the interface thread.
void install_certs();
// The same; done runs on the interface thread once the last dialog is closed.
void install_certs_then(std::function<void()> done);
// Handler of "?" beside it.
void show_cert_help();

}  // namespace server

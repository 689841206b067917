// Installing the two Amazon root certificates with the system's certutil.
#pragma once

#include <functional>
#include <memory>

#include "core/log.h"
#include "core/paths.h"

namespace server {

// One install of the certificates at a time.
class Certificates {
public:
    Certificates(const core::AppPaths& paths, core::Log log) : paths_(paths), log_(std::move(log)) {}
    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;

    // Handler of "安装证书". certutil and the elevation prompt run on a
    // worker thread; the log lines and dialogs come on the interface thread.
    void install_certs();
    // The same; done runs on the interface thread once the last dialog is
    // closed.
    void install_certs_then(std::function<void()> done);

private:
    const core::AppPaths& paths_;
    core::Log log_;
    bool installing_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
// Handler of "?" beside it.
void show_cert_help();

}  // namespace server

// One running tool per application folder.
#pragma once

#include <memory>
#include <string>

#include "platform/widgets.h"

namespace platform {

// A named mutex derived from the folder (by its final path, so a junction,
// a subst drive or an 8.3 spelling of the same folder gives the same name),
// held for the life of the object, with a slot for the window of the run
// that holds it.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // No other run of the tool holds the folder.
    bool first() const;
    // First run: the window a later start brings to the front.
    void publish(NativeWindow window);
    // A later run: brings the first run's window to the front (restored when
    // minimised); false when it has none yet.
    bool bring_first_to_front() const;

    // The mutex's name for the folder ("Local\Quorvane-<hex>").
    static std::string name_for(const std::string& folder);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform

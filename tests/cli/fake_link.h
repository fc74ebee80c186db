#pragma once

#include <string>

#include "link/chip_link.h"
#include "support/memory_link.h"

namespace orvex::testing {

// A link with a port that records whether it was closed; its registers start at 0. A chip in
// secure download mode refuses to have its eFuses read.
class PortLink : public MemoryLink {
  public:
    explicit PortLink(std::string name, bool is_virtual = false, bool secure_download = false) {
        chip_name = std::move(name);
        virtual_link = is_virtual;
        if (secure_download) security.flags |= SECURITY_FLAG_SECURE_DOWNLOAD;
    }

    bool has_port() const override { return !virtual_link && open_; }
    void close_port() override { open_ = false; }

    bool closed() const { return !open_; }

  private:
    bool open_ = true;
};

}  // namespace orvex::testing

#include "cli/entry.h"

#include <iostream>

#include "link/fatal_error.h"
#include "link/log.h"

namespace orvex {

int _main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    log::print("orvex v" ORVEX_VERSION " - Utility for eFuse configuration in Velmora SoCs.");
    return 0;
}

}  // namespace orvex

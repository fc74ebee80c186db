// A program that uses orvex as a library: it burns one field of a virtual chip and shows its new
// value. It needs only the installed package (include/orvex and the library).
//
//   orvex-consumer CHIP FIELD VALUE      e.g. orvex-consumer sorvin FLASH_POWER_UP_DELAY 5
#include <orvex/orvex.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " CHIP FIELD VALUE\n";
        return 2;
    }
    const std::string field = argv[2];
    try {
        // A virtual chip kept in memory; no confirmation, since the burn is the point here.
        auto commands =
            orvex::init_commands({.chip = argv[1], .virt = true, .do_not_confirm = true});
        commands->burn_efuse({{field, std::string(argv[3])}});
        commands->summary({field}, "value_only");
    } catch (const orvex::FatalError& error) {
        std::cerr << "orvex: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

/*
 * Hands the command line to orvex::_main, whose return value becomes the exit status.
 */
#include "cli/entry.h"

int main(int argc, char** argv) {
    return orvex::_main(argc, argv);
}

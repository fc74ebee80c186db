#include "cli/entry.h"
#include "core/heap_warmup.h"

int main(int argc, char** argv) {
    // Most of what a summary of the largest chip needs; more would slow the shortest runs.
    orvex::warm_up_heap(384 * 1024);
    return orvex::_main(argc, argv);
}

#pragma once

// Connection set-up, part of the library interface (see connect/registry.h).
#include "orvex/efuse_interface.h"

#pragma once

// Part of the library interface.
#include "orvex/efuse_value.h"

#pragma once

// Part of the library interface.
#include "orvex/bit_string.h"

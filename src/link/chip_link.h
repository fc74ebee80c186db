#pragma once

// Part of the library interface.
#include "orvex/chip_link.h"

#pragma once

// Part of the library interface.
#include "orvex/key_file.h"

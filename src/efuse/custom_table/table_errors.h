#pragma once

// Part of the library interface.
#include "orvex/errors.h"

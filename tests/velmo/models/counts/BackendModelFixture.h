#pragma once
// Moved: the shared fixture lives in tests/support/backend.
#include "tests/support/backend/BackendModelFixture.h"

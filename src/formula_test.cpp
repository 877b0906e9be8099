#include "formula.h"

#include <gtest/gtest.h>

#include "node.h"

#include <gtest/gtest.h>

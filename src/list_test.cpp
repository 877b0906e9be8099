#include "list.h"

#include <gtest/gtest.h>

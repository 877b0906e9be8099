#include "tokenizer.h"

#include <gtest/gtest.h>

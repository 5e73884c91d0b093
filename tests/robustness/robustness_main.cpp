#include <gtest/gtest.h>

#include "tests/robustness/application.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    robustness::DestroyApplication();
    return result;
}

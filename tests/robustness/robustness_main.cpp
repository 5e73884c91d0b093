#include <gtest/gtest.h>

#include "tests/support/application.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testsupport::DestroyApplication();
    return result;
}

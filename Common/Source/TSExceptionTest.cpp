/*
 * Checks that TSException keeps its message, file and line, and that the one-argument form leaves
 * the file empty and the line zero. It also checks that an empty message still gives a non-null
 * text, that a copy outlives its source, and that it is caught as std::exception.
 */
#include "Common/Headers/TSException.h"

#include <gtest/gtest.h>

#include <memory>

using Tessary::TSException;

TEST(TSException, CarriesMessageFileAndLine) {
    const TSException e("Can't find head: H1", "PrinterStates", 42);
    EXPECT_STREQ(e.what(), "Can't find head: H1");
    EXPECT_EQ(e.message, "Can't find head: H1");
    EXPECT_EQ(e.file, "PrinterStates");
    EXPECT_EQ(e.line, 42);

    const TSException bare("x");
    EXPECT_EQ(bare.file, "");
    EXPECT_EQ(bare.line, 0);
}

TEST(TSException, EmptyMessageGivesEmptyTextNotNull) {
    const TSException e("");
    ASSERT_NE(e.what(), nullptr);
    EXPECT_STREQ(e.what(), "");
}

TEST(TSException, CopyOwnsItsTexts) {
    auto original = std::make_unique<TSException>("first", "file.cpp", 7);
    const TSException copy(*original);
    original.reset();  // the copy must not point into the destroyed original
    EXPECT_STREQ(copy.what(), "first");
    EXPECT_EQ(copy.file, "file.cpp");
    EXPECT_EQ(copy.line, 7);
}

TEST(TSException, CaughtAsStdException) {
    try {
        throw TSException("boom", "f", 1);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "boom");
        // Returning here skips the FAIL below, which is reached only if the catch clause did not
        // match.
        return;
    }
    FAIL() << "not caught as std::exception";
}

/*
 * Checks where MachineRoot and IsStandardUser take their answer from: the default, then the
 * environment, then an override set in code. TearDown clears both variables and the root override
 * after each test, so a test's settings never reach the next one.
 */
#include "Platform/fs/MachineRoot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Restores the environment and the overrides a test changed.
class MachineRootTest : public ::testing::Test {
protected:
    // SetStandardUser has no reset call, so an override it sets stays set for the rest of the
    // process.
    void TearDown() override {
        ::unsetenv("QRN_MACHINE_ROOT");
        ::unsetenv("QRN_USER_RIGHTS");
        SetMachineRoot({});
    }
};

TEST_F(MachineRootTest, DefaultEnvironmentAndOverride) {
    ::unsetenv("QRN_MACHINE_ROOT");
    // With neither the variable nor an override, the root is the current directory joined with
    // var/machine.
    EXPECT_EQ(MachineRoot(), std::filesystem::current_path() / "var/machine");
    ::setenv("QRN_MACHINE_ROOT", "/tmp/some/machine/", 1);
    // A trailing separator is dropped, so "/tmp/some/machine/" compares equal to
    // "/tmp/some/machine".
    EXPECT_EQ(MachineRoot(), "/tmp/some/machine");
    ::setenv("QRN_MACHINE_ROOT", "rel/m", 1);
    EXPECT_EQ(MachineRoot(), std::filesystem::current_path() / "rel/m");
    EXPECT_TRUE(MachineRoot().is_absolute());
    SetMachineRoot("/tmp/other");
    EXPECT_EQ(MachineRoot(), "/tmp/other");
    // Clearing the override falls back to the variable, which is still "rel/m".
    SetMachineRoot({});
    EXPECT_EQ(MachineRoot(), std::filesystem::current_path() / "rel/m");
}

TEST_F(MachineRootTest, UserRights) {
    ::unsetenv("QRN_USER_RIGHTS");
    EXPECT_FALSE(IsStandardUser());
    ::setenv("QRN_USER_RIGHTS", "standard", 1);
    EXPECT_TRUE(IsStandardUser());
    ::setenv("QRN_USER_RIGHTS", "admin", 1);
    EXPECT_FALSE(IsStandardUser());
    SetStandardUser(true);
    EXPECT_TRUE(IsStandardUser());
    SetStandardUser(false);
    EXPECT_FALSE(IsStandardUser());
}

}  // namespace

// A test that runs a program on a private X server, in a working directory of
// its own, and makes sure that neither outlives it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "xharness.h"

class ProgramTest : public ::testing::Test
{
  protected:
    XServer xs;
    // Set before SetUp for a server that runs with this library preloaded.
    std::string xserver_preload;
    std::string dir;
    Launched p;

    void SetUp() override
    {
        xs = start_xserver(XSERVER_DEPTH, xserver_preload);
        dir = make_temp_dir();
    }
    void TearDown() override
    {
        if (p.pid > 0) {
            kill_program(p);
            ADD_FAILURE() << "the program was still running; its output:\n" << p.output;
        }
        remove_tree(dir);
        stop_xserver(xs);
    }
    std::string picture() const
    {
        return dir + "/image.bmp";
    }
};

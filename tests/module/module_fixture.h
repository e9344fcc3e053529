// A host application with the real module loaded fresh for each test, and a directory of
// fixture files that is the script's default directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_files.h"
#include "host_session.h"
#include "wav_builder.h"

using Lines = std::vector<std::string>;

class ModuleTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(session.Load()) << session.LoadError(); }

    void TearDown() override {
        // Every test also proves each buffer went back at most once, in order, within bounds,
        // and untouched after it went back.
        EXPECT_EQ(Lines{}, session.buffers.Problems());
        EXPECT_EQ(0, session.script.callsAfterRelease);
        // Closing lets the fixture directory go; Windows keeps open files from being removed.
        if (session.source != nullptr) session.Close();
        session.module.Unload();
    }

    // Binds both services, opens the stream, makes the fixture directory the default one and
    // starts the transcript afresh.
    void Start(uint32_t bandwidth = 4) {
        session.BindStream();
        ASSERT_EQ(0, session.BindScript());
        session.Open(bandwidth);
        session.SetDefaultPath(dir.Path());
        session.transcript.Clear();
    }

    const Lines& Calls() const { return session.transcript.Lines(); }

    // A stereo 48 kHz WAV file holding `samples`.
    std::string WriteWav(const std::string& name, const fixtures::Bytes& samples,
                         uint32_t fmtSize = 16) {
        fixtures::WavFields fields;
        fields.fmtSize = fmtSize;
        fields.samples = samples;
        return dir.Write(name, fixtures::BuildWav(fields));
    }

    host::HostSession session;
    fixtures::TempDir dir;
};
